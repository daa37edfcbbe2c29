/*
 * Builds a fixed-size sheet for one rule and fills it once, in the constructor. Text typed here
 * stays in the line edits, unchecked, for the owner to read through the accessors. The buttons and
 * reject() do no more than call onSave or onCancel, so the owner must set both and end the dialog
 * itself.
 */
#include "layouts/QYRuleEditor.h"

#include "base/LYNumberText.h"
#include "base/QLNumber.h"
#include "base/QYIsolatedName.h"
#include "ui/QYFont.h"
#include "ui/QYLabel.h"
#include "ui/QYPin.h"
#include "ui/QYSurface.h"
#include "ui/QYText.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr QSize kContentSize(620, 486);

// Frames here are given with y up from the parent's bottom edge.
void placeUp(QWidget *view, QWidget *parent, double x, double y, double width, double height) {
    // The sheet's heading, at y 426 and 30 high in 486, lands 486 - 426 - 30 = 30 from the top.
    // The parent's height is read now, so a parent must have its final size before anything is
    // placed in it.
    QYPlace(view, parent, x, parent->height() - y - height, width, height);
}

QString numberText(const QJsonValue &value) {
    // A missing or non-numeric value leaves the field empty instead of showing a 0 the rule does
    // not hold.
    return QLNumber(value) ? LYFormatDouble(value.toDouble()) : QString();
}

} // namespace

QYRuleEditor::QYRuleEditor(const QJsonObject &rule, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::Sheet | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(QStringLiteral("编辑应用统一布局"));
    // Without a parent there is no window to block, so the whole application is blocked.
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    setFixedSize(kContentSize);

    // The application's name and its window's title are the application's own.
    QString heading = QYIsolatedName(rule.value(QStringLiteral("appName")).toString());
    if (heading.isEmpty())
        heading = QYIsolatedName(rule.value(QStringLiteral("bundleID")).toString());
    QYLabel *title = QYText(heading, std::nullopt, 22, QFont::Bold);
    placeUp(title, this, 28, 426, 564, 30);
    placeUp(QYText(QStringLiteral("适用于此应用的所有普通窗口，不限制窗口标题。"),
                   QYColorRole::SecondaryLabel, 12, QFont::Normal),
            this, 29, 395, 560, 22);

    auto *card = new QYSurface;
    // Placed before its contents, whose positions are computed from its height.
    placeUp(card, this, 28, 257, 564, 116);
    placeUp(QYText(QStringLiteral("规则备注"), std::nullopt, 12, QFont::Normal), card, 18, 72, 90, 22);
    nameField_ = field(rule.value(QStringLiteral("label")).toString(), 111, 70, 432, 26, card);
    nameField_->setPlaceholderText(QStringLiteral("可选，用于辨认这条规则"));
    placeUp(QYText(QStringLiteral("取样窗口"), std::nullopt, 12, QFont::Normal), card, 18, 28, 90, 22);
    QString sampled = QYIsolatedName(rule.value(QStringLiteral("title")).toString());
    if (sampled.isEmpty())
        sampled = QStringLiteral("无标题");
    QYLabel *sample = QYText(sampled, QYColorRole::SecondaryLabel, 12, QFont::Normal);
    // The label is only 432 wide, so a long title can be read in full here.
    sample->setToolTip(QYPlainToolTip(sampled));
    placeUp(sample, card, 111, 28, 432, 22);

    placeUp(QYText(QStringLiteral("位置与大小"), std::nullopt, 14, QFont::Bold), this, 29, 217, 550, 24);
    const QString captions[] = {QStringLiteral("X 坐标"), QStringLiteral("Y 坐标"), QStringLiteral("宽度"),
                                QStringLiteral("高度")};
    // Same order as the captions and as the index frameField() takes.
    const char *keys[] = {"x", "y", "width", "height"};
    // Columns start at 29, 173, 317 and 461; fields 129 wide leave gaps of 15.
    for (int i = 0; i < 4; ++i) {
        placeUp(QYText(captions[i], QYColorRole::SecondaryLabel, 11, QFont::Normal), this, 29 + 144 * i, 184,
                120, 20);
        frameFields_[i] =
            field(numberText(rule.value(QLatin1String(keys[i]))), 29 + 144 * i, 146, 129, 29, this);
        frameFields_[i]->setAccessibleName(captions[i]);
    }
    previewLabel_ = QYText(QStringLiteral("单位为逻辑点，位置从屏幕左上角计算。全屏窗口和对话框不会恢复。 "),
                           QYColorRole::SecondaryLabel, 11, QFont::Normal);
    previewLabel_->setWordWrap(true);
    placeUp(previewLabel_, this, 29, 88, 562, 40);

    auto *cancel = new QPushButton(QStringLiteral("取消"));
    // Push buttons in a QDialog are auto-default, so with the focus here Return would cancel
    // instead of save.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (onCancel)
            onCancel();
    });
    placeUp(cancel, this, 375, 27, 100, 34);
    auto *save = new QPushButton(QStringLiteral("保存"));
    save->setDefault(true);
    connect(save, &QPushButton::clicked, this, [this] {
        if (onSave)
            onSave();
    });
    placeUp(save, this, 487, 27, 108, 34);
}

QLineEdit *QYRuleEditor::field(const QString &value, double x, double y, double width, double height,
                               QWidget *parent) {
    auto *edit = new QLineEdit(value);
    edit->setFont(QYSystemFont(13));
    placeUp(edit, parent, x, y, width, height);
    return edit;
}

// QDialog::reject is deliberately not called, so the sheet stays open until the owner ends it.
// Calling close() on the visible dialog leads back here and calls onCancel again; done() or hide()
// do not.
void QYRuleEditor::reject() {
    if (onCancel)
        onCancel();
}
