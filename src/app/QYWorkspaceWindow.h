#pragma once

#include "base/LYActivationNotices.h"
#include "base/LYNotificationCenter.h"

#include <QJsonValue>
#include <QList>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class LYNavigationButton;
class QMainWindow;
class QAbstractButton;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class QYSavedLayoutsPage;
class QYSurface;

// The workspace window: a sidebar of eight navigation buttons and the pages
// area that shows one of eight pages. Opening a page makes the program a
// regular application with a Dock icon; closing the window makes it an
// accessory one that keeps only its status item. Main thread only.
class QYWorkspaceWindow : public QObject {
    Q_OBJECT
  public:
    enum Section : int {
        Applications = 0,
        Layouts = 1,
        Focus = 2,
        Settings = 3,
        History = 4,
        WindowSwitcher = 5,
        Dock = 6,
        About = 7,
        SectionCount = 8
    };
    static QString sectionTitle(int index);
    static QString sectionSymbol(int index);
    // The page's position in the sidebar, from the top.
    static int sidebarPosition(int index);

    static inline const QString kFrameName = QStringLiteral("WorkspaceWindow");
    static inline const QString kWillActivateNotification = LYWindowWillActivateNotification;

    // The features' pages, each asked once, when its page is first shown,
    // always with the workspace window as host. A page without a provider,
    // or whose provider answers null, stays empty.
    struct Pages {
        using Provider = std::function<QWidget *(QWidget *host)>;
        Provider dockPreview, windowSwitcher, focus, applications, about;
        // The app switcher's part of the general settings page.
        std::function<QWidget *()> switcherPreferences;
        std::function<QWidget *(QWidget *host, QWidget *additional)> settings;
        // The quick layout's pages: whole-screen layouts, then custom regions.
        std::function<QWidget *(bool regions, QWidget *host)> quickLayout;
    };

    // What the window asks of and tells the shell; empty ones answer NO or
    // do nothing.
    struct Hooks {
        std::function<bool()> busy;
        // A sheet attached to the window (a dialog of the layouts page, an alert).
        std::function<QWidget *()> attachedSheet;
        std::function<void()> cancelSwitchingOverlays;
        // The window switcher's picker shows: closing the window leaves it be.
        std::function<bool()> windowSwitcherPickerVisible;
        std::function<void()> clearFeedbackCopyStatus;
        // The status item stays visible whatever the Dock icon does.
        std::function<void()> showStatusItem;
        std::function<void()> quickStart, renameProfile, deleteProfile, importBackup, exportBackup;
        // The whole run log, which the run-log page shows once it is built.
        std::function<QString()> runLogText;
    };

    QYWorkspaceWindow(QYSavedLayoutsPage &savedLayouts, QAbstractButton *saveButton, QMenuBar *menuBar,
                      Pages pages, Hooks hooks);
    ~QYWorkspaceWindow() override;

    // Builds the workspace once and opens page 0. The pages are built when
    // they are first shown (or asked for): most launches show only page 0.
    void makeUnifiedShell();

    // Opens page n; ignored outside 0..7 and for the general settings while
    // an operation runs.
    void showSection(int n);
    void changeLayoutMode();
    void setLayoutMode(int segment);
    int layoutMode() const;
    // The saved-layout actions, enabled for the state now.
    std::unique_ptr<QMenu> profileActionsMenu() const;
    void showProfileActions(QWidget *sender);
    void setMainWindowDockVisible(bool visible);
    void restoreMainWindowFrame();
    QMargins frameMargins() const;
    QRect fittedFrame(const QRect &frame, const QRect &available, const QList<QRectF> &keepClear);
    void saveMainWindowFrame();
    // An operation starts: leave and lock the general settings page, in place:
    // the window is neither shown nor brought forward.
    void freezeSettings();
    void settingsChanged();
    // The layouts page's refresh lets the general settings be used again.
    void enableSettingsNavigation();

    QMainWindow *window() const { return window_; }
    QString subtitle() const { return subtitle_; }
    int currentSection() const { return currentSection_; }
    const QList<LYNavigationButton *> &navigationButtons() const { return navigationButtons_; }
    // Page index, built first when it has not been; null outside 0..7.
    QWidget *page(int index);
    QWidget *pagesHost() const;
    QWidget *layoutNavigation() const { return layoutNavigation_; }
    QWidget *layoutSubpage(int segment) { return page(Layouts) ? layoutSubpages_.value(segment) : nullptr; }
    // The run-log page's text, building the page first.
    QPlainTextEdit *logText();
    // Null until the run-log page is built.
    QPlainTextEdit *builtLogText() const { return logText_; }

  private:
    // What the layouts page had selected, given back after its refresh.
    struct LayoutsSelection {
        QJsonValue profileID;
        QStringList recordIDs;
        QPoint scrollOrigin;
    };
    QWidget *attachedSheet() const;
    void deminiaturize();
    LayoutsSelection layoutsSelection() const;
    void keepLayoutsSelection(const LayoutsSelection &kept);
    // Shows page n in the window, without showing or raising the window.
    void selectPage(int n);
    QWidget *buildPage(int index);
    void buildSidebar(QWidget *root);
    QWidget *buildHistoryPage();
    QWidget *buildLayoutPage();
    void mainWindowClosed();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void cancelSwitchingOverlays();

    QYSavedLayoutsPage &savedLayouts_;
    QPointer<QAbstractButton> saveButton_; // the layouts page takes it over when built
    Pages providers_;
    Hooks hooks_;
    QMainWindow *window_;
    LYNotificationCenter::Token movedWhileHidden_ = 0;
    QString subtitle_;
    QYSurface *pagesHost_ = nullptr;
    QList<QWidget *> pages_;
    QList<QWidget *> layoutSubpages_;
    QList<QPushButton *> layoutSegments_;
    QList<LYNavigationButton *> navigationButtons_;
    QWidget *layoutNavigation_ = nullptr;
    QPlainTextEdit *logText_ = nullptr;
    int currentSection_ = 0;
};
