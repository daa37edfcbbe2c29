/*
 * Shows the saved layouts as a list, with the displays and application rules of the selected one
 * beside it. The list exists from construction, while the rest is built on first need, so state
 * set earlier waits in status_, detail_ and selectionShown_. refresh copies the store into
 * renderProfiles_ and rebuilds the list; refreshDetail turns the selected row into detail_,
 * showDetail puts that on screen, and updateRecordSelection sets the buttons. Table rows are
 * indexes into the copy, and reloading_ mutes the selection handlers while code changes a table.
 * Actions leave through hooks, which may be empty.
 */
#include "layouts/QYSavedLayoutsPage.h"

#include "base/QYIsolatedName.h"
#include "input/LYKeyNames.h"
#include "layouts/QYDisplayView.h"
#include "layouts/QYEngine.h"
#include "platform/InputEvent.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "ui/QYAction.h"
#include "ui/QYFont.h"
#include "ui/QYLabel.h"
#include "ui/QYPin.h"
#include "ui/QYProfileRowView.h"
#include "ui/QYStyleSheetOnShow.h"
#include "ui/QYSurface.h"
#include "ui/QYSymbolView.h"
#include "ui/QYTableCellView.h"
#include "ui/QYTableHeader.h"
#include "ui/QYText.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

namespace {

// Keys of a profile object; kID is read from the rules and displays inside a profile as well.
const QString kID = QStringLiteral("id");
const QString kName = QStringLiteral("name");
const QString kFingerprint = QStringLiteral("fingerprint");
const QString kDisplays = QStringLiteral("displays");
const QString kWindows = QStringLiteral("windows");

// The tables have no spacing of their own, so each row is made as high as its content plus the
// gap: 50 + 4 = 54 for profiles and 48 + 2 = 50 for rules.
constexpr int kProfileRowHeight = 50, kProfileRowSpacing = 4;
constexpr int kRecordRowHeight = 48, kRecordRowSpacing = 2;

// Counts become text here because they go to the form of QString::arg that fills several places at
// once from strings.
QString count(qsizetype n) {
    return QString::number(n);
}

// A missing key, or a value that is not an array, gives an empty array, so callers can count and
// loop without checking first.
QJsonArray arrayOf(const QJsonObject &object, const QString &key) {
    return object.value(key).toArray();
}

// An empty color is handed on to QYText as it is; the titles here use that, while secondary texts
// name a color role.
QYLabel *addText(QWidget *parent, const QString &text, std::optional<QYColor> color, double size,
                 QFont::Weight weight, const QYAnchor &anchor) {
    QYLabel *label = QYText(text, color, size, weight);
    QYPin(label, parent, anchor);
    return label;
}

QPushButton *inlineButton(const QString &title) {
    QPushButton *button = QYAction(title, QString());
    button->setFont(QYSystemFont(12));
    button->setFlat(true);
    return button;
}

// A deep copy through JSON text, so that nothing the snapshot holds is shared
// with the store. A store that cannot be written as JSON gives no rows.
QJsonArray snapshotOf(const QJsonArray &profiles) {
    const QByteArray data = QJsonDocument(profiles).toJson(QJsonDocument::Compact);
    const QJsonDocument parsed = QJsonDocument::fromJson(data);
    return parsed.isArray() ? parsed.array() : QJsonArray();
}

// The icon of the application the workspace finds for bundleID, 28 x 28;
// else the symbol of any application.
QWidget *applicationIcon(const QString &bundleID) {
    Workspace &workspace = LYPlatform().workspace();
    // An empty identifier skips the lookup and goes straight to the general symbol.
    const QString path = bundleID.isEmpty() ? QString() : workspace.urlForApplication(bundleID);
    if (path.isEmpty())
        return new QYSymbolView(QStringLiteral("app"), QStringLiteral("应用"), 14);
    auto *image = new QLabel;
    // The aspect ratio is kept, so 28 x 28 is a limit: an image of 64 x 32 would become 28 x 14.
    image->setPixmap(QPixmap::fromImage(
        workspace.iconForFile(path).scaled(28, 28, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    return image;
}

} // namespace

// Makes only the sidebar pieces. The content waits for ensureContent, so methods that can run
// before that check content_ or call ensureContent before they touch its widgets.
QYSavedLayoutsPage::QYSavedLayoutsPage(QYEngine &engine, Hooks hooks)
    : engine_(engine), hooks_(std::move(hooks)) {
    buildSidebarPieces();
}

// content_ joins the list here because it may have been built and handed out without being given a
// parent; it is null when it was not built.
QYSavedLayoutsPage::~QYSavedLayoutsPage() {
    // Views the workspace window has not taken over die with the page.
    unplaced_ << content_;
    // A QPointer turns null once its widget is deleted elsewhere, and a widget with a parent is
    // deleted by that parent. Both checks are needed to avoid deleting a view twice.
    for (const QPointer<QWidget> &view : std::as_const(unplaced_))
        if (view && !view->parent())
            delete view;
}

// Without a hook the page counts as idle. While this is true, refresh and refreshDetail do
// nothing, so the rows and the snapshot keep matching each other.
bool QYSavedLayoutsPage::busy() const {
    return hooks_.busy && hooks_.busy();
}

// Without a hook the list is empty, and refreshDetail then looks for no profile of this
// configuration.
QJsonArray QYSavedLayoutsPage::currentDisplays() const {
    return hooks_.currentDisplays ? hooks_.currentDisplays() : QJsonArray();
}

// The sidebar pieces wait until the workspace places them.
void QYSavedLayoutsPage::buildSidebarPieces() {
    buildProfileTable();
    profileTable_->hide();
    layoutCountLabel_ = QYText(QStringLiteral("0"), QYColorRole::TertiaryLabel, 11, QFont::Normal);
    layoutCountLabel_->hide();
    permissionLabel_ = QYText(QString(), QYColorRole::SecondaryLabel, 11, QFont::Medium);
    permissionLabel_->hide();
    permissionIcon_ = new QYSymbolView(QStringLiteral("exclamationmark.shield"), QStringLiteral("未授权"), 14,
                                       QFont::Normal);
    permissionIcon_->hide();
    // A piece made here must also be listed here: the destructor finds parentless pieces only
    // through this list.
    unplaced_ = {profileTable_, layoutCountLabel_, permissionLabel_, permissionIcon_};
}

// Lays out the page from fixed distances and connects its buttons. It fills in no layout data;
// ensureContent does that afterwards from the state kept so far.
void QYSavedLayoutsPage::buildContent() {
    content_ = new QWidget;
    QWidget *page = content_;

    profileTitle_ = addText(page, QStringLiteral("尚未保存布局"), std::nullopt, 23, QFont::DemiBold,
                            {.left = 26, .top = 25, .right = 180, .height = 32});
    profileDetail_ = addText(page, QString(), QYColorRole::SecondaryLabel, 12, QFont::Normal,
                             {.left = 27, .top = 65, .right = 26, .height = 20});

    restoreButton_ = QYAction(QStringLiteral("恢复此布局"), QStringLiteral("arrow.counterclockwise"));
    restoreButton_->setDefault(true); // the accent-tinted bezel
    QYPin(restoreButton_, page, {.top = 26, .right = 24, .width = 140, .height = 34});

    auto *displayCard = new QYSurface;
    QYPin(displayCard, page, {.left = 24, .top = 103, .right = 24, .height = 142});
    displayView_ = new QYDisplayView;
    // The 218 keeps the drawing clear of the column on the right, whose widest reach is the
    // arrange button: 54 + 148 = 202 from the card's edge.
    QYStretch(displayView_, displayCard, 6, 6, 218, 6);
    displayView_->setToolTip(QStringLiteral("所选布局的显示器排列示意"));
    screenSummary_ = addText(displayCard, QStringLiteral("屏幕排列"), std::nullopt, 14, QFont::DemiBold,
                             {.top = 26, .right = 18, .width = 180, .height = 22});
    addText(displayCard, QStringLiteral("按保存时的连接与排列恢复"), QYColorRole::SecondaryLabel, 11,
            QFont::Normal, {.top = 53, .right = 10, .width = 188, .height = 18});
    arrangeButton_ = QYAction(QStringLiteral("恢复屏幕排列…"), QStringLiteral("display.2"));
    arrangeButton_->setFont(QYSystemFont(11));
    QYPin(arrangeButton_, displayCard, {.top = 80, .right = 54, .width = 148, .height = 28});

    addText(page, QStringLiteral("应用规则"), std::nullopt, 15, QFont::DemiBold,
            {.left = 27, .top = 266, .width = 180, .height = 22});
    countLabel_ = addText(page, QString(), QYColorRole::SecondaryLabel, 11, QFont::Normal,
                          {.top = 268, .right = 26, .width = 140, .height = 20});
    countLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    addText(page, QStringLiteral("同一应用的所有普通窗口共用位置与大小，不限制标题。"),
            QYColorRole::SecondaryLabel, 11, QFont::Normal,
            {.left = 27, .top = 295, .right = 26, .height = 18});

    auto *rulesCard = new QYSurface;
    rulesCard->setDrawsBorder(false);
    // The card ends 102 above the page's bottom. The button row below it reaches up to 54 + 34 =
    // 88, which leaves a gap of 14.
    QYPin(rulesCard, page, {.left = 24, .top = 328, .right = 24, .bottom = 102});
    buildRecordTable();
    QYStretch(recordTable_, rulesCard, 5, 5, 5, 5);
    emptyLabel_ = QYText(QStringLiteral("还没有应用规则\n摆好窗口后，保存当前布局即可开始。 "),
                         QYColorRole::SecondaryLabel, 13, QFont::Normal);
    emptyLabel_->setWordWrap(true);
    emptyLabel_->setAlignment(Qt::AlignCenter);
    // The label lies over the record table and fills the card, so without this it would take the
    // clicks and wheel turns meant for the table.
    emptyLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Centred in the card: the label is as high as the card and centres its text.
    QYPin(emptyLabel_, rulesCard, {.left = 24, .top = 0, .right = 24, .bottom = 0});

    auto *buttonRow = new QWidget;
    QYPin(buttonRow, page, {.left = 22, .right = 22, .bottom = 54, .height = 34});
    saveActiveButton_ =
        QYAction(QStringLiteral("保存活动窗口到此布局…"), QStringLiteral("plus.rectangle.on.rectangle"));
    saveActiveButton_->setToolTip(
        QStringLiteral("选取一个活动窗口，更新所选布局中的应用规则；同应用覆盖，没有则新增。"));
    QYPlace(saveActiveButton_, buttonRow, 0, 0, 222, 32);
    editRecordButton_ = QYAction(QStringLiteral("编辑…"), QStringLiteral("slider.horizontal.3"));
    // The buttons follow from the left: the first ends at 222, this one spans 234 to 319, and the
    // delete button spans 327 to 449. A longer title needs a new width here and new offsets after
    // it.
    QYPlace(editRecordButton_, buttonRow, 234, 0, 85, 32);
    deleteRecordButton_ = QYAction(QStringLiteral("删除所选"), QStringLiteral("trash"));
    QYPlace(deleteRecordButton_, buttonRow, 327, 0, 122, 32);
    selectAllButton_ = inlineButton(QStringLiteral("全选"));
    // Placed from the right: the deselect button takes 84, and a gap of 8 gives the 92 used here.
    QYPin(selectAllButton_, buttonRow, {.top = 3, .right = 92, .width = 52, .height = 26});
    deselectAllButton_ = inlineButton(QStringLiteral("取消选择"));
    QYPin(deselectAllButton_, buttonRow, {.top = 3, .right = 0, .width = 84, .height = 26});

    auto *separator = new QWidget;
    separator->setAutoFillBackground(true);
    separator->setBackgroundRole(QPalette::Mid);
    QYPin(separator, page, {.left = 24, .right = 24, .bottom = 42, .height = 1});
    statusLabel_ = addText(page, QStringLiteral("就绪"), QYColorRole::SecondaryLabel, 11, QFont::Normal,
                           {.left = 27, .right = 27, .bottom = 12, .height = 18});

    // Wraps a hook for a signal. The hook is copied when the content is built, so replacing one in
    // hooks_ later does not reach these connections. The check is needed because calling an empty
    // std::function throws.
    const auto call = [](const std::function<void()> &fn) {
        return [fn] {
            if (fn)
                fn();
        };
    };
    // The page is the context object of these connections, so they end with it even if the content
    // has been given a parent that outlives the page.
    connect(restoreButton_, &QPushButton::clicked, this, call(hooks_.restoreSelected));
    connect(arrangeButton_, &QPushButton::clicked, this, call(hooks_.activateProfile));
    connect(saveActiveButton_, &QPushButton::clicked, this, call(hooks_.storeActiveWindow));
    connect(editRecordButton_, &QPushButton::clicked, this, call(hooks_.editRecord));
    connect(deleteRecordButton_, &QPushButton::clicked, this, call(hooks_.deleteRecord));
    // A double click runs the same hook as the edit button. The clicked row and column are
    // dropped, so the hook has to learn the record from the selection.
    connect(recordTable_, &QTableWidget::cellDoubleClicked, this, call(hooks_.editRecord));
    connect(selectAllButton_, &QPushButton::clicked, this, &QYSavedLayoutsPage::selectAllRecords);
    connect(deselectAllButton_, &QPushButton::clicked, this, &QYSavedLayoutsPage::deselectAllRecords);
}

// Builds the content on the first call. It is returned without a parent; if the caller gives it
// none, the page's destructor deletes it.
QWidget *QYSavedLayoutsPage::content() {
    ensureContent();
    return content_.data();
}

// Built once: what the refreshes and the run log have left since shows at once.
void QYSavedLayoutsPage::ensureContent() {
    if (content_)
        return;
    buildContent();
    // Only the latest status text is kept, so earlier ones set before the content existed are not
    // shown.
    if (status_)
        showStatus(*status_);
    // showDetail ends in updateRecordSelection, so the second branch is needed only when the
    // selection was updated before there was a detail to show.
    if (detail_)
        showDetail();
    else if (selectionShown_)
        updateRecordSelection();
}

// Runs from the constructor, so the selected profile can be read, and its changes handled, before
// the content exists.
void QYSavedLayoutsPage::buildProfileTable() {
    profileTable_ = new QTableWidget;
    QYUseTableHeaders(profileTable_, 1);
    profileTable_->setObjectName(QStringLiteral("profile"));
    profileTable_->horizontalHeader()->hide();
    profileTable_->verticalHeader()->hide();
    profileTable_->horizontalHeader()->setStretchLastSection(true);
    profileTable_->verticalHeader()->setDefaultSectionSize(kProfileRowHeight + kProfileRowSpacing);
    profileTable_->setShowGrid(false);
    profileTable_->setFrameShape(QFrame::NoFrame);
    profileTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One row at most can be selected, which is why selectedRow may simply take the first.
    profileTable_->setSelectionMode(QAbstractItemView::SingleSelection);
    profileTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    profileTable_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows draw their own selection (QYProfileRowView). The list shows only
    // on the layouts page, which most launches never open.
    QYStyleSheetOnShow(profileTable_,
                       QStringLiteral("QTableWidget { background: transparent; }"
                                      "QTableWidget::item:selected { background: transparent; }"));
    // Code that changes this selection without wanting a refresh of the detail must set reloading_
    // first, because the handler also runs for changes made by code.
    connect(profileTable_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &QYSavedLayoutsPage::profileSelectionChanged);
}

// Belongs to the content: recordTable_ may be used only once content_ is set.
void QYSavedLayoutsPage::buildRecordTable() {
    recordTable_ = new QTableWidget;
    QYUseTableHeaders(recordTable_, 3);
    recordTable_->setHorizontalHeaderLabels(
        {QStringLiteral("应用"), QStringLiteral("位置 (X, Y)"), QStringLiteral("大小 (宽 × 高)")});
    recordTable_->verticalHeader()->hide();
    recordTable_->verticalHeader()->setDefaultSectionSize(kRecordRowHeight + kRecordRowSpacing);
    QHeaderView *header = recordTable_->horizontalHeader();
    header->setMinimumSectionSize(130);
    // The application column takes the width the other two leave; those start at 150 and 164, both
    // above the minimum of 130.
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->resizeSection(1, 150);
    header->resizeSection(2, 164);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    recordTable_->setShowGrid(false);
    recordTable_->setFrameShape(QFrame::NoFrame);
    recordTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rules can be selected at once for deletion, while editing needs exactly one;
    // updateRecordSelection enforces both through the buttons.
    recordTable_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    recordTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    recordTable_->setStyleSheet(QStringLiteral("QTableWidget { background: transparent; }"));
    // Bulk changes set reloading_ and call updateRecordSelection once at the end, instead of
    // letting it run in the middle of a rebuild.
    connect(recordTable_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!reloading_)
            updateRecordSelection();
    });
}

// Takes in a save button made elsewhere. Until this is called saveButton_ is unset, so the code
// that updates it checks first.
void QYSavedLayoutsPage::placeSaveButton(QAbstractButton *button) {
    ensureContent();
    saveButton_ = button;
    QYPin(button, content_, {.top = 27, .right = 184, .width = 162, .height = 32});
    profileTitle_->setFont(QYSystemFont(26, QFont::DemiBold));
    // The save button covers 184 to 184 + 162 = 346 from the right edge, so the title now stops at
    // 370 instead of 180, which leaves 24 between them.
    QYPin(profileTitle_, content_, {.left = 26, .top = 25, .right = 370, .height = 32});
}

std::optional<int> QYSavedLayoutsPage::selectedRow() const {
    const QModelIndexList rows = profileTable_->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().row();
}

// An index into the store's own list, even while busy. The bound matters because the store can
// have become shorter since the rows were built.
std::optional<qsizetype> QYSavedLayoutsPage::selectedProfileIndex() const {
    const std::optional<int> row = selectedRow();
    if (!row || *row >= engine_.profiles().size())
        return std::nullopt;
    return *row;
}

std::optional<QJsonObject> QYSavedLayoutsPage::selectedProfile() const {
    const std::optional<int> row = selectedRow();
    // While busy, the answer comes from the snapshot the rows were built from, so changes to the
    // store during a run do not show through. When idle, the store itself is read.
    const QJsonArray &profiles = busy() ? renderProfiles_ : engine_.profiles();
    if (!row || *row >= profiles.size())
        return std::nullopt;
    return profiles[*row].toObject();
}

// The rules of the selected row, taken from the snapshot and not from the store, because the rows
// of the record table are filled from the same snapshot.
QJsonArray QYSavedLayoutsPage::renderItems() const {
    const std::optional<int> row = selectedRow();
    if (!row || *row >= renderProfiles_.size())
        return {};
    return arrayOf(renderProfiles_[*row].toObject(), kWindows);
}

// Before the content is built no rule can be selected.
QStringList QYSavedLayoutsPage::selectedRecordIDs() const {
    if (!content_)
        return {};
    const QJsonArray items = renderItems();
    QStringList ids;
    for (const QModelIndex &index : recordTable_->selectionModel()->selectedRows()) {
        // The record table can still show the rows of an earlier detail, so a row past the end of
        // the current rules is skipped.
        if (index.row() >= items.size())
            continue;
        const QJsonValue id = items[index.row()].toObject().value(kID);
        // A rule whose id is missing or not text cannot be named to the caller and is left out, so
        // the list may be shorter than the selection.
        if (id.isString())
            ids << id.toString();
    }
    return ids;
}

// The scroll position in the form restoreRecordSelection takes back; the origin when there is no
// content yet.
QPoint QYSavedLayoutsPage::recordScrollOrigin() const {
    if (!content_)
        return {};
    return QPoint(recordTable_->horizontalScrollBar()->value(), recordTable_->verticalScrollBar()->value());
}

// The first row of the snapshot with this fingerprint, which is the same choice refreshDetail
// makes in the store.
std::optional<int> QYSavedLayoutsPage::ownRow(const QString &fingerprint) const {
    for (int row = 0; row < renderProfiles_.size(); ++row)
        if (renderProfiles_[row].toObject().value(kFingerprint).toString() == fingerprint)
            return row;
    return std::nullopt;
}

// Rebuilds the list from the store and keeps the selection where it can. The steps depend on their
// order: the old selection is read before the table is cleared, and the detail is refreshed after
// the new row is selected.
void QYSavedLayoutsPage::refresh() {
    if (busy())
        return;
    if (hooks_.enableSettingsNavigation)
        hooks_.enableSettingsNavigation();
    const std::optional<QJsonObject> previous = selectedProfile();
    const QJsonValue previousID = previous ? previous->value(kID) : QJsonValue();

    // From here on row n of the table stands for renderProfiles_[n]; the table is rebuilt below to
    // match.
    renderProfiles_ = snapshotOf(engine_.profiles());
    const QString fingerprint = QYEngine::fingerprintForDisplays(currentDisplays());
    const std::optional<int> own = ownRow(fingerprint);

    // Clearing and selecting would each run profileSelectionChanged on a half-built list. The flag
    // holds that back, and its work is done once below.
    reloading_ = true;
    profileTable_->clearSelection();
    profileTable_->setRowCount(int(renderProfiles_.size()));
    // own may be empty, and an empty optional equals no row, so then no cell is marked as current.
    for (int row = 0; row < renderProfiles_.size(); ++row)
        profileTable_->setCellWidget(row, 0, profileCell(renderProfiles_[row].toObject(), row == own));

    // The previously selected profile (the last with its id), else the one
    // the store acts on for this configuration, else the first.
    std::optional<int> chosen;
    // An undefined id means the profile had no id key. Comparing it would match other profiles
    // that lack the key too, so the search is skipped.
    if (!previousID.isUndefined())
        for (int row = 0; row < renderProfiles_.size(); ++row)
            if (renderProfiles_[row].toObject().value(kID) == previousID)
                chosen = row;
    if (!chosen)
        chosen = own;
    if (!chosen && !renderProfiles_.isEmpty())
        chosen = 0;
    if (chosen)
        profileTable_->selectRow(*chosen);
    // Must be cleared before refreshDetail: showDetail uses the same flag for the record table and
    // sets it to false when done. It is a plain flag, not a count, so guarded stretches must not
    // be nested.
    reloading_ = false;
    updateProfileRowStates();

    refreshDetail();
    if (hooks_.refreshPermission)
        hooks_.refreshPermission();
    if (hooks_.settingsChanged)
        hooks_.settingsChanged();
}

// Builds one list row: the row view draws the selection, and the cell inside it holds the icon and
// two lines of text.
QWidget *QYSavedLayoutsPage::profileCell(const QJsonObject &profile, bool current) const {
    auto *row = new QYProfileRowView;
    auto *cell = new QYTableCellView;
    // Half of the gap of 4 goes above the cell and half below, so neighbouring cells stand 4 apart
    // in rows of 54.
    QYStretch(cell, row, 0, kProfileRowSpacing / 2, 0, kProfileRowSpacing / 2);
    const qsizetype displays = arrayOf(profile, kDisplays).size();
    // No display or one gives the laptop symbol; two or more give the symbol for several displays.
    auto *icon =
        new QYSymbolView(displays < 2 ? QStringLiteral("laptopcomputer") : QStringLiteral("display.2"),
                         QStringLiteral("显示布局"), 14);
    icon->setTint(current ? QYColorRole::Accent : QYColorRole::SecondaryLabel);
    QYPlace(icon, cell, 8, 11, 24, 24);
    QString name = profile.value(kName).toString();
    if (name.isEmpty())
        name = QStringLiteral("未命名布局");
    QYLabel *title = addText(cell, name, std::nullopt, 12, QFont::Medium,
                             {.left = 40, .top = 6, .right = 7, .height = 19});
    title->setToolTip(QYPlainToolTip(name));
    cell->setTextField(title);
    // For three rules and two displays in the current configuration this reads “3 个应用 · 2 块屏幕 ·
    // 当前”.
    const QString second = QStringLiteral("%1 个应用 · %2 块屏幕%3")
                               .arg(count(arrayOf(profile, kWindows).size()), count(displays),
                                    current ? QStringLiteral(" · 当前") : QString());
    addText(cell, second, QYColorRole::SecondaryLabel, 10, QFont::Normal,
            {.left = 40, .top = 28, .right = 7, .height = 16});
    // Both texts are put in by one call, so a layout name that itself contains %2 is left as it
    // is.
    cell->setAccessibleName(QStringLiteral("%1，%2").arg(name, second));
    return row;
}

// The rows are told their state here because the style sheet hides the table's own selection. Call
// it after the selection changes or the cells are replaced.
void QYSavedLayoutsPage::updateProfileRowStates() {
    const std::optional<int> selected = selectedRow();
    // Focus is read at the time of the call and applies to the whole list, not just the selected
    // row.
    const bool emphasized = profileTable_->hasFocus();
    for (int row = 0; row < profileTable_->rowCount(); ++row)
        if (auto *view = qobject_cast<QYProfileRowView *>(profileTable_->cellWidget(row, 0))) {
            view->setEmphasized(emphasized);
            view->setSelected(row == selected);
        }
}

void QYSavedLayoutsPage::profileSelectionChanged() {
    if (reloading_)
        return;
    updateProfileRowStates();
    // The record rows belong to the profile shown before. Left selected, their row numbers would
    // be looked up in the rules of the newly selected profile by selectedRecordIDs.
    if (content_)
        recordTable_->clearSelection();
    refreshDetail();
}

// own is the store's profile for the present displays. Without one, saving makes a new layout; if
// it is the selected one, saving updates it; the last text covers another profile, or none, being
// selected.
QString QYSavedLayoutsPage::saveButtonText(const std::optional<QJsonObject> &profile,
                                           const std::optional<QJsonObject> &own) const {
    if (!own)
        return QStringLiteral("保存新布局…");
    if (profile && profile->value(kID) == own->value(kID))
        return QStringLiteral("更新此布局…");
    return QStringLiteral("保存本机窗口…");
}

// Works out what the page shows for the selected row and stores it in detail_. The save button and
// the count belong outside the content and are updated even when the content is not built.
void QYSavedLayoutsPage::refreshDetail() {
    if (busy())
        return;
    const std::optional<QJsonObject> profile = selectedProfile();
    const QJsonArray displays = currentDisplays();
    const QString fingerprint = QYEngine::fingerprintForDisplays(displays);
    // The store's profile for this configuration: the first that matches.
    std::optional<QJsonObject> own;
    // Without displays there is no configuration to match, so own stays empty and the button
    // offers a new layout.
    if (!displays.isEmpty())
        for (const QJsonValue &value : engine_.profiles())
            if (value.toObject().value(kFingerprint).toString() == fingerprint) {
                own = value.toObject();
                break;
            }
    const bool isOwn = profile && own && profile->value(kID) == own->value(kID);

    const QString title = profile ? profile->value(kName).toString() : QStringLiteral("尚未保存布局");
    QString detail = QStringLiteral("先摆好窗口，再点击右上角“保存新布局”。");
    if (profile) {
        // This and isOwn can differ. With A and B saved for the present displays, in that order,
        // and B selected, the text names the current configuration, but own is A, so the note
        // about the save button is added too.
        const bool sameConfiguration = profile->value(kFingerprint).toString() == fingerprint;
        detail =
            QStringLiteral("%1 · %2 块显示器 · %3 个应用规则")
                .arg(sameConfiguration ? QStringLiteral("当前显示配置") : QStringLiteral("其他显示配置"),
                     count(arrayOf(*profile, kDisplays).size()), count(arrayOf(*profile, kWindows).size()));
        // A second layout of this configuration is not the one saving acts on.
        if (!isOwn)
            detail += QStringLiteral(" · 保存按钮针对本机当前屏幕配置");
    }

    if (saveButton_) {
        const QString text = saveButtonText(profile, own);
        QString ownName = own ? own->value(kName).toString() : QString();
        if (ownName.isEmpty())
            ownName = QStringLiteral("当前布局");
        const QString tip =
            own ? QStringLiteral("重新读取当前显示配置中的应用窗口，替换“%1”的全部应用规则").arg(ownName)
                : QStringLiteral("读取当前显示配置中的应用窗口并新建布局");
        saveButton_->setText(text);
        saveButton_->setAccessibleName(text);
        saveButton_->setToolTip(tip);
    }
    layoutCountLabel_->setText(count(renderProfiles_.size()));
    const std::optional<int> row = selectedRow();
    // Kept as values so that ensureContent can show it later. The rules and snapshotDisplays come
    // from the same snapshot, so a rule's displayID is looked up among the displays saved with it.
    // Without a profile, the drawing shows the present displays.
    detail_ = Detail{.title = title,
                     .text = detail,
                     .displays = profile ? arrayOf(*profile, kDisplays) : displays,
                     .items = renderItems(),
                     .snapshotDisplays = row && *row < renderProfiles_.size()
                                             ? arrayOf(renderProfiles_[*row].toObject(), kDisplays)
                                             : QJsonArray(),
                     .hasProfile = profile.has_value()};
    if (content_)
        showDetail();
}

// Needs both detail_ and the content to be set; the two callers check this first.
void QYSavedLayoutsPage::showDetail() {
    const Detail &detail = *detail_;
    profileTitle_->setText(detail.title);
    profileTitle_->setToolTip(QYPlainToolTip(detail.title));
    profileDetail_->setText(detail.text);
    profileDetail_->setToolTip(QYPlainToolTip(detail.text));
    screenSummary_->setText(QStringLiteral("%1 块显示器").arg(count(detail.displays.size())));
    // Only a first setting: updateRecordSelection at the end also takes busy into account, which
    // matters when the content is first built during a run.
    restoreButton_->setEnabled(detail.hasProfile);
    arrangeButton_->setEnabled(detail.hasProfile);
    emptyLabel_->setVisible(detail.items.isEmpty());
    displayView_->setDisplays(detail.displays);
    countLabel_->setToolTip(QStringLiteral("每个应用一条规则，适用于该应用所有普通窗口；支持 %1 全选")
                                .arg(LYShortcutName(LYEventFlagCommand, "A")));

    reloading_ = true;
    recordTable_->clearSelection();
    recordTable_->setRowCount(int(detail.items.size()));
    // Setting a cell widget deletes the one that was in the cell, so rows left from the previous
    // detail are replaced and not piled up.
    for (int i = 0; i < detail.items.size(); ++i)
        fillRecordRow(i, detail.items[i].toObject(), detail.snapshotDisplays);
    reloading_ = false;
    updateRecordSelection();
}

// Fills the three cells of one rule. displays must be those of the profile the rule comes from,
// since its displayID is searched among them.
void QYSavedLayoutsPage::fillRecordRow(int row, const QJsonObject &record, const QJsonArray &displays) {
    auto *nameCell = new QYTableCellView;
    QYPlace(applicationIcon(record.value(QStringLiteral("bundleID")).toString()), nameCell, 8, 9, 28, 28);
    // The application's name, or its identifier: the application's own.
    QString name = QYIsolatedName(record.value(QStringLiteral("appName")).toString());
    if (name.isEmpty())
        name = QYIsolatedName(record.value(QStringLiteral("bundleID")).toString());
    if (name.isEmpty())
        name = QStringLiteral("应用");
    const QString label = record.value(QStringLiteral("label")).toString();
    // Name and label go in together, so a percent sign and digit within the name are not taken for
    // a place to fill. A name “A” with the label “B” gives “A · B”.
    const QString title =
        label.isEmpty() ? name : QStringLiteral("%1%2").arg(name, QStringLiteral(" · ") + label);
    QYLabel *titleLabel = addText(nameCell, title, std::nullopt, 13, QFont::Medium,
                                  {.left = 48, .top = 4, .right = 6, .height = 21});
    titleLabel->setToolTip(QYPlainToolTip(title));
    nameCell->setTextField(titleLabel);
    // This text stays when the rule's displayID matches none of the displays; otherwise the first
    // match gives its name.
    QString where = QStringLiteral("所有普通窗口");
    for (const QJsonValue &display : displays)
        if (display.toObject().value(kID) == record.value(QStringLiteral("displayID"))) {
            where = QYIsolatedName(QYDisplayView::displayName(display.toObject()));
            break;
        }
    addText(nameCell, where, QYColorRole::SecondaryLabel, 10, QFont::Normal,
            {.left = 48, .top = 26, .right = 6, .height = 16});
    recordTable_->setCellWidget(row, 0, nameCell);

    // A missing number reads as 0, and fractions are rounded for display only: a width of 1279.6
    // and a height of 800 give “1280 × 800”.
    const auto numbers = [&](const QString &a, const QString &b, const QString &separator) {
        auto *cell = new QYTableCellView;
        QYLabel *text = QYText(QString::number(record.value(a).toDouble(), 'f', 0) + separator +
                                   QString::number(record.value(b).toDouble(), 'f', 0),
                               QYColorRole::SecondaryLabel, 12, QFont::Normal);
        text->setFont(QYMonospacedFont(12));
        QYStretch(text, cell, 2, 14, 4, 10);
        cell->setTextField(text);
        return cell;
    };
    recordTable_->setCellWidget(row, 1,
                                numbers(QStringLiteral("x"), QStringLiteral("y"), QStringLiteral(", ")));
    recordTable_->setCellWidget(
        row, 2, numbers(QStringLiteral("width"), QStringLiteral("height"), QStringLiteral(" × ")));
}

// Sets the counter and the buttons from the selection and the busy state. Nothing here follows a
// change of busy by itself, so it has to be called again when that changes.
void QYSavedLayoutsPage::updateRecordSelection() {
    // Noted before the check, so that ensureContent knows to repeat this call once there are
    // widgets to set.
    selectionShown_ = true;
    if (!content_)
        return;
    const bool idle = !busy();
    // n counts the rules in the snapshot and k the selected rows of the table. With n = 5 and k =
    // 1, every selection button is usable; with k = 5, selecting all and editing are off.
    const qsizetype n = renderItems().size();
    const qsizetype k = recordTable_->selectionModel()->selectedRows().size();
    const bool hasProfile = selectedProfile().has_value();
    countLabel_->setText(QStringLiteral("已选 %1 / %2 项").arg(count(k), count(n)));
    restoreButton_->setEnabled(idle && hasProfile);
    arrangeButton_->setEnabled(idle && hasProfile);
    if (saveButton_)
        saveButton_->setEnabled(idle);
    selectAllButton_->setEnabled(idle && n > 0 && k < n);
    deselectAllButton_->setEnabled(idle && k > 0);
    editRecordButton_->setEnabled(idle && k == 1);
    deleteRecordButton_->setEnabled(idle && k > 0);
    const bool picking = hooks_.pickingWindow && hooks_.pickingWindow();
    // While a window is being picked this button stays enabled, even when the page is busy or no
    // profile is selected.
    saveActiveButton_->setEnabled(picking || (idle && hasProfile));
    // The number appears from two rows on: three selected rows give “删除所选（3）”.
    deleteRecordButton_->setText(k < 2 ? QStringLiteral("删除所选")
                                       : QStringLiteral("删除所选（%1）").arg(count(k)));
}

void QYSavedLayoutsPage::selectAllRecords() {
    if (busy())
        return;
    ensureContent();
    recordTable_->setFocus();
    // With the handler muted, the buttons and the counter are updated once, by the call below.
    reloading_ = true;
    recordTable_->selectAll();
    reloading_ = false;
    updateRecordSelection();
}

// Unlike selectAllRecords, this leaves the keyboard focus where it is.
void QYSavedLayoutsPage::deselectAllRecords() {
    if (busy())
        return;
    ensureContent();
    reloading_ = true;
    recordTable_->clearSelection();
    reloading_ = false;
    updateRecordSelection();
}

// Selects by id in the store's order; an unknown id leaves the selection alone. The handler is not
// muted here, so a real change of row also refreshes the detail.
void QYSavedLayoutsPage::selectProfile(const QString &profileID) {
    std::optional<int> row;
    for (int i = 0; i < engine_.profiles().size(); ++i)
        if (engine_.profiles()[i].toObject().value(kID).toString() == profileID)
            row = i;
    // The table keeps the rows of the last refresh, so a profile added to the store since then may
    // have no row yet.
    if (row && *row < profileTable_->rowCount())
        profileTable_->selectRow(*row);
}

// Puts back what selectedRecordIDs and recordScrollOrigin returned, after the rows were rebuilt.
// It goes by id, so rules that moved are found again and deleted ones are dropped.
void QYSavedLayoutsPage::restoreRecordSelection(const QStringList &ids, const QPoint &scrollOrigin) {
    ensureContent();
    const QJsonArray items = renderItems();
    reloading_ = true;
    recordTable_->clearSelection();
    for (int row = 0; row < items.size(); ++row) {
        const QJsonValue id = items[row].toObject().value(kID);
        // Adds the row to the selection. selectRow would replace the earlier rows in this
        // selection mode, and only the last would stay.
        if (id.isString() && ids.contains(id.toString()))
            recordTable_->selectionModel()->select(recordTable_->model()->index(row, 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    reloading_ = false;
    // A scroll bar limits the value to its present range, so if the list has become shorter the
    // view stops at its end.
    recordTable_->horizontalScrollBar()->setValue(scrollOrigin.x());
    recordTable_->verticalScrollBar()->setValue(scrollOrigin.y());
    updateRecordSelection();
}

void QYSavedLayoutsPage::setProfileListEnabled(bool enabled) {
    profileTable_->setEnabled(enabled);
}

// The text is stored first, so a status set before the content exists appears once ensureContent
// builds it.
void QYSavedLayoutsPage::showStatus(const QString &text) {
    status_ = text;
    if (!content_)
        return;
    statusLabel_->setText(text);
    statusLabel_->setToolTip(QYPlainToolTip(text));
}
