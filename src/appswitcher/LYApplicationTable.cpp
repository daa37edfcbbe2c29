/*
 * Builds the table of applications from JSON entries and reports the user's choices through
 * callbacks, without changing any entry itself. reload() discards the old rows, creates a name
 * cell and two pop-up cells for each entry, and then sizes the pop-up columns, which needs the
 * finished cells. The pop-ups carry the bundle identifier and the item data, so a handler can work
 * from the sender alone. Icons pass from one reload to the next through icons_, which then holds
 * just the paths on show.
 */
#include "appswitcher/LYApplicationTable.h"

#include "appswitcher/LYKeyAssignment.h"
#include "appswitcher/LYSwitcherDocument.h"
#include "base/QYIsolatedName.h"
#include "input/LYKeyNames.h"
#include "input/LYPhysicalKeys.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "ui/QYFont.h"
#include "ui/QYLabel.h"
#include "ui/QYPin.h"
#include "ui/QYTableHeader.h"
#include "ui/QYText.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {

// The values are column positions and must keep the order of the header labels set in the
// constructor.
enum Column { NameColumn, KeyColumn, ModifiersColumn };

const QString kBundleProperty = QStringLiteral("bundleID");

// The pop-up columns' width, and their pop-ups' unless an item's name needs more.
constexpr int kPopupColumnWidth = 170;
// In a 170-wide column the pop-up starts at 8 and leaves 17 free on its right.
constexpr int kPopupWidth = 145;

// Frames in a cell are given from its bottom left corner.
void placeInCell(QWidget *view, QWidget *cell, double x, double y, double width, double height) {
    // Turns the distance from the bottom into one from the top: a pop-up at y 13 with height 28
    // gets 54 - 13 - 28 = 13.
    QYPlace(view, cell, x, LYApplicationTable::RowHeight - y - height, width, height);
}

void placePopup(QComboBox *box, QWidget *cell, int width = kPopupWidth) {
    placeInCell(box, cell, 8, 13, width, 28);
}

// Missing or non-integer modifiers read as 0, the "app bar only" choice.
quint64 modifiersOf(const QJsonObject &entry) {
    return quint64(entry.value(QStringLiteral("shortcutModifiers")).toInteger());
}

QComboBox *popup(const QJsonObject &entry, const QString &tooltip, const QString &accessibleFormat) {
    auto *box = new QComboBox;
    box->setProperty(kBundleProperty.toUtf8().constData(),
                     entry.value(QStringLiteral("bundleID")).toString());
    box->setToolTip(tooltip);
    box->setAccessibleName(accessibleFormat.arg(entry.value(QStringLiteral("name")).toString()));
    return box;
}

// Horizontal separators only, faint: a line along the bottom of every cell.
// Drawn here rather than by a style sheet, which would restyle every widget
// of every row on each reload.
class RowSeparatorDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        const QRect &cell = option.rect;
        // bottom() is the last pixel row inside the cell, so the line doesn't spill into the next
        // row. It is drawn after the base class so that the selection background doesn't cover it.
        painter->fillRect(QRect(cell.left(), cell.bottom(), cell.width(), 1), QColor(128, 128, 128, 77));
    }
};

// An application's icon is the icon of its bundle's path.
QString iconKey(const QJsonObject &entry) {
    return entry.value(QStringLiteral("path")).toString();
}

} // namespace

// The list sets the order of the pop-up items. A stored combination that isn't in it gets an extra
// item in modifiersCell().
const QList<quint64> &LYApplicationTable::modifierChoices() {
    static const QList<quint64> choices{0, 0x100000, 0x180000, 0xC0000, 0x140000, 0x120000, 0x1C0000};
    return choices;
}

LYApplicationTable::LYApplicationTable() {
    QYUseTableHeaders(this, 3);
    setHorizontalHeaderLabels(
        {QStringLiteral("应用"), QStringLiteral("快捷键 · 点击修改"), QStringLiteral("直达修饰键")});
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(RowHeight);
    QHeaderView *header = horizontalHeader();
    header->setMinimumSectionSize(160);
    header->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(KeyColumn, QHeaderView::Fixed);
    header->setSectionResizeMode(ModifiersColumn, QHeaderView::Fixed);
    header->resizeSection(KeyColumn, kPopupColumnWidth);
    header->resizeSection(ModifiersColumn, kPopupColumnWidth);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Leaves the stretching name column 210 beside two pop-up columns of the usual width: 210 + 2
    // * 170 = 550.
    setMinimumWidth(210 + 2 * kPopupColumnWidth);
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    setAlternatingRowColors(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The card shows through.
    viewport()->setAutoFillBackground(false);
    // The view doesn't take ownership of a delegate; the parent passed here does.
    setItemDelegate(new RowSeparatorDelegate(this));
    connect(this, &QTableWidget::itemSelectionChanged, this, [this] {
        if (onSelectionChanged)
            onSelectionChanged();
    });
}

void LYApplicationTable::reload(const QJsonArray &entries, int mode, const QJsonObject &overrides) {
    // No row is selected after a reload, so a caller that wants to keep the selection must set it
    // again.
    clearSelection();
    // Dropping to zero rows discards the old cell widgets. Pop-up pointers obtained before a
    // reload must not be used after it.
    setRowCount(0);
    setRowCount(int(entries.size()));
    // Collected separately so that icon() can still read the previous set during the loop. Two
    // entries with the same path share one lookup, and paths no longer listed fall away when the
    // set is replaced.
    QHash<QString, QPixmap> icons;
    for (int row = 0; row < int(entries.size()); ++row) {
        const QJsonObject entry = entries.at(row).toObject();
        const QString key = iconKey(entry);
        auto shown = icons.find(key);
        if (shown == icons.end())
            shown = icons.insert(key, icon(entry));
        setCellWidget(row, NameColumn, nameCell(entry, *shown));
        // keyCell() returns the pop-up; the widget the table needs, and takes ownership of, is its
        // parent.
        setCellWidget(row, KeyColumn, keyCell(entry, row, mode, overrides)->parentWidget());
        setCellWidget(row, ModifiersColumn, modifiersCell(entry, mode)->parentWidget());
    }
    icons_ = icons;
    fitColumn(KeyColumn);
    fitColumn(ModifiersColumn);
}

// Names with the keys to press here can outgrow the usual width: the column's
// pop-ups all take what its widest item needs.
void LYApplicationTable::fitColumn(int column) {
    // Measures every pop-up first, then places them all at the common width. With a widest hint of
    // 180 the column becomes 180 + 170 - 145 = 205, keeping the usual margin of 25; narrower hints
    // leave 145 and 170.
    QList<QComboBox *> boxes;
    int width = kPopupWidth;
    for (int row = 0; row < rowCount(); ++row) {
        if (QComboBox *box = cellWidget(row, column)->findChild<QComboBox *>()) {
            boxes.append(box);
            width = std::max(width, box->sizeHint().width());
        }
    }
    for (QComboBox *box : boxes)
        placePopup(box, box->parentWidget(), width);
    horizontalHeader()->resizeSection(column, width + kPopupColumnWidth - kPopupWidth);
}

int LYApplicationTable::selectedRow() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

QComboBox *LYApplicationTable::keyPopup(int row) const {
    // A row outside the table, such as the -1 from selectedRow(), has no cell and yields null.
    QWidget *cell = cellWidget(row, KeyColumn);
    return cell ? cell->findChild<QComboBox *>() : nullptr;
}

QComboBox *LYApplicationTable::modifiersPopup(int row) const {
    QWidget *cell = cellWidget(row, ModifiersColumn);
    return cell ? cell->findChild<QComboBox *>() : nullptr;
}

// Kept from the rows shown before, else asked of the workspace: the table is
// built again whenever the recently used order changes.
QPixmap LYApplicationTable::icon(const QJsonObject &entry) const {
    // A null pixmap doesn't count as kept, so an icon that couldn't be had is asked for again on
    // the next reload.
    const QPixmap kept = icons_.value(iconKey(entry));
    if (!kept.isNull())
        return kept;
    const QImage icon = LYPlatform().workspace().iconForFile(iconKey(entry));
    return QPixmap::fromImage(icon.scaled(34, 34, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

QWidget *LYApplicationTable::nameCell(const QJsonObject &entry, const QPixmap &icon) const {
    auto *cell = new QWidget;
    const int width = columnWidth(NameColumn);
    cell->resize(width, RowHeight);
    auto *image = new QLabel;
    image->setPixmap(icon);
    placeInCell(image, cell, 14, 10, 34, 34);
    QYLabel *name = QYText(QYIsolatedName(entry.value(QStringLiteral("name")).toString()), std::nullopt, 14,
                           QFont::Medium);
    name->setToolTip(QYPlainToolTip(QYIsolatedName(entry.value(QStringLiteral("path")).toString())));
    // The name's top is 54 - 17 - 22 = 15. Its left edge at 63 leaves 15 after the icon, which
    // ends at 14 + 34 = 48.
    QYPin(name, cell, {.left = 63, .top = RowHeight - 17.0 - 22, .right = 13, .height = 22});
    return cell;
}

QComboBox *LYApplicationTable::keyCell(const QJsonObject &entry, int row, int mode,
                                       const QJsonObject &overrides) {
    QComboBox *box =
        popup(entry, QStringLiteral("选择 0–9 或 A–Z；相同按键不能固定给两个应用。自动模式可恢复“自动”。"),
              QStringLiteral("%1 的切换按键"));
    const QString bundleID = entry.value(QStringLiteral("bundleID")).toString();
    // In the custom list the text shows the whole shortcut, while the item data is the bare key.
    if (mode == LYModeCustom) {
        const quint64 modifiers = modifiersOf(entry);
        for (const QString &key : LYKeyOrder())
            box->addItem(LYShortcutName(modifiers, key), key);
        // The match is made on the displayed text. A key outside LYKeyOrder() gives -1, and the
        // pop-up then shows no choice.
        box->setCurrentIndex(
            box->findText(LYShortcutName(modifiers, entry.value(QStringLiteral("key")).toString())));
    } else {
        const QString fixed = overrides.value(bundleID).toString();
        // The first item carries no data, which sets "automatic" apart from a fixed key. The
        // automatic key follows the position within a page: if a page held 10 rows, row 23 would
        // use position 3.
        box->addItem(fixed.isEmpty()
                         ? QStringLiteral("自动 · %1").arg(LYKeyForEntry(entry, row % LYAppBarPageSize, mode))
                         : QStringLiteral("恢复自动分配"));
        for (const QString &key : LYKeyOrder())
            box->addItem(key, key);
        // A fixed key that isn't among the items falls back to the first one, since findData()
        // returns -1.
        box->setCurrentIndex(fixed.isEmpty() ? 0 : std::max(0, box->findData(fixed)));
    }
    // activated fires only for the user's choice, so setting the index above doesn't call back. It
    // also fires when the current item is chosen again.
    connect(box, &QComboBox::activated, this, [this, box] {
        if (onKeyChanged)
            onKeyChanged(box);
    });
    auto *cell = new QWidget;
    placePopup(box, cell);
    return box;
}

QComboBox *LYApplicationTable::modifiersCell(const QJsonObject &entry, int mode) {
    QComboBox *box =
        popup(entry,
              QStringLiteral("仅应用条：按住页面底部提示的组合后选择。选修饰键后可直接按完整快捷键打开"
                             "应用；会影响其他软件中的相同组合。"),
              QStringLiteral("%1 的直达修饰键"));
    // The flags are stored as qint64, and the lookup below uses the same type to find them.
    for (quint64 flags : modifierChoices())
        box->addItem(flags ? LYShortcutName(flags) : QStringLiteral("仅应用条"), qint64(flags));
    const quint64 modifiers = modifiersOf(entry);
    int index = box->findData(qint64(modifiers));
    // Keeps a combination that isn't offered, rather than showing a wrong one. 0x80000 is not
    // among the seven choices, so it is appended as index 7 and selected.
    if (index < 0) {
        box->addItem(LYShortcutName(modifiers), qint64(modifiers));
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
    // In the other modes the modifiers stay visible but can't be changed.
    box->setEnabled(mode == LYModeCustom);
    connect(box, &QComboBox::activated, this, [this, box] {
        if (onModifiersChanged)
            onModifiersChanged(box);
    });
    auto *cell = new QWidget;
    placePopup(box, cell);
    return box;
}
