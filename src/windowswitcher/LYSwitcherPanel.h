#pragma once

#include "catalog/LYWindowCatalog.h"
#include "platform/Displays.h"
#include "preview/LYPreviewCardsView.h"
#include "preview/PreviewGeometry.h"
#include "windowswitcher/LYSwitcherPresenter.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class LYPreviewPanel;
class LYWindowSwitcher;
class QWidget;

// The window switcher's panel: the session's cards in the picker grid, one
// page at a time, centred on the screen the scope trigger chooses. A page is
// shown once its pictures are all in the picker catalog's cache, once their
// capture finished, or at its deadline, whichever comes first: the first page
// 0.175 s after the opening began, a page not shown before 0.125 s after the
// selection reached it, a page shown before at once. Captures go on after
// that; a late picture fills its card in place (the cards keep their places,
// the selection stays, the panel is not rebuilt). Without the screen-recording
// permission the cards show their icons and the message says why.
//
// The panel is made once and kept; its content (backdrop and cards view) is
// made anew by every render, that is every page change and every removal of
// cards. Main thread only. Every page preparation has its own generation;
// pictures, deadlines and completions of an older one are dropped, and so is
// everything once the session ends (discard).
class LYSwitcherPanel : public LYSwitcherPresenter {
  public:
    static constexpr double NewPageWait = 0.125;
    static inline const QString PermissionMessage =
        QStringLiteral("窗口预览需要屏幕录制权限 · 可在设置页开启");

    explicit LYSwitcherPanel(LYWindowSwitcher &switcher);
    ~LYSwitcherPanel() override;

    void prepareOpeningPage(double deadline, std::function<void()> ready) override;
    void show() override;
    bool onScreen() const override;
    void selectionChanged() override;
    void cardsChanged() override;
    void bringToFront() override;
    void discard() override;
    int columns() const override;
    int pageSize() const override;
    double backingScale() const override;
    QSizeF capturePixels() const override;

    // The page, the selection moved onto, shown after its wait.
    void showSelectedPage();
    // The page on screen: cached pictures at once, then a capture that fills
    // in late.
    void refreshVisibleThumbnails();
    // The screen chosen for this session, else the one the trigger would choose now.
    std::optional<LYScreen> screen() const;
    WindowPickerLayout pickerLayout() const;

    // Null until the first render.
    LYPreviewPanel *panel() const { return panel_; }
    LYPreviewCardsView *picker() const { return picker_; }
    int lateThumbnailUpdates() const { return lateThumbnailUpdates_; }

  private:
    class Owner;
    using Done = std::function<void()>;

    std::optional<LYScreen> targetScreen() const;
    qint64 pageStartOf(qint64 index) const;
    void prepareOpening(double deadline, const Done &ready);
    void preparePage(qint64 start, qint64 selection, const WindowPickerLayout &layout, double deadline,
                     Done done);
    // The end of a page's wait: the page's pictures go onto its cards.
    void completePage(const LYWindowItems &shown, const LYWindowCatalog::Thumbnails &images,
                      const Done &done);
    void applyThumbnail(const QImage &image, bool unavailable, const LYWindowItemRef &item, quint64 page);
    void logFilledPage();
    // Whether a page's work may still touch the session: the session ended
    // (or moved on) otherwise; a session that lost its ground is cancelled.
    bool pageCurrent(quint64 page) const;
    bool sessionHolds();
    void render();
    void orderFrontAndKey();
    QWidget *makeContent(const WindowPickerLayout &layout, qint64 start);
    void buildPickerControls();
    void updatePickerAccessibilityValue();

    LYWindowSwitcher &switcher_;
    std::unique_ptr<Owner> owner_;
    LYPreviewPanel *panel_ = nullptr;
    QPointer<QWidget> content_;
    QPointer<LYPreviewCardsView> picker_;
    std::optional<LYScreen> pickerScreen_;
    quint64 pageImageGeneration_ = 0;
    qint64 pendingPageStart_ = -1;
    QSet<qint64> presentedPages_;
    int lateThumbnailUpdates_ = 0;
    double lastScroll_ = 0;
    // Deadlines and captures hold this weakly: nothing runs once the panel is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
