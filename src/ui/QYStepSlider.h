#pragma once

#include <QSlider>

// A horizontal slider over from..to in steps of 1/stepsPerUnit that reports
// once, when the knob is let go (valueChanged); its positions count steps
// (0.7 on a slider of hundredths is position 70). Its value is the one it was
// given until the knob moves to another step, so a stored 0.255 on a slider of
// hundredths stays 0.255 when nothing moved it; a moved knob gives the step's
// value exactly as its decimal reads.
class QYStepSlider : public QSlider {
    Q_OBJECT
  public:
    QYStepSlider(double from, double to, int stepsPerUnit, double value, QWidget *parent = nullptr);

    double doubleValue() const { return value_; }
    // Shows the value exactly, as if given at creation; reports nothing.
    void setDoubleValue(double value);

  private:
    double stepValue(int step) const;

    int stepsPerUnit_;
    double value_;
};
