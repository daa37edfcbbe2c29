/*
 * Builds the settings cards from the store's config and turns a control's change back into a saved
 * config. The path helpers read one value by its dotted path and name the control after that path;
 * changed() goes the other way, using the object name to find where the new value belongs. Rules
 * are lists rather than single values, so addRule() and removeRule() edit the array themselves and
 * save through commit(). Recording is shared state: recordPath_ says which shortcut button shows
 * the prompt, and record(), endRecording() and cancel() keep it in step with the session's
 * callbacks.
 */
#include "windowswitcher/LYWindowSwitcherPage.h"

#include "base/LYLocalizedCompare.h"
#include "base/LYSettingsPath.h"
#include "base/QYIsolatedName.h"
#include "base/QYRegex.h"
#include "input/LYKeyNames.h"
#include "platform/Alerts.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "preview/PreviewActionName.h"
#include "preview/PreviewPopupChoices.h"
#include "ui/QYAction.h"
#include "ui/QYCardPage.h"
#include "ui/QYLabel.h"
#include "ui/QYStepSlider.h"
#include "ui/QYText.h"
#include "windowswitcher/LYWindowSwitcherStore.h"
#include "windowswitcher/WSShortcut.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QJsonArray>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cmath>

namespace {

// Dynamic property that holds a well's exact colour. Its presence is also how changed() tells a
// colour well from an ordinary button.
const char *const kWellColor = "wellColor";

// Position carries the meaning here: bindingsCard() pairs label i with PreviewActionNames()[i],
// and popupValue() stores the name found at the chosen index. Reordering or inserting in one list
// without the other would bind keys and mouse actions to the wrong labels.
const QStringList &actionLabels() {
    static const QStringList labels{"无",         "聚焦窗口",   "关闭窗口", "最小化窗口",
                                    "最大化窗口", "全屏窗口",   "关闭应用", "隐藏应用",
                                    "选择前一个", "选择下一个", "向上选择", "向下选择"};
    return labels;
}

// Reads the four-number array that colorValue() writes: red, green, blue, alpha, each from 0 to 1.
// A value that is not an array reads as an empty one, so it ends up transparent like any array of
// the wrong length.
QColor tintColor(const QJsonValue &value) {
    const QJsonArray tint = value.toArray();
    if (tint.size() != 4)
        return Qt::transparent;
    return QColor::fromRgbF(float(tint[0].toDouble()), float(tint[1].toDouble()), float(tint[2].toDouble()),
                            float(tint[3].toDouble()));
}

// Sets the property and the visible fill together, since changed() saves the property and the user
// sees the style sheet. HexArgb puts alpha first, the order Qt style sheets read: half-transparent
// red becomes #80ff0000.
void paintWell(QPushButton *well, const QColor &color) {
    well->setProperty(kWellColor, color);
    well->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray; border-radius: 4px;")
                            .arg(color.name(QColor::HexArgb)));
}

// A stored value that matches no entry leaves the first entry selected.
int popupIndex(const QJsonValue &value, const QString &path, int count) {
    // The 2 mirrors the index + 2 that popupValue() stores for swipeFingers; the two offsets must
    // stay equal or the popup would show a different finger count from the one saved.
    const int index = PreviewPopupIndex(value, path == QLatin1String("swipeFingers") ? 2 : 0);
    return index >= 0 && index < count ? index : 0;
}

// The reverse of popupIndex(): turns the selected entry into the form the setting is stored in.
// Mouse popups store an action name, swipeFingers a finger count (entry 1 is saved as 3), and the
// others the bare index.
QJsonValue popupValue(const QComboBox *popup, const QString &path) {
    const int index = popup->currentIndex();
    if (path.startsWith(QLatin1String("mouse.")))
        return PreviewActionNames().value(index);
    if (path == QLatin1String("swipeFingers"))
        return index + 2;
    return index;
}

// Converts to RGB first because a colour may be held in another model, such as HSV. The order of
// the four numbers must match what tintColor() reads back.
QJsonArray colorValue(const QColor &color) {
    const QColor rgb = color.toRgb();
    return {rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

} // namespace

// Keeps a reference to the store, which therefore has to outlive the page. No control is built
// yet; that waits for embeddedViewForWindow().
LYWindowSwitcherPage::LYWindowSwitcherPage(LYWindowSwitcherStore &store, Session session)
    : store_(store), session_(std::move(session)) {}

// The window is remembered on every call, but the cards are built only on the first; later calls
// hand back the same root without rereading the settings.
QWidget *LYWindowSwitcherPage::embeddedViewForWindow(QWidget *window) {
    settingsWindow_ = window;
    if (!cards_.root()) {
        cards_.makeRoot();
        rebuildSettings();
    }
    return cards_.root();
}

QWidget *LYWindowSwitcherPage::control(const QString &path) const {
    return cards_.control(path);
}

// ---- Building

void LYWindowSwitcherPage::rebuildSettings() {
    // The helpers read the config and recordPath_ afresh on each run, so a rebuild is what makes a
    // saved value, a reverted control or a started recording visible.
    cards_.rebuild([this] {
        switcherCard();
        appearanceCard();
        triggerCard(QStringLiteral("all"));
        triggerCard(QStringLiteral("current"));
        bindingsCard();
        mouseCard();
        rulesCard();
    });
}

// A stored value that is not a JSON boolean shows as off.
void LYWindowSwitcherPage::toggle(const QString &path, const QString &title, QWidget *card) {
    cards_.toggle(path, title, LYValueForPath(store_.config(), path).toBool(), card);
}

void LYWindowSwitcherPage::popup(const QString &path, const QString &title, const QStringList &values,
                                 QWidget *card) {
    cards_.popup(path, title, values,
                 popupIndex(LYValueForPath(store_.config(), path), path, int(values.size())), QSize(190, 26),
                 card);
}

void LYWindowSwitcherPage::slider(const QString &path, const QString &title, int from, int to,
                                  QWidget *card) {
    cards_.slider(path, title, from, to, 1, LYValueForPath(store_.config(), path).toDouble(), card);
}

// Only the button whose path equals recordPath_ shows the prompt; the others show their stored
// combination. The text is fixed when the button is made, which is why record() and endRecording()
// both rebuild.
void LYWindowSwitcherPage::recorder(const QString &path, const QString &title, QWidget *card) {
    const QString text =
        path == recordPath_ ? kRecordingTitle : WSShortcut(LYValueForPath(store_.config(), path));
    QPushButton *button = QYAction(text, QString(), this, [this, path] { record(path); });
    button->setObjectName(path);
    cards_.row(title, button, card);
}

void LYWindowSwitcherPage::colorWell(const QString &path, const QString &title, QWidget *card) {
    auto *well = new QPushButton;
    well->setFixedSize(48, 24);
    well->setObjectName(path);
    paintWell(well, tintColor(LYValueForPath(store_.config(), path)));
    // The dialog opens without blocking, and its answer comes later through colorSelected, which
    // Qt emits only when a colour is accepted. As a child of the well, the dialog is destroyed
    // with it, so no answer can arrive for a well that is gone.
    connect(well, &QPushButton::clicked, this, [this, well] {
        auto *dialog = new QColorDialog(well->property(kWellColor).value<QColor>(), well);
        dialog->setOption(QColorDialog::ShowAlphaChannel);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QColorDialog::colorSelected, this, [this, well](const QColor &color) {
            // Must come before changed(), which reads the colour from the well's property and not
            // from the signal.
            paintWell(well, color);
            changed(well);
        });
        dialog->open();
    });
    cards_.row(title, well, card);
}

void LYWindowSwitcherPage::switcherCard() {
    QWidget *c = cards_.card(QStringLiteral("窗口切换"),
                             QStringLiteral("以窗口为单位浏览和切换；同一应用的多个窗口分别显示。"));
    toggle(QStringLiteral("enabled"), QStringLiteral("启用横向窗口切换"), c);
    // Asked once while the card is built, so a permission granted later appears only after the
    // next rebuild.
    const bool granted = session_.previewPermissionGranted && session_.previewPermissionGranted();
    QYLabel *status = QYText(granted ? QStringLiteral("已允许窗口缩略图预览")
                                     : QStringLiteral("尚未允许屏幕录制：目前只显示图标与标题"),
                             QYColorRole::SecondaryLabel, 12, QFont::Normal);
    status->setObjectName(QStringLiteral("permissionStatus"));
    c->layout()->addWidget(status);
    QYCardPage::addLeading(c, QYAction(QStringLiteral("屏幕录制权限…"), QStringLiteral("lock.shield"), this,
                                       [this] { permission(); }));
    QYCardPage::addLeading(c,
                           QYAction(QStringLiteral("立即打开窗口切换器"),
                                    QStringLiteral("rectangle.on.rectangle"), this, [this] { showAll(); }));
    if (store_.writeBlocked()) {
        QYLabel *blocked = QYText(QStringLiteral("原设置文件无法读取，已停止保存以保护文件。"),
                                  QYColorRole::SystemRed, 12, QFont::Medium);
        blocked->setObjectName(QStringLiteral("writeBlocked"));
        c->layout()->addWidget(blocked);
    }
}

void LYWindowSwitcherPage::appearanceCard() {
    QWidget *c =
        cards_.card(QStringLiteral("外观"),
                    QStringLiteral("窗口名称置顶，图片区域固定为16:10，每行最多6个、最多3行后翻页；"
                                   "窗口图像仅短时缓存于本机内存（最多60秒）；锁屏、休眠或关闭功能时清理，"
                                   "不保存或上传。"));
    // The number is baked into the slider's title. It follows a drag only because changed() saves
    // and then rebuilds the page with the new height.
    const QString height = QString::number(store_.config().value("height").toInt());
    slider(QStringLiteral("height"), QStringLiteral("缩略图尺寸 · %1").arg(height), 80, 300, c);
    toggle(QStringLiteral("keepSize"), QStringLiteral("保持各窗口的相对大小"), c);
    toggle(QStringLiteral("moveCursor"), QStringLiteral("切换后将指针移到窗口中心"), c);
    toggle(QStringLiteral("dark"), QStringLiteral("深色玻璃背景"), c);
    slider(QStringLiteral("glass"), QStringLiteral("玻璃背景强度"), 0, 20, c);
    colorWell(QStringLiteral("tint"), QStringLiteral("背景颜色（透明表示跟随系统）"), c);
}

// The scope is both the name of a settings object and the prefix of its controls' paths: "all"
// yields all.sticky, all.live, all.currentSpace and all.screen.
void LYWindowSwitcherPage::triggerCard(const QString &scope) {
    const bool all = scope == QLatin1String("all");
    QWidget *c = cards_.card(all ? QStringLiteral("切换全部窗口") : QStringLiteral("切换当前应用窗口"),
                             QStringLiteral("按住修饰键并重复按切换键，松开修饰键确认；按 ⇧ 反向切换。"
                                            "开启粘滞后，松开仍保持，回车或点击确认。"));
    // The path is the scope itself, because the combination is kept in the same object as sticky
    // and live; enableRefused() reads its key from there too.
    recorder(scope, QStringLiteral("快捷键"), c);
    toggle(scope + QStringLiteral(".sticky"), QStringLiteral("粘滞窗口切换"), c);
    toggle(scope + QStringLiteral(".live"), QStringLiteral("实时预览选中窗口"), c);
    if (all)
        toggle(QStringLiteral("all.currentSpace"), QStringLiteral("仅显示当前桌面上的窗口"), c);
    popup(scope + QStringLiteral(".screen"), QStringLiteral("显示位置"),
          {QStringLiteral("指针所在屏幕"), QStringLiteral("主屏幕"), QStringLiteral("原窗口所在屏幕")}, c);
}

void LYWindowSwitcherPage::bindingsCard() {
    QWidget *c =
        cards_.card(QStringLiteral("切换器内的快捷键"),
                    QStringLiteral("以下按键只在窗口切换器显示时生效；点击录制，按 %1 清除，按 Esc 取消。"
                                   "不会改动你的应用直达快捷键。")
                        .arg(LYShortcutName(0, QStringLiteral("Delete"))));
    const QStringList &words = PreviewActionNames();
    // Starts at 1 because entry 0 is labelled 无 (none), which is nothing a key could be bound to.
    for (qsizetype i = 1; i < words.size(); ++i)
        recorder(QStringLiteral("bindings.") + words[i], actionLabels().value(i), c);
}

void LYWindowSwitcherPage::mouseCard() {
    QWidget *c = cards_.card(QStringLiteral("鼠标与触控板"),
                             QStringLiteral("鼠标中键、右键、滚轮与轻扫均可指定动作。"));
    // These popups list the full set of action labels, so the selected index can be looked up
    // directly in PreviewActionNames() when the choice is saved.
    for (const PreviewMouseRow &key : PreviewMouseRows())
        popup(QStringLiteral("mouse.") + QLatin1String(key.key), QString::fromUtf8(key.title), actionLabels(),
              c);
    popup(QStringLiteral("swipeFingers"), QStringLiteral("切换器内轻扫手指数量"),
          {QStringLiteral("双指"), QStringLiteral("三指")}, c);
    // Saved as the plain index, so the order of these entries is part of the stored format:
    // putting a new one anywhere but at the end would change the meaning of settings already
    // saved.
    popup(QStringLiteral("gesture"), QStringLiteral("全局轻扫手势"),
          {QStringLiteral("无"), QStringLiteral("三指向上显示 / 向下隐藏"),
           QStringLiteral("三指向下显示 / 向上隐藏"), QStringLiteral("四指向上显示 / 向下隐藏"),
           QStringLiteral("四指向下显示 / 向上隐藏")},
          c);
}

void LYWindowSwitcherPage::rulesCard() {
    QWidget *c = cards_.card(QStringLiteral("排除规则"),
                             QStringLiteral("按应用或窗口标题排除；标题留空时排除整个应用。"));
    const QJsonArray rules = store_.config().value("exclusions").toArray();
    for (int i = 0; i < rules.size(); ++i) {
        const QJsonObject rule = rules[i].toObject();
        const QString title = rule.value("title").toString();
        // The button captures the rule's position in the array at build time. Any edit of the
        // array therefore needs a rebuild, which commit() does after a successful save.
        QPushButton *remove = QYAction(QStringLiteral("移除"), QString(), this, [this, i] { removeRule(i); });
        remove->setObjectName(QStringLiteral("exclusions.%1").arg(i));
        cards_.row(QStringLiteral("%1 · %2").arg(QYIsolatedName(rule.value("bundleID").toString()),
                                                 title.isEmpty() ? QStringLiteral("所有窗口") : title),
                   remove, c);
    }
    QPushButton *add =
        QYAction(QStringLiteral("添加排除规则…"), QStringLiteral("plus"), this, [this] { addRule(); });
    add->setObjectName(QStringLiteral("addRule"));
    QYCardPage::addLeading(c, add);
}

// ---- Commits

void LYWindowSwitcherPage::changed(QObject *sender) {
    // The object name is the only link from a control to its setting, so a null sender or an
    // unnamed control changes nothing.
    const QString path = sender ? sender->objectName() : QString();
    if (path.isEmpty())
        return;
    // The order of the tests matters. A colour well is also a QAbstractButton, so it has to be
    // recognised by its property before the button case, which would otherwise save its unchecked
    // state as the tint. Sliders are rounded to whole numbers: 119.6 is stored as 120.
    QJsonValue value;
    if (auto *popup = qobject_cast<QComboBox *>(sender))
        value = popupValue(popup, path);
    else if (auto *slider = qobject_cast<QYStepSlider *>(sender))
        value = qint64(std::llround(slider->doubleValue()));
    else if (sender->property(kWellColor).isValid())
        value = colorValue(sender->property(kWellColor).value<QColor>());
    else if (auto *box = qobject_cast<QAbstractButton *>(sender))
        value = box->isChecked();
    QJsonObject settings = store_.config();
    // When the path cannot be written, nothing is saved and the page is left as it stands.
    if (!LYSetPath(settings, path, value))
        return;
    // Only switching on is checked for conflicts; switching off always goes on to the save. After
    // a refusal nothing has been saved, and the rebuild unticks the checkbox again.
    if (path == QLatin1String("enabled") && value.toBool() && enableRefused(settings)) {
        rebuildSettings();
        return;
    }
    // A refused save rebuilds too: the control goes back to the value in force.
    if (store_.save(settings) && !store_.isEnabled())
        cancel();
    rebuildSettings();
}

// A trigger that another feature already uses keeps the switcher off.
bool LYWindowSwitcherPage::enableRefused(const QJsonObject &settings) {
    // Without a conflict callback there is nothing to ask, so enabling is allowed.
    if (!session_.shortcutConflict)
        return false;
    // One enabled setting governs both triggers, so both are tested. The first conflict ends the
    // loop: if both clash, only the "all" combination is named in the alert.
    for (const char *scope : {"all", "current"}) {
        const QJsonObject trigger = settings.value(QLatin1String(scope)).toObject();
        const std::optional<QString> other =
            session_.shortcutConflict(quint32(trigger.value("key").toInt()), WSCarbonModifiers(trigger));
        if (other && !other->isEmpty()) {
            alert(QStringLiteral("%1 快捷键与“%2”冲突，请先修改窗口切换快捷键。")
                      .arg(WSShortcut(trigger), *other));
            return true;
        }
    }
    return false;
}

// Saves changes that do not come from a control's own value. On a refused save it skips the
// rebuild, because the rule rows still match the settings in force.
bool LYWindowSwitcherPage::commit(const QJsonObject &settings) {
    if (!store_.save(settings))
        return false;
    rebuildSettings();
    return true;
}

void LYWindowSwitcherPage::toggleEnabled() {
    // A temporary checkbox that is never shown or connected. Passing it to changed() gives the
    // menu the same conflict check, save and cancel as the real checkbox, and changed() is done
    // with it before it leaves scope.
    QCheckBox box;
    box.setObjectName(QStringLiteral("enabled"));
    box.setChecked(!store_.isEnabled());
    changed(&box);
}

void LYWindowSwitcherPage::record(const QString &path) {
    // Has to run before the new path is set, because cancel() ends in endRecording(), which would
    // clear it. Going from "all" to "current", the session hears an empty path first and then
    // "current".
    cancel();
    recordPath_ = path;
    if (session_.recordPathChanged)
        session_.recordPathChanged(path);
    rebuildSettings();
}

void LYWindowSwitcherPage::endRecording() {
    // Makes repeated calls harmless. cancel() can arrive here twice, once through the session's
    // callback and once directly, and the second call finds the path already empty.
    if (recordPath_.isEmpty())
        return;
    // Cleared before the callback runs, so a call that comes back into endRecording() from there
    // returns at once.
    recordPath_.clear();
    if (session_.recordPathChanged)
        session_.recordPathChanged(QString());
    rebuildSettings();
}

void LYWindowSwitcherPage::cancel() {
    // The session goes first; the direct endRecording() afterwards still covers a session without
    // a cancel callback.
    if (session_.cancel)
        session_.cancel();
    endRecording();
}

void LYWindowSwitcherPage::permission() {
    cancel();
    LYPlatform().workspace().openURL(kPrivacyURL);
}

void LYWindowSwitcherPage::showAll() {
    if (session_.showAll)
        session_.showAll();
}

void LYWindowSwitcherPage::removeRule(int index) {
    QJsonObject settings = store_.config();
    QJsonArray rules = settings.value("exclusions").toArray();
    // Guards against an index that no longer fits the stored array. Removing rule 1 of A, B, C
    // leaves A, C, and the rebuild then gives C's button index 1.
    if (index < 0 || index >= rules.size())
        return;
    rules.removeAt(index);
    settings["exclusions"] = rules;
    commit(settings);
}

void LYWindowSwitcherPage::addRule() {
    cancel();
    QList<LYRunningApplication> applications;
    // A rule identifies its application by bundle identifier, so applications without one are left
    // out, as are those whose activation policy is not Regular.
    for (const LYRunningApplication &app : LYPlatform().workspace().runningApplications())
        if (app.activationPolicy == LYActivationPolicy::Regular && !app.bundleIdentifier.isEmpty())
            applications.append(app);
    const auto name = [](const LYRunningApplication &app) {
        return app.localizedName.isEmpty() ? app.bundleIdentifier : app.localizedName;
    };
    // Sorts by the name the popup is built from, falling back to the bundle identifier; equal
    // names keep the order in which the workspace listed them.
    std::stable_sort(applications.begin(), applications.end(), [&](const auto &a, const auto &b) {
        return LYLocalizedStandardCompare(name(a), name(b)) < 0;
    });

    // Lives on the stack and owns the three fields. They are read after the modal call returns, so
    // it has to stay in scope until the end of the method.
    QWidget accessory;
    accessory.setFixedSize(350, 120);
    auto *appPopup = new QComboBox(&accessory);
    appPopup->setObjectName(QStringLiteral("application"));
    // The offsets are distances from the bottom of the 120-high box: 120 - 90 - 26 puts this row
    // at y 4, and the two below it come out at 44 and 84.
    appPopup->setGeometry(0, 120 - 90 - 26, 350, 26);
    // The identifier travels as item data, so two applications with the same shown name still
    // produce the right rule.
    for (const LYRunningApplication &app : applications)
        appPopup->addItem(QYShownName(name(app)), app.bundleIdentifier);
    auto *titleField = new QLineEdit(&accessory);
    titleField->setObjectName(QStringLiteral("title"));
    titleField->setPlaceholderText(QStringLiteral("窗口标题（可留空）"));
    titleField->setGeometry(0, 120 - 50 - 26, 350, 26);
    auto *matchPopup = new QComboBox(&accessory);
    matchPopup->setObjectName(QStringLiteral("match"));
    matchPopup->addItems(
        {QStringLiteral("标题包含"), QStringLiteral("标题完全等于"), QStringLiteral("标题正则表达式")});
    matchPopup->setGeometry(0, 120 - 10 - 26, 350, 26);

    const int answer = LYPlatform().alerts().runModal(
        LYAlert{.message = QStringLiteral("添加窗口排除规则"),
                .detail = QStringLiteral("选择正在运行的应用；标题留空时排除该应用的全部窗口。"),
                .buttons = {QStringLiteral("添加"), QStringLiteral("取消")},
                .accessoryView = &accessory,
                .sheetWindow = settingsWindow_});
    // The answer is a button's position, so 0 is 添加 and anything else adds nothing. The popup's
    // index is -1 when no running application qualified.
    if (answer != 0 || appPopup->currentIndex() < 0)
        return;
    const QString title = titleField->text();
    const int match = matchPopup->currentIndex();
    // Index 2 is the regular-expression entry. An empty title is let through in any mode, since it
    // stands for all windows of the application.
    if (match == 2 && !title.isEmpty() && !QYRegex::compile(title, nullptr, Qt::CaseInsensitive)) {
        alert(QStringLiteral("正则表达式无效，未添加规则。"));
        return;
    }
    // Read only now, after the modal call, so that settings saved while it was open are not
    // overwritten by an older copy.
    QJsonObject settings = store_.config();
    QJsonArray rules = settings.value("exclusions").toArray();
    // match is stored as the popup's index (0 contains, 1 equals, 2 regular expression), which
    // makes the order of those entries part of the saved format.
    rules.append(
        QJsonObject{{"bundleID", appPopup->currentData().toString()}, {"title", title}, {"match", match}});
    settings["exclusions"] = rules;
    commit(settings);
}

bool LYWindowSwitcherPage::isEnabled() const {
    return store_.isEnabled();
}

QWidget *LYWindowSwitcherPage::sheetWindow() const {
    return settingsWindow_ && settingsWindow_->isVisible() ? settingsWindow_.data() : nullptr;
}

void LYWindowSwitcherPage::alert(const QString &text) {
    cancel();
    LYPlatform().alerts().runModal(LYAlert{.message = QStringLiteral("窗口切换"),
                                           .detail = text,
                                           .buttons = {QStringLiteral("好")},
                                           .sheetWindow = sheetWindow()});
}
