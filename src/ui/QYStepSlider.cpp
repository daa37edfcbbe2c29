#include "ui/QYStepSlider.h"

#include <QSignalBlocker>
#include <cmath>

QYStepSlider::QYStepSlider(double from, double to, int stepsPerUnit, double value, QWidget *parent)
    : QSlider(Qt::Horizontal, parent), stepsPerUnit_(stepsPerUnit), value_(value) {
    setRange(int(std::lround(from * stepsPerUnit)), int(std::lround(to * stepsPerUnit)));
    setValue(int(std::lround(value * stepsPerUnit)));
    setTracking(false);
    // Connected first, so every later receiver reads the new value.
    connect(this, &QSlider::valueChanged, this, [this](int step) { value_ = stepValue(step); });
}

// Whole steps divided once, never a step size multiplied (0.01 × 70 is not 0.7).
double QYStepSlider::stepValue(int step) const {
    return double(step) / stepsPerUnit_;
}

void QYStepSlider::setDoubleValue(double value) {
    const QSignalBlocker quiet(this);
    setValue(int(std::lround(value * stepsPerUnit_)));
    value_ = value;
}
