#include "ui/QYText.h"

#include "ui/QYFont.h"
#include "ui/QYLabel.h"

#include <QGuiApplication>
#include <QTextDocument>

QYLabel *QYText(const QString &text, std::optional<QYColor> color, double fontSize, QFont::Weight weight) {
    auto *label = new QYLabel(text.isNull() ? QStringLiteral("") : text);
    label->setFont(QYSystemFont(fontSize, weight));
    label->setTextColor(color.value_or(QYColorRole::Label));
    return label;
}

// Drawn as a plain tool tip is: rich text would take its direction from the
// first strong letter, passing over the marks that keep a name to itself, and
// would wrap its lines, where plain text takes the program's direction and
// keeps its lines as they are.
QString QYPlainToolTip(const QString &text) {
    if (!Qt::mightBeRichText(text))
        return text;
    const bool rightToLeft = QGuiApplication::layoutDirection() == Qt::RightToLeft;
    return QStringLiteral("<div dir=\"%1\" style=\"white-space:pre\">%2</div>")
        .arg(rightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr"), text.toHtmlEscaped());
}
