/*
 * Browses a flat list of bundle paths as if it were a folder tree, deriving the folders from the
 * paths alone. showFolder refills the folder pop-up and the list from bundles_, and each list item
 * keeps its path in Qt::UserRole. The open button and a double click both end in open, which reads
 * those paths to decide between entering a folder and accepting the dialog. After acceptance the
 * selection is still in the list, where chosenPaths reads it.
 */
#include "ui/QYApplicationPanel.h"

#include "base/LYLocalizedCompare.h"
#include "base/QYIsolatedName.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "ui/QYSymbol.h"
#include "ui/QYText.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int kIconSize = 32;
const QString kRoot = QStringLiteral("/");

// The folder, then each folder it lies in, up to the root.
QStringList lineage(const QString &folder) {
    // For /usr/share this gives /usr/share, /usr and /. The loop ends only at the root, and a
    // relative path would settle on "." and never get there, so the folder must be absolute.
    QStringList folders{folder};
    for (QString at = folder; at != kRoot;)
        folders.append(at = QFileInfo(at).path());
    return folders;
}

QString folderName(const QString &folder) {
    // QFileInfo gives an empty file name for the root, so the root is shown as its own path.
    return folder == kRoot ? kRoot : QFileInfo(folder).fileName();
}

} // namespace

QYApplicationPanel::QYApplicationPanel(const LYOpenPanel &panel, QStringList bundles, QWidget *parent)
    : QDialog(parent), bundles_(std::move(bundles)), location_(new QComboBox), list_(new QListWidget),
      openButton_(new QPushButton(QStringLiteral("打开"))) {
    setWindowModality(panel.sheetWindow ? Qt::WindowModal : Qt::ApplicationModal);
    setWindowTitle(panel.message);
    resize(560, 420);
    auto *layout = new QVBoxLayout(this);
    if (!panel.message.isEmpty()) {
        auto *message = new QLabel(panel.message);
        message->setTextFormat(Qt::PlainText);
        message->setWordWrap(true);
        layout->addWidget(message);
    }
    layout->addWidget(location_);
    // toString() hands showFolder a string of its own, which stays valid while showFolder clears
    // the pop-up it came from.
    connect(location_, &QComboBox::activated, this,
            [this](int index) { showFolder(location_->itemData(index).toString()); });
    list_->setIconSize(QSize(kIconSize, kIconSize));
    list_->setSelectionMode(panel.allowsMultipleSelection ? QAbstractItemView::ExtendedSelection
                                                          : QAbstractItemView::SingleSelection);
    connect(list_, &QListWidget::itemDoubleClicked, this, &QYApplicationPanel::openItem);
    connect(list_, &QListWidget::itemSelectionChanged, this, &QYApplicationPanel::selectionChanged);
    layout->addWidget(list_, 1);
    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(QStringLiteral("取消"));
    // Push buttons in a dialog are auto-default, so this one would otherwise take Return over from
    // the open button whenever it has the focus.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Return in the list reaches the dialog, which presses this one.
    openButton_->setDefault(true);
    connect(openButton_, &QPushButton::clicked, this, &QYApplicationPanel::open);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(openButton_);
    layout->addLayout(buttons);
    // Has to follow the set-up of list_ and openButton_: showFolder fills the one and, through
    // selectionChanged, enables or disables the other.
    showFolder(panel.directory);
    list_->setFocus();
}

QStringList QYApplicationPanel::contents(const QStringList &bundles, const QString &folder) {
    // The closing slash keeps /opt/app from matching /opt/apple/X. The root already ends in one
    // and must not get a second.
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    QStringList found;
    for (const QString &bundle : bundles) {
        if (!bundle.startsWith(prefix) || bundle.size() == prefix.size())
            continue;
        // In folder /opt, the bundle /opt/tools/Edit.app leaves tools/Edit.app, whose first
        // section makes the child /opt/tools. A bundle directly in the folder gives its own path.
        // Several bundles below one folder give the same child, which is added once.
        const QString child = prefix + bundle.mid(prefix.size()).section(QLatin1Char('/'), 0, 0);
        if (!found.contains(child))
            found.append(child);
    }
    return found;
}

void QYApplicationPanel::showFolder(const QString &folder) {
    // Absolute, so that its lineage ends at the root.
    folder_ = QDir::cleanPath(kRoot + folder);
    {
        // Refilling changes the pop-up's current index, and the blocker keeps that from being
        // signalled. The first item added, the folder itself, becomes the current one.
        const QSignalBlocker quiet(location_);
        location_->clear();
        for (const QString &at : lineage(folder_))
            location_->addItem(QYSymbolIcon(QStringLiteral("folder")), QYShownName(folderName(at)), at);
    }
    struct Entry {
        QString path, name;
        // Made once for each entry, so that sorting does not build keys again at every comparison.
        LYStandardSortKey key;
    };
    Workspace &workspace = LYPlatform().workspace();
    std::vector<Entry> entries;
    for (const QString &path : contents(bundles_, folder_)) {
        const QString name = isBundle(path) ? workspace.displayName(path) : folderName(path);
        entries.push_back({path, name, LYStandardSortKey(name)});
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry &a, const Entry &b) { return a.key.compare(b.key) < 0; });
    list_->clear();
    for (const Entry &entry : entries) {
        const QIcon icon = isBundle(entry.path) ? QIcon(QPixmap::fromImage(workspace.iconForFile(entry.path)))
                                                : QYSymbolIcon(QStringLiteral("folder"));
        // Names and paths are the bundles' own.
        auto *item = new QListWidgetItem(icon, QYShownName(entry.name), list_);
        item->setData(Qt::UserRole, entry.path);
        item->setToolTip(QYPlainToolTip(QYIsolatedName(entry.path)));
    }
    // Clearing the list resets its selection without a signal, so the button is updated by hand; a
    // newly shown folder starts with nothing selected and the button disabled.
    selectionChanged();
}

QStringList QYApplicationPanel::chosenPaths() const {
    QStringList chosen;
    // Going by row gives the list's order, which selectedItems() does not promise. Folders in a
    // mixed selection are left out.
    for (int row = 0; row < list_->count(); ++row)
        if (const QString path = list_->item(row)->data(Qt::UserRole).toString();
            list_->item(row)->isSelected() && isBundle(path))
            chosen.append(path);
    return chosen;
}

// A folder alone opens; otherwise the chosen applications end the panel.
void QYApplicationPanel::open() {
    // Two selected folders fit neither branch and leave the panel as it is; a folder selected
    // together with an application accepts with the application alone.
    const QList<QListWidgetItem *> selected = list_->selectedItems();
    if (selected.size() == 1 && !isBundle(selected.first()->data(Qt::UserRole).toString()))
        showFolder(selected.first()->data(Qt::UserRole).toString());
    else if (!chosenPaths().isEmpty())
        accept();
}

void QYApplicationPanel::openItem(QListWidgetItem *item) {
    // A double click with a modifier key held can leave other items selected; this cuts the
    // selection down to the clicked one before open() reads it.
    list_->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
    open();
}

void QYApplicationPanel::selectionChanged() {
    openButton_->setEnabled(!list_->selectedItems().isEmpty());
}

bool QYApplicationPanel::isBundle(const QString &path) const {
    // An exact match with the given list decides, not the path's suffix, so paths must be spelled
    // as they are in bundles_.
    return bundles_.contains(path);
}
