/*
 * Paints the translucent rounded backdrop of a floating panel and builds the fixed light or dark
 * palette that its child widgets inherit. Material and appearance are settled at construction;
 * tint and opacity can change later, each change scheduling a repaint that reads them afresh.
 */
#include "ui/QYVisualEffectView.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

QColor materialTone(QYMaterial material, bool dark) {
    if (material == QYMaterial::HUDWindow)
        return dark ? QColor(30, 30, 32, 220) : QColor(240, 240, 242, 225);
    return dark ? QColor(44, 44, 46, 235) : QColor(246, 246, 248, 240);
}

} // namespace

QPalette QYAppearancePalette(bool dark) {
    // Only the accent is read from the application, at the time of the call; a palette built
    // earlier keeps the accent it was given.
    const QColor accent = QApplication::palette().color(QPalette::Highlight);
    QPalette palette;
    // Setting a role without a colour group covers active, inactive and disabled alike, so these
    // colours hold in all three states.
    const auto set = [&palette](QPalette::ColorRole role, QColor color) { palette.setColor(role, color); };
    set(QPalette::Window, dark ? QColor(40, 40, 42) : QColor(236, 236, 236));
    set(QPalette::WindowText, dark ? QColor(235, 235, 237) : QColor(20, 20, 22));
    set(QPalette::Base, dark ? QColor(30, 30, 30) : QColor(255, 255, 255));
    set(QPalette::Text, dark ? QColor(245, 245, 245) : QColor(10, 10, 10));
    set(QPalette::Button, dark ? QColor(72, 72, 76) : QColor(246, 246, 246));
    set(QPalette::ButtonText, dark ? QColor(235, 235, 237) : QColor(20, 20, 22));
    set(QPalette::PlaceholderText, dark ? QColor(235, 235, 237, 128) : QColor(20, 20, 22, 128));
    set(QPalette::Highlight, accent);
    set(QPalette::HighlightedText, QColor(255, 255, 255));
    return palette;
}

QYVisualEffectView::QYVisualEffectView(QYMaterial material, bool dark, QWidget *parent)
    : QWidget(parent), material_(material), dark_(dark) {
    setPalette(QYAppearancePalette(dark));
    // Lets what lies behind show through the corners outside the rounded shape and through the
    // partly transparent fills.
    setAttribute(Qt::WA_TranslucentBackground);
}

void QYVisualEffectView::setTint(const QColor &tint) {
    tint_ = tint;
    update();
}

void QYVisualEffectView::setOpacity(double opacity) {
    opacity_ = std::clamp(opacity, 0.0, 1.0);
    update();
}

void QYVisualEffectView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Scales the alpha of both fills below: at 0.5 the dark HUD tone's 220 paints as about 110.
    painter.setOpacity(opacity_);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), CornerRadius, CornerRadius);
    painter.fillPath(shape, materialTone(material_, dark_));
    if (tint_.alpha() > 0)
        painter.fillPath(shape, tint_);
}
