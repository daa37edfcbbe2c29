/*
 * Lays out the editor's controls at fixed positions and turns their state back into plain values.
 * The constructor builds the region section only when there is a draft, then the key section below
 * it or at the top. Typing in a geometry field runs updatePreview, which parses all four texts and
 * moves the preview's target if they are valid. Nothing is stored here: the save button only calls
 * onSave, and the accessors give the owner the values to check and save.
 */
#include "quicklayout/QLRegionEditor.h"

#include "input/LYKeyNames.h"
#include "quicklayout/LYRegionMapView.h"
#include "quicklayout/QLRegionDraft.h"
#include "quicklayout/QLStore.h"
#include "ui/QYAction.h"
#include "ui/QYFont.h"
#include "ui/QYLabel.h"
#include "ui/QYPin.h"
#include "ui/QYText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace {

constexpr double kFullHeight = 600;
constexpr double kShortHeight = 230;

QYLabel *caption(const QString &text, QFont::Weight weight = QFont::Medium) {
    return QYText(text, std::nullopt, 12, weight);
}

QYLabel *note(const QString &text, double size, std::optional<QYColor> color = QYColorRole::SecondaryLabel,
              QFont::Weight weight = QFont::Normal) {
    return QYText(text, color, size, weight);
}

} // namespace

// The panel height and the key section's top depend on the same test and must change together. The
// buttons end 151 below that top: 438 + 151 = 589 fits in 600, and 22 + 151 = 173 fits in 230.
QLRegionEditor::QLRegionEditor(const QString &title, const std::optional<QJsonObject> &draft,
                               const std::optional<QJsonObject> &binding, QWidget *host)
    : QLPanel(title, QSize(660, int(draft ? kFullHeight : kShortHeight)), host) {
    if (draft)
        buildRegionSection(*draft);
    buildKeySection(draft ? 438 : 22, binding);
}

void QLRegionEditor::buildRegionSection(const QJsonObject &draft) {
    // Kept as a member because later edits are parsed against the template's usable area, not
    // against the display the editor is on.
    screen_ = QLReadRect(draft.value("screen").toObject());
    const QRectF rect = QLReadRect(draft.value("rect").toObject());

    QYPlace(caption(QStringLiteral("模式名称")), this, 24, 22, 100, 24);
    // This is the only place that sets the name field, and full() tells the two forms of the
    // editor apart by it.
    nameField_ = new QLineEdit(draft.value("name").toString());
    nameField_->setFont(QYSystemFont(13));
    QYPlace(nameField_, this, 135, 22, 490, 26);

    preview_ = new QLPreview;
    preview_->setDetailed(true);
    preview_->setScreen(screen_);
    preview_->setTarget(rect);
    QYPlace(preview_, this, 24, 65, 345, 220);

    const QString labels[] = {QStringLiteral("距左侧"), QStringLiteral("距顶部"), QStringLiteral("宽度"),
                              QStringLiteral("高度")};
    const std::array<QString, 4> texts = QLGeometryTexts(rect, screen_);
    for (size_t i = 0; i < 4; ++i) {
        // The rows start at 80, 125, 170 and 215, in the order left, top, width, height that
        // QLReadGeometry expects.
        const double y = 80 + 45 * double(i);
        QYPlace(caption(labels[i], QFont::Normal), this, 390, y, 68, 25);
        QLineEdit *field = new QLineEdit(texts[i]);
        field->setFont(QYSystemFont(13));
        field->setAccessibleName(labels[i]);
        // Connected after the initial text is set, so filling the fields triggers no update. The
        // handler uses preview_, which therefore has to be created before this loop.
        connect(field, &QLineEdit::textChanged, this, [this] { updatePreview(); });
        QYPlace(field, this, 468, y, 157, 26);
        geometryFields_[i] = field;
    }

    QYPlace(
        note(QStringLiteral("按下快捷键 → 当前活动窗口使用此模式"), 13, QYColorRole::Accent, QFont::DemiBold),
        this, 24, 297, 610, 25);
    QYPlace(note(QStringLiteral("蓝色为目标范围，尺寸单位为屏幕点。可用于任意应用的活动窗口。"), 11), this,
            24, 327, 610, 22);

    QYPlace(caption(QStringLiteral("目标显示器")), this, 24, 362, 100, 26);
    placementPopup_ = new QComboBox;
    placementPopup_->setFont(QYSystemFont(13));
    placementPopup_->addItems(
        {QStringLiteral("模板所在显示器（未连接时提示）"), QStringLiteral("当前窗口所在显示器")});
    // Index 1 is "current"; any other stored placement shows index 0, the template's own display.
    placementPopup_->setCurrentIndex(draft.value("placement").toString() == QLatin1String("current") ? 1 : 0);
    QYPlace(placementPopup_, this, 135, 362, 490, 28);

    scaleCheck_ = new QCheckBox(QStringLiteral("随目标显示器可用区域按比例适配"));
    scaleCheck_->setFont(QYSystemFont(13));
    scaleCheck_->setChecked(QLRegionScales(draft));
    QYPlace(scaleCheck_, this, 135, 400, 490, 26);
}

void QLRegionEditor::buildKeySection(double y0, const std::optional<QJsonObject> &binding) {
    QYPlace(caption(QStringLiteral("触发快捷键")), this, 24, y0, 108, 26);
    keyPopup_ = new QComboBox;
    keyPopup_->setFont(QYSystemFont(13));
    const std::optional<quint32> stored =
        binding ? std::optional<quint32>(QLBindingKeyCode(*binding)) : std::nullopt;
    // Items are added in list order so that the pop-up's index is also the index into
    // QLKeyChoices. With no binding, or a code the list lacks, the pop-up stays on its first
    // entry.
    for (const QLKeyChoice &choice : QLKeyChoices()) {
        keyPopup_->addItem(LYShortcutName(0, choice.title));
        if (stored && choice.keyCode == stored)
            keyPopup_->setCurrentIndex(keyPopup_->count() - 1);
    }
    // Wider where a key's name needs it ("Delete（Backspace）"); nothing stands to its right.
    QYPlace(keyPopup_, this, 135, y0, std::max(150.0, double(keyPopup_->sizeHint().width())), 28);

    const quint32 storedModifiers = binding ? QLBindingModifiers(*binding) : 0;
    for (size_t i = 0; i < 4; ++i) {
        // Box i belongs to choice i, and modifierMask relies on the same pairing. The boxes start
        // at 24, 179, 334 and 489, so the last ends at 641 within the 660 wide panel.
        const QLModifierChoice &choice = QLModifierChoices()[i];
        auto *box = new QCheckBox(choice.title);
        box->setFont(QYSystemFont(13));
        box->setChecked(storedModifiers & choice.mask);
        QYPlace(box, this, 24 + 155 * double(i), y0 + 41, 152, 26);
        modifiers_[i] = box;
    }
    QYPlace(note(QStringLiteral("至少搭配 %1；选择“不设置”可清除快捷键。").arg(QLRequiredModifiers()), 11),
            this, 24, y0 + 81, 610, 23);

    QPushButton *cancel = QYAction(QStringLiteral("取消"), QString());
    // Keeps the Return key for the save button even while this button has the focus.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    QYPlace(cancel, this, 435, y0 + 121, 88, 30);
    QPushButton *save = QYAction(QStringLiteral("保存并启用"), QString());
    save->setDefault(true);
    // onSave is looked up at each click, so it can be assigned after construction; while it is
    // empty a click does nothing. The panel is not closed here, which lets the owner refuse the
    // input and keep the editor open.
    connect(save, &QPushButton::clicked, this, [this] {
        if (onSave)
            onSave();
    });
    QYPlace(save, this, 530, y0 + 121, 105, 30);
}

// In the short editor the fields are null and all four texts come back empty.
std::array<QString, 4> QLRegionEditor::geometryTexts() const {
    std::array<QString, 4> texts;
    for (size_t i = 0; i < 4; ++i)
        texts[i] = geometryFields_[i] ? geometryFields_[i]->text() : QString();
    return texts;
}

// An index outside the list, such as -1 for no selection, gives a default entry and so no key
// code.
std::optional<quint32> QLRegionEditor::selectedKeyCode() const {
    return QLKeyChoices().value(keyPopup_->currentIndex()).keyCode;
}

QString QLRegionEditor::selectedKeyTitle() const {
    return QLKeyChoices().value(keyPopup_->currentIndex()).title;
}

quint32 QLRegionEditor::modifierMask() const {
    quint32 mask = 0;
    for (size_t i = 0; i < 4; ++i)
        if (modifiers_[i]->isChecked())
            mask |= QLModifierChoices()[i].mask;
    return mask;
}

// While a text is incomplete or the rect is out of bounds, the last valid target stays on show. No
// error is asked for, since half-typed numbers are normal here.
void QLRegionEditor::updatePreview() {
    QRectF rect;
    if (QLReadGeometry(geometryTexts(), screen_, &rect, nullptr))
        preview_->setTarget(rect);
}
