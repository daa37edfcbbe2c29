#pragma once

#include "platform/Alerts.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The open panel that chooses applications: it browses the folders that hold
// the system's application bundles, from the panel's folder, and shows each
// bundle as one file with its icon and name. Made with the panel's sheet
// window as parent it is that window's sheet: window-modal, transient for it,
// without a taskbar entry of its own; a panel without a sheet window is
// application-modal, transient for the parent it is given, if any. Opening a
// folder (a double click, or 打开 with a folder chosen) shows its contents;
// 打开 with applications chosen ends the panel with them. Main thread only.
class QYApplicationPanel : public QDialog {
  public:
    // bundles: the paths of every application bundle there is.
    QYApplicationPanel(const LYOpenPanel &panel, QStringList bundles, QWidget *parent = nullptr);

    // What a folder holds: its bundles, and the folders below it that hold
    // some, each once, by path. A bundle is not looked into.
    static QStringList contents(const QStringList &bundles, const QString &folder);

    QString folder() const { return folder_; }
    void showFolder(const QString &folder);
    // The chosen bundles, in the list's order.
    QStringList chosenPaths() const;

  private:
    void open();
    void openItem(QListWidgetItem *item);
    void selectionChanged();
    bool isBundle(const QString &path) const;

    const QStringList bundles_;
    QString folder_;
    QComboBox *location_;
    QListWidget *list_;
    QPushButton *openButton_;
};
