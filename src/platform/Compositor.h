#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

// A keyframe animation of a layer's opacity: values at evenly spaced key
// times, interpolated linearly, over the duration from the begin time.
struct LYOpacityAnimation {
    QList<double> values{};
    double duration = 0;
    double beginTime = 0; // media time; 0 means when it is added
    // Once, when the animation plays to its end (true) or is removed (false).
    // The real compositor may call it on any thread.
    std::function<void(bool finished)> didStop{};
};

// The layer compositor that animates opacity off the main thread's hands:
// a layer has a model opacity (where it rests) and, while an animation is
// attached, a presented one that follows the keyframes on the media clock.
// Writes never animate implicitly. Main thread only.
class Compositor {
  public:
    virtual ~Compositor() = default;

    // A new layer at opacity 1; present is told every opacity shown on screen.
    virtual quint64 makeLayer(std::function<void(double opacity)> present) = 0;
    virtual void releaseLayer(quint64 layer) = 0;

    virtual void setModelOpacity(quint64 layer, double opacity) = 0;
    virtual double modelOpacity(quint64 layer) const = 0;
    // The opacity shown now; none while the animation added last has not been
    // presented yet, and none without an animation.
    virtual std::optional<double> presentationOpacity(quint64 layer) const = 0;

    // Replaces the animation under key.
    virtual void addAnimation(quint64 layer, const QString &key, LYOpacityAnimation animation) = 0;
    virtual void removeAnimation(quint64 layer, const QString &key) = 0;
    virtual void removeAllAnimations(quint64 layer) = 0;
    // The animation under key, or null.
    virtual const LYOpacityAnimation *animation(quint64 layer, const QString &key) const = 0;

    // The media clock, in seconds.
    virtual double currentMediaTime() const = 0;
    // Sends what was written to the screen now rather than at the next frame.
    virtual void flush() = 0;
};
