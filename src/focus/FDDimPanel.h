#pragma once

#include "focus/FDScreenContext.h"
#include "focus/FDWindowRow.h"

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class LYTimer;
struct FDNativeHandoff;

// The animation key of every dim-panel opacity animation.
inline const QString FDOpacityKey = QStringLiteral("local.lanye.focus-opacity");

// Smootherstep 6t^5 - 15t^4 + 10t^3 on t clamped to [0, 1]: the one easing
// curve of every fade and cross-fade.
double FDSmootherstep(double t);

// The panel's content: one colour over every pixel.
class FDSolidShadeView : public QWidget {
  public:
    explicit FDSolidShadeView(QWidget *parent);
    const QColor &maskColor() const { return maskColor_; }
    // Repaints only when the colour really changes.
    void setMaskColor(const QColor &color);
    int maskColorWrites() const { return maskColorWrites_; }

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    QColor maskColor_{Qt::black};
    int maskColorWrites_ = 0;
};

// The one thing the focus dimmer draws: a borderless, click-through panel
// of the program that never takes focus, filled with one colour, ordered
// directly below the focused window (or in front as a full shade). Its
// opacity lives either on its layer (layer mode: the compositor animates it
// from 121 precomputed keyframes, the window stays at alpha 1) or on the
// window itself (window mode: a 1/120 s frame timer steps it). Frames are in
// interface coordinates (origin at the bottom left of the main screen).
// Main thread only; timers and completions hold the panel weakly.
class FDDimPanel : public QWidget {
  public:
    // A hidden panel at alpha 0 in window mode; FDMakePanel makes the layer
    // mode panels the dimmer uses.
    explicit FDDimPanel(const QRectF &frame);
    ~FDDimPanel() override;

    // --- opacity and placement state, as the renderer and the hand-off keep it
    double targetAlpha = 0;
    QRectF pinnedDisplayFrame{};
    quint32 anchorID = 0;
    bool fullShade = false;
    bool pendingOwnVerification = false;
    quint64 verificationAttempts = 0;
    bool hasVerifiedPlacement = false;
    double verificationStarted = 0; // uptime; 0 = none
    double sourceHandoffUntil = 0;  // uptime; 0 = none
    std::shared_ptr<LYTimer> opacityTimer{};
    quint64 opacityEpoch = 0;
    bool fadingOut = false;
    double opacityFrom = 0;
    double opacityStarted = 0; // uptime
    double opacityDuration = 0;
    bool layerOpacityEnabled = false;
    bool nativeOpacityAnimating = false;
    double logicalAlpha = 0;
    double nativeOpacityFrom = 0;
    std::shared_ptr<FDNativeHandoff> handoff{};
    QPointer<FDDimPanel> standbyFullVeil{};
    std::optional<FDWindowRow> lastHighlight{}; // the anchor's row at the last render
    std::optional<FDScreenContext> lastScreen{};

    // What is shown: layer mode reports the compositor's presented value
    // while it animates (the start value before the first frame).
    double alphaValue() const;
    void setAlphaValue(double alpha);
    // The window's own alpha (1 in layer mode).
    double windowAlpha() const { return windowAlpha_; }
    quint64 layer() const { return layer_; }
    void enableLayerOpacity();

    FDSolidShadeView *shadeView() const { return shade_; }
    quint32 number() const;
    int level() const;
    void setLevel(int level);
    QRectF frame() const { return frame_; }
    // While the panel is a child of an own window it stays on its pinned frame.
    void setFrame(const QRectF &frame);
    quint64 collectionBehavior() const;
    void setCollectionBehavior(quint64 behavior);

    // Ordering. Ordering in front shows the panel when it is hidden.
    void orderFrontRegardless();
    // False when the window server refuses (the anchor is gone).
    bool orderBelow(quint32 anchor);
    void orderOut();
    // The own window whose child the panel is, or null.
    QWidget *parentWindowOf() const { return parentWindow_; }
    void attachBelow(QWidget *parent);
    void detachFromParent();
    // Ordered out and released; a closed panel is never shown again.
    void closePanel();
    bool isClosed() const { return closed_; }

    // Spy: writes of the opacity (window or layer).
    int alphaWrites() const { return alphaWrites_; }

  private:
    void present(double opacity);

    FDSolidShadeView *shade_;
    QRectF frame_;
    double windowAlpha_ = 0;
    quint64 layer_ = 0;
    QPointer<QWidget> parentWindow_;
    bool closed_ = false;
    int alphaWrites_ = 0;
};

// The end report of a compositor animation: on success runs completion on
// the main thread (at once when already there); an animation removed before
// its end does nothing. The compositor may report from another thread.
std::function<void(bool finished)> FDOpacityCompletion(std::function<void()> completion);

// A new hidden panel in layer mode at alpha 0 on the frame.
FDDimPanel *FDMakePanel(const QRectF &frame);

// Animates or sets the opacity; a target at or below 1e-6 ends in a hide.
void FDSetOpacity(FDDimPanel *panel, double target, double duration);
// One window-mode step; true while unfinished.
bool FDAdvanceOpacity(FDDimPanel *panel, quint64 epoch, double now);
// Ends a compositor animation of that epoch.
void FDCompleteNativeOpacity(FDDimPanel *panel, quint64 epoch);
// Stops any animation, keeping the opacity shown now.
void FDCancelOpacity(FDDimPanel *panel);
// Detaches the panel's standby veil, orders it out and closes it.
void FDCloseStandbyVeil(FDDimPanel *panel);
// Out at once at alpha 0, forgetting placement and hand-off state.
void FDHidePanel(FDDimPanel *panel);
// Takes the panel out of its parent own window's children.
void FDDetachOwnUnderlay(FDDimPanel *panel);
// The fade-out duration for the "animation" setting.
double FDExitDuration(double animation);
// The frame in window-server coordinates of an interface frame.
QRectF FDTopLeftFrame(const QRectF &frame);
