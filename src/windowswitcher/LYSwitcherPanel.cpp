/*
 * Shows the session's cards one page at a time and fits pictures that arrive asynchronously to the
 * page they were asked for. Preparing a page reads the cache, starts a capture and runs a
 * continuation at most once, which lets the opening go on or renders the page. Each preparation
 * takes a new pageImageGeneration_, and callbacks compare their own number with it before they
 * touch a card. Rendering replaces the content, then places and raises the panel; input on the
 * cards goes through Owner to the session. The screen picked at the opening holds until discard,
 * so that layout and page starts agree.
 */
#include "windowswitcher/LYSwitcherPanel.h"

#include "base/Dispatch.h"
#include "platform/EventTap.h"
#include "platform/OwnWindows.h"
#include "platform/Platform.h"
#include "preview/LYBuildPreviewControls.h"
#include "preview/LYPreviewCardsView.h"
#include "preview/LYPreviewOwner.h"
#include "preview/LYPreviewPanel.h"
#include "ui/QYOwnWindow.h"
#include "ui/QYVisualEffectView.h"
#include "windowswitcher/LYWindowSwitcher.h"
#include "windowswitcher/WSTargetScreen.h"

#include <QJsonArray>
#include <algorithm>

namespace {

// Room kept free around the panel on its screen, and the least room a layout gets.
constexpr double ScreenMargin = 64;
// The floors keep a layout possible on a tiny screen: a visible width of 240 less the margin would
// be 176, and 200 is used.
constexpr double LeastWidth = 200;
constexpr double LeastHeight = 160;
constexpr double EmptyPanelHeight = 100;
constexpr double PageFooterHeight = 42;

// Rounds up for a that is not negative: 7 cards in 3 columns give (7 + 2) / 3 = 3 rows. A divisor
// of 0 gives 0 instead of a division fault.
qint64 ceilDiv(qint64 a, qint64 b) {
    return b > 0 ? (a + b - 1) / b : 0;
}

bool contains(const LYWindowItems &items, const LYWindowItemRef &item) {
    return std::any_of(items.begin(), items.end(), [&](const LYWindowItemRef &card) { return card == item; });
}

} // namespace

// What the cards view shows and where its input goes: the switcher's session.
class LYSwitcherPanel::Owner final : public LYPreviewOwner {
  public:
    Owner(LYSwitcherPanel &panel, LYWindowSwitcher &switcher) : panel_(panel), switcher_(switcher) {}

    void setLastScroll(double uptime) override { panel_.lastScroll_ = uptime; }
    void select(qint64 index, bool preview) override { switcher_.select(int(index), preview); }
    void execute(const QString &action) override { switcher_.execute(action); }
    void commit() override { switcher_.commit(); }
    void mouseAction(const QString &input) override { switcher_.mouseAction(input); }
    void clickedWindow(qint64 index) override {
        // The selection moves first, because commit takes no index and acts on the session's own
        // selection.
        switcher_.select(int(index), false);
        switcher_.commit();
    }
    void clickedControl(qint64 tag) override {
        static const char *const actions[] = {"minimize", "maximize", "close"};
        // The tag is an index into actions, so 1 runs "maximize"; tags outside 0 to 2 do nothing.
        if (tag >= 0 && tag < 3)
            switcher_.execute(QLatin1String(actions[tag]));
    }
    const QJsonObject &config() const override { return switcher_.config(); }
    const LYWindowItems &items() const override { return switcher_.items(); }
    qint64 columns() const override { return panel_.columns(); }
    qint64 selected() const override { return switcher_.selected(); }
    QString message() const override { return switcher_.message(); }
    bool opening() const override { return switcher_.opening(); }
    double lastScroll() const override { return panel_.lastScroll_; }
    void changePreviewPage(qint64 step) override { switcher_.changePreviewPage(int(step)); }

  private:
    LYSwitcherPanel &panel_;
    LYWindowSwitcher &switcher_;
};

LYSwitcherPanel::LYSwitcherPanel(LYWindowSwitcher &switcher)
    : switcher_(switcher), owner_(std::make_unique<Owner>(*this, switcher)) {}

LYSwitcherPanel::~LYSwitcherPanel() {
    // Content and cards view are children of the panel and go with it. This runs before owner_ is
    // destroyed, so the view's bare pointer to the owner holds until the view is gone.
    delete panel_;
}

// ---- Screen and layout

std::optional<LYScreen> LYSwitcherPanel::targetScreen() const {
    const QJsonObject trigger =
        switcher_.trigger(switcher_.scope_.isEmpty() ? QStringLiteral("all") : switcher_.scope_);
    std::optional<QRectF> original;
    if (switcher_.original_)
        original = switcher_.original_->frame;
    return WSTargetScreen(LYPlatform().displays().screens(), trigger.value("screen").toInt(),
                          LYPlatform().eventTap().pointerLocation(), original);
}

std::optional<LYScreen> LYSwitcherPanel::screen() const {
    // Prefers the screen fixed at the opening; working it out anew could move the panel between
    // pages when the pointer has changed screens.
    return pickerScreen_ ? pickerScreen_ : targetScreen();
}

WindowPickerLayout LYSwitcherPanel::pickerLayout() const {
    const std::optional<LYScreen> chosen = screen();
    const double width =
        chosen ? std::max(chosen->visibleFrame.width() - ScreenMargin, LeastWidth) : LeastWidth;
    const double height =
        chosen ? std::max(chosen->visibleFrame.height() - ScreenMargin, LeastHeight) : LeastHeight;
    return LYWindowPickerLayoutForItems(switcher_.items().size(),
                                        switcher_.config().value("height").toDouble(), width, height);
}

int LYSwitcherPanel::columns() const {
    // The layout on screen wins over a newly computed one, so that selection moves follow the grid
    // the user sees. The result is at least 1, also before a first render.
    const qint64 shown = picker_ ? picker_->windowPickerLayout().columns : 0;
    return int(std::max<qint64>(shown > 0 ? shown : pickerLayout().columns, 1));
}

int LYSwitcherPanel::pageSize() const {
    const qint64 shown = picker_ ? picker_->windowPickerLayout().pageSize : 0;
    // At least 1, which keeps the remainder in pageStartOf defined.
    return int(std::max<qint64>(shown >= 1 ? shown : pickerLayout().pageSize, 1));
}

qint64 LYSwitcherPanel::pageStartOf(qint64 index) const {
    // With 6 cards a page, index 13 gives 13 - 1 = 12, the first card of the third page.
    return index - index % pageSize();
}

// Without a screen a scale of 0, which the capture size counts as 1.
double LYSwitcherPanel::backingScale() const {
    const std::optional<LYScreen> chosen = screen();
    return chosen ? chosen->backingScale : 0;
}

QSizeF LYSwitcherPanel::capturePixels() const {
    return LYWindowPickerCapturePixels(backingScale(), pickerLayout());
}

// ---- Pages

void LYSwitcherPanel::prepareOpeningPage(double deadline, std::function<void()> ready) {
    // Fixed before anything is laid out, since page size and capture size both depend on the
    // screen.
    pickerScreen_ = targetScreen();
    if (!switcher_.catalog().previewPermissionGranted()) {
        switcher_.message_ = PermissionMessage; // every card shows its icon
        // Without the permission there is nothing to wait for, and ready runs before this call
        // returns.
        ready();
        return;
    }
    prepareOpening(deadline, ready);
}

// Tab presses while the page waits may move the selection onto another page:
// that page is prepared then, within the same deadline.
void LYSwitcherPanel::prepareOpening(double deadline, const Done &ready) {
    const WindowPickerLayout layout = pickerLayout();
    const qint64 selection = switcher_.openingSelection();
    const qint64 start = selection - selection % layout.pageSize;
    // The continuation compares pages, not cards: with 6 a page, moving from card 1 to 4 stays on
    // start 0 and is ready, while moving to 7 gives start 6 and prepares again. The deadline is
    // passed on unchanged, so such moves don't lengthen the wait.
    preparePage(start, selection, layout, deadline, [this, start, deadline, ready] {
        if (!switcher_.opening_)
            return;
        const qint64 now = switcher_.openingSelection();
        if (now - now % pickerLayout().pageSize == start)
            ready();
        else
            prepareOpening(deadline, ready);
    });
}

void LYSwitcherPanel::preparePage(qint64 start, qint64 selection, const WindowPickerLayout &layout,
                                  double deadline, Done done) {
    LYWindowCatalog &catalog = switcher_.catalog();
    // One page is captured at a time: the previous page's capture is cancelled here, and the new
    // number below shuts out what it may still deliver.
    catalog.cancel();
    lateThumbnailUpdates_ = 0;
    pendingPageStart_ = start;
    const quint64 page = ++pageImageGeneration_;
    const LYWindowItems &items = switcher_.items();
    // The last page may be short: 14 cards with start 12 and 6 a page leave 2. A start past the
    // end gives 0.
    const qint64 count = std::clamp<qint64>(items.size() - start, 0, layout.pageSize);
    const LYWindowItems shown = items.mid(start, count);
    const QSizeF size = LYWindowPickerCapturePixels(backingScale(), layout);
    const LYWindowCatalog::Thumbnails cached = catalog.cachedThumbnailsForItems(shown, size);
    bool ready = true;
    for (const LYWindowItemRef &item : shown) {
        const bool previewable = catalog.canPreviewItem(*item);
        // Only a card that can't be previewed is marked unavailable now; one that merely waits for
        // its capture stays unmarked, which logFilledPage relies on.
        if (item->thumbnail.isNull())
            item->thumbnailUnavailable = !previewable;
        // The page is ready when each card is either cached or can't have a picture, so icons
        // alone don't hold it until the deadline.
        ready = ready && (cached.contains(item->key) || !previewable);
    }

    // The page's end, at most once: what is cached at once, what the capture
    // brought, or what the cache holds at the deadline.
    auto once = std::make_shared<bool>(false);
    // The deadline timer and the capture each hold a copy of this function, so the flag is shared
    // between the copies; whichever comes first ends the wait. The liveness test stands first
    // because the others read members.
    auto complete = [this, alive = std::weak_ptr(alive_), page, shown, done = std::move(done),
                     once](const LYWindowCatalog::Thumbnails &images) {
        if (alive.expired() || *once || !pageCurrent(page) || !sessionHolds())
            return;
        *once = true;
        completePage(shown, images, done);
    };
    const double left = deadline - LYUptime();
    if (left <= 0 || ready)
        complete(cached);
    else
        LYMainAfter(left, [this, alive = std::weak_ptr(alive_), complete, shown, size] {
            // Reads the cache again, since pictures may have come in after the first look; the
            // page then appears with those it has.
            if (!alive.expired())
                complete(switcher_.catalog().cachedThumbnailsForItems(shown, size));
        });

    // Complete may just have run the continuation, which can prepare another page or change the
    // session. A capture started now for the old page would compete with the new one.
    if (shown.isEmpty() || page != pageImageGeneration_ || switcher_.committing_)
        return;
    // The selected card's picture first.
    LYWindowItems ordered = shown;
    // With start 6 and selection 8, the card at position 2 moves to the front. The clamp keeps the
    // position inside the page if the selection lies elsewhere.
    const qint64 first = std::clamp<qint64>(selection - start, 0, ordered.size() - 1);
    ordered.move(first, 0);
    // Single pictures go to applyThumbnail as they arrive, also after the deadline has shown the
    // page; the end of the capture goes to complete, which then does nothing if the wait is
    // already over.
    catalog.prepareThumbnailsForItems(
        ordered, size,
        [this, alive = std::weak_ptr(alive_), page](const LYWindowItemRef &item, const QImage &image) {
            if (!alive.expired())
                applyThumbnail(image, image.isNull(), item, page);
        },
        complete);
}

// True while opening as well as visible, because the first page is prepared before the panel is
// shown. Once a commit has begun, late pictures are no longer wanted.
bool LYSwitcherPanel::pageCurrent(quint64 page) const {
    return page == pageImageGeneration_ && !switcher_.committing_ &&
           (switcher_.opening_ || switcher_.visible_);
}

// Not a plain query: it cancels the session when the ground is lost. Callbacks ask pageCurrent
// first, so that a leftover from an earlier page can't cancel a session it doesn't belong to.
bool LYSwitcherPanel::sessionHolds() {
    if (switcher_.sessionAvailable_ && switcher_.windowEnvironmentReady())
        return true;
    switcher_.cancel();
    return false;
}

void LYSwitcherPanel::completePage(const LYWindowItems &shown, const LYWindowCatalog::Thumbnails &images,
                                   const Done &done) {
    // Cleared before done runs, so that the continuation and any selection change it causes don't
    // take this page for one still under way.
    pendingPageStart_ = -1;
    // Cards without an entry in images keep their state and can still be filled by applyThumbnail.
    for (const LYWindowItemRef &item : shown)
        if (const auto it = images.constFind(item->key); it != images.constEnd()) {
            item->thumbnail = it.value();
            item->thumbnailUnavailable = false;
        }
    if (picker_)
        picker_->update();
    // Empty when the page is already on screen and only its pictures are refreshed.
    if (done)
        done();
}

void LYSwitcherPanel::applyThumbnail(const QImage &image, bool unavailable, const LYWindowItemRef &item,
                                     quint64 page) {
    // A card can leave the session while its capture runs; its picture is then dropped.
    if (!pageCurrent(page) || !contains(switcher_.items(), item))
        return;
    // The permission can be withdrawn while the switcher is open, and that ends the session.
    if (!switcher_.catalog().previewPermissionGranted()) {
        switcher_.cancel();
        return;
    }
    // The first picture stays: a card already filled from the cache is not changed by the capture.
    if (!sessionHolds() || !item->thumbnail.isNull())
        return;
    item->thumbnail = image;
    item->thumbnailUnavailable = unavailable;
    if (picker_)
        picker_->update(); // in place: no new layout, no new controls
    // Pictures that arrive before the panel is on screen belong to the first drawing and don't
    // count as late.
    if (!switcher_.visible_ || !onScreen())
        return;
    if (!image.isNull())
        ++lateThumbnailUpdates_;
    logFilledPage();
}

// Once every card of the selection's page has its picture or is known to have none.
void LYSwitcherPanel::logFilledPage() {
    const LYWindowItems &items = switcher_.items();
    const qint64 start = pageStartOf(switcher_.selected());
    const LYWindowItems page = items.mid(start, std::min<qint64>(pageSize(), items.size() - start));
    const auto pictured = std::count_if(
        page.begin(), page.end(), [](const LYWindowItemRef &card) { return !card->thumbnail.isNull(); });
    const auto missing = std::count_if(page.begin(), page.end(), [](const LYWindowItemRef &card) {
        return card->thumbnail.isNull() && card->thumbnailUnavailable;
    });
    // A card with neither a picture nor the unavailable mark is still awaited: 4 pictured and 1
    // missing out of 6 log nothing yet.
    if (pictured + missing != page.size())
        return;
    switcher_.diagnose(
        QStringLiteral("缩略图补齐完成：%1张可用，%2张暂不可用，首屏后原位补齐%3张（位置与选择保持）")
            .arg(pictured)
            .arg(missing)
            .arg(lateThumbnailUpdates_));
}

void LYSwitcherPanel::refreshVisibleThumbnails() {
    if (!switcher_.visible_ || switcher_.items().isEmpty() || !switcher_.catalog().previewPermissionGranted())
        return;
    const qint64 selection = switcher_.selected();
    // The deadline is now, so preparePage applies the cached pictures before it returns and lets
    // the capture fill in the rest. No continuation is needed, as the page already stands.
    preparePage(pageStartOf(selection), selection, pickerLayout(), LYUptime(), {});
}

void LYSwitcherPanel::showSelectedPage() {
    const qint64 start = pageStartOf(switcher_.selected());
    // Without this, every further key press within the awaited page would cancel its capture and
    // start the wait over.
    if (start == pendingPageStart_)
        return; // already on its way
    auto showStep = [this, start] {
        if (!switcher_.visible_ || switcher_.committing_)
            return;
        presentedPages_.insert(start);
        // Render replaces the cards view, so the controls must be built after it, on the new view.
        render();
        buildPickerControls();
        updatePickerAccessibilityValue();
    };
    if (!switcher_.catalog().previewPermissionGranted()) {
        // Nothing is captured here, but an earlier preparation may still be waiting; the new
        // number keeps it from showing its page over this one.
        ++pageImageGeneration_;
        pendingPageStart_ = -1;
        showStep();
        return;
    }
    // A wait of 0 puts the deadline at the present moment, and preparePage then runs showStep at
    // once with what the cache holds.
    const double wait = presentedPages_.contains(start) ? 0 : NewPageWait;
    preparePage(start, switcher_.selected(), pickerLayout(), LYUptime() + wait, showStep);
}

// ---- The session's calls

void LYSwitcherPanel::show() {
    presentedPages_.insert(pageStartOf(switcher_.selected()));
    render();
}

bool LYSwitcherPanel::onScreen() const {
    return panel_ && panel_->isVisible();
}

void LYSwitcherPanel::selectionChanged() {
    if (!onScreen() || !picker_)
        return;
    const qint64 start = pageStartOf(switcher_.selected());
    // The view's first index is the page actually drawn, which lags behind the selection while a
    // new page is being prepared.
    if (start != picker_->firstVisibleIndex()) {
        showSelectedPage();
        return;
    }
    // Back on the page shown before another one was ready: that one is dropped.
    if (pendingPageStart_ >= 0 && pendingPageStart_ != start) {
        // Preparing the other page cancelled this page's capture, so dropping that page is not
        // enough: the refresh starts the capture here again.
        ++pageImageGeneration_;
        pendingPageStart_ = -1;
        refreshVisibleThumbnails();
    }
    picker_->update();
    buildPickerControls();
    updatePickerAccessibilityValue();
}

void LYSwitcherPanel::cardsChanged() {
    // Removed cards shift the others across pages, so the old starts no longer tell which cards
    // have been shown.
    presentedPages_.clear();
    ++pageImageGeneration_;
    pendingPageStart_ = -1;
    render();
    // Inserted after render, because pageStartOf reads the page size from the view that render has
    // just made.
    presentedPages_.insert(pageStartOf(switcher_.selected()));
    refreshVisibleThumbnails();
}

void LYSwitcherPanel::bringToFront() {
    if (!onScreen())
        return;
    orderFrontAndKey();
}

void LYSwitcherPanel::discard() {
    // Deadlines and captures still under way carry the old number and come to nothing, so they
    // can't touch the next session.
    ++pageImageGeneration_;
    pendingPageStart_ = -1;
    presentedPages_.clear();
    pickerScreen_.reset();
    if (panel_)
        panel_->hide();
    // The next session lays out its own cards.
    if (content_)
        content_->deleteLater();
    // Cleared at once although the deletion comes later: columns and pageSize then compute from
    // the next session's cards instead of reading the old view.
    content_ = nullptr;
    picker_ = nullptr;
}

// Over every other window of its level, with the keyboard, without
// activating the program.
void LYSwitcherPanel::orderFrontAndKey() {
    LYPlatform().ownWindows().orderFront(QYOwnWindowNumber(panel_));
    panel_->activateWindow();
}

// ---- Drawing

void LYSwitcherPanel::render() {
    if (!switcher_.visible_)
        return;
    const std::optional<LYScreen> chosen = screen();
    WindowPickerLayout layout = pickerLayout();
    const qint64 count = switcher_.items().size();
    const qint64 start = count > 0 ? pageStartOf(switcher_.selected()) : 0;
    // Counts the rows this page really fills: card 12 of 14 starts a page with 2 cards, which in 3
    // columns need 1 row where a full page of 6 has 2. At least 1 row remains for an empty list.
    layout.rows = std::max<qint64>(
        ceilDiv(std::min(layout.pageSize, std::max<qint64>(count - start, 0)), layout.columns), 1);
    const double rows = double(layout.rows);
    // The gap of 16 stands only between rows. With a preview height of 150, 2 rows and more than
    // one page, this is 198 * 2 + 16 + 40 + 42 = 494.
    layout.panelHeight = count > 0 ? (layout.previewHeight + 48) * rows + 16 * (rows - 1) + 40 +
                                         (count > layout.pageSize ? PageFooterHeight : 0)
                                   : EmptyPanelHeight;
    if (!panel_)
        panel_ = LYCreatePreviewPanel(true);

    // Held aside because makeContent sets picker_ to the new view, and the old widgets must
    // outlive the event they may be handling.
    QWidget *old = content_;
    content_ = makeContent(layout, start);
    if (old) {
        // A click on the old cards may be what rendered: it goes on a later turn.
        old->hide();
        old->deleteLater();
    }
    panel_->setWindowTitle(QStringLiteral("岚页 · 窗口切换"));
    panel_->setAccessibleName(
        QStringLiteral("窗口切换，方向键选择，Page Up和Page Down翻页，回车确认，Escape取消"));

    const QSizeF size(layout.panelWidth, layout.panelHeight);
    QRectF frame(QPointF(), size);
    if (chosen) {
        const QRectF visible = chosen->visibleFrame;
        // Centred in the visible frame: a panel 1000 wide in 1440 starts 220 from its left edge.
        // The result is then converted for the window call; without a screen the frame stays at
        // the origin.
        frame.moveTopLeft(visible.topLeft() + QPointF((visible.width() - size.width()) / 2,
                                                      (visible.height() - size.height()) / 2));
        frame = LYTopLeftFrame(frame, LYPlatform().displays().screens());
    }
    QYSetWindowFrame(panel_, frame);
    panel_->show();
    // Qt doesn't show a child added to a panel that is already visible, as it is from the second
    // render on, so the content is shown explicitly.
    content_->show();
    orderFrontAndKey();
    // The view is new with each render and has to be given the keyboard focus again.
    picker_->setFocus();
}

// The backdrop with the cards over it, both the panel's size.
QWidget *LYSwitcherPanel::makeContent(const WindowPickerLayout &layout, qint64 start) {
    const QJsonObject &config = switcher_.config();
    const bool dark = config.value("dark").toBool();
    // Rounded up, so that a fractional panel size leaves no uncovered strip at the right or bottom
    // edge.
    const QRect bounds(0, 0, int(std::ceil(layout.panelWidth)), int(std::ceil(layout.panelHeight)));
    auto *container = new QWidget(panel_);
    container->setGeometry(bounds);
    container->setPalette(QYAppearancePalette(dark));
    // Made before the cards view, because Qt stacks later siblings above earlier ones.
    auto *effect = new QYVisualEffectView(QYMaterial::HUDWindow, dark, container);
    effect->setGeometry(bounds);
    const QJsonArray tint = config.value("tint").toArray();
    // A tint without exactly four components is ignored. Its alpha counts for a quarter: 0.8
    // becomes 0.2.
    if (tint.size() == 4)
        effect->setTint(QColor::fromRgbF(float(tint[0].toDouble()), float(tint[1].toDouble()),
                                         float(tint[2].toDouble()), float(tint[3].toDouble() * 0.25)));
    // A glass value of 0 gives 0.9, and 10 gives 0.95.
    effect->setOpacity(config.value("glass").toDouble() / 200 + 0.9);

    picker_ = new LYPreviewCardsView(bounds, container);
    picker_->setOwner(owner_.get());
    picker_->setShowsFooter(false);
    picker_->setWindowPickerStyle(true);
    picker_->setWindowPickerLayout(layout);
    // SelectionChanged compares this index with the selection's page to tell whether another page
    // is needed.
    picker_->setFirstVisibleIndex(start);
    return container;
}

void LYSwitcherPanel::buildPickerControls() {
    LYBuildPreviewControls(picker_, owner_.get());
}

void LYSwitcherPanel::updatePickerAccessibilityValue() {
    const LYWindowItems &items = switcher_.items();
    if (!onScreen() || items.isEmpty())
        return;
    const int selected = switcher_.selected();
    const LYWindowItemRef item = items.value(selected);
    // The position is spoken from 1, so index 2 of 9 reads "3 / 9". Name and title go in through
    // one arg call, which keeps a "%4" inside an application's name from being replaced by the
    // title.
    panel_->setAccessibilityValue(QStringLiteral("%1 / %2，%3，%4")
                                      .arg(selected + 1)
                                      .arg(items.size())
                                      .arg(item->appName, item->title));
}
