/*
 * Answers each change notice with a drawing now or one armed for later, which stands for all
 * changes until it fires.
 */
#include "desktop/SimFramePacer.h"

SimFramePacer::SimFramePacer(std::function<void()> drawing)
    : draw_(std::move(drawing)), next_([this] { draw(); }) {}

void SimFramePacer::changed() {
    if (next_.isArmed())
        return;
    // Before the first drawing a full frame counts as passed, so that change draws at once.
    const double since = drawnAt_ ? LYUptime() - *drawnAt_ : kFrame;
    if (since >= kFrame)
        draw();
    else
        next_.armAfter(kFrame - since);
}

void SimFramePacer::draw() {
    draw_();
    drawnAt_ = LYUptime();
}
