#include "app/QYWorkspaceWindow.h"

#include "app/QYAppIconView.h"
#include "app/QYShortVersion.h"
#include "base/LYJsonFile.h"
#include "base/LYNotificationCenter.h"
#include "base/LYOwnFolders.h"
#include "base/LYPaths.h"
#include "layouts/QYSavedLayoutsPage.h"
#include "platform/Displays.h"
#include "platform/OwnWindows.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "ui/LYNavigationButton.h"
#include "ui/QYAction.h"
#include "ui/QYColor.h"
#include "ui/QYFont.h"
#include "ui/QYLabel.h"
#include "ui/QYOwnWindow.h"
#include "ui/QYPin.h"
#include "ui/QYScreenMapping.h"
#include "ui/QYSurface.h"
#include "ui/QYSymbol.h"
#include "ui/QYSymbolView.h"
#include "ui/QYText.h"
#include "ui/QYWindowPlacement.h"
#include "ui/TextArea.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTableWidget>

namespace {

struct SectionInfo {
    const char16_t *title;
    const char *symbol;
    int position;
};

constexpr SectionInfo kSections[QYWorkspaceWindow::SectionCount] = {
    {u"应用切换", "square.grid.2x2", 0},        {u"窗口布局", "rectangle.3.group", 3},
    {u"专注遮罩", "circle.lefthalf.filled", 4}, {u"通用设置", "gearshape", 5},
    {u"运行记录", "clock.arrow.circlepath", 6}, {u"窗口切换", "rectangle.on.rectangle", 1},
    {u"Dock 预览", "dock.rectangle", 2},        {u"关于岚页", "info.circle", 7},
};

constexpr int kContentWidth = 1200, kContentHeight = 820;
constexpr int kMinimumWidth = 1080, kMinimumHeight = 720;
constexpr int kSidebarWidth = 236;

// Before the window manager has framed the window, Qt knows no frame: a title
// bar and borders of this size are assumed, generously, so that the real
// frame fits where this one was placed.
constexpr QMargins kAssumedFrame(8, 40, 8, 8);

// The simulated main display's Dock: what the display keeps from its visible
// frame below and beside it (the menu bar takes the top), where the screen
// shows it.
QList<QRectF> dockArea() {
    Displays *displays = LYPlatform().services.displays;
    const QList<LYScreen> screens = displays ? displays->screens() : QList<LYScreen>();
    if (screens.isEmpty())
        return {};
    const QRectF frame = QYScreenFrame(LYTopLeftFrame(screens.first().frame, screens));
    const QRectF visible = QYScreenFrame(LYTopLeftFrame(screens.first().visibleFrame, screens));
    return {QRectF(QPointF(frame.left(), visible.bottom()), frame.bottomRight()),
            QRectF(frame.topLeft(), QPointF(visible.left(), frame.bottom())),
            QRectF(QPointF(visible.right(), frame.top()), frame.bottomRight())};
}

// The sidebar's material: a little darker than the window in light
// appearance, a little lighter in dark.
class SidebarView : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        const QColor window = QYColor(QYColorRole::WindowBackground).resolve(palette());
        const QColor text = QYColor(QYColorRole::Label).resolve(palette());
        painter.fillRect(rect(), QYBlend(window, text, 0.045));
    }
};

QWidget *separatorLine() {
    auto *line = new QWidget;
    line->setAutoFillBackground(true);
    line->setBackgroundRole(QPalette::Mid);
    return line;
}

// The program's own preferences, where the window frame is kept.
QSettings userDefaults() {
    return QSettings(LYDefaultsFile(), QSettings::IniFormat);
}

} // namespace

QString QYWorkspaceWindow::sectionTitle(int index) {
    return QString::fromUtf16(kSections[index].title);
}

QString QYWorkspaceWindow::sectionSymbol(int index) {
    return QString::fromLatin1(kSections[index].symbol);
}

int QYWorkspaceWindow::sidebarPosition(int index) {
    return kSections[index].position;
}

QYWorkspaceWindow::QYWorkspaceWindow(QYSavedLayoutsPage &savedLayouts, QAbstractButton *saveButton,
                                     QMenuBar *menuBar, Pages pages, Hooks hooks)
    : savedLayouts_(savedLayouts), saveButton_(saveButton), providers_(std::move(pages)),
      hooks_(std::move(hooks)), window_(QYMakeWindow<QMainWindow>(QYWindowKind::Regular)) {
    if (menuBar)
        window_->setMenuBar(menuBar);
    window_->installEventFilter(this);
    // Moved while hidden (its display went away): the next opening puts it there.
    movedWhileHidden_ = LYNotificationCenter::defaultCenter().addObserver(
        QYHiddenWindowMovedNotification, window_, [this](const LYNotification &) { saveMainWindowFrame(); });
}

QYWorkspaceWindow::~QYWorkspaceWindow() {
    LYNotificationCenter::defaultCenter().removeObserver(movedWhileHidden_);
    delete window_;
    // Its place is on the layouts page, which may never have been built.
    if (saveButton_ && !saveButton_->parent())
        delete saveButton_;
}

QWidget *QYWorkspaceWindow::pagesHost() const {
    return pagesHost_;
}

void QYWorkspaceWindow::makeUnifiedShell() {
    window_->setWindowTitle(QStringLiteral("岚页"));
    subtitle_ = sectionTitle(Applications);

    auto *root = new QWidget;
    root->setMinimumSize(kMinimumWidth, kMinimumHeight);
    window_->setCentralWidget(root);
    const int menuHeight = window_->menuWidget() ? window_->menuWidget()->sizeHint().height() : 0;
    window_->resize(kContentWidth, kContentHeight + menuHeight);
    buildSidebar(root);

    QWidget *divider = separatorLine();
    QYPin(divider, root, {.left = double(kSidebarWidth), .top = 0, .bottom = 0, .width = 1});
    pagesHost_ = new QYSurface;
    pagesHost_->setFillColor(QYColorRole::WindowBackground);
    pagesHost_->setCornerRadius(0);
    pagesHost_->setDrawsBorder(false);
    QYStretch(pagesHost_, root, kSidebarWidth + 1, 0, 0, 0);

    pages_ = QList<QWidget *>(SectionCount, nullptr);
    changeLayoutMode();
    showSection(Applications);
}

QWidget *QYWorkspaceWindow::page(int index) {
    if (index < 0 || index >= SectionCount || pages_.isEmpty())
        return nullptr;
    if (!pages_[index]) {
        QWidget *built = buildPage(index);
        QWidget *shown = built ? built : new QWidget;
        QYStretch(shown, pagesHost_, 0, 0, 0, 0);
        shown->setVisible(index == currentSection_);
        pages_[index] = shown;
    }
    return pages_[index];
}

// Features build their page on the first request.
QWidget *QYWorkspaceWindow::buildPage(int index) {
    const auto ask = [this](const Pages::Provider &provider) -> QWidget * {
        return provider ? provider(window_) : nullptr;
    };
    switch (index) {
    case Applications:
        return ask(providers_.applications);
    case Layouts:
        return buildLayoutPage();
    case Focus:
        return ask(providers_.focus);
    case Settings: {
        QWidget *preferences = providers_.switcherPreferences ? providers_.switcherPreferences() : nullptr;
        return providers_.settings ? providers_.settings(window_, preferences) : nullptr;
    }
    case History:
        return buildHistoryPage();
    case WindowSwitcher:
        return ask(providers_.windowSwitcher);
    case Dock:
        return ask(providers_.dockPreview);
    default:
        return ask(providers_.about);
    }
}

QPlainTextEdit *QYWorkspaceWindow::logText() {
    page(History);
    return logText_;
}

void QYWorkspaceWindow::buildSidebar(QWidget *root) {
    auto *sidebar = new SidebarView;
    QYPin(sidebar, root, {.left = 0, .top = 0, .bottom = 0, .width = double(kSidebarWidth)});

    QYPlace(new QYAppIconView, sidebar, 22, 24, 36, 36);
    QYPlace(QYText(QStringLiteral("岚页"), std::nullopt, 19, QFont::DemiBold), sidebar, 70, 21, 142, 28);
    QYPlace(QYText(QStringLiteral("切换、归位，专注当下"), QYColorRole::SecondaryLabel, 10, QFont::Normal),
            sidebar, 70, 49, 151, 18);
    QYPlace(QYText(QStringLiteral("工作空间"), QYColorRole::SecondaryLabel, 11, QFont::DemiBold), sidebar, 24,
            99, 180, 20);

    for (int index = 0; index < SectionCount; ++index) {
        auto *button = new LYNavigationButton(sectionTitle(index));
        button->setIcon(QYSymbolIcon(sectionSymbol(index)));
        button->setIconSize(QSize(14, 14));
        button->setAccessibleDescription(sectionTitle(index));
        button->setFont(QYSystemFont(14, QFont::Medium));
        button->setAlignment(Qt::AlignLeft);
        button->setFlat(true);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        QYPlace(button, sidebar, 14, 130 + 36 * sidebarPosition(index), 208, 34);
        connect(button, &QPushButton::clicked, this, [this, index] { showSection(index); });
        navigationButtons_ << button;
    }

    layoutNavigation_ = new QWidget;
    QYStretch(layoutNavigation_, sidebar, 12, 424, 12, 130);
    QYPlace(QYText(QStringLiteral("整体布局"), QYColorRole::SecondaryLabel, 11, QFont::DemiBold),
            layoutNavigation_, 11, 0, 160, 20);
    QYPlace(savedLayouts_.layoutCountLabel(), layoutNavigation_, 182, 0, 20, 20);
    QYStretch(savedLayouts_.profileTable(), layoutNavigation_, 0, 26, 0, 34);
    QPushButton *actions = QYAction(QStringLiteral("整体布局操作…"), QStringLiteral("ellipsis.circle"));
    actions->setFont(QYSystemFont(12));
    QYPin(actions, layoutNavigation_, {.left = 4, .right = 4, .bottom = 4, .height = 28});
    connect(actions, &QPushButton::clicked, this, [this, actions] { showProfileActions(actions); });

    QYPin(separatorLine(), sidebar, {.left = 22, .right = 22, .bottom = 124, .height = 1});
    QPushButton *help = QYAction(QStringLiteral("快速上手与使用说明"), QStringLiteral("questionmark.circle"));
    help->setFont(QYSystemFont(12));
    help->setFlat(true);
    QYPin(help, sidebar, {.left = 20, .bottom = 88, .width = 196, .height = 28});
    connect(help, &QPushButton::clicked, this, [this] {
        if (hooks_.quickStart)
            hooks_.quickStart();
    });
    QYPin(savedLayouts_.permissionIcon(), sidebar, {.left = 24, .bottom = 50, .width = 16, .height = 18});
    QYPin(savedLayouts_.permissionLabel(), sidebar, {.left = 49, .bottom = 49, .width = 170, .height = 20});
    QYPin(QYText(QStringLiteral("%1 · 本机运行").arg(QYShortVersion()), QYColorRole::SecondaryLabel, 11,
                 QFont::Normal),
          sidebar, {.left = 25, .right = 12, .bottom = 20, .height = 18});
    for (QWidget *moved : {static_cast<QWidget *>(savedLayouts_.profileTable()),
                           static_cast<QWidget *>(savedLayouts_.layoutCountLabel()),
                           static_cast<QWidget *>(savedLayouts_.permissionIcon()),
                           static_cast<QWidget *>(savedLayouts_.permissionLabel())})
        moved->show();
}

QWidget *QYWorkspaceWindow::buildHistoryPage() {
    auto *page = new QWidget;
    QYPlace(QYText(sectionTitle(History), std::nullopt, 26, QFont::DemiBold), page, 28, 26, 500, 34);
    QYPlace(QYText(QStringLiteral("未匹配：窗口没有对应规则；跳过：窗口不受支持或已排除。记录仅留在本次运行中"
                                  "，可选中文字复制。"),
                   QYColorRole::SecondaryLabel, 12, QFont::Normal),
            page, 29, 68, 850, 22);
    QPlainTextEdit *area = TextArea(page, &logText_, QRectF(28, 112, 800, 600));
    QYStretch(area, page, 28, 112, 28, 28);
    logText_->setReadOnly(true);
    logText_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    logText_->setFont(QYSystemFont(13));
    logText_->document()->setDocumentMargin(13);
    logText_->setAccessibleName(QStringLiteral("本次运行记录，可选择并复制文字"));
    // The lines logged before the page existed.
    if (hooks_.runLogText) {
        logText_->setPlainText(hooks_.runLogText());
        logText_->verticalScrollBar()->setValue(logText_->verticalScrollBar()->maximum());
    }
    return page;
}

QWidget *QYWorkspaceWindow::buildLayoutPage() {
    auto *page = new QWidget;
    auto *segments = new QWidget;
    segments->setObjectName(QStringLiteral("layoutMode"));
    QYPlace(segments, page, 28, 18, 540, 32);
    auto *group = new QButtonGroup(segments);
    const QStringList labels{QStringLiteral("快捷布局"), QStringLiteral("自定义布局"),
                             QStringLiteral("整体布局")};
    for (int i = 0; i < labels.size(); ++i) {
        auto *segment = new QPushButton(labels[i]);
        segment->setCheckable(true);
        segment->setFont(QYSystemFont(13));
        QYPlace(segment, segments, 180.0 * i, 0, 180, 32);
        group->addButton(segment, i);
        layoutSegments_ << segment;
    }
    layoutSegments_.first()->setChecked(true);
    connect(group, &QButtonGroup::idClicked, this, [this] { changeLayoutMode(); });

    const auto quick = [this](bool regions) -> QWidget * {
        QWidget *view = providers_.quickLayout ? providers_.quickLayout(regions, window_) : nullptr;
        return view ? view : new QWidget;
    };
    savedLayouts_.profileTitle()->setFont(QYSystemFont(26, QFont::DemiBold));
    if (saveButton_)
        savedLayouts_.placeSaveButton(saveButton_);
    layoutSubpages_ = {quick(false), quick(true), savedLayouts_.content()};
    for (QWidget *subpage : layoutSubpages_)
        QYStretch(subpage, page, 0, 64, 0, 0);
    changeLayoutMode();
    return page;
}

int QYWorkspaceWindow::layoutMode() const {
    for (int i = 0; i < layoutSegments_.size(); ++i)
        if (layoutSegments_[i]->isChecked())
            return i;
    return 0;
}

void QYWorkspaceWindow::setLayoutMode(int segment) {
    page(Layouts);
    if (segment < 0 || segment >= layoutSegments_.size())
        return;
    layoutSegments_[segment]->setChecked(true);
    changeLayoutMode();
}

void QYWorkspaceWindow::changeLayoutMode() {
    const int mode = layoutMode();
    for (int i = 0; i < layoutSubpages_.size(); ++i)
        layoutSubpages_[i]->setVisible(i == mode);
    layoutNavigation_->setVisible(mode == 2 && currentSection_ == Layouts);
}

void QYWorkspaceWindow::cancelSwitchingOverlays() {
    if (hooks_.cancelSwitchingOverlays)
        hooks_.cancelSwitchingOverlays();
}

void QYWorkspaceWindow::showSection(int n) {
    const bool busy = hooks_.busy && hooks_.busy();
    if (n < 0 || n >= SectionCount || (n == Settings && busy))
        return;
    setMainWindowDockVisible(true);
    if (QWidget *sheet = attachedSheet()) {
        deminiaturize();
        sheet->raise();
        sheet->activateWindow();
        return;
    }
    const LayoutsSelection kept = layoutsSelection();
    selectPage(n);

    if (!window_->isVisible() && !window_->isMinimized())
        restoreMainWindowFrame();
    // Posted before the window comes forward: the focus dimmer lets it through.
    LYNotificationCenter::defaultCenter().post(kWillActivateNotification, window_);
    if (Workspace *workspace = LYPlatform().services.workspace)
        workspace->activate(workspace->processIdentifier(), LYActivateIgnoringOtherApps);
    deminiaturize();
    window_->show();
    window_->raise();
    window_->activateWindow();
    // An alert waiting for an answer comes forward with the program, in
    // front of the window it blocks.
    if (QWidget *alert = QApplication::activeModalWidget(); alert && alert != window_) {
        alert->raise();
        alert->activateWindow();
    }
    if (n == Layouts)
        keepLayoutsSelection(kept);
}

// A window the window manager minimized stays so through show(), raise()
// and activateWindow(): it has to leave that state itself. Maximized and full
// screen are kept.
void QYWorkspaceWindow::deminiaturize() {
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
}

QWidget *QYWorkspaceWindow::attachedSheet() const {
    return hooks_.attachedSheet ? hooks_.attachedSheet() : nullptr;
}

// While an operation runs the page answers from its snapshot, not from the
// store the queue changes.
QYWorkspaceWindow::LayoutsSelection QYWorkspaceWindow::layoutsSelection() const {
    const std::optional<QJsonObject> selected = savedLayouts_.selectedProfile();
    return {selected ? selected->value(QStringLiteral("id")) : QJsonValue(),
            savedLayouts_.selectedRecordIDs(), savedLayouts_.recordScrollOrigin()};
}

// The rule selection and scroll position of the layouts page come back when
// the same layout is still selected after the page's refresh.
void QYWorkspaceWindow::keepLayoutsSelection(const LayoutsSelection &kept) {
    savedLayouts_.refresh();
    const std::optional<QJsonObject> after = savedLayouts_.selectedProfile();
    if (!kept.profileID.isUndefined() && after && after->value(QStringLiteral("id")) == kept.profileID)
        savedLayouts_.restoreRecordSelection(kept.recordIDs, kept.scrollOrigin);
}

void QYWorkspaceWindow::selectPage(int n) {
    if (QWidget *focused = window_->focusWidget())
        focused->clearFocus();
    cancelSwitchingOverlays();
    if (n == About && currentSection_ != About && hooks_.clearFeedbackCopyStatus)
        hooks_.clearFeedbackCopyStatus();

    currentSection_ = n;
    page(n);
    for (int i = 0; i < pages_.size(); ++i)
        if (pages_[i])
            pages_[i]->setVisible(i == n);
    layoutNavigation_->setVisible(n == Layouts && layoutMode() == 2);
    for (int i = 0; i < navigationButtons_.size(); ++i) {
        LYNavigationButton *button = navigationButtons_[i];
        const bool selected = i == n;
        button->setChecked(selected);
        const QYColor tint = selected ? QYColor(QYColorRole::Accent) : QYColor(QYColorRole::SecondaryLabel);
        button->setIcon(QYSymbolIcon(sectionSymbol(i), tint));
        QPalette palette = button->palette();
        palette.setColor(QPalette::ButtonText, tint.resolve(palette));
        button->setPalette(palette);
        button->update();
    }
    subtitle_ = sectionTitle(n);
    window_->setWindowTitle(QStringLiteral("岚页 — %1").arg(subtitle_));
}

std::unique_ptr<QMenu> QYWorkspaceWindow::profileActionsMenu() const {
    auto menu = std::make_unique<QMenu>();
    const bool busy = hooks_.busy && hooks_.busy();
    const bool selected = !busy && savedLayouts_.selectedProfile().has_value();
    const struct {
        QString title;
        std::function<void()> command;
        bool enabled;
    } items[] = {
        {QStringLiteral("重命名布局…"), hooks_.renameProfile, selected},
        {QStringLiteral("删除布局…"), hooks_.deleteProfile, selected},
        {QStringLiteral("导入布局…"), hooks_.importBackup, !busy},
        {QStringLiteral("导出布局…"), hooks_.exportBackup, !busy},
    };
    for (const auto &item : items) {
        QAction *action = menu->addAction(item.title);
        action->setEnabled(item.enabled);
        const auto command = item.command;
        connect(action, &QAction::triggered, menu.get(), [command] {
            if (command)
                command();
        });
    }
    return menu;
}

void QYWorkspaceWindow::showProfileActions(QWidget *sender) {
    std::unique_ptr<QMenu> menu = profileActionsMenu();
    menu->exec(sender->mapToGlobal(QPoint(0, sender->height())));
}

void QYWorkspaceWindow::setMainWindowDockVisible(bool visible) {
    Workspace *workspace = LYPlatform().services.workspace;
    OwnWindows *own = LYPlatform().services.ownWindows;
    if (workspace && own) {
        const LYActivationPolicy wanted =
            visible ? LYActivationPolicy::Regular : LYActivationPolicy::Accessory;
        const auto self = workspace->runningApplication(workspace->processIdentifier());
        if (!self || self->activationPolicy != wanted)
            own->setActivationPolicy(wanted);
    }
    if (hooks_.showStatusItem)
        hooks_.showStatusItem();
}

void QYWorkspaceWindow::mainWindowClosed() {
    // The process's own trace on standard error, which process tests read.
    qInfo("工作空间窗口已关闭");
    saveMainWindowFrame();
    if (!(hooks_.windowSwitcherPickerVisible && hooks_.windowSwitcherPickerVisible()))
        cancelSwitchingOverlays();
    setMainWindowDockVisible(false);
}

bool QYWorkspaceWindow::eventFilter(QObject *watched, QEvent *event) {
    if (watched != window_)
        return false;
    // Closing only hides the window; the program keeps running.
    if (event->type() == QEvent::Close)
        mainWindowClosed();
    // The stored frame follows the window, as under a frame autosave name:
    // taken as it leaves the screen by any road (the program hidden too),
    // so that the next opening puts it back there.
    else if (event->type() == QEvent::Hide)
        saveMainWindowFrame();
    return false;
}

// The stored frame, else one centred on the screen. On a real screen the
// window then lies inside the available area, and a first opening keeps clear
// of the simulated Dock where there is room.
void QYWorkspaceWindow::restoreMainWindowFrame() {
    const QVariant stored = userDefaults().value(kFrameName);
    const bool restored = stored.canConvert<QRect>() && stored.toRect().isValid();
    QRect frame = restored ? stored.toRect() : window_->geometry();
    if (const QScreen *screen = QGuiApplication::primaryScreen(); screen && !restored)
        frame.moveCenter(screen->availableGeometry().center());
    if (const std::optional<QRect> available = QYAvailableScreenArea())
        frame = fittedFrame(frame, *available, restored ? QList<QRectF>() : dockArea());
    window_->setGeometry(frame);
}

// The window manager's frame around the window: known once it framed the
// window, else assumed (a title bar and thin borders).
QMargins QYWorkspaceWindow::frameMargins() const {
    const QRect outer = window_->frameGeometry(), inner = window_->geometry();
    if (outer == inner)
        return kAssumedFrame;
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

// On a screen too small for the window's least size, that size gives way, so
// that every edge stays in reach. It gives way as far for the frame assumed
// before the window manager framed the window as for the real one, so that
// the window placed at its first opening keeps its size when placed again.
QRect QYWorkspaceWindow::fittedFrame(const QRect &frame, const QRect &available,
                                     const QList<QRectF> &keepClear) {
    const QMargins margins = frameMargins();
    const int menuHeight = window_->menuWidget() ? window_->menuWidget()->sizeHint().height() : 0;
    const auto chrome = [menuHeight](const QMargins &frame) {
        return QSize(frame.left() + frame.right(), frame.top() + frame.bottom() + menuHeight);
    };
    const QSize least = QSize(kMinimumWidth, kMinimumHeight)
                            .boundedTo(available.size() - chrome(kAssumedFrame).expandedTo(chrome(margins)));
    if (QWidget *root = window_->centralWidget())
        root->setMinimumSize(least);
    return QYPlaceWindowFrame(frame.marginsAdded(margins), least + chrome(margins), available, keepClear)
        .marginsRemoved(margins);
}

void QYWorkspaceWindow::saveMainWindowFrame() {
    if (!window_ || window_->isFullScreen())
        return;
    // Made here owner-only: QSettings would create them 0755 and 0644, and
    // keeps the file's permissions when it rewrites it.
    QString message;
    LYCreateFolders(LYConfigFolder(), &message);
    QSettings defaults = userDefaults();
    defaults.setValue(kFrameName, window_->geometry());
    defaults.sync();
    LYMakeOwnerOnly(LYDefaultsFile());
}

// The page changes where the window is, shown or not, and nothing comes
// forward: an automatic restore runs in the background, and the program
// must not take the keyboard from the application the user is in. A sheet
// keeps its page, as opening a page would.
void QYWorkspaceWindow::freezeSettings() {
    cancelSwitchingOverlays();
    if (currentSection_ == Settings && !attachedSheet()) {
        const LayoutsSelection kept = layoutsSelection();
        selectPage(Layouts);
        keepLayoutsSelection(kept);
    }
    navigationButtons_[Settings]->setEnabled(false);
}

void QYWorkspaceWindow::enableSettingsNavigation() {
    if (!navigationButtons_.isEmpty())
        navigationButtons_[Settings]->setEnabled(true);
}

void QYWorkspaceWindow::settingsChanged() {
    if (hooks_.showStatusItem)
        hooks_.showStatusItem();
}
