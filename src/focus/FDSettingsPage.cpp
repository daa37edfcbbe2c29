/*
 * Builds the dimmer's settings page and carries edits between its controls and the store. The
 * widget tree is made on the first request for the view; syncControls() then fills it from the
 * stored configuration. An edit goes the other way: controlChanged() gathers the controls into a
 * whole document and commit() offers it to the store, going back to the stored values on refusal.
 * The exclusion list has its own save path, so text typed there stays out of the other commits.
 * Two remembered values, the last non-zero duration and the choice of custom timing, hold what the
 * document cannot express.
 */
#include "focus/FDSettingsPage.h"

#include "base/LYError.h"
#include "focus/LYFocusStore.h"
#include "platform/Alerts.h"
#include "platform/Bundles.h"
#include "platform/Platform.h"
#include "ui/QYAction.h"
#include "ui/QYFont.h"
#include "ui/QYLabel.h"
#include "ui/QYPin.h"
#include "ui/QYStepSlider.h"
#include "ui/QYSurface.h"
#include "ui/QYText.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QJsonArray>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextDocument>
#include <cmath>

namespace {

// The presets of the speed pop-up: fade-in and fade-out.
constexpr double kPresets[] = {0.14, 0.22, 0.32, 0.36};
// Matched to kPresets by index and to the items of the speed pop-up by position, so the three
// lists must change together.
constexpr double kPresetExits[] = {0.10, 0.16, 0.22, 0.32};
// The pop-up position right after the presets. The loop in presetOf() has its own literal 4, so a
// fifth preset means changing both.
constexpr int kCustom = 4;
constexpr double kDefaultDuration = 0.36;

// Compares with a small tolerance, since a duration that went through a slider or a file need not
// be bit-equal to the constant. Gives -1 when no preset matches.
int presetOf(double duration) {
    for (int i = 0; i < 4; ++i)
        if (std::abs(duration - kPresets[i]) <= 1e-6)
            return i;
    return -1;
}

// The fade-out shown beside a fade-in: a preset has its own, other durations take 73 percent. So
// 0.22 gives 0.16 from the table, while 0.40 gives 0.292, shown as 0.29.
double exitOf(double duration) {
    const int preset = presetOf(duration);
    return preset >= 0 ? kPresetExits[preset] : std::clamp(0.73 * duration, 0.0, 1.0);
}

QLabel *text(QWidget *parent, const QString &string, double size, QFont::Weight weight, double x, double y,
             double w, double h, bool secondary = false) {
    QYLabel *label = QYText(
        string, secondary ? std::optional<QYColor>(QYColorRole::SecondaryLabel) : std::nullopt, size, weight);
    QYPlace(label, parent, x, y, w, h);
    return label;
}

QLabel *hint(QWidget *parent, const QString &string, double x, double y, double w, double h) {
    QLabel *label = text(parent, string, 12, QFont::Normal, x, y, w, h, true);
    label->setWordWrap(true);
    return label;
}

QComboBox *popup(QWidget *parent, const QStringList &items, double x, double y, double w, double h) {
    auto *box = new QComboBox;
    box->addItems(items);
    QYPlace(box, parent, x, y, w, h);
    return box;
}

// Expects three components from 0 to 1. A missing one reads as 0, because an index past the end of
// a QJsonArray gives an undefined value.
QColor colorOf(const QJsonValue &value) {
    const QJsonArray rgb = value.toArray();
    return QColor::fromRgbF(float(rgb.at(0).toDouble()), float(rgb.at(1).toDouble()),
                            float(rgb.at(2).toDouble()));
}

} // namespace

// statusSummary must hold a callable: building the page ends in syncControls(), which calls it.
FDSettingsPage::FDSettingsPage(LYFocusStore &store, std::function<QString()> statusSummary)
    : store_(store), statusSummary_(std::move(statusSummary)) {}

FDSettingsPage::~FDSettingsPage() {
    // Deleting the tree also ends the connections whose context is root, and their lambdas capture
    // this page.
    delete root_;
}

QWidget *FDSettingsPage::embeddedViewForWindow(QWidget *host) {
    // Updated on each call, while the tree is built once and reused. The colour dialog and the
    // sheet window are derived from the latest host.
    host_ = host;
    if (!root_)
        root_ = build();
    return root_;
}

QWidget *FDSettingsPage::build() {
    auto *root = new QWidget;
    text(root, QStringLiteral("专注遮罩"), 26, QFont::DemiBold, 28, 26, 400, 34);
    statusLabel = text(root, QString(), 12, QFont::Normal, 29, 68, 700, 23, true);
    QPushButton *import =
        QYAction(QStringLiteral("从 HazeOver 导入…"), QStringLiteral("square.and.arrow.down"));
    QYPin(import, root, {.top = 28, .right = 28, .width = 190, .height = 32});
    QObject::connect(import, &QPushButton::clicked, import, [this] { importButton(); });

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    QYPin(scroll, root, {.left = 12, .top = 110, .right = 12, .bottom = 20});
    auto *document = new QWidget;
    // The surfaces are stacked by hand: 422 high from 0, then 180 from 442, then 234 from 642,
    // which ends at 876 and leaves 16 below. With a resizable scroll widget, this minimum is what
    // keeps the page scrolling in a low window, so a taller surface means moving those below it
    // and raising 892.
    document->setMinimumSize(800, 892);
    scroll->setWidget(document);

    auto *first = new QYSurface;
    QYPlace(first, document, 16, 0, 732, 422);
    enabledButton = new QCheckBox(QStringLiteral("启用专注遮罩"));
    QYPlace(enabledButton, first, 18, 18, 670, 28);
    text(first, QStringLiteral("调暗强度"), 13, QFont::Medium, 20, 76, 130, 24);
    // Works in percent, while the document stores a fraction: 90 here is the upper bound 0.9 of
    // FDValid(). The starting value is replaced by the syncControls() at the end of build().
    intensitySlider = new QYStepSlider(0, 90, 1, 69);
    intensitySlider->setAccessibleName(QStringLiteral("背景调暗强度，百分比，最高90"));
    QYPlace(intensitySlider, first, 160, 73, 420, 30);
    intensityLabel = text(first, QString(), 13, QFont::Medium, 602, 77, 100, 24);
    text(first, QStringLiteral("过渡效果"), 13, QFont::Medium, 20, 132, 130, 24);
    effectPopup = popup(first, {QStringLiteral("直接切换"), QStringLiteral("平滑过渡")}, 160, 126, 148, 32);
    effectPopup->setAccessibleName(QStringLiteral("过渡效果"));
    // The item order is the index into kPresets and kPresetExits: item 1 reads 220 / 160 and
    // stands for 0.22 and 0.16. The last item must stay at kCustom.
    speedPopup = popup(first,
                       {QStringLiteral("轻快 · 140 / 100 毫秒"), QStringLiteral("自然 · 220 / 160 毫秒"),
                        QStringLiteral("舒缓 · 320 / 220 毫秒"), QStringLiteral("柔和 · 360 / 320 毫秒"),
                        QStringLiteral("自定义时长")},
                       322, 126, 368, 32);
    speedPopup->setAccessibleName(QStringLiteral("过渡速度，显现与消失时长"));
    text(first, QStringLiteral("自定义时长"), 13, QFont::Medium, 20, 188, 130, 24);
    animationSlider = new QYStepSlider(0, 1, 100, kDefaultDuration);
    animationSlider->setAccessibleName(
        QStringLiteral("自定义显现时长，零至一秒；消失时长自动配比，窗口切换保持亮度"));
    QYPlace(animationSlider, first, 160, 185, 390, 30);
    animationLabel = text(first, QString(), 12, QFont::Medium, 568, 189, 142, 24);
    text(first, QStringLiteral("遮罩颜色"), 13, QFont::Medium, 20, 246, 130, 24);
    colorWell = new QPushButton;
    colorWell->setAccessibleName(QStringLiteral("遮罩颜色，点击选择自定义颜色"));
    QYPlace(colorWell, first, 160, 240, 90, 32);
    hint(first, QStringLiteral("点击颜色块选择任意颜色"), 276, 246, 380, 24);
    text(first, QStringLiteral("窗口边缘"), 13, QFont::Medium, 20, 302, 130, 24);
    text(first, QStringLiteral("跟随系统原生轮廓"), 13, QFont::Normal, 160, 302, 500, 24, true);
    hint(first,
         QStringLiteral(
             "拖动后松开滑块即保存。背景仅调暗，不拦截鼠标和键盘。强度最高 90%，菜单栏、Dock "
             "和应用切换条仍可正常使用。显现、退出和窗口焦点交接采用柔和S曲线，未变化的背景保持稳定；系统“"
             "减少动态效果”开启时直接切换。自定义时长依次显示显现 / 消失。"),
         20, 356, 680, 50);

    auto *second = new QYSurface;
    QYPlace(second, document, 16, 442, 732, 180);
    text(second, QStringLiteral("突出窗口"), 13, QFont::Medium, 20, 24, 130, 24);
    // Here and in the screen pop-up below, item 1 stands for true and item 0 for false; reading
    // and writing the controls both depend on that order.
    multiPopup =
        popup(second, {QStringLiteral("仅当前窗口"), QStringLiteral("当前应用的前置窗口")}, 160, 18, 530, 32);
    text(second, QStringLiteral("多屏方式"), 13, QFont::Medium, 20, 82, 130, 24);
    screenPopup =
        popup(second, {QStringLiteral("只突出当前焦点窗口"), QStringLiteral("每块屏幕突出前置窗口")}, 160, 76,
              530, 32);
    hint(second,
         QStringLiteral(
             "独立多屏分别突出前置窗口；点击某屏桌面只撤下该屏遮罩，重新选中窗口后恢复。多窗口突出同一应用的"
             "前置连续窗口；锁屏或休眠时全部撤罩。"),
         20, 130, 680, 40);

    auto *third = new QYSurface;
    QYPlace(third, document, 16, 642, 732, 234);
    text(third, QStringLiteral("这些应用在前台时暂停遮罩"), 14, QFont::DemiBold, 20, 16, 500, 26);
    QPushButton *choose = QYAction(QStringLiteral("选择应用…"), QString());
    QYPlace(choose, third, 18, 54, 150, 30);
    QObject::connect(choose, &QPushButton::clicked, choose, [this] { addExcludedApp(); });
    exclusionsEditor = new QPlainTextEdit;
    exclusionsEditor->setFont(QYSystemFont(12));
    exclusionsEditor->setAccessibleName(QStringLiteral("暂停遮罩的应用标识，每行一个"));
    exclusionsEditor->document()->setDocumentMargin(7); // about the 8 x 6 inset
    QYPlace(exclusionsEditor, third, 20, 98, 680, 82);
    QPushButton *save = QYAction(QStringLiteral("保存排除列表"), QString());
    QYPlace(save, third, 526, 190, 178, 30);
    QObject::connect(save, &QPushButton::clicked, save, [this] { saveExclusions(); });

    // clicked and, for the pop-ups, activated report user actions and not changes made in code, so
    // syncControls() can set these controls without causing a commit.
    QObject::connect(enabledButton, &QCheckBox::clicked, root, [this] { controlChanged(enabledButton); });
    for (QYStepSlider *slider : {intensitySlider, animationSlider})
        QObject::connect(slider, &QSlider::valueChanged, root, [this, slider] { controlChanged(slider); });
    QObject::connect(effectPopup, &QComboBox::activated, root, [this] { effectChanged(); });
    QObject::connect(speedPopup, &QComboBox::activated, root, [this] { speedChanged(); });
    for (QComboBox *box : {multiPopup, screenPopup})
        QObject::connect(box, &QComboBox::activated, root, [this, box] { controlChanged(box); });
    QObject::connect(colorWell, &QPushButton::clicked, root, [this] { pickColor(); });
    // Set before the sync, which returns at once while root_ is null.
    root_ = root;
    syncControls();
    return root;
}

// Replaces whatever the controls show with the stored state, including exclusions typed but not
// saved. Does nothing until the page has been built.
void FDSettingsPage::syncControls() {
    if (!root_)
        return;
    const QJsonObject &configuration = store_.configuration();
    const bool blocked = store_.loadBlocked();
    enabledButton->setChecked(store_.isEnabled());
    enabledButton->setEnabled(!blocked);
    intensitySlider->setDoubleValue(configuration.value("intensity").toDouble() * 100);
    intensityLabel->setText(QString::number(intensitySlider->doubleValue(), 'f', 0) + QLatin1Char('%'));
    const double a = configuration.value("animation").toDouble();
    double d = kDefaultDuration;
    // A stored 0 means direct switching and carries no duration, so the last smooth one is kept
    // here. After 0.22 and a change to direct switching, the slider and the label still show 0.22,
    // disabled, ready for the way back.
    if (a > 0)
        lastSmoothAnimation_ = d = a;
    else if (lastSmoothAnimation_ > 0)
        d = lastSmoothAnimation_;
    effectPopup->setCurrentIndex(a > 0 ? 1 : 0);
    effectPopup->setEnabled(!blocked);
    const int preset = presetOf(d);
    // The flag wins over a matching preset. Without it, a custom duration dragged to 0.22 would
    // jump to the 0.22 preset and the slider would be disabled.
    speedPopup->setCurrentIndex(customTimingSelected_ || preset < 0 ? kCustom : preset);
    speedPopup->setEnabled(a > 0 && !blocked);
    animationSlider->setDoubleValue(d);
    // Reads the index set just above, so the pop-up must be updated first.
    animationSlider->setEnabled(a > 0 && speedPopup->currentIndex() == kCustom && !blocked);
    animationLabel->setText(
        QStringLiteral("%1 / %2 秒").arg(QString::number(d, 'f', 2), QString::number(exitOf(d), 'f', 2)));
    multiPopup->setCurrentIndex(configuration.value("multiFocus").toBool() ? 1 : 0);
    screenPopup->setCurrentIndex(configuration.value("independentScreens").toBool() ? 1 : 0);
    // Kept as the stored JSON value, so committing another control writes the colour back without
    // a round trip through QColor.
    color_ = configuration.value("color");
    colorWell->setStyleSheet(QStringLiteral("background-color: %1;").arg(colorOf(color_).name()));
    QStringList exclusions;
    for (const QJsonValue &bundle : configuration.value("excludedApplications").toArray())
        exclusions.append(bundle.toString());
    exclusionsEditor->setPlainText(exclusions.join(QLatin1Char('\n')));
    statusLabel->setText(statusSummary_());
}

// The text lasts until the next syncControls(), which puts the summary back; before the page is
// built it is dropped.
void FDSettingsPage::showStatus(const QString &text) {
    if (root_)
        statusLabel->setText(text);
}

// Starts from the stored settings, so keys without a control pass through;
// a slider that was not moved gives the stored number back unchanged.
QJsonObject FDSettingsPage::configurationFromControls() const {
    QJsonObject settings = store_.configuration();
    settings["enabled"] = enabledButton->isChecked();
    const double stored = settings.value("intensity").toDouble();
    const double percent = std::clamp(intensitySlider->doubleValue(), 0.0, 90.0);
    // Compared on the slider's scale, so an untouched slider does not rewrite the fraction with a
    // rounded one. Moved to 70, it stores 0.7.
    if (percent != stored * 100)
        settings["intensity"] = percent / 100;
    // Direct switching is stored as duration 0. A custom slider dragged to 0 therefore stores the
    // same value, and the next sync shows direct switching.
    settings["animation"] = effectPopup->currentIndex() == 0 ? 0.0 : animationSlider->doubleValue();
    settings["multiFocus"] = multiPopup->currentIndex() == 1;
    settings["independentScreens"] = screenPopup->currentIndex() == 1;
    settings["color"] = color_;
    return settings;
}

// Commits the whole set of controls whichever one changed; the sender matters just for the
// duration slider, whose use counts as choosing custom timing.
void FDSettingsPage::controlChanged(QObject *sender) {
    if (sender == animationSlider)
        customTimingSelected_ = true;
    commit(configurationFromControls());
}

void FDSettingsPage::effectChanged() {
    // Going back to smooth needs a duration above 0, or the commit would store 0 and the page
    // would fall back to direct switching. The last smooth duration serves, or 0.36 without one.
    if (effectPopup->currentIndex() == 1)
        animationSlider->setDoubleValue(lastSmoothAnimation_ > 0 ? lastSmoothAnimation_ : kDefaultDuration);
    controlChanged(effectPopup);
}

void FDSettingsPage::speedChanged() {
    const int item = speedPopup->currentIndex();
    // Set before the commit, because the following sync reads it: choosing the custom item at 0.22
    // keeps that item selected and enables the slider.
    customTimingSelected_ = item == kCustom;
    // The custom item has no entry in kPresets; it leaves the slider at its present duration as
    // the starting point.
    if (item >= 0 && item < kCustom)
        animationSlider->setDoubleValue(kPresets[item]);
    controlChanged(speedPopup);
}

void FDSettingsPage::saveExclusions() {
    QJsonArray list;
    for (const QString &line : exclusionsEditor->toPlainText().split(QLatin1Char('\n'))) {
        const QString bundle = line.trimmed();
        // Blank lines and repeats are dropped here because validExclusions() refuses a list that
        // holds them. A repeat differing in case is kept.
        if (!bundle.isEmpty() && !list.contains(bundle))
            list.append(bundle);
    }
    // Based on the stored settings rather than the controls, so this save changes the exclusions
    // alone.
    QJsonObject settings = store_.configuration();
    settings["excludedApplications"] = list;
    LYError error;
    // Goes to the store directly and not through commit(), whose sync after a refusal would
    // replace the typed text with the stored list. The user can correct the entry and save again.
    if (!store_.commit(settings, &error)) {
        store_.alert(error.description);
        return;
    }
    QStringList shown;
    for (const QJsonValue &bundle : list)
        shown.append(bundle.toString());
    // Shows the list as saved, trimmed and without blanks or repeats.
    exclusionsEditor->setPlainText(shown.join(QLatin1Char('\n')));
}

// Starts from the stored list, so text typed in the editor and not saved is
// replaced; the save reports a blocked file or a full list.
void FDSettingsPage::addExcludedApp() {
    const QStringList paths = LYPlatform().alerts().runOpenPanel(
        LYOpenPanel{.message = QStringLiteral("选择在前台时暂停专注遮罩的应用"),
                    .directory = QStringLiteral("/Applications"),
                    .canChooseFiles = true,
                    .canChooseDirectories = false,
                    .allowsMultipleSelection = true,
                    .applicationsAsFiles = true,
                    .sheetWindow = sheetWindow()});
    // With nothing chosen the editor is left as it is, unsaved text included.
    if (paths.isEmpty())
        return;
    QStringList list;
    for (const QJsonValue &bundle : store_.configuration().value("excludedApplications").toArray())
        if (!list.contains(bundle.toString()))
            list.append(bundle.toString());
    for (const QString &path : paths) {
        // Several files can be chosen; those without the .app ending, in any case, are passed
        // over, as are applications that yield no bundle identifier.
        if (!path.endsWith(QStringLiteral(".app"), Qt::CaseInsensitive))
            continue;
        const QString bundleID = LYPlatform().bundles().bundleIdentifier(path);
        if (!bundleID.isEmpty() && !list.contains(bundleID))
            list.append(bundleID);
    }
    exclusionsEditor->setPlainText(list.join(QLatin1Char('\n')));
    saveExclusions();
}

// Gives null when there is no host yet or its window is hidden, so the open panel is not tied to a
// window that cannot be seen.
QWidget *FDSettingsPage::sheetWindow() const {
    QWidget *window = host_ ? host_->window() : nullptr;
    return window && window->isVisible() ? window : nullptr;
}

void FDSettingsPage::importButton() {
    LYError error;
    if (store_.importHazeOver(&error))
        store_.alert(QStringLiteral(
            "已导入 HazeOver 的调暗强度、动画时长、独立多屏和多窗口设置。强度最多为 "
            "90%，动画最多为 1 秒（来源超过 1 秒时截断）；启用状态、颜色和排除列表保持岚页当前设置。"));
    else
        store_.alert(error.description);
}

void FDSettingsPage::pickColor() {
    const QColor picked = QColorDialog::getColor(colorOf(color_), host_);
    // A cancelled colour dialog returns an invalid colour; color_ then stays and nothing is
    // committed.
    if (!picked.isValid())
        return;
    // Must precede controlChanged(), which takes the colour from color_ and not from the button.
    // If the commit is refused, the sync puts the stored colour back.
    color_ = QJsonArray{picked.redF(), picked.greenF(), picked.blueF()};
    controlChanged(colorWell);
}

void FDSettingsPage::commit(const QJsonObject &settings) {
    LYError error;
    if (store_.commit(settings, &error))
        return; // the dimmer syncs the page after every commit
    // Brings the controls back to the stored values before the alert is raised, so a refused edit
    // does not stay on the page and slip into the next commit.
    syncControls();
    store_.alert(error.description);
}
