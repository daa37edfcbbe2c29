/*
 * Builds the settings page of the Dock preview and writes its changes back to the store. The cards
 * are filled from the stored config; a control's object name is the settings path it edits. A
 * change goes to changed(), which reads the control by its kind, puts the value into a copy of the
 * config and hands that to commit(); this saves and then rebuilds all cards from what is in force.
 * The exclusion list uses the same commit(), while the permission to control a media player is
 * requested through a callback and is not written to the settings here.
 */
#include "dockpreview/LYDockPreviewPage.h"

#include "base/LYSettingsPath.h"
#include "base/QYIsolatedName.h"
#include "dockpreview/LYDockPreviewStore.h"
#include "dockpreview/MediaSnapshot.h"
#include "input/LYKeyNames.h"
#include "platform/Alerts.h"
#include "platform/Bundles.h"
#include "platform/InputEvent.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "preview/PreviewActionName.h"
#include "preview/PreviewPopupChoices.h"
#include "ui/QYAction.h"
#include "ui/QYLabel.h"
#include "ui/QYStepSlider.h"
#include "ui/QYText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QLayout>
#include <QPushButton>
#include <cmath>

namespace {

// The n-th title stands for the n-th PreviewActionName word.
const QStringList &actionTitles() {
    static const QStringList titles{"无",         "聚焦窗口",   "关闭窗口", "最小化窗口",
                                    "最大化窗口", "全屏窗口",   "退出应用", "隐藏应用",
                                    "选择前一个", "选择下一个", "向上选择", "向下选择"};
    return titles;
}

// "swipeFingers" stores 2 and 3 for its two entries; the other numbers count from 0.
int firstValue(const QString &path) {
    // Added to the entry's position when storing and passed along when selecting, so both
    // directions must use the same offset.
    return path == QLatin1String("swipeFingers") ? 2 : 0;
}

// A pop-up stores a word where a word is stored now, else its entry as a number.
QJsonValue popupValue(const QComboBox &popup, const QString &path, const QJsonValue &current) {
    const int index = popup.currentIndex();
    // The type stored now decides the type written, so a setting keeps its kind. As numbers, the
    // second entry of "swipeFingers" is 1 + 2 = 3 and the second of "clickBehavior" is 1.
    if (current.isString())
        return PreviewActionNames().value(index);
    return index + firstValue(path);
}

// The delay keeps its fraction; every other slider stores a whole number.
QJsonValue sliderValue(const QYStepSlider &slider, const QString &path) {
    if (path == QLatin1String("delay"))
        return slider.doubleValue();
    // Rounded rather than cut, so that a slider resting at 179.9999 stores 180.
    return qint64(std::llround(slider.doubleValue()));
}

// The name the file manager shows for the application the system finds for
// the identifier, without its extension; the identifier itself when none is
// installed.
QString applicationTitle(const QString &bundleID) {
    Workspace &workspace = LYPlatform().workspace();
    // Drops a trailing slash: for "/Applications/Foo.app/" the suffix read below would otherwise
    // be empty and the extension would stay in the name.
    const QString path = QDir::cleanPath(workspace.urlForApplication(bundleID));
    if (path.isEmpty())
        return bundleID;
    QString name = workspace.displayName(path);
    // The file manager may show the extension or hide it.
    const QString extension = QFileInfo(path).suffix();
    // Compared without regard to case, and the dot goes too: "Foo.app" loses 4 characters and
    // becomes "Foo". A name shown without its extension stays as it is.
    if (!extension.isEmpty() && name.endsWith(QLatin1Char('.') + extension, Qt::CaseInsensitive))
        name.chop(extension.size() + 1);
    return name.isEmpty() ? bundleID : name;
}

} // namespace

// The callbacks in preview may be unset; each is tested before it is called.
LYDockPreviewPage::LYDockPreviewPage(LYDockPreviewStore &store, Preview preview)
    : store_(store), preview_(std::move(preview)) {}

QWidget *LYDockPreviewPage::embeddedViewForWindow(QWidget *window) {
    // Stored on every call, although the cards are built once: sheetWindow() must offer the window
    // the page was last embedded in.
    settingsWindow_ = window;
    if (!cards_.root()) {
        cards_.makeRoot();
        rebuildSettings();
    }
    return cards_.root();
}

// ---- Building

void LYDockPreviewPage::rebuildSettings() {
    // Nothing is patched in place. Each card reads the config again, so titles that contain a
    // value, the permission note and the indexes of the exclusion rows match the saved state after
    // every commit(). The calls set the order of the cards.
    cards_.rebuild([this] {
        previewCard();
        modeCard();
        appearanceCard();
        iconActionsCard();
        panelActionsCard();
        mediaCard();
        exclusionsCard();
    });
}

void LYDockPreviewPage::toggle(const QString &path, const QString &title, QWidget *card) {
    // On just for a stored true; a missing value or a number such as 1 shows as off.
    cards_.toggle(path, title, LYValueForPath(store_.config(), path) == QJsonValue(true), card);
}

// An entry is selected only when the stored value names one.
void LYDockPreviewPage::popup(const QString &path, const QString &title, const QStringList &titles,
                              QWidget *card) {
    const int index = PreviewPopupIndex(LYValueForPath(store_.config(), path), firstValue(path));
    // -1 leaves the pop-up without a selection, so a stored value outside the titles is not
    // presented as one of the choices.
    cards_.popup(path, title, titles, index < titles.size() ? index : -1, QSize(200, 26), card);
}

void LYDockPreviewPage::previewCard() {
    QWidget *c = cards_.card(QStringLiteral("Dock 预览"),
                             QStringLiteral("将指针停在程序坞的应用图标上，查看并选择该应用的窗口。"
                                            "悬停不会抢走正在使用的应用焦点。"));
    toggle(QStringLiteral("enabled"), QStringLiteral("启用 Dock 悬停预览"), c);
    // Without the callback the permission counts as missing. It is read while the card is built,
    // so a later change shows at the next rebuild.
    const bool granted = preview_.previewPermissionGranted && preview_.previewPermissionGranted();
    QYLabel *note = QYText(granted ? QStringLiteral("窗口缩略图权限已允许")
                                   : QStringLiteral("尚未允许屏幕录制：预览仅显示标题和图标"),
                           QYColorRole::SecondaryLabel, 12, QFont::Normal);
    note->setObjectName(QStringLiteral("permissionStatus"));
    c->layout()->addWidget(note);
    // While the store is blocked, changes on this page are refused and the controls return to the
    // values in force; this note tells the user why.
    if (store_.loadBlocked()) {
        QYLabel *blocked = QYText(QStringLiteral("原设置文件无法读取，已停止保存以保护文件。"),
                                  QYColorRole::SystemRed, 12, QFont::Medium);
        blocked->setObjectName(QStringLiteral("loadBlocked"));
        c->layout()->addWidget(blocked);
    }
}

void LYDockPreviewPage::modeCard() {
    QWidget *c =
        cards_.card(QStringLiteral("预览方式"),
                    QStringLiteral("从图标移到预览区域时保持显示；离开后自动收起。保留系统原生名称气泡，"
                                   "缩略图区域与它分开显示。支持程序坞位于底部、左侧或右侧。"));
    const double delay = store_.config().value("delay").toDouble();
    // The title is made from the saved value, so 0.3 reads 0.30, and the rebuild in commit() makes
    // it anew. The fraction survives because sliderValue() does not round this path.
    cards_.slider(QStringLiteral("delay"),
                  QStringLiteral("悬停等待 · %1秒").arg(QString::number(delay, 'f', 2)), 0, 1.5, 100, delay,
                  c);
    toggle(QStringLiteral("multipleOnly"), QStringLiteral("仅在应用有多个窗口时显示窗口预览"), c);
    toggle(QStringLiteral("currentSpace"), QStringLiteral("仅显示当前桌面上的窗口"), c);
    toggle(QStringLiteral("live"), QStringLiteral("在原位置实时预览选中窗口"), c);
}

void LYDockPreviewPage::appearanceCard() {
    QWidget *c =
        cards_.card(QStringLiteral("窗口外观"),
                    QStringLiteral("圆角预览面板与原生名称气泡分开展示。缩略图成组显示；锁屏和休眠时清理。"));
    const double height = store_.config().value("height").toDouble();
    // Between 80 and 300, stored as a whole number. The preview uses it as the card height from
    // which select() works out the row to reveal.
    cards_.slider(QStringLiteral("height"), QStringLiteral("窗口预览高度 · %1").arg(QString::number(height)),
                  80, 300, 1, height, c);
    toggle(QStringLiteral("keepSize"), QStringLiteral("保持窗口的相对大小"), c);
    toggle(QStringLiteral("dark"), QStringLiteral("深色气泡外观"), c);
}

void LYDockPreviewPage::iconActionsCard() {
    QWidget *c = cards_.card(QStringLiteral("Dock 图标操作"),
                             QStringLiteral("默认保留系统点击行为。自定义最小化仅在该应用当前位于前台时触发；"
                                            "组合点击和未运行的应用继续由系统处理。"));
    // The position of an entry is the stored number, which the icon click code compares with 1, 2
    // and 3. Reordering the titles would change what saved settings do.
    popup(QStringLiteral("clickBehavior"), QStringLiteral("点击 Dock 图标"),
          {QStringLiteral("系统默认"), QStringLiteral("最小化当前窗口"), QStringLiteral("隐藏当前应用"),
           QStringLiteral("隐藏 / 取消隐藏应用")},
          c);
    toggle(QStringLiteral("clickSingleOnly"), QStringLiteral("仅单窗口应用响应点击最小化"), c);
    // These two hold action words. A scroll with "none" is not consumed and goes on as usual;
    // another word becomes the action of the icon request.
    popup(QStringLiteral("iconScrollUp"), QStringLiteral("图标上向上滚动"), actionTitles(), c);
    popup(QStringLiteral("iconScrollDown"), QStringLiteral("图标上向下滚动"), actionTitles(), c);
}

void LYDockPreviewPage::panelActionsCard() {
    QWidget *c =
        cards_.card(QStringLiteral("预览区域操作"),
                    QStringLiteral("点击窗口打开；悬停在预览内时，%1关闭选中窗口、%2最小化、%3请求退出应用。"
                                   "原来的应用直达快捷键保持可用。")
                        .arg(LYShortcutName(LYEventFlagCommand, "W"), LYShortcutName(LYEventFlagCommand, "M"),
                             LYShortcutName(LYEventFlagCommand, "Q")));
    // The dotted path puts the word under "mouse", where mouseAction() looks it up. A row takes
    // effect when its key is an input word that is sent there, such as "rightSwipe" from swipe().
    for (const PreviewMouseRow &row : PreviewMouseRows())
        popup(QStringLiteral("mouse.") + QLatin1String(row.key), QString::fromUtf8(row.title), actionTitles(),
              c);
    // The stored 2 or 3 must equal the finger count of a swipe exactly; a swipe with another count
    // is ignored.
    popup(QStringLiteral("swipeFingers"), QStringLiteral("轻扫手指数量"),
          {QStringLiteral("双指"), QStringLiteral("三指")}, c);
}

void LYDockPreviewPage::mediaCard() {
    QWidget *c =
        cards_.card(QStringLiteral("媒体卡"),
                    QStringLiteral("系统提供媒体信息时，显示封面、曲目与播放控制；只有有效时长才显示进度和"
                                   "剩余时间。是否支持取决于播放器。音乐和 Spotify 可选择允许控制后使用应用"
                                   "自身的媒体接口。"));
    toggle(QStringLiteral("mediaEnabled"), QStringLiteral("有可用媒体信息时显示媒体卡"), c);
    QPushButton *authorize = QYAction(QStringLiteral("允许控制音乐或 Spotify…"), QStringLiteral("music.note"),
                                      this, [this] { authorizeMedia(); });
    authorize->setObjectName(QStringLiteral("authorizeMedia"));
    QYCardPage::addLeading(c, authorize);
}

void LYDockPreviewPage::exclusionsCard() {
    QWidget *c =
        cards_.card(QStringLiteral("排除应用"),
                    QStringLiteral("所选应用不显示 Dock 预览。不会改动窗口切换器或专注遮罩的排除设置。"));
    const QJsonArray exclusions = store_.config().value("exclusions").toArray();
    for (int i = 0; i < exclusions.size(); ++i) {
        QPushButton *remove =
            QYAction(QStringLiteral("移除"), QString(), this, [this, i] { removeExclusion(i); });
        remove->setObjectName(QStringLiteral("exclusions.%1").arg(i));
        cards_.row(QYIsolatedName(applicationTitle(exclusions[i].toString())), remove, c);
    }
    QPushButton *add =
        QYAction(QStringLiteral("添加应用…"), QStringLiteral("plus"), this, [this] { addExclusion(); });
    add->setObjectName(QStringLiteral("addExclusion"));
    QYCardPage::addLeading(c, add);
}

// ---- Commits

void LYDockPreviewPage::changed(QObject *control) {
    // The object name is the path, so a control without a name, or no control at all, changes
    // nothing.
    const QString path = control ? control->objectName() : QString();
    if (path.isEmpty())
        return;
    // A copy: if the save is refused, the store still holds the old values for the rebuild to
    // show.
    QJsonObject settings = store_.config();
    // popupValue() needs the old value to tell whether this setting holds a word or a number.
    const QJsonValue current = LYValueForPath(settings, path);
    QJsonValue value;
    if (const auto *popup = qobject_cast<QComboBox *>(control))
        value = popupValue(*popup, path, current);
    else if (const auto *slider = qobject_cast<QYStepSlider *>(control))
        value = sliderValue(*slider, path);
    else if (const auto *box = qobject_cast<QAbstractButton *>(control))
        value = box->isChecked();
    if (LYSetPath(settings, path, value))
        commit(settings);
}

// A refused save rebuilds too: the control goes back to the value in force.
void LYDockPreviewPage::commit(const QJsonObject &settings) {
    // Read before the save replaces the config. The callback runs after a successful save that
    // really flipped "enabled", not for every change.
    const bool wasEnabled = store_.isEnabled();
    if (store_.save(settings) && store_.isEnabled() != wasEnabled && preview_.enabledChanged)
        preview_.enabledChanged(store_.isEnabled());
    rebuildSettings();
}

void LYDockPreviewPage::toggleEnabled() {
    // A checkbox that is never shown, named after the setting and set to the opposite state, sends
    // the toggle through changed() and commit() like a click on the page.
    QCheckBox box;
    box.setObjectName(QStringLiteral("enabled"));
    box.setChecked(!store_.isEnabled());
    changed(&box);
}

void LYDockPreviewPage::removeExclusion(int index) {
    QJsonObject settings = store_.config();
    QJsonArray exclusions = settings.value("exclusions").toArray();
    // An index that no longer fits the list is ignored instead of removing another entry.
    if (index < 0 || index >= exclusions.size())
        return;
    exclusions.removeAt(index);
    settings["exclusions"] = exclusions;
    commit(settings);
}

// Saved also when the application is listed already: the save reports a
// blocked file or a full list the same way.
void LYDockPreviewPage::addExclusion() {
    // Empty when the user cancels. One application can be picked at most, which is why the first
    // path is enough below.
    const QStringList paths = LYPlatform().alerts().runOpenPanel(LYOpenPanel{.allowedSuffixes = {"app"},
                                                                             .canChooseFiles = true,
                                                                             .canChooseDirectories = false,
                                                                             .allowsMultipleSelection = false,
                                                                             .applicationsAsFiles = true,
                                                                             .sheetWindow = sheetWindow()});
    if (paths.isEmpty())
        return;
    // The list keeps identifiers rather than paths, so an entry still holds after the application
    // is moved; exclusionsCard() turns them back into names.
    const QString bundleID = LYPlatform().bundles().bundleIdentifier(paths.first());
    if (bundleID.isEmpty()) {
        store_.alert(QStringLiteral("请选择有效应用。"));
        return;
    }
    QJsonObject settings = store_.config();
    QJsonArray exclusions = settings.value("exclusions").toArray();
    if (!exclusions.contains(bundleID))
        exclusions.append(bundleID);
    settings["exclusions"] = exclusions;
    commit(settings);
}

void LYDockPreviewPage::authorizeMedia() {
    // Closes a shown preview before the dialog takes over.
    cancel();
    // Lives on the stack: the modal call returns before it is destroyed, and the choice is read
    // from it afterwards.
    QComboBox players;
    players.setObjectName(QStringLiteral("player"));
    players.setFixedSize(300, 26);
    players.addItems({QStringLiteral("音乐"), QStringLiteral("Spotify")});
    const int answer = LYPlatform().alerts().runModal(LYAlert{
        .message = QStringLiteral("允许读取和控制播放器"),
        .detail =
            QStringLiteral("请选择播放器。macOS 可能要求你确认允许岚页控制该应用；你可以在系统设置中撤销。"
                           "不会修改播放列表或自动开始播放。"),
        .buttons = {QStringLiteral("继续"), QStringLiteral("取消")},
        .accessoryView = &players,
        .sheetWindow = sheetWindow()});
    // The answer is the position of the button, so 0 is the first one, which continues; any other
    // ends here without a request.
    if (answer != 0 || !preview_.requestAutomation)
        return;
    // Tied to the order of addItems() above: 1 is the second entry, and any other index falls to
    // the first.
    const QString bundleID = players.currentIndex() == 1 ? LYMediaSpotify : LYMediaMusic;
    // The answer may come after the page is gone; the guarded pointer is then null and the answer
    // is dropped.
    preview_.requestAutomation(bundleID,
                               [page = QPointer(this)](bool granted, const std::optional<LYError> &error) {
                                   if (page)
                                       page->mediaAnswered(granted, error);
                               });
}

void LYDockPreviewPage::mediaAnswered(bool granted, const std::optional<LYError> &error) {
    // A grant wins even if an error comes with it. A refusal shows the error's own text, or the
    // general sentence when there is none.
    if (granted)
        store_.alert(QStringLiteral("播放器控制已允许；将指针停在它的 Dock 图标上即可查看可用媒体信息。"));
    else if (error && !error->description.isEmpty())
        store_.alert(error->description);
    else
        store_.alert(QStringLiteral("播放器控制未获允许。"));
}

bool LYDockPreviewPage::isEnabled() const {
    return store_.isEnabled();
}

void LYDockPreviewPage::cancel() {
    if (preview_.cancel)
        preview_.cancel();
}

QWidget *LYDockPreviewPage::sheetWindow() const {
    // Null while the settings window is gone or hidden, so that a dialog is not attached to a
    // window the user cannot see.
    return settingsWindow_ && settingsWindow_->isVisible() ? settingsWindow_.data() : nullptr;
}
