#include "ui/QYOwnWindow.h"

#include "base/Dispatch.h"
#include "base/LYNotificationCenter.h"
#include "platform/OwnWindows.h"
#include "platform/Platform.h"
#include "ui/QYScreenMapping.h"
#include "ui/QYX11Window.h"

#include <QApplication>
#include <QBackingStore>
#include <QEvent>
#include <QLayout>
#include <QObject>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWindow>
#include <malloc.h>
#include <optional>
#include <utility>

namespace {

// Panels float above regular windows, as the original's panel level does.
constexpr int kRegularLevel = 0;
constexpr int kPanelLevel = 3;

// What a hidden window's backing store keeps: one pixel, the least it holds.
constexpr QSize kReleasedPixels(1, 1);
// How long a shown window paints nothing before it gives its pixels back.
constexpr double kIdleSeconds = 1;

OwnWindows *registry() {
    return LYPlatform().services.ownWindows;
}

// The regular window that became key last; main thread only.
QPointer<QWidget> &lastMainWindow() {
    static QPointer<QWidget> window;
    return window;
}

// Whether a desktop viewer draws the shades; main thread only.
bool &shadesDrawnByDesktop() {
    static bool drawn = false;
    return drawn;
}

// Every registered window in registration order; main thread only.
QList<QPointer<QWidget>> &registeredWindows() {
    static QList<QPointer<QWidget>> windows;
    return windows;
}

// What a hidden window's content freed (window pictures, thumbnails, controls
// deleted later) goes back to the system on the next turn instead of staying
// in the heap's free lists until the next use; one trim for a burst of hides.
void trimHeapSoon() {
    static bool pending = false;
    if (std::exchange(pending, true))
        return;
    QTimer::singleShot(0, [] {
        pending = false;
        malloc_trim(0);
    });
}

// Follows one window's events; a child of the window, so it dies with it.
class QYWindowMirror : public QObject {
  public:
    QYWindowMirror(QWidget *window, QYWindowKind kind)
        : QObject(window), window_(window), kind_(kind), panel_(kind != QYWindowKind::Regular),
          level_(panel_ ? kPanelLevel : kRegularLevel) {
        setObjectName(QStringLiteral("QYWindowMirror"));
        window->installEventFilter(this);
        moved_ = LYNotificationCenter::defaultCenter().addObserver(
            LYOwnWindowMovedNotification, nullptr,
            [this](const LYNotification &note) { movedByServer(note); });
    }
    ~QYWindowMirror() override {
        LYNotificationCenter::defaultCenter().removeObserver(moved_);
        closed();
    }

    // While shown; a hidden window keeps its number for when it shows again.
    quint32 number() const { return shown_ ? number_ : 0; }
    bool panel() const { return panel_; }
    int level() const { return level_; }
    quint64 collectionBehavior() const { return collectionBehavior_; }
    void setLevel(int level) {
        level_ = level;
        changed();
    }
    void setCollectionBehavior(quint64 behavior) {
        collectionBehavior_ = behavior;
        changed();
    }
    // Exactly as asked: the toolkit keeps opacity in 8 bits.
    void setAlpha(double alpha) {
        alpha_ = alpha;
        changed();
    }
    void setIgnoresMouseEvents(bool ignores) {
        ignoresMouseEvents_ = ignores;
        changed();
    }
    void setShade(const QColor &color) {
        shade_ = color;
        changed();
    }
    void setCornerRadius(double radius) {
        cornerRadius_ = radius;
        shape();
    }
    // Passes the title, level, alpha, collection behaviour and click-through on.
    void changed() {
        if (shown_ && registry())
            registry()->windowChanged(number_, record());
    }

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == window_->windowHandle()) {
            exposing(event);
            return false;
        }
        if (watched != window_)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            // Before the window is mapped, which follows the event.
            if (QWindow *handle = window_->windowHandle()) // none while it is a child
                handle->installEventFilter(this);
            showing();
            sync();
            break;
        case QEvent::UpdateRequest: // every paint of the window starts so
            releaseWhenIdle();
            break;
        case QEvent::Hide:
        case QEvent::WindowStateChange:
            sync();
            break;
        case QEvent::WindowTitleChange:
            changed();
            break;
        case QEvent::WindowActivate:
            if (!panel_)
                lastMainWindow() = window_;
            LYNotificationCenter::defaultCenter().post(QYWindowDidBecomeKeyNotification, window_);
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (event->type() == QEvent::Resize)
                shape();
            if (shown_ && registry())
                registry()->windowMoved(number_, QYWindowFrame(window_));
            LYNotificationCenter::defaultCenter().post(QYWindowDidMoveNotification, window_);
            break;
        default:
            break;
        }
        return false;
    }

  private:
    // The window server moved the window (its display went away): the real
    // window goes where the window lists show it; a hidden one shows there,
    // and a minimized one once it is restored: placing a minimized window
    // restores it on X11 (Qt's window there drops its states when it is
    // placed).
    void movedByServer(const LYNotification &note) {
        if (!number_ || note.userInfo.value(LYOwnWindowNumberKey).toUInt() != number_)
            return;
        const QRectF frame = note.userInfo.value(LYOwnWindowFrameKey).toRectF();
        if (shown_ && window_->isMinimized()) {
            frameWhenRestored_ = frame;
            return;
        }
        QYSetWindowFrame(window_, frame);
        if (!shown_)
            LYNotificationCenter::defaultCenter().post(QYHiddenWindowMovedNotification, window_);
    }
    void showing() {
        if (kind_ == QYWindowKind::Shade && shadesDrawnByDesktop()) {
            window_->setAttribute(Qt::WA_DontShowOnScreen);
            // Never painted either: a window the size of a display would
            // otherwise keep pixels of its own that nobody sees.
            window_->setUpdatesEnabled(false);
            return;
        }
        // A window made with a parent (an alert, a sheet, a dialog) is
        // transient for the parent's window, as Qt makes it: that window's
        // taskbar entry is the way to it, so it takes none of its own.
        if (panel_ || window_->parentWidget())
            QYX11SkipTaskbar(window_);
        shape();
    }
    // Rounded by its shape where translucency would show black corners.
    void shape() {
        if (cornerRadius_ <= 0 || !window_->isVisible())
            return;
        if (!QYX11NeedsWindowShapes()) {
            window_->clearMask();
            return;
        }
        QPainterPath outline;
        outline.addRoundedRect(QRectF(window_->rect()), cornerRadius_, cornerRadius_);
        window_->setMask(QRegion(outline.toFillPolygon().toPolygon()));
    }
    // Minimizing sends a spontaneous hide, yet Qt still counts the window as
    // visible: it stays registered, minimized, as a window in the Dock stays
    // in the window server's list. Only a real hide orders it out.
    void sync() {
        if (!window_->isVisible()) {
            hidden();
            releasePixels();
            return;
        }
        OwnWindows *own = registry();
        if (!own)
            return;
        const bool minimized = window_->isMinimized();
        if (!shown_) {
            number_ = own->windowShown(record());
            shown_ = true;
        } else if (minimized != minimized_) {
            own->windowMinimized(number_, minimized);
        }
        minimized_ = minimized;
        if (!minimized && frameWhenRestored_)
            QYSetWindowFrame(window_, *std::exchange(frameWhenRestored_, std::nullopt));
    }
    // A hidden window would keep its pixels, a shared buffer as large as the
    // window, until it shows again; the next paint makes them anew, full size.
    void releasePixels() {
        if (QBackingStore *store = window_->backingStore(); store && store->size() != kReleasedPixels)
            store->resize(kReleasedPixels);
        trimHeapSoon();
    }
    // A shown window that paints nothing for a while gives its pixels back
    // too: the screen shows them, and a buffer as large as the window would
    // keep a second copy. The next paint makes them anew, the whole window.
    void releaseWhenIdle() {
        LYMainAfter(kIdleSeconds, [mirror = QPointer<QYWindowMirror>(this), paint = ++paints_] {
            if (mirror && mirror->paints_ == paint && mirror->window_->isVisible())
                mirror->releasePixels();
        });
    }
    // The screen asks for what the window shows (it was mapped, or a window
    // that covered it went away): without its pixels it paints itself whole.
    void exposing(const QEvent *event) {
        if (event->type() != QEvent::Expose)
            return;
        if (const QBackingStore *store = window_->backingStore(); store && store->size() == kReleasedPixels)
            window_->update();
        releaseWhenIdle();
    }
    LYOwnWindow record() const {
        LYOwnWindow window;
        window.title = window_->windowTitle();
        window.frame = QYWindowFrame(window_);
        window.level = level_;
        window.alpha = alpha_;
        window.panel = panel_;
        window.titleBar = QYHasTitleBar(window_);
        window.minimized = window_->isMinimized();
        window.collectionBehavior = collectionBehavior_;
        window.ignoresMouseEvents = ignoresMouseEvents_;
        window.shade = shade_;
        window.number = number_;
        return window;
    }
    // Ordered out: the window keeps its number.
    void hidden() {
        if (!std::exchange(shown_, false))
            return;
        if (registry())
            registry()->windowHidden(number_);
    }
    void closed() {
        hidden();
        if (number_ && registry())
            registry()->windowClosed(number_);
        number_ = 0;
    }

    QWidget *window_;
    QYWindowKind kind_;
    bool panel_;
    int level_;
    double alpha_ = 1;
    quint64 collectionBehavior_ = 0;
    bool ignoresMouseEvents_ = false;
    QColor shade_{};
    double cornerRadius_ = 0;
    quint32 number_ = 0; // kept while hidden
    bool shown_ = false;
    bool minimized_ = false;
    std::optional<QRectF> frameWhenRestored_; // where the window server moved it while minimized
    quint64 paints_ = 0;                      // update requests so far
    LYNotificationCenter::Token moved_ = 0;
};

QYWindowMirror *mirrorOf(const QWidget *window) {
    return window->findChild<QYWindowMirror *>(QStringLiteral("QYWindowMirror"), Qt::FindDirectChildrenOnly);
}

} // namespace

void QYRegisterWindow(QWidget *window, QYWindowKind kind) {
    if (kind != QYWindowKind::Regular) {
        Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
        if (kind != QYWindowKind::KeyPanel)
            flags |= Qt::WindowDoesNotAcceptFocus;
        window->setWindowFlags(flags);
        window->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    if (mirrorOf(window))
        return;
    new QYWindowMirror(window, kind);
    registeredWindows().removeIf([](const QPointer<QWidget> &gone) { return gone.isNull(); });
    registeredWindows().append(window);
}

QList<QWidget *> QYRegisteredWindows() {
    QList<QPointer<QWidget>> &all = registeredWindows();
    all.removeIf([](const QPointer<QWidget> &window) { return window.isNull(); });
    QList<QWidget *> windows;
    for (const QPointer<QWidget> &window : all)
        windows.append(window.data());
    return windows;
}

void QYSetWindowLevel(QWidget *window, int level) {
    if (QYWindowMirror *mirror = mirrorOf(window))
        mirror->setLevel(level);
}

void QYSetWindowAlpha(QWidget *window, double alpha) {
    window->setWindowOpacity(alpha);
    if (QYWindowMirror *mirror = mirrorOf(window))
        mirror->setAlpha(alpha);
}

void QYSetCollectionBehavior(QWidget *window, quint64 behavior) {
    if (QYWindowMirror *mirror = mirrorOf(window))
        mirror->setCollectionBehavior(behavior);
}

quint64 QYCollectionBehavior(const QWidget *window) {
    const QYWindowMirror *mirror = mirrorOf(window);
    return mirror ? mirror->collectionBehavior() : 0;
}

// Changing a shown widget's flags would hide it, so a shown window changes
// its native window's flag instead.
void QYSetIgnoresMouseEvents(QWidget *window, bool ignores) {
    if (QWindow *native = window->windowHandle())
        native->setFlag(Qt::WindowTransparentForInput, ignores);
    else
        window->setWindowFlag(Qt::WindowTransparentForInput, ignores);
    if (QYWindowMirror *mirror = mirrorOf(window))
        mirror->setIgnoresMouseEvents(ignores);
}

void QYSetShadeColor(QWidget *window, const QColor &color) {
    if (QYWindowMirror *mirror = mirrorOf(window))
        mirror->setShade(color);
}

void QYSetShadesDrawnByDesktop(bool drawn) {
    shadesDrawnByDesktop() = drawn;
}

void QYSetWindowCornerRadius(QWidget *window, double radius) {
    if (QYWindowMirror *mirror = mirrorOf(window))
        mirror->setCornerRadius(radius);
}

QRectF QYWindowFrame(const QWidget *window) {
    return QYSimulatedFrame(window->geometry());
}

void QYSetWindowFrame(QWidget *window, const QRectF &frame) {
    const QRectF shown = QYScreenFrame(frame);
    window->setGeometry(QRect(shown.topLeft().toPoint(), shown.size().toSize()));
    // Laid out at once, not on a later turn.
    if (QLayout *layout = window->layout())
        layout->activate();
}

QWidget *QYMainWindow() {
    QWidget *window = lastMainWindow().data();
    return window && window->isVisible() ? window : nullptr;
}

quint32 QYOwnWindowNumber(const QWidget *window) {
    const QYWindowMirror *mirror = mirrorOf(window);
    return mirror ? mirror->number() : 0;
}

bool QYIsPanelWindow(const QWidget *window) {
    const QYWindowMirror *mirror = mirrorOf(window);
    return mirror && mirror->panel();
}

int QYWindowLevel(const QWidget *window) {
    const QYWindowMirror *mirror = mirrorOf(window);
    return mirror ? mirror->level() : kRegularLevel;
}

// Frameless windows, and customized ones that leave the title out, have none.
bool QYHasTitleBar(const QWidget *window) {
    const Qt::WindowFlags flags = window->windowFlags();
    if (flags & Qt::FramelessWindowHint)
        return false;
    return !(flags & Qt::CustomizeWindowHint) || (flags & Qt::WindowTitleHint);
}

QWidget *QYAttachedSheet(const QWidget *window) {
    if (!window)
        return nullptr;
    for (QWidget *candidate : QApplication::topLevelWidgets())
        if (candidate != window && candidate->isVisible() && candidate->windowModality() == Qt::WindowModal &&
            candidate->parentWidget() && candidate->parentWidget()->window() == window)
            return candidate;
    return nullptr;
}
