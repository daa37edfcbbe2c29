#pragma once

#include "platform/Compositor.h"

#include <map>
#include <memory>

class LYTimer;

// The compositor stand-in. The media clock is the uptime (virtual in tests),
// a presented opacity is the keyframes sampled at (now - begin) / duration,
// and an animation is first presented once the clock has moved past the
// moment it was added. Ends are reported on the main queue at the nominal
// end; tests can hold them back or report them unfinished. While any
// animation plays, a frame timer of the dispatch layer (a Qt timer in the
// program) hands the presented opacity to the layers' owners 60 times a
// second, so real windows fade too.
class SimCompositor : public Compositor {
  public:
    enum class Ends { OnTime, Never, Unfinished };

    SimCompositor();
    ~SimCompositor() override;

    quint64 makeLayer(std::function<void(double opacity)> present) override;
    void releaseLayer(quint64 layer) override;
    void setModelOpacity(quint64 layer, double opacity) override;
    double modelOpacity(quint64 layer) const override;
    std::optional<double> presentationOpacity(quint64 layer) const override;
    void addAnimation(quint64 layer, const QString &key, LYOpacityAnimation animation) override;
    void removeAnimation(quint64 layer, const QString &key) override;
    void removeAllAnimations(quint64 layer) override;
    const LYOpacityAnimation *animation(quint64 layer, const QString &key) const override;
    double currentMediaTime() const override;
    void flush() override;

    // --- steering and spies ---
    void setEnds(Ends ends) { ends_ = ends; }
    // Model opacity writes on the layer since it was made.
    int modelWrites(quint64 layer) const;

  private:
    struct Playing {
        LYOpacityAnimation animation;
        double addedAt = 0;
        quint64 serial = 0;
    };
    struct Layer {
        double model = 1;
        int writes = 0;
        std::map<QString, Playing> animations;
        std::function<void(double)> present;
    };

    static double sample(const Playing &playing, double now);
    void ended(quint64 layer, const QString &key, quint64 serial);
    // Takes the animation off and reports how it ended.
    void stop(quint64 layer, std::map<QString, Playing>::iterator playing, bool finished);
    void present(quint64 layer);
    void frame();
    void updateFrameTimer();

    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::map<quint64, Layer> layers_;
    quint64 nextLayer_ = 1;
    quint64 nextSerial_ = 1;
    Ends ends_ = Ends::OnTime;
    std::shared_ptr<LYTimer> frameTimer_;
};
