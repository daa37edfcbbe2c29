#include "ui/QYDialogAlerts.h"

#include "ui/QYOwnWindow.h"

#include <QFileDialog>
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

} // namespace

int QYDialogAlerts::runModal(const LYAlert &alert) {
    std::unique_ptr<QMessageBox> box(QYMakeWindow<QMessageBox>(QYWindowKind::Regular));
    box->setIcon(QMessageBox::Warning);
    box->setText(alert.message);
    box->setInformativeText(alert.detail);
    box->setTextFormat(Qt::PlainText);
    QList<QAbstractButton *> buttons;
    for (const QString &title : alert.buttons)
        buttons << box->addButton(title,
                                  buttons.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
    if (!buttons.isEmpty())
        box->setDefaultButton(qobject_cast<QPushButton *>(buttons.first()));
    box->exec();
    const int chosen = int(buttons.indexOf(box->clickedButton()));
    // Dismissed without a button (Esc, closed): the cancelling, last button.
    return chosen >= 0 ? chosen : int(buttons.size()) - 1;
}

QStringList QYDialogAlerts::runOpenPanel(const LYOpenPanel &panel) {
    std::unique_ptr<QFileDialog> dialog(QYMakeWindow<QFileDialog>(QYWindowKind::Regular));
    dialog->setWindowTitle(panel.message);
    dialog->setDirectory(panel.directory);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    if (panel.canChooseDirectories && !panel.canChooseFiles)
        dialog->setFileMode(QFileDialog::Directory);
    else
        dialog->setFileMode(panel.allowsMultipleSelection ? QFileDialog::ExistingFiles
                                                          : QFileDialog::ExistingFile);
    if (const QString filter = nameFilter(panel.allowedSuffixes); !filter.isEmpty())
        dialog->setNameFilter(filter);
    return dialog->exec() == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
}

QString QYDialogAlerts::runSavePanel(const LYSavePanel &panel) {
    std::unique_ptr<QFileDialog> dialog(QYMakeWindow<QFileDialog>(QYWindowKind::Regular));
    dialog->setWindowTitle(panel.message);
    dialog->setDirectory(panel.directory);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->selectFile(panel.suggestedName);
    if (const QString filter = nameFilter(panel.allowedSuffixes); !filter.isEmpty()) {
        dialog->setNameFilter(filter);
        dialog->setDefaultSuffix(panel.allowedSuffixes.first());
    }
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    return dialog->selectedFiles().first();
}
