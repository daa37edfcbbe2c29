#pragma once

#include "appswitcher/LYApplicationTable.h"
#include "ui/QYLabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QString>

class LYAppSwitcher;
struct LYHubHealth;

// The app switcher's settings page (page 0 of the workspace window) and its
// settings section (the first tab of the general settings). Every change is
// an edited copy of the settings handed to the switcher's commit; the page
// never changes the settings in force. The views live as long as this object
// (a host may hold them as children meanwhile); controls that are gone or not
// yet built are skipped. Main thread only.
class LYAppSwitcherPage : public QObject {
    Q_OBJECT
  public:
    explicit LYAppSwitcherPage(LYAppSwitcher &switcher);
    ~LYAppSwitcherPage() override;

    QWidget *embeddedViewForWindow(QWidget *window);
    QWidget *preferencesView();
    // The host window while it is visible, to which alerts and the open
    // panel attach as sheets; else none.
    QWidget *sheetWindow() const { return window_ && window_->isVisible() ? window_ : nullptr; }

    void syncControls();
    void reloadTable();
    void updateActionButtons();
    // The labels that follow the hub's health refresh.
    void showHealth(const LYHubHealth &health);
    // An application launched or quit: look for Manico again at the next refresh.
    void applicationsChanged() { manicoCheckedAt_ = 0; }

    // The rows: the custom list in mode 2, else the mode's candidates.
    QJsonArray tableEntries() const;

    // Actions.
    void settingsChanged();
    void keyChanged(QComboBox *sender);
    void modifiersChanged(QComboBox *sender);
    void addApplication();
    void importRunning();
    void addEntries(const QJsonArray &entries);
    void moveSelection(int delta);
    void removeApplication();
    void previewButton();
    void openAccess();
    void importManicoButton();
    bool confirmKeySwap(const QString &key, const QString &owner);

    // The controls, for the shell's tests and for grabbing.
    LYApplicationTable *table() const { return table_; }
    QCheckBox *enabledButton() const { return enabledButton_; }
    QCheckBox *hideButton() const { return hideButton_; }
    QCheckBox *directButton() const { return directButton_; }
    QComboBox *modePopup() const { return modePopup_; }
    QComboBox *combinationPopup() const { return combinationPopup_; }
    QLineEdit *delayField() const { return delayField_; }
    QPushButton *previewControl() const { return previewButton_; }
    QYLabel *statusLabel() const { return statusLabel_; }
    QYLabel *importLabel() const { return importLabel_; }
    QYLabel *directStatusLabel() const { return directStatusLabel_; }
    QYLabel *usageLabel() const { return usageLabel_; }
    QYLabel *emptyListLabel() const { return emptyListLabel_; }
    QYLabel *noticeLabel() const { return noticeLabel_; }

  private:
    QWidget *buildPage();
    void buildHeader(QWidget *page);
    void buildListCard(QWidget *page);
    void buildButtonBar(QWidget *page);
    QWidget *buildSection();
    int mode() const;
    void keyChangedInCustomList(const QString &bundleID, const QString &key);
    void keyChangedInAutomaticList(const QString &bundleID, const QString &key, bool automatic);
    QString noticeText();

    LYAppSwitcher &switcher_;
    QPointer<QWidget> window_;
    QPointer<QWidget> embeddedRoot_;
    QPointer<QWidget> preferencesRoot_;
    bool pageBuilt_ = false;
    bool sectionBuilt_ = false;

    QPointer<QYLabel> statusLabel_;
    QPointer<QYLabel> importLabel_;
    QPointer<QYLabel> directStatusLabel_;
    QPointer<QYLabel> usageLabel_;
    QPointer<QYLabel> emptyListLabel_;
    QPointer<QYLabel> noticeLabel_;
    QPointer<QPushButton> previewButton_;
    QPointer<QCheckBox> enabledButton_;
    QPointer<QCheckBox> hideButton_;
    QPointer<QCheckBox> directButton_;
    QPointer<QComboBox> modePopup_;
    QPointer<QComboBox> combinationPopup_;
    QPointer<QLineEdit> delayField_;
    QPointer<LYApplicationTable> table_;

    double manicoCheckedAt_ = 0;
    bool manicoRunning_ = false;
};
