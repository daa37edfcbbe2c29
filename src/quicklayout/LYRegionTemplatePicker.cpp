/*
 * Runs a sheet that lists other applications' windows and previews the selected one on a map of
 * its display. Presenting builds the panel and starts a scan; its report is reduced to the
 * qualifying windows in items_, the search reduces those to filtered_, and the table gets one row
 * for each entry of filtered_ in the same order, so a row number is an index into it. Each rebuild
 * or change of selection ends in updateSelection, which refreshes the preview. The outcome leaves
 * through the owner's callbacks, and panel_ being null marks the sheet as closed for the methods
 * that touch its widgets.
 */
#include "quicklayout/LYRegionTemplatePicker.h"

#include "base/Dispatch.h"
#include "base/LYNumberText.h"
#include "base/QYIsolatedName.h"
#include "catalog/LYWindowCatalog.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "quicklayout/LYRegionMapView.h"
#include "quicklayout/QLPanel.h"
#include "quicklayout/QLScreens.h"
#include "ui/QYAction.h"
#include "ui/QYFont.h"
#include "ui/QYLabel.h"
#include "ui/QYPin.h"
#include "ui/QYSurface.h"
#include "ui/QYTableCellView.h"
#include "ui/QYText.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>

namespace {

const QString kNoTitle = QStringLiteral("无标题窗口");

// For display only: the search looks at the real title, so typing the placeholder text does not
// find untitled windows.
QString shownTitle(const LYWindowItem &item) {
    return item.title.isEmpty() ? kNoTitle : item.title;
}

QString points(double value) {
    return LYFormatFixed(value, 0);
}

// A share in per cent; 0 for a screen without that extent.
QString share(double part, double whole) {
    return LYFormatFixed(whole > 0 ? part * 100 / whole : 0, 0);
}

// How a display is named here; the built-in panel by what it is.
QString displayName(const QString &name) {
    // Only these two exact names are replaced; another display keeps the name it reports.
    if (name == QLatin1String("Built-in Retina Display") || name == QLatin1String("Color LCD"))
        return QStringLiteral("内建显示屏");
    return name;
}

// A label for a name of another program: one line of its own, its tool tip
// too.
QYLabel *plain(const QString &name, std::optional<QYColor> color, double size, QFont::Weight weight) {
    const QString shown = QYIsolatedName(name);
    QYLabel *label = QYText(shown, color, size, weight);
    label->setToolTip(QYPlainToolTip(shown));
    return label;
}

} // namespace

LYRegionTemplatePicker::LYRegionTemplatePicker() = default;

LYRegionTemplatePicker::~LYRegionTemplatePicker() {
    // The observer's callback holds a plain pointer to this object, so it must be gone before the
    // object is. A token of 0 means that the sheet was never presented.
    if (spaceObserver_)
        LYPlatform().workspace().notificationCenter().removeObserver(spaceObserver_);
    if (catalog_)
        catalog_->cancel();
    // The guarded pointer is null once the panel has been deleted elsewhere, and deleting null
    // does nothing.
    delete panel_.data();
}

bool LYRegionTemplatePicker::qualifies(const LYWindowItem &item, qint32 ownPID) {
    // Leaving out the own process keeps this program's windows, the sheet among them, off the
    // list. The size limits are inclusive: 80 × 60 passes, 200 × 59 does not.
    return item.pid != ownPID && !item.hidden && !item.fullscreen && !item.minimized &&
           !item.axElement.isNull() && item.frame.width() >= 80 && item.frame.height() >= 60;
}

QLPanel *LYRegionTemplatePicker::panel() const {
    return panel_;
}

void LYRegionTemplatePicker::presentForWindow(QWidget *window) {
    host_ = window;
    catalog_ = std::make_unique<LYWindowCatalog>();
    items_.clear();
    filtered_.clear();
    // After the catalog's own observer, which drops the running scan.
    spaceObserver_ = LYPlatform().workspace().notificationCenter().addObserver(
        LYWorkspaceActiveSpaceDidChange, nullptr, [this](const LYNotification &) { spaceChanged(); });
    // The order matters: refresh returns at once without a panel, and a report counts only while
    // the panel is visible, so the panel is built and shown before the scan starts.
    buildPanel(window);
    panel_->show();
    refresh();
}

void LYRegionTemplatePicker::buildPanel(QWidget *window) {
    auto *panel = new QLPanel(QStringLiteral("选择窗口，取样为通用模式"), QSize(940, 630), window);
    panel->onCancel = [this] { cancelAction(); };
    panel_ = panel;

    QYPlace(QYText(QStringLiteral("取一个窗口的位置与大小"), std::nullopt, 23, QFont::DemiBold), panel, 24,
            18, 850, 32);
    QYPlace(QYText(QStringLiteral("窗口仅作取样参考。保存后，快捷键会把当前活动窗口调整为这个模式。"),
                   QYColorRole::SecondaryLabel, 12, QFont::Normal),
            panel, 25, 58, 880, 24);

    search_ = new QLineEdit;
    search_->setFont(QYSystemFont(13));
    search_->setPlaceholderText(QStringLiteral("搜索应用或窗口标题"));
    search_->setClearButtonEnabled(true);
    connect(search_, &QLineEdit::textChanged, this, [this] { filter(); });
    QYPlace(search_, panel, 24, 100, 266, 28);

    table_ = new QTableWidget(0, 1);
    table_->horizontalHeader()->hide();
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    // Sized for the three lines of rowCell: the last one ends at 49 + 17 = 66, which leaves 7
    // below it, as much as there is above the first.
    table_->verticalHeader()->setDefaultSectionSize(73);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setShowGrid(false);
    // Selecting a row from inside this handler raises the signal again, and that second pass, now
    // with a selection, reaches updateSelection. A current row of -1 becomes row 0. With nothing
    // listed, the empty selection goes straight through.
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] {
        // A listed window stays selected: a click cannot empty the selection.
        if (!filtered_.isEmpty() && table_->selectionModel()->selectedRows().isEmpty())
            return table_->selectRow(std::max(table_->currentRow(), 0));
        updateSelection();
    });
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this] { useSelection(); });
    QYPlace(table_, panel, 24, 138, 266, 390);

    titleLabel_ = QYText(QStringLiteral("请选择左侧窗口"), std::nullopt, 15, QFont::DemiBold);
    QYPlace(titleLabel_, panel, 314, 100, 600, 24);
    screenLabel_ = QYText(QString(), QYColorRole::SecondaryLabel, 11, QFont::Normal);
    QYPlace(screenLabel_, panel, 314, 129, 600, 21);
    auto *card = new QYSurface;
    card->setFillColor(QYColorRole::WindowBackground);
    QYPlace(card, panel, 310, 162, 606, 300);
    map_ = new LYRegionMapView;
    // Has to come before the first paint, since this setter does not ask for a repaint.
    map_->setDetailed(true);
    QYStretch(map_, card, 10, 6, 10, 6);
    sizeLabel_ = QYText(QString(), std::nullopt, 20, QFont::DemiBold);
    QYPlace(sizeLabel_, panel, 314, 476, 590, 29);
    positionLabel_ = QYText(QString(), QYColorRole::SecondaryLabel, 12, QFont::Normal);
    QYPlace(positionLabel_, panel, 314, 512, 590, 22);
    // Stands only until the first report: updateSelection then replaces it with the shares or
    // empties it.
    ratioLabel_ = QYText(QStringLiteral("蓝色区域表示将保存的位置与大小"), QYColorRole::SecondaryLabel, 11,
                         QFont::Normal);
    QYPlace(ratioLabel_, panel, 314, 540, 590, 22);
    status_ = QYText(QString(), QYColorRole::SecondaryLabel, 11, QFont::Normal);
    status_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QYPlace(status_, panel, 24, 538, 266, 44);

    refreshButton_ = QYAction(QStringLiteral("刷新窗口"), QStringLiteral("arrow.clockwise"), this,
                              &LYRegionTemplatePicker::refresh);
    // In a Qt dialog a focused auto-default button takes Return. This button and the cancel button
    // give that up, so that Return stays with choose_.
    refreshButton_->setAutoDefault(false);
    QYPlace(refreshButton_, panel, 24, 583, 130, 30);
    QPushButton *cancelButton =
        QYAction(QStringLiteral("取消"), QString(), this, &LYRegionTemplatePicker::cancelAction);
    cancelButton->setAutoDefault(false);
    QYPlace(cancelButton, panel, 652, 583, 88, 30);
    choose_ =
        QYAction(QStringLiteral("使用此位置和大小"), QString(), this, &LYRegionTemplatePicker::useSelection);
    choose_->setDefault(true);
    choose_->setEnabled(false);
    QYPlace(choose_, panel, 751, 583, 165, 30);
}

// The cell has no parent of its own until filter hands it to the table, which then owns it and
// deletes it when its row is removed.
QWidget *LYRegionTemplatePicker::rowCell(const LYWindowItem &item) const {
    auto *cell = new QYTableCellView;
    auto *icon = new QLabel;
    icon->setPixmap(
        QPixmap::fromImage(item.icon).scaled(28, 28, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    QYPlace(icon, cell, 8, 14, 28, 28);
    QYLabel *application = plain(item.appName, std::nullopt, 12, QFont::DemiBold);
    QYPlace(application, cell, 44, 7, 206, 20);
    cell->setTextField(application);
    QYPlace(plain(shownTitle(item), std::nullopt, 11, QFont::Normal), cell, 44, 28, 206, 19);
    const QString size =
        QStringLiteral("%1 × %2").arg(points(item.frame.width()), points(item.frame.height()));
    QYPlace(QYText(size, QYColorRole::SecondaryLabel, 10, QFont::Normal), cell, 44, 49, 206, 17);
    cell->setAccessibleName(
        QStringLiteral("%1，%2，%3乘%4")
            .arg(item.appName, item.title, points(item.frame.width()), points(item.frame.height())));
    return cell;
}

void LYRegionTemplatePicker::refresh() {
    if (!panel_)
        return;
    status_->setText(QStringLiteral("正在读取窗口…"));
    refreshButton_->setEnabled(false);
    choose_->setEnabled(false);
    reading_ = true;
    // Each scan remembers its own number. If a second refresh raises it from 1 to 2, the report of
    // the first still carries 1 and is dropped.
    const quint64 current = ++generation_;
    catalog_->scanAllSpaces(false, QString(),
                            [self = QPointer<LYRegionTemplatePicker>(this),
                             current](const LYWindowItems &items, const std::optional<LYError> &error) {
                                // The report can arrive after the picker is gone, so the guarded
                                // pointer is tested before a member is read.
                                if (self && self->generation_ == current && self->attached())
                                    self->listed(items, error);
                            });
}

void LYRegionTemplatePicker::listed(const LYWindowItems &items, const std::optional<LYError> &error) {
    reading_ = false;
    const qint32 own = LYPlatform().workspace().processIdentifier();
    // filtered_ still holds the previous scan's windows here; filter needs them to find out which
    // one was selected.
    items_.clear();
    for (const LYWindowItemRef &item : items)
        if (qualifies(*item, own))
            items_.append(item);
    refreshButton_->setEnabled(true);
    filter();
    // The count is that of the qualifying windows and does not change with the search. An error
    // takes its place, while the windows that came with it are listed all the same.
    const QString text =
        error ? error->description : QStringLiteral("%1 个窗口 · 选择后右侧即时预览").arg(items_.size());
    status_->setText(text);
    status_->setToolTip(QYPlainToolTip(text));
}

// The catalog dropped the running scan: it will never report.
void LYRegionTemplatePicker::spaceChanged() {
    if (!reading_ || !panel_)
        return;
    reading_ = false;
    // Should the old scan report after all, its number no longer matches. The windows already
    // listed stay, and the refresh button has to be enabled again because refresh disabled it.
    ++generation_;
    refreshButton_->setEnabled(true);
    status_->setText(QStringLiteral("空间已切换，请点击“刷新窗口”重新读取。"));
}

void LYRegionTemplatePicker::filter() {
    if (!panel_)
        return;
    // Must be read before filtered_ is cleared, since selected looks the table's row up in it.
    // After a rescan the items are new objects, so the comparison below goes by key and not by
    // pointer.
    const LYWindowItemRef before = selected();
    const QString query = search_->text().trimmed();
    filtered_.clear();
    for (const LYWindowItemRef &item : items_)
        if (query.isEmpty() || item->appName.contains(query, Qt::CaseInsensitive) ||
            item->title.contains(query, Qt::CaseInsensitive))
            filtered_.append(item);
    // Emptying and refilling the table would raise selection signals halfway, and their handler
    // would select rows in an unfinished list. They are blocked, and updateSelection is called
    // once at the end instead.
    const QSignalBlocker quiet(table_);
    table_->setRowCount(0);
    table_->setRowCount(int(filtered_.size()));
    // With three matches and the earlier selection at index 2, row 2 is selected; if it is not
    // among them, row 0; with no match, -1 selects nothing.
    int row = filtered_.isEmpty() ? -1 : 0;
    for (int i = 0; i < filtered_.size(); ++i) {
        table_->setCellWidget(i, 0, rowCell(*filtered_[i]));
        if (before && filtered_[i]->key == before->key)
            row = i;
    }
    table_->clearSelection();
    if (row >= 0)
        table_->selectRow(row);
    updateSelection();
}

LYWindowItemRef LYRegionTemplatePicker::selected() const {
    if (!panel_)
        return nullptr;
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    const int row = rows.isEmpty() ? -1 : rows.first().row();
    // The bounds check covers a table and a list that differ in length for a moment; the answer is
    // then null.
    return row >= 0 && row < filtered_.size() ? filtered_[row] : nullptr;
}

void LYRegionTemplatePicker::updateSelection() {
    if (!panel_)
        return;
    const LYWindowItemRef item = selected();
    choose_->setEnabled(item != nullptr);
    map_->setVisible(item != nullptr);
    if (!item) {
        titleLabel_->setText(QStringLiteral("没有匹配的窗口"));
        titleLabel_->setToolTip(QString());
        screenLabel_->setText(QStringLiteral("尝试更换关键词或刷新窗口"));
        for (QYLabel *label : {sizeLabel_, positionLabel_, ratioLabel_})
            label->setText(QString());
        return;
    }
    const QList<QLScreenRecord> screens = QLScreens();
    const QLScreenRecord *display = QLScreenForRect(screens, item->frame);
    // Without a matching display the rectangle stays empty: the map paints nothing, both shares
    // are 0 and the offsets are the frame's own coordinates.
    const QRectF screen = display ? display->rect : QRectF();
    const QRectF frame = item->frame;
    map_->setScreen(screen);
    map_->setTarget(frame);
    const QString title =
        QStringLiteral("%1 · %2").arg(QYIsolatedName(item->appName), QYIsolatedName(shownTitle(*item)));
    titleLabel_->setText(title);
    titleLabel_->setToolTip(QYPlainToolTip(title));
    screenLabel_->setText(QStringLiteral("%1 · 可用区域 %2 × %3")
                              .arg(displayName(display ? display->name : QStringLiteral("显示器")),
                                   points(screen.width()), points(screen.height())));
    sizeLabel_->setText(
        QStringLiteral("宽 %1  ×  高 %2 点").arg(points(frame.width()), points(frame.height())));
    // Offsets count from the display's usable area. A frame at (1500, 85) of 720 × 450 on an area
    // at (1440, 25) of 1440 × 900 reads 60 from the left, 60 from the top and 50% both ways.
    positionLabel_->setText(QStringLiteral("距左侧 %1 点　·　距顶部 %2 点")
                                .arg(points(frame.x() - screen.x()), points(frame.y() - screen.y())));
    ratioLabel_->setText(
        QStringLiteral("占屏宽 %1% · 占屏高 %2%　蓝色为保存范围")
            .arg(share(frame.width(), screen.width()), share(frame.height(), screen.height())));
}

void LYRegionTemplatePicker::useSelection() {
    if (const LYWindowItemRef item = selected(); item && onChoose)
        onChoose(item);
}

void LYRegionTemplatePicker::cancelAction() {
    if (onCancel)
        onCancel();
}

void LYRegionTemplatePicker::cancel() {
    // Raised before the catalog is cancelled, so that a report arriving from here on is already
    // out of date. The null checks make the call harmless before presenting and when repeated.
    ++generation_;
    reading_ = false;
    if (catalog_)
        catalog_->cancel();
    if (QLPanel *panel = panel_) {
        panel->hide();
        // Not inside the click of one of its own buttons.
        LYMainAsync([closed = QPointer<QLPanel>(panel)] { delete closed.data(); });
    }
    // The panel itself is deleted later, and table_, search_ and the labels are plain pointers
    // into it. Clearing panel_ now makes refresh, filter, selected and updateSelection return
    // before they use them.
    panel_ = nullptr;
    items_.clear();
    filtered_.clear();
}

bool LYRegionTemplatePicker::attached() const {
    return panel_ && panel_->isVisible();
}
