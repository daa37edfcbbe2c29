/*
 * Builds the two views of the application switcher, the workspace page and the settings section,
 * and turns what the user does in them into new settings documents. The settings in force flow out
 * through syncControls and reloadTable, while status texts flow out through showHealth. Edits flow
 * back as a changed copy handed to the switcher's commit, so no control writes a setting directly.
 * The section can exist without the page, which is why the code that fills or reads controls
 * checks them for null first. Row numbers of the table double as indices into the "applications"
 * array, but only in custom mode, so moving and removing refuse to run in the other modes.
 */
#include "appswitcher/LYAppSwitcherPage.h"

#include "appswitcher/LYAppBar.h"
#include "appswitcher/LYAppSwitcher.h"
#include "appswitcher/LYApplicationTable.h"
#include "appswitcher/LYCombination.h"
#include "appswitcher/LYSwitcherDocument.h"
#include "appswitcher/LYSwitcherEdits.h"
#include "base/Dispatch.h"
#include "base/LYNumberText.h"
#include "base/QYIsolatedName.h"
#include "input/LYEventHub.h"
#include "input/LYKeyNames.h"
#include "platform/Alerts.h"
#include "platform/InputEvent.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "ui/QYAction.h"
#include "ui/QYFont.h"
#include "ui/QYLabel.h"
#include "ui/QYPin.h"
#include "ui/QYSurface.h"
#include "ui/QYSymbolView.h"
#include "ui/QYText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

namespace {

// The tags let updateActionButtons find the three buttons again without a member for each. They
// must differ from 0, because a button without the property reads as 0 in buttonWithTag.
constexpr int kMoveUpTag = 301;
constexpr int kMoveDownTag = 302;
constexpr int kRemoveTag = 303;
// In the unit of LYWallTime; noticeText reuses its last answer for this long.
constexpr double kManicoCheckInterval = 30;

// The range is only told here and in the field's tooltip, while LYReadDelay decides what is
// accepted. All three have to change together.
const QString kDelayRefusal = QStringLiteral("显示延迟请输入 0 到 1.5 之间的秒数。输入后按回车保存。");
const QString kAccessibilitySettingsURL =
    QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility");

// The position in this list is the number stored as "mode": syncControls selects by it and
// settingsChanged writes the current index back. Reordering the titles would therefore change the
// meaning of saved settings.
const QStringList &modeTitles() {
    static const QStringList titles{QStringLiteral("最近使用的运行应用"),
                                    QStringLiteral("Dock 固定应用 + 运行应用"),
                                    QStringLiteral("自定义应用与键位")};
    return titles;
}

// By the index stored as "combination".
const QStringList &combinationTitles() {
    // Built once, on first use, by asking for the title of each combination from 0 to 4, so that
    // position n in the popup is the combination stored as n.
    static const QStringList titles = [] {
        QStringList list;
        for (int combination = 0; combination < 5; ++combination)
            list.append(LYModifierTitle(LYCombinationEventFlags(combination)));
        return list;
    }();
    return titles;
}

QPushButton *tagged(QPushButton *button, int tag) {
    button->setProperty("tag", tag);
    return button;
}

// Searches the whole widget tree below page, since the tagged buttons sit in a bar and not
// directly on the page. Returns null when no button has the tag.
QPushButton *buttonWithTag(QWidget *page, int tag) {
    for (QPushButton *button : page->findChildren<QPushButton *>())
        if (button->property("tag").toInt() == tag)
            return button;
    return nullptr;
}

QCheckBox *checkbox(const QString &title) {
    auto *box = new QCheckBox(title);
    box->setFont(QYSystemFont(13));
    return box;
}

QComboBox *popup(const QStringList &titles) {
    auto *box = new QComboBox;
    box->setFont(QYSystemFont(13));
    box->addItems(titles);
    return box;
}

// For texts that may need several lines. The label starts empty and gets its text from showHealth.
QYLabel *wrapping(double fontSize) {
    QYLabel *label = QYText(QString(), QYColorRole::SecondaryLabel, fontSize, QFont::Normal);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// Texts, tooltips and colours change only when they differ, so a refresh
// every second does not repaint the page.
void setText(QYLabel *label, const QString &text, bool withTooltip = false) {
    if (!label)
        return;
    if (label->text() != text)
        label->setText(text);
    // The comparison uses the converted tip, because that is what the label holds; comparing with
    // the raw text could differ on every refresh and set the tooltip again.
    if (const QString tip = QYPlainToolTip(text); withTooltip && label->toolTip() != tip)
        label->setToolTip(tip);
}

// The box is null while its view is not built. Setting it from code emits toggled but not clicked,
// and the page listens to clicked, so showing the settings does not commit them again.
void setChecked(QCheckBox *box, bool on) {
    if (box)
        box->setChecked(on);
}

void setIndex(QComboBox *box, int index) {
    if (box)
        box->setCurrentIndex(index);
}

} // namespace

// The reference has to outlive the page. The switcher owns the page in a member declared after the
// store, the hub and the app bar, so member destruction takes the page first.
LYAppSwitcherPage::LYAppSwitcherPage(LYAppSwitcher &switcher) : switcher_(switcher) {}

// The views call back into this object: they go with it, wherever they are
// shown.
LYAppSwitcherPage::~LYAppSwitcherPage() {
    // Deleting a widget also deletes its children and takes it out of its parent, so a host still
    // showing the view does not delete it a second time. A root that was never built is null, and
    // deleting it does nothing.
    delete embeddedRoot_;
    delete preferencesRoot_;
}

int LYAppSwitcherPage::mode() const {
    return LYSwitcherModeOf(switcher_.settings());
}

// ---- Building

QWidget *LYAppSwitcherPage::embeddedViewForWindow(QWidget *window) {
    // Stored on every call, before the early return, so that a page already built follows its host
    // to a new window.
    window_ = window;
    if (pageBuilt_)
        return embeddedRoot_;
    // The order matters from here on: embeddedRoot_ must be set before syncControls, or
    // updateActionButtons would return early and leave the move and remove buttons in their
    // initial state.
    pageBuilt_ = true;
    embeddedRoot_ = buildPage();
    preferencesView();
    // Not redundant with the call inside preferencesView: that one runs only when the section is
    // first built, so a section made earlier would leave the new page's controls unfilled.
    syncControls();
    switcher_.hub().refreshHealth();
    return embeddedRoot_;
}

// Only creates and places the views. Selections, check marks and table rows come from syncControls
// afterwards, and the usage text from showHealth. The bottom strip is stacked by distances from
// the lower edge: the usage label takes 12 to 48, the button bar 58 to 88, and the list card ends
// at 104.
QWidget *LYAppSwitcherPage::buildPage() {
    auto *page = new QWidget;
    page->resize(760, 640);
    QYLabel *title = QYText(QStringLiteral("应用切换"), QYColorRole::Label, 26, QFont::DemiBold);
    QYPlace(title, page, 28, 26, 450, 34);
    statusLabel_ = QYText(switcher_.hub().statusSummary(), QYColorRole::SecondaryLabel, 12, QFont::Normal);
    QYPlace(statusLabel_, page, 29, 66, 620, 22);
    buildHeader(page);
    buildListCard(page);
    buildButtonBar(page);
    usageLabel_ = wrapping(12);
    QYPin(usageLabel_, page, {.left = 29, .right = 28, .bottom = 12, .height = 36});
    return page;
}

void LYAppSwitcherPage::buildHeader(QWidget *page) {
    QPushButton *manico = QYAction(QStringLiteral("从 Manico 导入…"), QStringLiteral("square.and.arrow.down"),
                                   this, &LYAppSwitcherPage::importManicoButton);
    manico->setAccessibleDescription(QStringLiteral("从 Manico 导入"));
    QYPin(manico, page, {.top = 29, .right = 28, .width = 174, .height = 32});
    QPushButton *repair = QYAction(QStringLiteral("修复快捷键"), QString(), this,
                                   [this] { switcher_.hub().recoverShortcuts(); });
    // The right distance is the import button's margin of 28, its width of 174 and a gap of 10,
    // together 212. Changing the width of that button means changing this sum.
    repair->setToolTip(
        QStringLiteral("重新核对锁屏和安全输入状态，重建应用条监听与直达快捷键；不修改你的键位设置。"));
    QYPin(repair, page, {.top = 29, .right = 28 + 174 + 10, .width = 126, .height = 32});

    auto *card = new QYSurface;
    QYPin(card, page, {.left = 28, .top = 105, .right = 28, .height = 76});
    auto *symbol = new QYSymbolView(QStringLiteral("keyboard"), QStringLiteral("应用快捷键"), 28);
    symbol->setTint(QYColorRole::Accent);
    QYPlace(symbol, card, 18, 19, 34, 34);
    importLabel_ = QYText(QString(), QYColorRole::Label, 14, QFont::DemiBold);
    QYStretch(importLabel_, card, 68, 13, 16, 40);
    directStatusLabel_ = QYText(QString(), QYColorRole::SecondaryLabel, 12, QFont::Normal);
    QYStretch(directStatusLabel_, card, 68, 40, 16, 13);

    QYPlace(QYText(QStringLiteral("应用来源"), QYColorRole::SecondaryLabel, 12, QFont::Medium), page, 29, 204,
            78, 24);
    modePopup_ = popup(modeTitles());
    // activated is sent for a choice made by the user and not for setCurrentIndex, so syncControls
    // can set the popup freely. It is also sent when the current item is chosen again, which
    // commits the same mode once more.
    connect(modePopup_, &QComboBox::activated, this, &LYAppSwitcherPage::settingsChanged);
    QYPlace(modePopup_, page, 108, 200, 270, 30);
    enabledButton_ = checkbox(QStringLiteral("启用应用切换"));
    connect(enabledButton_, &QCheckBox::clicked, this, &LYAppSwitcherPage::settingsChanged);
    QYPin(enabledButton_, page, {.top = 202, .right = 182, .width = 150, .height = 26});
    previewButton_ =
        QYAction(QStringLiteral("预览应用条"), QString(), this, &LYAppSwitcherPage::previewButton);
    QYPin(previewButton_, page, {.top = 200, .right = 28, .width = 138, .height = 30});
}

void LYAppSwitcherPage::buildListCard(QWidget *page) {
    auto *card = new QYSurface;
    QYStretch(card, page, 28, 250, 28, 104);
    table_ = new LYApplicationTable;
    // The table only reports which combo box changed. The handlers find the application through
    // the box's "bundleID" property, not through a row number.
    table_->onKeyChanged = [this](QComboBox *sender) { keyChanged(sender); };
    table_->onModifiersChanged = [this](QComboBox *sender) { modifiersChanged(sender); };
    table_->onSelectionChanged = [this] { updateActionButtons(); };
    QYStretch(table_, card, 5, 5, 5, 5);
    // Lies in the same card as the table and is shown only while the table has no rows;
    // reloadTable and showHealth both decide that by the row count.
    emptyListLabel_ =
        QYText(QStringLiteral("还没有应用\n点击下方“添加应用…”选择常用软件，或切换为“最近使用的运行应用”。"),
               QYColorRole::SecondaryLabel, 13, QFont::Normal);
    emptyListLabel_->setWordWrap(true);
    emptyListLabel_->setAlignment(Qt::AlignCenter);
    QYStretch(emptyListLabel_, card, 30, 70, 30, 40);
}

void LYAppSwitcherPage::buildButtonBar(QWidget *page) {
    auto *bar = new QWidget;
    QYPin(bar, page, {.left = 25, .right = 25, .bottom = 58, .height = 30});
    QYPlace(QYAction(QStringLiteral("添加应用…"), QString(), this, &LYAppSwitcherPage::addApplication), bar,
            0, 0, 116, 30);
    QYPlace(QYAction(QStringLiteral("添加运行应用"), QString(), this, &LYAppSwitcherPage::importRunning), bar,
            124, 0, 142, 30);
    // The distances from the right edge step by 82, a button width of 76 plus a gap of 6: 0 for
    // the rightmost button, then 82, then 164.
    const struct {
        const char *title;
        int tag;
        double right;
        std::function<void()> action;
    } moves[] = {
        {"上移", kMoveUpTag, 164, [this] { moveSelection(-1); }},
        {"下移", kMoveDownTag, 82, [this] { moveSelection(+1); }},
        {"移除", kRemoveTag, 0, [this] { removeApplication(); }},
    };
    for (const auto &move : moves) {
        QPushButton *button =
            tagged(QYAction(QString::fromUtf8(move.title), QString(), this, move.action), move.tag);
        QYPin(button, bar, {.top = 0, .right = move.right, .width = 76, .height = 30});
    }
}

// Can be called before the page exists. syncControls then fills only the section's controls and
// skips the table and the page's controls, which are still null.
QWidget *LYAppSwitcherPage::preferencesView() {
    if (!sectionBuilt_) {
        sectionBuilt_ = true;
        preferencesRoot_ = buildSection();
        syncControls();
    }
    return preferencesRoot_;
}

QWidget *LYAppSwitcherPage::buildSection() {
    auto *section = new QWidget;
    section->resize(760, 590);
    QYPlace(QYText(QStringLiteral("应用切换设置"), QYColorRole::Label, 22, QFont::DemiBold), section, 28, 24,
            650, 32);
    QYPlace(QYText(QStringLiteral("分别设置应用条的唤出方式，以及应用直达快捷键。"),
                   QYColorRole::SecondaryLabel, 12, QFont::Normal),
            section, 29, 62, 650, 22);

    auto *card = new QYSurface;
    QYPlace(card, section, 28, 106, 704, 240);
    QYPlace(QYText(QStringLiteral("应用条触发组合"), QYColorRole::Label, 13, QFont::Medium), card, 20, 24,
            170, 24);
    combinationPopup_ = popup(combinationTitles());
    connect(combinationPopup_, &QComboBox::activated, this, &LYAppSwitcherPage::settingsChanged);
    QYPlace(combinationPopup_, card, 220, 20, 454, 30);
    QYPlace(QYText(QStringLiteral("显示延迟"), QYColorRole::Label, 13, QFont::Medium), card, 20, 76, 170, 24);
    delayField_ = new QLineEdit;
    delayField_->setFont(QYSystemFont(13));
    delayField_->setAccessibleName(QStringLiteral("应用条显示延迟（秒）"));
    delayField_->setToolTip(QStringLiteral("0–1.5 秒，回车或离开输入框时保存"));
    // Sent on Return and when the field loses focus.
    connect(delayField_, &QLineEdit::editingFinished, this, &LYAppSwitcherPage::settingsChanged);
    QYPlace(delayField_, card, 220, 74, 80, 27);
    QYPlace(
        QYText(QStringLiteral("秒，回车或离开输入框保存"), QYColorRole::SecondaryLabel, 12, QFont::Normal),
        card, 314, 77, 260, 22);
    hideButton_ = checkbox(QStringLiteral("再次选择当前应用时隐藏它"));
    hideButton_->setToolTip(
        QStringLiteral("当前应用仍有窗口时再次选择会隐藏；关闭最后一个窗口后再次选择会直接重新打开。"));
    connect(hideButton_, &QCheckBox::clicked, this, &LYAppSwitcherPage::settingsChanged);
    QYPlace(hideButton_, card, 18, 128, 650, 25);
    directButton_ = checkbox(
        QStringLiteral("启用应用直达快捷键（例如 %1）").arg(LYShortcutName(LYEventFlagCommand, "1")));
    connect(directButton_, &QCheckBox::clicked, this, &LYAppSwitcherPage::settingsChanged);
    QYPlace(directButton_, card, 18, 178, 650, 25);

    auto *notice = new QYSurface;
    QYPlace(notice, section, 28, 368, 704, 158);
    QYPlace(QYText(QStringLiteral("权限与兼容"), QYColorRole::Label, 14, QFont::DemiBold), notice, 20, 17,
            640, 24);
    noticeLabel_ = wrapping(12);
    QYPlace(noticeLabel_, notice, 20, 52, 664, 40);
    QYPlace(QYAction(QStringLiteral("打开辅助功能设置…"), QString(), this, &LYAppSwitcherPage::openAccess),
            notice, 16, 106, 210, 30);
    return section;
}

// ---- Showing the settings

void LYAppSwitcherPage::syncControls() {
    const QJsonObject &settings = switcher_.settings();
    setChecked(enabledButton_, LYSwitcherFlag(settings, QStringLiteral("enabled")));
    setChecked(directButton_, LYSwitcherFlag(settings, QStringLiteral("directShortcutsEnabled")));
    setChecked(hideButton_, LYSwitcherFlag(settings, QStringLiteral("hideFrontmost")));
    setIndex(combinationPopup_, settings.value(QStringLiteral("combination")).toInt());
    setIndex(modePopup_, mode());
    // Two decimals, so a stored 0.3 shows as 0.30. settingsChanged reads this text back whenever
    // any of its controls changes, not only the field.
    if (delayField_)
        delayField_->setText(LYFormatFixed(settings.value(QStringLiteral("delay")).toDouble(), 2));
    reloadTable();
}

// In custom mode the rows are the stored list itself, in its order, which moveSelection and
// removeApplication rely on. The other modes show the candidates the switcher has cached; nothing
// is rebuilt here.
QJsonArray LYAppSwitcherPage::tableEntries() const {
    return mode() == LYModeCustom ? switcher_.settings().value(QStringLiteral("applications")).toArray()
                                  : switcher_.cachedCandidates();
}

void LYAppSwitcherPage::reloadTable() {
    if (!table_)
        return;
    table_->reload(tableEntries(), mode(),
                   switcher_.settings().value(QStringLiteral("keyOverrides")).toObject());
    // Has to follow the reload, because the button states depend on the new row count and
    // selection.
    updateActionButtons();
    if (emptyListLabel_)
        emptyListLabel_->setVisible(table_->rowCount() == 0);
}

void LYAppSwitcherPage::updateActionButtons() {
    if (!embeddedRoot_ || !table_)
        return;
    const bool custom = mode() == LYModeCustom;
    const int selected = table_->selectedRow();
    const int rows = table_->rowCount();
    // A selected row below 0 means no selection and disables all three. With three rows and row 2
    // selected, moving up is allowed, while moving down is not because 2 + 1 is not below 3.
    const struct {
        int tag;
        bool enabled;
    } states[] = {
        {kMoveUpTag, custom && selected > 0},
        {kMoveDownTag, custom && selected >= 0 && selected + 1 < rows},
        {kRemoveTag, custom && selected >= 0},
    };
    for (const auto &state : states)
        if (QPushButton *button = buttonWithTag(embeddedRoot_, state.tag))
            button->setEnabled(state.enabled);
}

// Refreshes every text that depends on the hub's state. It works with either view missing, since
// setText ignores null labels and the other controls are checked here.
void LYAppSwitcherPage::showHealth(const LYHubHealth &health) {
    const QJsonObject &settings = switcher_.settings();
    if (statusLabel_) {
        setText(statusLabel_, health.statusSummary);
        // Green needs all four conditions: no secure input, an app bar that is wanted, no preview
        // on screen and a ready tap. Otherwise the status is grey, whatever its text says.
        const bool working =
            !health.secureInput && health.appBarWanted && !health.previewShowing && health.tapReady;
        const QYColor colour = working ? QYColorRole::SystemGreen : QYColorRole::SecondaryLabel;
        if (statusLabel_->textColor() != colour)
            statusLabel_->setTextColor(colour);
    }
    if (previewButton_) {
        const QString title =
            health.previewShowing ? QStringLiteral("关闭预览（Esc）") : QStringLiteral("预览应用条");
        if (previewButton_->text() != title)
            previewButton_->setText(title);
    }
    const QString combination =
        LYShortcutName(LYCombinationEventFlags(settings.value(QStringLiteral("combination"))));
    setText(usageLabel_,
            (mode() == LYModeCustom
                 ? QStringLiteral(
                       "应用条：按住 %1，再按应用旁的字母或数字；松开取消。直达：直接按列表中的完整快捷键。")
                 : QStringLiteral("应用条：按住 %1 再按列表中的字母或数字；自动模式不启用直达快捷键。"))
                .arg(combination),
            true);
    if (emptyListLabel_ && table_)
        emptyListLabel_->setVisible(table_->rowCount() == 0);
    const QJsonValue record = settings.value(QStringLiteral("manicoImport"));
    // The record stays in the settings after an import, but the count is that of the current list:
    // after importing 12 applications and removing one, the label shows 11. Both arguments go into
    // one arg call, so a percent sign and digit inside the name are not taken for a placeholder.
    if (record.isObject()) {
        const QJsonValue name = record.toObject().value(QStringLiteral("name"));
        setText(importLabel_,
                QStringLiteral("Manico · %1  /  %2 个应用")
                    .arg(name.isString() ? QYIsolatedName(name.toString()) : QStringLiteral("已导入配置"),
                         QString::number(settings.value(QStringLiteral("applications")).toArray().size())));
    } else {
        setText(importLabel_, QStringLiteral("一处管理常用应用与快捷键"));
    }
    // The first matching reason wins, from the broadest to the narrowest: switched off, automatic
    // mode, preview. Only when none of them holds are the direct shortcuts' own results shown.
    QString direct;
    if (!LYSwitcherFlag(settings, QStringLiteral("enabled")))
        direct = QStringLiteral("应用切换已关闭，应用直达快捷键已暂停。");
    else if (mode() != LYModeCustom)
        direct = QStringLiteral("自动应用模式只使用应用条；切回自定义模式恢复原有直达快捷键。");
    else if (health.previewShowing)
        direct = QStringLiteral("预览期间暂停快捷键；按 Esc 或点击“关闭预览”恢复。");
    else
        direct = switcher_.directShortcutsSummary();
    setText(directStatusLabel_, direct, true);
    setText(noticeLabel_, noticeText());
}

// A load warning takes precedence and skips the scan of running applications entirely.
QString LYAppSwitcherPage::noticeText() {
    if (!switcher_.loadWarning().isEmpty())
        return switcher_.loadWarning();
    const double now = LYWallTime();
    // Showing the health asks for this text each time, so the scan is limited. After a check at
    // 1000, a call at 1029 reuses the answer and one at 1030 scans again. Zero means never
    // checked, and the absolute difference also ends the wait when the clock is set back by 30 or
    // more.
    if (manicoCheckedAt_ == 0 || std::abs(now - manicoCheckedAt_) >= kManicoCheckInterval) {
        manicoRunning_ = false;
        for (const LYRunningApplication &app : LYPlatform().workspace().runningApplications())
            if (app.localizedName.toLower().contains(QStringLiteral("manico")) ||
                app.bundleIdentifier.toLower().contains(QStringLiteral("manico")))
                manicoRunning_ = true;
        manicoCheckedAt_ = now;
    }
    return manicoRunning_
               ? QStringLiteral("检测到 Manico 正在运行；应用条组合和完整直达快捷键都需要避开冲突，建议退出 "
                                "Manico 后使用岚页。")
               : QStringLiteral("按住修饰键后按字母或数字；松开修饰键取消。键位按物理位置识别。");
}

// ---- Settings controls

void LYAppSwitcherPage::settingsChanged() {
    const QJsonObject &settings = switcher_.settings();
    // Starts as the stored delay, which stays in place when the field is not built. Otherwise the
    // field's text decides, and text that LYReadDelay does not accept leaves it empty.
    std::optional<double> delay = settings.value(QStringLiteral("delay")).toDouble();
    if (delayField_)
        delay = LYReadDelay(delayField_->text());
    if (!delay) {
        switcher_.alert(kDelayRefusal);
        // Resets every control, not just the field: a checkbox clicked while the field holds
        // unreadable text goes back to its stored state along with the delay.
        syncControls();
        return;
    }
    // Starting from a copy keeps the keys that have no control here, such as "applications" and
    // "keyOverrides", and also the values whose controls are not built yet.
    QJsonObject edited = settings;
    // Flags are written as the numbers 1 and 0, not as JSON booleans.
    const auto flag = [&edited](QCheckBox *box, const QString &key) {
        if (box)
            edited.insert(key, box->isChecked() ? 1 : 0);
    };
    flag(enabledButton_, QStringLiteral("enabled"));
    flag(hideButton_, QStringLiteral("hideFrontmost"));
    flag(directButton_, QStringLiteral("directShortcutsEnabled"));
    if (modePopup_)
        edited.insert(QStringLiteral("mode"), modePopup_->currentIndex());
    if (combinationPopup_)
        edited.insert(QStringLiteral("combination"), combinationPopup_->currentIndex());
    edited.insert(QStringLiteral("delay"), *delay);
    switcher_.commit(edited);
}

// ---- Keys and modifiers of a row

void LYAppSwitcherPage::keyChanged(QComboBox *sender) {
    const QString bundleID = sender->property("bundleID").toString();
    const QVariant data = sender->currentData();
    // An item's data takes precedence over its visible text, so an item can show a title that
    // differs from the key it stands for.
    const QString key = data.isValid() ? data.toString() : sender->currentText();
    if (mode() == LYModeCustom)
        keyChangedInCustomList(bundleID, key);
    else
        keyChangedInAutomaticList(bundleID, key, sender->currentIndex() == 0);
}

void LYAppSwitcherPage::keyChangedInCustomList(const QString &bundleID, const QString &key) {
    const QJsonArray applications = switcher_.settings().value(QStringLiteral("applications")).toArray();
    // The application may no longer be in the list when its combo box reports a change; then there
    // is nothing to edit.
    if (LYApplicationRow(applications, bundleID) < 0)
        return;
    const qsizetype holder = LYKeyHolderRow(applications, bundleID, key);
    if (holder >= 0 &&
        !confirmKeySwap(key, applications.at(holder).toObject().value(QStringLiteral("name")).toString())) {
        // The combo box already shows the refused key, so the table is filled again from the
        // unchanged settings.
        reloadTable();
        return;
    }
    // Reads the settings again rather than using the array from above, because the question may
    // have been open for a while in between.
    switcher_.commit(LYSetApplicationKey(switcher_.settings(), bundleID, key));
}

void LYAppSwitcherPage::keyChangedInAutomaticList(const QString &bundleID, const QString &key,
                                                  bool automatic) {
    const QJsonObject &settings = switcher_.settings();
    // Returning to automatic claims no particular key, so it needs no search for a holder and no
    // question.
    if (!automatic) {
        const QString holder = LYOverrideHolder(settings, bundleID, key);
        if (!holder.isEmpty()) {
            // The holder of an override need not be among the cached candidates. The question then
            // uses this general wording in place of a name.
            QString owner = QStringLiteral("另一个应用");
            for (const QJsonValue &entry : switcher_.cachedCandidates())
                if (entry.toObject().value(QStringLiteral("bundleID")).toString() == holder) {
                    owner = entry.toObject().value(QStringLiteral("name")).toString();
                    break;
                }
            if (!confirmKeySwap(key, owner)) {
                reloadTable();
                return;
            }
        }
    }
    switcher_.commit(LYSetKeyOverride(settings, bundleID, automatic ? QString() : key));
}

bool LYAppSwitcherPage::confirmKeySwap(const QString &key, const QString &owner) {
    const LYAlert alert{
        QStringLiteral("按键 %1 已分配给“%2”").arg(key, QYIsolatedName(owner)),
        QStringLiteral("确认后将把该按键给当前应用。两者都有固定按键时交换；当前应用原为自动时，另一个应用"
                       "恢复自动分配。取消可保留原设置。"),
        {QStringLiteral("调整按键"), QStringLiteral("取消")}};
    // The result is the position of the chosen button, so 0 is the confirming one. Reordering the
    // button titles above would turn the answer around.
    return LYPlatform().alerts().runModal(alert) == 0;
}

void LYAppSwitcherPage::modifiersChanged(QComboBox *sender) {
    if (mode() != LYModeCustom)
        return;
    // The item data is read as a signed 64-bit number and converted to the unsigned flags that the
    // edit expects.
    switcher_.commit(LYSetShortcutModifiers(switcher_.settings(), sender->property("bundleID").toString(),
                                            quint64(sender->currentData().toLongLong())));
}

// ---- The list

void LYAppSwitcherPage::addApplication() {
    LYOpenPanel panel;
    panel.message = QStringLiteral("选择要快速切换的应用");
    panel.directory = QStringLiteral("/Applications");
    panel.allowsMultipleSelection = true;
    panel.canChooseDirectories = false;
    panel.applicationsAsFiles = true;
    panel.sheetWindow = sheetWindow();
    const QStringList paths = LYPlatform().alerts().runOpenPanel(panel);
    // Choosing nothing ends quietly. Without this return, addEntries would tell the user that
    // there was nothing new to add.
    if (paths.isEmpty())
        return;
    QJsonArray entries;
    for (const QString &path : paths)
        if (const std::optional<QJsonObject> entry = switcher_.applicationAtURL(path))
            entries.append(*entry);
    addEntries(entries);
}

void LYAppSwitcherPage::importRunning() {
    addEntries(switcher_.runningEntries());
}

void LYAppSwitcherPage::addEntries(const QJsonArray &entries) {
    const LYAddedEntries added = LYAddEntries(switcher_.settings(), entries);
    // Nothing is committed when no entry was added. ranFull separates a list without free keys
    // from entries that were already present or unsupported.
    if (added.added == 0) {
        switcher_.alert(added.ranFull
                            ? QStringLiteral("自定义列表最多支持 36 个独立字母或数字键位。")
                            : QStringLiteral("没有可新增的应用，所选应用已在列表中或不支持添加。 "));
        return;
    }
    // commit shows its own failures, so the message about left-out applications appears only once
    // the others are really stored.
    if (switcher_.commit(added.settings) && added.ranFull)
        switcher_.alert(QStringLiteral("已添加前 36 个可分配应用，其余应用未添加。"));
}

void LYAppSwitcherPage::moveSelection(int delta) {
    if (mode() != LYModeCustom || !table_)
        return;
    // With row 2 selected and a delta of -1 the target is 1. The check below rejects a missing
    // selection as well as a target before the first or after the last stored application.
    const int selected = table_->selectedRow();
    const int target = selected + delta;
    const qsizetype count = switcher_.settings().value(QStringLiteral("applications")).toArray().size();
    if (selected < 0 || target < 0 || target >= count)
        return;
    // The selection follows the moved application, so pressing the button repeatedly carries it
    // further. After a failed commit nothing has moved and the selection is left alone.
    if (switcher_.commit(LYSwapApplications(switcher_.settings(), selected, target)) && table_)
        table_->selectRow(target);
}

void LYAppSwitcherPage::removeApplication() {
    if (mode() != LYModeCustom || !table_)
        return;
    const int selected = table_->selectedRow();
    // The row is checked against the stored list and not the table, since the index is applied to
    // that list.
    if (selected >= 0 &&
        selected < switcher_.settings().value(QStringLiteral("applications")).toArray().size())
        switcher_.commit(LYRemoveApplication(switcher_.settings(), selected));
}

// ---- Other actions

void LYAppSwitcherPage::previewButton() {
    // One button both opens and closes the preview, going by the app bar's actual state. Its title
    // is changed separately, in showHealth.
    LYAppBar &appBar = switcher_.appBar();
    if (appBar.preview())
        appBar.closePreview();
    else
        appBar.showPreview();
}

void LYAppSwitcherPage::openAccess() {
    LYPlatform().workspace().openURL(kAccessibilitySettingsURL);
}

void LYAppSwitcherPage::importManicoButton() {
    // This happens before the question, so the app bar is gone even if the user then cancels.
    switcher_.appBar().dismiss();
    switcher_.hub().refreshHealth();
    const LYAlert question{
        QStringLiteral("从 Manico 导入当前配置？"),
        QStringLiteral("将导入当前启用配置的应用顺序、完整快捷键与应用条组合，并先备份岚页现有应用切换"
                       "设置。窗口布局不变。"),
        {QStringLiteral("导入配置"), QStringLiteral("取消")}};
    if (LYPlatform().alerts().runModal(question) != 0)
        return;
    LYError error;
    if (!switcher_.importManico(&error)) {
        switcher_.alert(error.description);
        return;
    }
    // Taken after the import, so the count and the warnings below describe the configuration now
    // in force.
    const QJsonObject &settings = switcher_.settings();
    QStringList warnings;
    // A missing record or list turns into an empty array, in which case the message carries no
    // warning section.
    for (const QJsonValue &warning : settings.value(QStringLiteral("manicoImport"))
                                         .toObject()
                                         .value(QStringLiteral("warnings"))
                                         .toArray())
        warnings.append(warning.toString());
    switcher_.alert(
        QStringLiteral(
            "已导入 %1 个应用，原应用切换配置已备份。%2\n请退出 Manico，避免相同快捷键被重复处理。")
            .arg(QString::number(settings.value(QStringLiteral("applications")).toArray().size()),
                 warnings.isEmpty() ? QString() : QStringLiteral("\n需留意：\n") + warnings.join('\n')));
}
