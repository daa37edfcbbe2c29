/*
 * Gathers the texts a widget tree shows and picks out those that name a Mac key without giving the
 * key to press here. LYShownTexts collects strings from the root and its descendants.
 * LYBareMacKeyNames takes a list of strings from wherever and judges each key name by the text
 * right after it, with namedAfter deciding.
 */
#include "support/LYBareKeyNames.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>
#include <QWidget>

namespace {

void addShown(const QWidget *widget, QStringList *texts) {
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        texts->append(label->text());
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        texts->append(button->text());
    if (const auto *box = qobject_cast<const QComboBox *>(widget))
        for (int i = 0; i < box->count(); ++i)
            texts->append(box->itemText(i));
    texts->append(widget->toolTip());
    texts->append(widget->accessibleName());
}

// Whether what follows a Mac-only name says the key to press here: a
// parenthesis naming a Linux key before the phrase ends, or (after glyphs)
// the Linux key itself.
bool namedAfter(const QString &rest, bool glyphs, const QString &linuxKeys) {
    // Punctuation, a line break or another parenthesis ends the phrase: " 键（Ctrl）" captures
    // "Ctrl", while " 键，按（Ctrl）" matches nothing.
    static const QRegularExpression phrase(QStringLiteral("^[^，。；、：\\n（）]*（([^）]*)）"));
    const QRegularExpressionMatch match = phrase.match(rest);
    if (match.hasMatch() && match.captured(1).contains(QRegularExpression(linuxKeys)))
        return true;
    // The group keeps the whole alternation between the anchor and the word boundary, so " Super"
    // counts and " Superb" does not.
    return glyphs && rest.contains(QRegularExpression(QStringLiteral("^ (%1)\\b").arg(linuxKeys)));
}

} // namespace

QStringList LYShownTexts(const QWidget *root) {
    QStringList texts;
    addShown(root, &texts);
    for (const QWidget *child : root->findChildren<QWidget *>())
        addShown(child, &texts);
    texts.removeAll(QString());
    return texts;
}

QStringList LYBareMacKeyNames(const QStringList &texts) {
    // A run of glyphs needs at least one of ⌃, ⌥ or ⌘, so "⇧⌘" is one match and a lone "⇧" is
    // none.
    static const QRegularExpression macName(
        QStringLiteral("([⌃⌥⇧⌘]*[⌃⌥⌘][⌃⌥⇧⌘]*)|\\b(Command|Control|Option)\\b|\\b(Delete)\\b"));
    QStringList bare;
    for (const QString &text : texts) {
        for (QRegularExpressionMatchIterator it = macName.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            const QString rest = text.mid(match.capturedEnd());
            const bool glyphs = match.capturedLength(1) > 0;
            const QString linuxKeys =
                match.capturedLength(3) > 0 ? QStringLiteral("Backspace") : QStringLiteral("Ctrl|Super|Alt");
            if (!namedAfter(rest, glyphs, linuxKeys))
                bare.append(text);
        }
    }
    // A text is added once for each bare name in it, so "Command Option" arrives twice.
    bare.removeDuplicates();
    return bare;
}
