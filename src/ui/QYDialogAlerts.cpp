#include "ui/QYDialogAlerts.h"

#include "ui/QYApplicationPanel.h"
#include "ui/QYOwnWindow.h"

#include <QApplication>
#include <QDebug>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <memory>

namespace {

// "Name (*.json *.txt)"; empty suffixes allow every file.
QString nameFilter(const QStringList &suffixes) {
    if (suffixes.isEmpty())
        return {};
    QStringList patterns;
    for (const QString &suffix : suffixes)
        patterns << QStringLiteral("*.") + suffix;
    return patterns.join(QLatin1Char(' '));
}

// Puts the caller's view below the texts and above the buttons while the alert
// runs, and gives it back to its own parent afterwards: the caller owns it. A
// view laid out by hand offers no size of its own, so it keeps the size the
// caller gave it rather than being squeezed to nothing.
class AccessoryPlacement {
  public:
    AccessoryPlacement(QMessageBox &box, QWidget *accessory)
        : accessory_(accessory), parent_(accessory ? accessory->parentWidget() : nullptr),
          minimumSize_(accessory ? accessory->minimumSize() : QSize()) {
        auto *grid = qobject_cast<QGridLayout *>(box.layout());
        auto *buttons = box.findChild<QDialogButtonBox *>();
        if (!accessory_ || !grid || !buttons)
            return;
        grid_ = grid;
        if (!accessory_->sizeHint().isValid())
            accessory_->setMinimumSize(accessory_->size().expandedTo(minimumSize_));
        grid->removeWidget(buttons);
        const int row = grid->rowCount();
        // Column 0 holds the icon; the texts start in the next one.
        grid->addWidget(accessory_, row, 1, 1, grid->columnCount() - 1, Qt::AlignLeft);
        grid->addWidget(buttons, row + 1, 0, 1, grid->columnCount());
        accessory_->show();
    }
    ~AccessoryPlacement() {
        if (!grid_)
            return;
        grid_->removeWidget(accessory_);
        accessory_->hide();
        accessory_->setParent(parent_);
        accessory_->setMinimumSize(minimumSize_);
    }
    AccessoryPlacement(const AccessoryPlacement &) = delete;
    AccessoryPlacement &operator=(const AccessoryPlacement &) = delete;

  private:
    QWidget *accessory_;
    QWidget *parent_;
    QSize minimumSize_;
    QGridLayout *grid_ = nullptr;
};

} // namespace

// A sheet blocks only its window, and that window reports it as attached.
// An application-modal dialog belongs to the main window while that is shown:
// transient for it, it stays in front of it and takes no taskbar entry of
// its own.
QWidget *QYDialogAlerts::owner(QWidget *sheetWindow) const {
    if (sheetWindow)
        return sheetWindow;
    QWidget *main = mainWindow ? mainWindow() : nullptr;
    return main && main->isVisible() ? main : nullptr;
}

// Never the working folder: started from a launcher, that is "/".
QString QYDialogAlerts::startFolder(const QString &directory) const {
    if (!directory.isEmpty())
        return directory;
    return lastFolder_.isEmpty() ? QDir::homePath() : lastFolder_;
}

void QYDialogAlerts::rememberFolder(const QStringList &chosen) {
    if (!chosen.isEmpty())
        lastFolder_ = QFileInfo(chosen.first()).absolutePath();
}

int QYDialogAlerts::runModal(const LYAlert &alert) {
    // Made with its owner: a window given a parent once made stays unpainted on X11.
    std::unique_ptr<QMessageBox> box(
        QYMakeWindow<QMessageBox>(QYWindowKind::Regular, owner(alert.sheetWindow)));
    box->setWindowModality(alert.sheetWindow ? Qt::WindowModal : Qt::ApplicationModal);
    box->setWindowTitle(QGuiApplication::applicationDisplayName());
    box->setIcon(QMessageBox::Warning);
    box->setText(alert.message);
    box->setInformativeText(alert.detail);
    box->setTextFormat(Qt::PlainText);
    // The box sizes itself to its shortest line; Chinese wraps anywhere.
    for (const char *name : {"qt_msgbox_label", "qt_msgbox_informativelabel"})
        if (auto *label = box->findChild<QLabel *>(QLatin1String(name)))
            label->setMinimumWidth(kTextWidth);
    QList<QAbstractButton *> buttons;
    for (const QString &title : alert.buttons)
        buttons << box->addButton(title,
                                  buttons.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
    if (!buttons.isEmpty()) {
        box->setDefaultButton(qobject_cast<QPushButton *>(buttons.first()));
        // Esc, the close button and the application quitting answer the last one.
        box->setEscapeButton(buttons.last());
    }
    const AccessoryPlacement accessory(*box, alert.accessoryView);
    // The process's own trace on standard error, which process tests read.
    qInfo().noquote() << QStringLiteral("提示：") + alert.message;
    // In front and holding the keyboard once its loop runs, also when the
    // program was in the background.
    QMetaObject::invokeMethod(
        box.get(),
        [alertBox = box.get()] {
            alertBox->raise();
            alertBox->activateWindow();
        },
        Qt::QueuedConnection);
    box->exec();
    const int chosen = int(buttons.indexOf(box->clickedButton()));
    // Dismissed without a button (Esc, closed): the cancelling, last button.
    return chosen >= 0 ? chosen : int(buttons.size()) - 1;
}

QStringList QYDialogAlerts::runOpenPanel(const LYOpenPanel &panel) {
    if (panel.applicationsAsFiles && applicationBundles) {
        std::unique_ptr<QYApplicationPanel> applications(QYMakeWindow<QYApplicationPanel>(
            QYWindowKind::Regular, panel, applicationBundles(), owner(panel.sheetWindow)));
        return applications->exec() == QDialog::Accepted ? applications->chosenPaths() : QStringList();
    }
    std::unique_ptr<QFileDialog> dialog(
        QYMakeWindow<QFileDialog>(QYWindowKind::Regular, owner(panel.sheetWindow)));
    dialog->setWindowModality(panel.sheetWindow ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->setWindowTitle(panel.message);
    dialog->setDirectory(startFolder(panel.directory));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    if (panel.canChooseDirectories && !panel.canChooseFiles)
        dialog->setFileMode(QFileDialog::Directory);
    else
        dialog->setFileMode(panel.allowsMultipleSelection ? QFileDialog::ExistingFiles
                                                          : QFileDialog::ExistingFile);
    if (const QString filter = nameFilter(panel.allowedSuffixes); !filter.isEmpty())
        dialog->setNameFilter(filter);
    const QStringList chosen = dialog->exec() == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
    rememberFolder(chosen);
    return chosen;
}

QString QYDialogAlerts::runSavePanel(const LYSavePanel &panel) {
    std::unique_ptr<QFileDialog> dialog(QYMakeWindow<QFileDialog>(QYWindowKind::Regular, owner(nullptr)));
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setWindowTitle(panel.message);
    dialog->setDirectory(startFolder(panel.directory));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->selectFile(panel.suggestedName);
    if (const QString filter = nameFilter(panel.allowedSuffixes); !filter.isEmpty()) {
        dialog->setNameFilter(filter);
        dialog->setDefaultSuffix(panel.allowedSuffixes.first());
    }
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    rememberFolder(dialog->selectedFiles());
    return dialog->selectedFiles().first();
}

void QYDialogAlerts::beep() {
    QApplication::beep();
}
