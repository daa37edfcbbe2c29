#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QPushButton;
class QTableWidget;

class QYDisplayView;
class QYEngine;
class QYLabel;
class QYSymbolView;

// The saved-layouts page: the list of saved layouts, the selected layout's
// display map and its application rules, and the buttons that act on them.
// Both tables read only the snapshot taken at each refresh; the operations
// behind the buttons act on the store at the same row positions. The list
// and the permission indicator sit in the sidebar from the start; the page's
// content is built when it is first asked for, usually when it is first
// shown, and then shows what every refresh since has left. Main thread only.
class QYSavedLayoutsPage : public QObject {
    Q_OBJECT
  public:
    // What the page asks and tells the shell. Empty questions answer NO,
    // empty commands do nothing.
    struct Hooks {
        std::function<QJsonArray()> currentDisplays;
        // A save, restore or pick runs; an active-window pick counts down.
        std::function<bool()> busy, pickingWindow;
        // The buttons' commands.
        std::function<void()> restoreSelected, activateProfile, storeActiveWindow, editRecord, deleteRecord;
        // After a refresh: the general-settings entry of the sidebar may be
        // used again, the permission indicator and the status item catch up.
        std::function<void()> enableSettingsNavigation, refreshPermission, settingsChanged;
    };

    QYSavedLayoutsPage(QYEngine &engine, Hooks hooks);
    ~QYSavedLayoutsPage() override;

    // The page's views. The content and the sidebar pieces belong to the
    // workspace window once it places them. Asking for the content or one of
    // its views builds it.
    QWidget *content();
    QTableWidget *profileTable() const { return profileTable_; }
    QYLabel *layoutCountLabel() const { return layoutCountLabel_; }
    QYLabel *permissionLabel() const { return permissionLabel_; }
    QYSymbolView *permissionIcon() const { return permissionIcon_; }
    QTableWidget *recordTable() { return built(recordTable_); }
    QYLabel *statusLabel() { return built(statusLabel_); }
    QYLabel *profileTitle() { return built(profileTitle_); }
    QYLabel *profileDetail() { return built(profileDetail_); }
    QYLabel *countLabel() { return built(countLabel_); }
    QYLabel *screenSummary() { return built(screenSummary_); }
    QYLabel *emptyLabel() { return built(emptyLabel_); }
    QYDisplayView *displayView() { return built(displayView_); }
    QAbstractButton *saveButton() const { return saveButton_; }
    QPushButton *restoreButton() { return built(restoreButton_); }
    QPushButton *arrangeButton() { return built(arrangeButton_); }
    QPushButton *saveActiveButton() { return built(saveActiveButton_); }
    QPushButton *editRecordButton() { return built(editRecordButton_); }
    QPushButton *deleteRecordButton() { return built(deleteRecordButton_); }
    QPushButton *selectAllButton() { return built(selectAllButton_); }
    QPushButton *deselectAllButton() { return built(deselectAllButton_); }

    // Puts the toolbar's save button on the page, at the top right beside
    // the restore button; its title and tooltip follow the selection.
    void placeSaveButton(QAbstractButton *button);

    const QJsonArray &renderProfiles() const { return renderProfiles_; }
    // The selected profile's row in the list, if any.
    std::optional<int> selectedRow() const;
    // The selected profile: the store's, except while an operation runs,
    // when the store belongs to the work queue and the snapshot answers.
    std::optional<QJsonObject> selectedProfile() const;
    // The selected profile's place in the store; nothing when no row is
    // selected or the row lies beyond the store's list.
    std::optional<qsizetype> selectedProfileIndex() const;
    // The selected snapshot profile's rules; empty without one.
    QJsonArray renderItems() const;
    // "id"s of the selected rule rows (rows without an "id" are skipped).
    QStringList selectedRecordIDs() const;
    QPoint recordScrollOrigin() const;

    void refresh();
    void refreshDetail();
    void updateRecordSelection();
    void selectAllRecords();
    void deselectAllRecords();
    // Selects the row of the store's profile with this "id" (the last one).
    void selectProfile(const QString &profileID);
    // Selects exactly the rule rows whose "id" is listed, scrolls the rule
    // list back, and updates the counters.
    void restoreRecordSelection(const QStringList &ids, const QPoint &scrollOrigin);
    // Off while an active-window pick counts down.
    void setProfileListEnabled(bool enabled);
    // The latest run-log text.
    void showStatus(const QString &text);

  private:
    // What the content shows of the selected profile, kept by every refresh
    // so that content built later shows the same.
    struct Detail {
        QString title, text;
        QJsonArray displays;         // drawn in the display map
        QJsonArray items;            // the rules of the selected snapshot profile
        QJsonArray snapshotDisplays; // their profile's displays
        bool hasProfile = false;
    };

    template <typename View> View *built(View *&view) {
        ensureContent();
        return view;
    }
    void buildSidebarPieces();
    void ensureContent();
    void buildContent();
    void showDetail();
    void buildProfileTable();
    void buildRecordTable();
    QWidget *profileCell(const QJsonObject &profile, bool current) const;
    void fillRecordRow(int row, const QJsonObject &record, const QJsonArray &displays);
    void profileSelectionChanged();
    void updateProfileRowStates();
    bool busy() const;
    QJsonArray currentDisplays() const;
    // The snapshot row of the store's profile for the current configuration:
    // the first with the current fingerprint, as the store chooses it.
    std::optional<int> ownRow(const QString &fingerprint) const;
    QString saveButtonText(const std::optional<QJsonObject> &profile,
                           const std::optional<QJsonObject> &own) const;

    QYEngine &engine_;
    Hooks hooks_;
    QJsonArray renderProfiles_;
    // Reloading the lists must not run the selection handlers.
    bool reloading_ = false;
    std::optional<Detail> detail_;
    std::optional<QString> status_; // the latest run-log text
    bool selectionShown_ = false;   // the buttons follow the rule selection

    // Taken over by the workspace window, which may go first.
    QPointer<QWidget> content_;
    QList<QPointer<QWidget>> unplaced_; // the sidebar pieces, until they are placed
    QTableWidget *profileTable_ = nullptr;
    QTableWidget *recordTable_ = nullptr;
    QYLabel *layoutCountLabel_ = nullptr;
    QYLabel *statusLabel_ = nullptr;
    QYLabel *permissionLabel_ = nullptr;
    QYSymbolView *permissionIcon_ = nullptr;
    QYLabel *profileTitle_ = nullptr;
    QYLabel *profileDetail_ = nullptr;
    QYLabel *countLabel_ = nullptr;
    QYLabel *screenSummary_ = nullptr;
    QYLabel *emptyLabel_ = nullptr;
    QYDisplayView *displayView_ = nullptr;
    QAbstractButton *saveButton_ = nullptr;
    QPushButton *restoreButton_ = nullptr;
    QPushButton *arrangeButton_ = nullptr;
    QPushButton *saveActiveButton_ = nullptr;
    QPushButton *editRecordButton_ = nullptr;
    QPushButton *deleteRecordButton_ = nullptr;
    QPushButton *selectAllButton_ = nullptr;
    QPushButton *deselectAllButton_ = nullptr;
};
