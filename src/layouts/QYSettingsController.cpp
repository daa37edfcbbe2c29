/*
 * Builds the tabbed settings pages and carries the edits made on them into the engine's settings.
 * An edit of a stored setting takes one path: the handler copies the settings, inserts a single
 * key into the live object and calls persistWithPrevious, which saves it or puts the copy back and
 * raises an alert. The login item and the Accessibility permission are not kept in those settings;
 * their controls show what the platform answers at each refresh. Handlers use the control pointers
 * unchecked, so embeddedViewForWindow, which builds the pages and does the first refresh, has to
 * run before them. The hot-key page is filled by QYLayoutHotkeys inside a page made here.
 */
#include "layouts/QYSettingsController.h"

#include "base/LYEchoedText.h"
#include "base/LYNumberText.h"
#include "base/QLNumber.h"
#include "base/QYIsolatedName.h"
#include "layouts/QYEngine.h"
#include "layouts/QYLayoutHotkeys.h"
#include "layouts/QYSettingsDocumentView.h"
#include "layouts/QYSettingsScrollView.h"
#include "platform/Accessibility.h"
#include "platform/Alerts.h"
#include "platform/LoginItem.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "ui/QYFont.h"
#include "ui/QYLabel.h"
#include "ui/QYPin.h"
#include "ui/QYSurface.h"
#include "ui/QYSymbolView.h"
#include "ui/QYText.h"

#include <QAction>
#include <QCheckBox>
#include <QCollator>
#include <QJsonArray>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

namespace {

// Pages get this size before they join the tab widget, because placeUp needs a parent height.
// Cards at x 28 with width 704 leave the same margin on the right: 760 - 28 - 704 = 28.
constexpr QSize kPageSize(760, 590);

// Frames on these pages are given with y measured up from the parent's
// bottom edge; the parent's size is set before its children are placed.
void placeUp(QWidget *view, QWidget *parent, const QRectF &frame) {
    // A page title at y 532, height 30, on a 590-high page lands 590 - 532 - 30 = 28 below the
    // top. A parent resized afterwards does not move its children, so its height must be final
    // here.
    QYPlace(view, parent, frame.x(), parent->height() - frame.y() - frame.height(), frame.width(),
            frame.height());
}

// A stored flag as a check box shows it: true or any non-zero number is on.
bool isOn(const QJsonValue &value) {
    // The number form matters because settingCheckbox stores 1 or 0, not a boolean. A missing key,
    // null or a string reads as off.
    return value.isBool() ? value.toBool() : QLNumber(value) && value.toDouble() != 0;
}

// Anything but a number gives empty text, so an absent delay leaves the field blank instead of
// showing 0.
QString numberText(const QJsonValue &value) {
    return QLNumber(value) ? LYFormatDouble(value.toDouble()) : QString();
}

// Callers append this after a colon, so a failure that left no description still gets a readable
// ending.
QString errorText(const LYError &error, const QString &fallback) {
    return error.description.isEmpty() ? fallback : error.description;
}

bool hasWhiteSpace(const QString &text) {
    // Lines from editorLines are already trimmed, so for them this finds only white space inside
    // the text.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// macOS deep link to the Accessibility list of the privacy settings. When it cannot be opened,
// openAccessibility describes the way there in words.
const QString kAccessibilitySettingsURL =
    QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility");

} // namespace

// The hot-key object receives this controller while it is still being constructed. The callbacks
// and engine_ are set by then, but shortcutConflict is still empty and no control exists. The
// engine is held by reference and must outlive the controller.
QYSettingsController::QYSettingsController(QYEngine &engine, std::function<void(const QString &)> onAction,
                                           std::function<void()> onChange)
    : onAction(std::move(onAction)), onChange(std::move(onChange)), engine_(engine),
      hotkeys_(std::make_unique<QYLayoutHotkeys>(*this, engine)) {}

// Defined here because the header only forward-declares QYLayoutHotkeys, and unique_ptr needs the
// complete type to delete it.
QYSettingsController::~QYSettingsController() = default;

void QYSettingsController::reloadHotkeys() {
    hotkeys_->reloadHotkeys();
}

// ---- alerts and committing

void QYSettingsController::alert(const std::optional<QString> &text) {
    // Only an absent text gets the default wording; an empty string is passed on as it is.
    LYAlert alert{
        QStringLiteral("岚页"), text.value_or(QStringLiteral("操作未完成。")), {QStringLiteral("知道了")}};
    // window_ is null until the pages are embedded and again once that window is destroyed; the
    // alert then has no sheet window, as when the window is hidden.
    if (window_ && window_->isVisible())
        alert.sheetWindow = window_;
    LYPlatform().alerts().runModal(alert);
}

// The caller must take the copy before it changes the settings, since this method sees only the
// changed object. On success onChange has already run when the caller continues; on failure it is
// not called.
bool QYSettingsController::persistWithPrevious(const QJsonObject &previous) {
    LYError error;
    if (engine_.save(&error)) {
        if (onChange)
            onChange();
        return true;
    }
    // The whole object goes back before the alert, so whatever reads the settings while the alert
    // is up sees the previous values. The control still shows the rejected edit; correcting it is
    // left to the caller.
    engine_.settings() = previous;
    alert(QStringLiteral("设置未保存：%1").arg(errorText(error, QStringLiteral("未知错误"))));
    return false;
}

bool QYSettingsController::flag(const QString &key) const {
    return isOn(engine_.settings().value(key));
}

// ---- general page

void QYSettingsController::settingCheckbox(QCheckBox *sender) {
    // The object name doubles as the settings key, so renaming a box changes where its value is
    // stored and what checkbox() finds.
    const QString key = sender->objectName();
    if (key == QStringLiteral("showStatusItem")) {
        // The status item is the way back to the program once its window is closed.
        sender->setChecked(true);
        // Leaves before the settings are touched, so a click on this box saves nothing.
        return;
    }
    // QJsonObject shares its data until it is written to: the copy is cheap, and the insert below
    // detaches the live object without altering it.
    const QJsonObject previous = engine_.settings();
    engine_.settings().insert(key, sender->isChecked() ? 1 : 0);
    // The click has already flipped the box, so after a failed save it is set from the old value.
    if (!persistWithPrevious(previous))
        sender->setChecked(isOn(previous.value(key)));
}

QString QYSettingsController::delayText() const {
    return numberText(engine_.settings().value(QStringLiteral("restoreDelay")));
}

void QYSettingsController::saveDelay() {
    const std::optional<double> delay = LYParseDouble(delayField_->text().trimmed());
    // Both ends are allowed: 0.3 and 10 pass, 0.2 and 10.5 do not. Text that is no number takes
    // the same path, and the field returns to the stored delay.
    if (!delay || *delay < 0.3 || *delay > 10) {
        alert(QStringLiteral("恢复延迟请输入 0.3 到 10 之间的秒数。"));
        delayField_->setText(delayText());
        return;
    }
    const QJsonObject previous = engine_.settings();
    engine_.settings().insert(QStringLiteral("restoreDelay"), *delay);
    if (!persistWithPrevious(previous))
        delayField_->setText(delayText());
}

// ---- exclusions page

QStringList QYSettingsController::editorLines() const {
    // A "\r\n" pair splits twice and leaves an empty piece between, which the emptiness test drops
    // together with blank lines. "a.b\r\n\r\nc.d" gives just "a.b" and "c.d".
    static const QRegularExpression lineBreak(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}]"));
    QStringList lines;
    for (const QString &line : excludedEditor_->toPlainText().split(lineBreak)) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    return lines;
}

// Every line is checked before the settings change, so one bad line stops the whole save and
// leaves the editor as typed for correction. An empty editor is valid and stores an empty list.
void QYSettingsController::saveExclusions() {
    QStringList bundleIDs;
    for (const QString &line : editorLines()) {
        // "com.apple.finder" passes; "Finder" fails for want of a dot, and "com.my app" fails for
        // the space inside.
        if (hasWhiteSpace(line) || !line.contains(u'.')) {
            alert(QStringLiteral("“%1”不像应用的 Bundle ID。请每行填写一个，例如 com.apple.finder。")
                      .arg(LYEchoedText(line)));
            return;
        }
        // The first of several equal lines keeps its place. The comparison is case-sensitive, so
        // spellings that differ in case both stay.
        if (!bundleIDs.contains(line))
            bundleIDs.append(line);
    }
    const QJsonObject previous = engine_.settings();
    engine_.settings().insert(QStringLiteral("excludedApplications"), QJsonArray::fromStringList(bundleIDs));
    // Unlike the delay field, the editor keeps its text after a failed save, so a long list need
    // not be typed again.
    if (!persistWithPrevious(previous))
        return;
    // Shows the list as stored: trimmed, without blank lines or duplicates.
    excludedEditor_->setPlainText(bundleIDs.join(u'\n'));
    exclusionHint_->setText(QStringLiteral("已保存。列表中的应用不会被保存或恢复。"));
}

void QYSettingsController::addRunningApplication(QPushButton *sender) {
    Workspace &workspace = LYPlatform().workspace();
    // May be empty when the workspace does not list this process; the filter below then has no own
    // entry to leave out.
    const std::optional<LYRunningApplication> own =
        workspace.runningApplication(workspace.processIdentifier());
    QList<LYRunningApplication> offered;
    QSet<QString> seen;
    for (const LYRunningApplication &app : workspace.runningApplications()) {
        const QString &bundleID = app.bundleIdentifier;
        // Leaves out applications without an identifier, those whose policy is not Regular, this
        // program itself, and further processes of an identifier already offered.
        if (bundleID.isEmpty() || app.activationPolicy != LYActivationPolicy::Regular ||
            (own && bundleID == own->bundleIdentifier) || seen.contains(bundleID))
            continue;
        seen.insert(bundleID);
        offered.append(app);
    }
    const auto title = [](const LYRunningApplication &app) {
        return app.localizedName.isEmpty() ? app.bundleIdentifier : app.localizedName;
    };
    // Numeric mode compares digit runs as numbers, so "App 9" comes before "App 10". The stable
    // sort keeps the workspace's order for titles that compare equal.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    std::stable_sort(offered.begin(), offered.end(),
                     [&](const auto &a, const auto &b) { return collator.compare(title(a), title(b)) < 0; });

    // popup() returns at once, so the menu has to live on the heap; it deletes itself when it
    // closes. QMenu shows no action tooltips unless told to.
    auto *menu = new QMenu(sender);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setToolTipsVisible(true);
    for (const LYRunningApplication &app : offered) {
        // A name is no mnemonic: "&" stays an ampersand.
        QAction *item = menu->addAction(QYIsolatedName(title(app)).replace(u'&', QStringLiteral("&&")));
        // Tells apart applications that share a display name.
        item->setToolTip(QYPlainToolTip(QYIsolatedName(app.bundleIdentifier)));
        // The raw identifier travels as data because the visible text has been changed for
        // display.
        item->setData(app.bundleIdentifier);
        connect(item, &QAction::triggered, this, [this, item] { chooseRunningApplication(item); });
    }
    // A disabled entry, so that the click still gets an answer when nothing can be offered.
    if (offered.isEmpty())
        menu->addAction(QStringLiteral("没有可添加的应用"))->setEnabled(false);
    menu->popup(sender->mapToGlobal(QPoint(0, sender->height())));
}

// Changes only the editor; nothing is stored until saveExclusions runs. The duplicate check
// therefore also covers lines typed but not yet saved.
void QYSettingsController::chooseRunningApplication(QAction *item) {
    const QString bundleID = item->data().toString();
    QStringList lines = editorLines();
    if (lines.contains(bundleID)) {
        exclusionHint_->setText(QStringLiteral("此应用已在列表中。"));
        return;
    }
    lines.append(bundleID);
    excludedEditor_->setPlainText(lines.join(u'\n'));
    // Undoes the doubling made for the menu: "R&&D" is shown as "R&D" in the hint, where an
    // ampersand needs no escape.
    const QString title = QString(item->text()).replace(QStringLiteral("&&"), QStringLiteral("&"));
    exclusionHint_->setText(QStringLiteral("已加入“%1”，点击“保存排除列表”后生效。").arg(title));
}

// ---- access page and login item

void QYSettingsController::refreshPermission() {
    if (LYPlatform().accessibility().isProcessTrusted(false)) {
        permissionStatus_->setText(QStringLiteral("辅助功能权限：已授权"));
        permissionStatus_->setTextColor(QYColorRole::SystemGreen);
    } else {
        permissionStatus_->setText(QStringLiteral("辅助功能权限：未授权，窗口恢复暂不可用"));
        permissionStatus_->setTextColor(QYColorRole::SystemOrange);
    }
    // The permission button thus updates the login item too. This touches controls of the general
    // page, so both pages must exist.
    refreshLoginStatus();
}

void QYSettingsController::openAccessibility() {
    if (!LYPlatform().workspace().openURL(kAccessibilitySettingsURL))
        alert(QStringLiteral("无法打开设置，请前往“系统设置 → 隐私与安全 → "
                             "辅助功能（或设备控制和数据访问）”，将岚页加入并启用。"));
}

void QYSettingsController::refreshLoginStatus() {
    const LYLoginItemStatus status = LYPlatform().loginItem().status();
    // Only Enabled ticks the box; an item awaiting approval stays unticked and the text explains
    // it. setChecked emits no clicked signal, so toggleLogin is not started again.
    launchCheckbox_->setChecked(status == LYLoginItemStatus::Enabled);
    // There is no default case: a status added to the enum would leave the previous text standing
    // until it gets a case here.
    switch (status) {
    case LYLoginItemStatus::Enabled:
        launchStatus_->setText(QStringLiteral("系统状态：已启用登录启动"));
        break;
    case LYLoginItemStatus::RequiresApproval:
        launchStatus_->setText(QStringLiteral("系统状态：等待你在“登录项”中批准"));
        break;
    case LYLoginItemStatus::NotFound:
        launchStatus_->setText(QStringLiteral("系统状态：未找到已注册的登录项，可勾选尝试启用"));
        break;
    case LYLoginItemStatus::NotRegistered:
        launchStatus_->setText(QStringLiteral("系统状态：未启用登录启动"));
        break;
    }
}

void QYSettingsController::toggleLogin() {
    LoginItem &loginItem = LYPlatform().loginItem();
    LYError error;
    // clicked arrives after the box has flipped, so a ticked box means register. The result is
    // kept aside because the refresh may change the box before the alert.
    const bool changed =
        launchCheckbox_->isChecked() ? loginItem.registerItem(&error) : loginItem.unregisterItem(&error);
    // The box shows what the system reports, whatever the click asked for.
    refreshLoginStatus();
    if (!changed)
        alert(QStringLiteral("登录启动设置失败：%1")
                  .arg(errorText(error, QStringLiteral("系统未批准此操作。"))));
}

// ---- building the pages

QWidget *QYSettingsController::embeddedViewForWindow(QWidget *window, QWidget *additionalView) {
    if (!tabs_)
        buildWindow();
    window_ = window;
    if (additionalView) {
        // Inserting at 0 moves the settings pages one place on, so the first tab selected below is
        // this view when given and the general page otherwise.
        tabs_->insertTab(0, additionalView, QStringLiteral("应用切换"));
        additionalView->setObjectName(QStringLiteral("switcher"));
    }
    tabs_->setTabPosition(QTabWidget::North);
    tabs_->setDocumentMode(false);
    tabs_->tabBar()->setFont(QYSystemFont(12));
    tabs_->setCurrentIndex(0);

    auto *container = new QWidget;
    auto *scrollView = new QYSettingsScrollView;
    QYStretch(scrollView, container, 0, 0, 0, 0);
    auto *document = new QYSettingsDocumentView(tabs_, QSize(760, 640), 28);
    // The height equals 640 + 2 × 28, the figures passed to the document view above; keep them in
    // step.
    document->resize(760, 696);
    scrollView->setWidget(document);
    // The permission and login labels are created empty and get their first text here.
    refreshPermission();
    return container;
}

// The order of these calls is the order of the tabs, since settingsPage appends each page. The tab
// widget must exist first, and the hot-key rows are synchronised once their page is built.
void QYSettingsController::buildWindow() {
    tabs_ = new QTabWidget;
    buildGeneralPage();
    hotkeys_->buildPage(settingsPage(QStringLiteral("keys"), QStringLiteral("全局快捷键"),
                                     QStringLiteral("选择按键和修饰键，再点击“应用”启用。")));
    buildExclusionsPage();
    buildAccessPage();
    hotkeys_->syncHotkeyRows();
}

QWidget *QYSettingsController::settingsPage(const QString &identifier, const QString &title,
                                            const QString &detail) {
    auto *page = new QWidget;
    page->setObjectName(identifier);
    // Has to precede the placeUp calls, which measure from the page's height. addTab then hands
    // ownership of the page to the tab widget.
    page->resize(kPageSize);
    placeUp(QYText(title, std::nullopt, 22, QFont::DemiBold), page, QRectF(28, 532, 700, 30));
    placeUp(QYText(detail, QYColorRole::SecondaryLabel, 12, QFont::Normal), page, QRectF(29, 505, 700, 22));
    tabs_->addTab(page, title);
    return page;
}

QYSurface *QYSettingsController::settingsCard(const QRectF &frame, QWidget *page, const QString &title) {
    auto *card = new QYSurface;
    // Gives the card its size before the heading or the caller's controls are placed in it. In a
    // 194-high card the heading sits at y 154, which is 194 - 154 - 22 = 18 below the top.
    placeUp(card, page, frame);
    if (!title.isEmpty())
        placeUp(QYText(title, std::nullopt, 14, QFont::DemiBold), card,
                QRectF(20, frame.height() - 40, frame.width() - 40, 22));
    return card;
}

QYLabel *QYSettingsController::label(const QString &text, const QRectF &frame, QWidget *parent) {
    QYLabel *label = QYText(text, std::nullopt, 13, QFont::Normal);
    placeUp(label, parent, frame);
    return label;
}

QPushButton *QYSettingsController::button(const QString &title, const QRectF &frame,
                                          void (QYSettingsController::*action)(), QWidget *parent) {
    auto *button = new QPushButton(title);
    button->setFont(QYSystemFont(13));
    // The clicked flag is dropped, so this suits only actions without parameters; a handler that
    // needs its button is connected through a lambda instead.
    connect(button, &QPushButton::clicked, this, action);
    placeUp(button, parent, frame);
    return button;
}

// Leaves the box unconnected, because setting boxes and the login box have different handlers.
QCheckBox *QYSettingsController::checkboxIn(const QString &title, const QRectF &frame, QWidget *parent) {
    auto *box = new QCheckBox(title);
    box->setFont(QYSystemFont(13));
    placeUp(box, parent, frame);
    return box;
}

// This and the plain getters below give null until the pages are built and again after the widgets
// are destroyed, since the members are QPointers.
QTabWidget *QYSettingsController::tabs() const {
    return tabs_;
}

QCheckBox *QYSettingsController::launchCheckbox() const {
    return launchCheckbox_;
}

QYLabel *QYSettingsController::launchStatus() const {
    return launchStatus_;
}

QLineEdit *QYSettingsController::delayField() const {
    return delayField_;
}

QPlainTextEdit *QYSettingsController::excludedEditor() const {
    return excludedEditor_;
}

QYLabel *QYSettingsController::exclusionHint() const {
    return exclusionHint_;
}

QYLabel *QYSettingsController::permissionStatus() const {
    return permissionStatus_;
}

QCheckBox *QYSettingsController::checkbox(const QString &identifier) const {
    // Searches the tabs at every depth. A setting box is found by its key, such as "autoRestore";
    // the login box has no object name and is reached through launchCheckbox().
    return tabs_ ? tabs_->findChild<QCheckBox *>(identifier) : nullptr;
}

void QYSettingsController::buildGeneralPage() {
    QWidget *page = settingsPage(QStringLiteral("general"), QStringLiteral("常规"),
                                 QStringLiteral("按你的工作习惯，设置窗口恢复与启动方式。"));
    const auto settingBox = [this](const QString &title, const QString &key, const QRectF &frame,
                                   QWidget *card) {
        QCheckBox *box = checkboxIn(title, frame, card);
        box->setObjectName(key);
        box->setChecked(flag(key));
        // clicked, not toggled: putting a value back must not start another edit.
        connect(box, &QCheckBox::clicked, this, [this, box] { settingCheckbox(box); });
        return box;
    };

    // The cards stack upwards: the lower one ends at 60 + 216 = 276, this one starts at 294,
    // leaving a gap of 18. A change of height must move the neighbour too.
    QYSurface *restore = settingsCard(QRectF(28, 294, 704, 194), page, QStringLiteral("自动恢复"));
    settingBox(QStringLiteral("显示器变化或 Mac 唤醒后自动恢复窗口"), QStringLiteral("autoRestore"),
               QRectF(18, 112, 660, 26), restore)
        ->setToolTip(QStringLiteral("仅使用与当前显示器配置匹配的整体布局；系统稳定后会再核对一次。"));
    settingBox(QStringLiteral("应用启动后，按整体布局恢复窗口"), QStringLiteral("restoreOnLaunch"),
               QRectF(18, 77, 660, 26), restore);
    label(QStringLiteral("恢复前等待"), QRectF(22, 28, 100, 22), restore);
    // Typing alone changes no setting; the text is read only when the save button calls saveDelay.
    delayField_ = new QLineEdit(delayText());
    delayField_->setAlignment(Qt::AlignCenter);
    delayField_->setAccessibleName(QStringLiteral("恢复延迟秒数"));
    placeUp(delayField_, restore, QRectF(136, 26, 74, 26));
    QYLabel *unit = label(QStringLiteral("秒（0.3–10）"), QRectF(220, 29, 160, 22), restore);
    unit->setTextColor(QYColorRole::SecondaryLabel);
    unit->setToolTip(QStringLiteral("Mac 唤醒后至少等待 2.5 秒，再核对一次以覆盖系统稍后的窗口调整。"));
    button(QStringLiteral("保存延迟"), QRectF(564, 23, 118, 32), &QYSettingsController::saveDelay, restore);

    QYSurface *launch = settingsCard(QRectF(28, 60, 704, 216), page, QStringLiteral("启动与显示"));
    showStatusCheckbox_ = settingBox(QStringLiteral("菜单栏图标始终显示"), QStringLiteral("showStatusItem"),
                                     QRectF(18, 137, 660, 26), launch);
    // Overrides whatever flag is stored, and the disabled box takes no clicks.
    showStatusCheckbox_->setChecked(true);
    showStatusCheckbox_->setEnabled(false);
    showStatusCheckbox_->setToolTip(
        QStringLiteral("关闭、打开、最小化或隐藏主窗口时，菜单栏图标都保持显示。"));
    placeUp(QYText(QStringLiteral("关闭主窗口后隐藏 Dock 图标；打开、最小化或隐藏主窗口时保留 Dock 图标。"),
                   QYColorRole::SecondaryLabel, 11, QFont::Normal),
            launch, QRectF(40, 112, 638, 20));
    // Made without settingBox because its state comes from the system's login item, not from a
    // settings key.
    launchCheckbox_ = checkboxIn(QStringLiteral("登录时启动岚页"), QRectF(18, 59, 660, 26), launch);
    connect(launchCheckbox_, &QCheckBox::clicked, this, &QYSettingsController::toggleLogin);
    launchStatus_ = QYText(QString(), QYColorRole::SecondaryLabel, 11, QFont::Normal);
    placeUp(launchStatus_, launch, QRectF(40, 29, 638, 22));
}

void QYSettingsController::buildExclusionsPage() {
    QWidget *page =
        settingsPage(QStringLiteral("exclusions"), QStringLiteral("排除应用"),
                     QStringLiteral("选择正在运行的应用，或手动输入应用标识；保存后它们的窗口将被跳过。"));
    QYSurface *card = settingsCard(QRectF(28, 120, 704, 368), page, QStringLiteral("已排除的应用"));
    auto *add = new QPushButton(QStringLiteral("添加正在运行的应用…"));
    add->setFont(QYSystemFont(13));
    // The handler needs the button itself, as the menu's parent and to open it under the button's
    // lower edge.
    connect(add, &QPushButton::clicked, this, [this, add] { addRunningApplication(add); });
    placeUp(add, card, QRectF(18, 272, 202, 32));
    exclusionHint_ = QYText(QStringLiteral("也可在下方逐行填写应用标识。"), QYColorRole::SecondaryLabel, 11,
                            QFont::Normal);
    placeUp(exclusionHint_, card, QRectF(230, 277, 456, 22));

    // The text view is its own scroll view here; the inset is its document margin.
    excludedEditor_ = new QPlainTextEdit;
    excludedEditor_->setFrameShape(QFrame::NoFrame);
    excludedEditor_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Lines wrap at the editor's width, so long identifiers stay visible without sideways
    // scrolling.
    excludedEditor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    excludedEditor_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    excludedEditor_->setFont(QYMonospacedFont(13));
    excludedEditor_->document()->setDocumentMargin(12);
    excludedEditor_->setAccessibleName(QStringLiteral("排除应用列表，每行一个应用标识"));
    // A missing or non-array value gives an empty editor. An entry that is not a string becomes a
    // blank line, which the next save drops.
    const QJsonValue excluded = engine_.settings().value(QStringLiteral("excludedApplications"));
    QStringList entries;
    for (const QJsonValue &entry : excluded.toArray())
        entries.append(entry.toString());
    excludedEditor_->setPlainText(entries.join(u'\n'));
    placeUp(excludedEditor_, card, QRectF(18, 18, 668, 242));

    QYLabel *example = QYText(QStringLiteral("例如：com.apple.finder（访达）"), QYColorRole::SecondaryLabel,
                              12, QFont::Normal);
    placeUp(example, page, QRectF(30, 77, 490, 22));
    button(QStringLiteral("保存排除列表"), QRectF(560, 66, 174, 34), &QYSettingsController::saveExclusions,
           page);
}

void QYSettingsController::buildAccessPage() {
    QWidget *page = settingsPage(QStringLiteral("access"), QStringLiteral("窗口控制权限"),
                                 QStringLiteral("岚页通过 macOS 辅助功能读取和调整应用窗口。"));
    QYSurface *card = settingsCard(QRectF(28, 190, 704, 298), page, QString());
    auto *symbol = new QYSymbolView(QStringLiteral("hand.raised.circle"), QStringLiteral("窗口控制权限"), 54,
                                    QFont::Light);
    symbol->setTint(QYColorRole::Accent);
    // Centred in the 704-wide card: 314 + 76 / 2 = 352.
    placeUp(symbol, card, QRectF(314, 196, 76, 66));
    permissionStatus_ = QYText(QString(), std::nullopt, 15, QFont::DemiBold);
    permissionStatus_->setAlignment(Qt::AlignCenter);
    placeUp(permissionStatus_, card, QRectF(24, 148, 656, 28));
    QYLabel *note = QYText(
        QStringLiteral("仅在本机保存布局，不上传窗口内容。\n系统授权需要你在“隐私与安全”中手动完成。 "),
        QYColorRole::SecondaryLabel, 12, QFont::Normal);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignCenter);
    placeUp(note, card, QRectF(40, 82, 624, 48));
    button(QStringLiteral("打开辅助功能设置"), QRectF(160, 28, 190, 34),
           &QYSettingsController::openAccessibility, card);
    // Nothing here watches for a change of the permission, so after granting it in the system
    // settings the user asks for a new reading with this button.
    button(QStringLiteral("刷新权限状态"), QRectF(368, 28, 172, 34), &QYSettingsController::refreshPermission,
           card);
}
