/*
 * Keeps a table of layers, each with a model opacity and its running animations by key, and works
 * out the opacity to show from the animation added last. Values reach a layer's owner through its
 * present callback, either right after a change or from one repeating timer that runs while
 * something animates. An animation that ends or is removed goes through stop(); one whose layer is
 * released is dropped without a report. Delayed blocks and the timer hold a weak reference to
 * alive_, so they do nothing once the compositor is gone.
 */
#include "platform/sim/SimCompositor.h"

#include "base/Dispatch.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kFrameInterval = 1.0 / 60;
} // namespace

SimCompositor::SimCompositor() = default;

SimCompositor::~SimCompositor() {
    if (frameTimer_)
        frameTimer_->invalidate();
}

// Ids count up from 1 and are not reused, so a late call with a released id finds nothing.
quint64 SimCompositor::makeLayer(std::function<void(double)> present) {
    const quint64 id = nextLayer_++;
    layers_[id].present = std::move(present);
    return id;
}

void SimCompositor::releaseLayer(quint64 layer) {
    layers_.erase(layer);
    updateFrameTimer();
}

void SimCompositor::setModelOpacity(quint64 layer, double opacity) {
    auto it = layers_.find(layer);
    if (it == layers_.end())
        return;
    it->second.model = opacity;
    ++it->second.writes;
    // Under a running animation the new model value is stored but not shown; stop() presents it
    // once the last animation is off.
    if (it->second.animations.empty())
        present(layer);
}

double SimCompositor::modelOpacity(quint64 layer) const {
    auto it = layers_.find(layer);
    return it == layers_.end() ? 0 : it->second.model;
}

int SimCompositor::modelWrites(quint64 layer) const {
    auto it = layers_.find(layer);
    return it == layers_.end() ? 0 : it->second.writes;
}

double SimCompositor::sample(const Playing &playing, double now) {
    const QList<double> &values = playing.animation.values;
    if (values.isEmpty())
        return 0;
    const double begin = playing.animation.beginTime > 0 ? playing.animation.beginTime : playing.addedAt;
    const double duration = playing.animation.duration;
    // The clamp holds the first value before the begin and the last one after the end; a zero
    // duration goes straight to the last.
    const double t = duration > 0 ? std::clamp((now - begin) / duration, 0.0, 1.0) : 1.0;
    const double position = t * double(values.size() - 1);
    const auto index = qsizetype(std::floor(position));
    // Keeps values[index + 1] below in range, also when there is a single keyframe.
    if (index >= values.size() - 1)
        return values.last();
    const double fraction = position - double(index);
    return values[index] + fraction * (values[index + 1] - values[index]);
}

std::optional<double> SimCompositor::presentationOpacity(quint64 layer) const {
    auto it = layers_.find(layer);
    if (it == layers_.end() || it->second.animations.empty())
        return std::nullopt;
    const double now = LYUptime();
    const Playing *latest = nullptr;
    // The map is ordered by key, so the serial decides which animation is the latest.
    for (const auto &[key, playing] : it->second.animations)
        if (!latest || playing.serial > latest->serial)
            latest = &playing;
    if (now <= latest->addedAt)
        return std::nullopt;
    return sample(*latest, now);
}

void SimCompositor::addAnimation(quint64 layer, const QString &key, LYOpacityAnimation animation) {
    auto it = layers_.find(layer);
    if (it == layers_.end())
        return;
    // An animation already under this key is told that it did not finish before the new one is
    // stored.
    removeAnimation(layer, key);
    const double now = LYUptime();
    const quint64 serial = nextSerial_++;
    const double begin = animation.beginTime > 0 ? animation.beginTime : now;
    // With a begin at 10.0, a duration of 0.25 and the clock at 10.1, 0.15 s remain; an end
    // already past gives 0.
    const double remaining = std::max(begin + animation.duration - now, 0.0);
    it->second.animations[key] = Playing{std::move(animation), now, serial};
    if (ends_ != Ends::Never)
        LYMainAfter(remaining, [this, alive = std::weak_ptr<int>(alive_), layer, key, serial] {
            if (!alive.expired())
                ended(layer, key, serial);
        });
    updateFrameTimer();
}

void SimCompositor::ended(quint64 layer, const QString &key, quint64 serial) {
    auto it = layers_.find(layer);
    if (it == layers_.end())
        return;
    auto playing = it->second.animations.find(key);
    // The serial differs when the key was given to a newer animation, which this late block must
    // leave running.
    if (playing == it->second.animations.end() || playing->second.serial != serial)
        return;
    stop(layer, playing, ends_ == Ends::OnTime);
}

// A removed animation reports that it did not finish.
void SimCompositor::removeAnimation(quint64 layer, const QString &key) {
    auto it = layers_.find(layer);
    if (it == layers_.end())
        return;
    auto playing = it->second.animations.find(key);
    if (playing == it->second.animations.end())
        return;
    stop(layer, playing, false);
}

void SimCompositor::stop(quint64 layer, std::map<QString, Playing>::iterator playing, bool finished) {
    // The callback is moved out before the erase destroys it and is called last, so it finds the
    // animation gone and the layer's opacity already presented.
    auto didStop = std::move(playing->second.animation.didStop);
    layers_.at(layer).animations.erase(playing);
    present(layer);
    updateFrameTimer();
    if (didStop)
        didStop(finished);
}

void SimCompositor::removeAllAnimations(quint64 layer) {
    auto it = layers_.find(layer);
    if (it == layers_.end())
        return;
    // The keys are copied first because removeAnimation() erases from the map being walked.
    QList<QString> keys;
    for (const auto &[key, playing] : it->second.animations)
        keys << key;
    for (const QString &key : keys)
        removeAnimation(layer, key);
}

const LYOpacityAnimation *SimCompositor::animation(quint64 layer, const QString &key) const {
    auto it = layers_.find(layer);
    if (it == layers_.end())
        return nullptr;
    auto playing = it->second.animations.find(key);
    // Points into the map, so it is good only until that animation ends or is removed, or its
    // layer is released.
    return playing == it->second.animations.end() ? nullptr : &playing->second.animation;
}

double SimCompositor::currentMediaTime() const {
    return LYUptime();
}

void SimCompositor::flush() {
    frame();
}

void SimCompositor::present(quint64 layer) {
    auto it = layers_.find(layer);
    if (it == layers_.end() || !it->second.present)
        return;
    const std::optional<double> shown = presentationOpacity(layer);
    it->second.present(shown.value_or(it->second.model));
}

void SimCompositor::frame() {
    // The ids are gathered first because a present callback may change layers_; present() looks up
    // each id again.
    QList<quint64> animating;
    for (const auto &[id, layer] : layers_)
        if (!layer.animations.empty())
            animating << id;
    for (quint64 id : animating)
        present(id);
}

void SimCompositor::updateFrameTimer() {
    bool animating = false;
    for (const auto &[id, layer] : layers_)
        animating = animating || !layer.animations.empty();
    if (animating && !frameTimer_) {
        frameTimer_ = LYTimer::scheduled(kFrameInterval, true, [this, alive = std::weak_ptr<int>(alive_)] {
            if (!alive.expired())
                frame();
        });
    } else if (!animating && frameTimer_) {
        frameTimer_->invalidate();
        frameTimer_.reset();
    }
}
