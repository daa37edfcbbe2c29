#pragma once

#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QImage>
#include <QPalette>
#include <QWidget>
#include <gtest/gtest.h>

// Light and dark palettes as the desktop would hand them over, and a fixture
// that restores the application palette after each test.
inline QPalette lightPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(236, 236, 236));
    p.setColor(QPalette::WindowText, QColor(20, 20, 20));
    p.setColor(QPalette::Base, QColor(255, 255, 255));
    p.setColor(QPalette::Text, QColor(10, 10, 10));
    p.setColor(QPalette::Button, QColor(240, 240, 240));
    p.setColor(QPalette::ButtonText, QColor(20, 20, 20));
    p.setColor(QPalette::Highlight, QColor(0, 100, 220));
    p.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    return p;
}

inline QPalette darkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(40, 40, 42));
    p.setColor(QPalette::WindowText, QColor(235, 235, 235));
    p.setColor(QPalette::Base, QColor(30, 30, 30));
    p.setColor(QPalette::Text, QColor(245, 245, 245));
    p.setColor(QPalette::Button, QColor(60, 60, 60));
    p.setColor(QPalette::ButtonText, QColor(235, 235, 235));
    p.setColor(QPalette::Highlight, QColor(10, 132, 255));
    p.setColor(QPalette::HighlightedText, QColor(250, 250, 250));
    return p;
}

class UiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = QApplication::palette();
        switchAppearance(lightPalette());
    }
    void TearDown() override { switchAppearance(saved_); }

    // The application palette reaches widgets through posted events, as it
    // does when the desktop switches between light and dark.
    static void switchAppearance(const QPalette &palette) {
        QApplication::setPalette(palette);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationPaletteChange);
    }

    // A host with a fixed, unmistakable background so tests can tell what a
    // view painted from what lies behind it.
    static constexpr QRgb hostBackground = qRgb(200, 0, 200);
    static std::unique_ptr<QWidget> host(QSize size) {
        auto widget = std::make_unique<QWidget>();
        QPalette p;
        p.setColor(QPalette::Window, QColor(hostBackground));
        widget->setPalette(p);
        widget->setAutoFillBackground(true);
        widget->resize(size);
        return widget;
    }

  private:
    QPalette saved_;
};

// Colours equal within a small rounding tolerance per channel.
inline ::testing::AssertionResult near(QColor actual, QColor expected, int tolerance = 3) {
    const bool same = std::abs(actual.red() - expected.red()) <= tolerance &&
                      std::abs(actual.green() - expected.green()) <= tolerance &&
                      std::abs(actual.blue() - expected.blue()) <= tolerance;
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << actual.name().toStdString() << " is not " << expected.name().toStdString();
}

// What a colour with alpha looks like painted over an opaque background.
inline QColor over(QColor top, QColor below) {
    const double a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + below.redF() * (1 - a),
                            top.greenF() * a + below.greenF() * (1 - a),
                            top.blueF() * a + below.blueF() * (1 - a));
}

inline QImage snapshot(QWidget &widget) {
    return widget.grab().toImage();
}

inline QColor pixel(const QImage &image, int x, int y) {
    return image.pixelColor(x, y);
}
