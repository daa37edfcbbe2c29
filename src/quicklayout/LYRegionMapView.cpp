/*
 * Draws a scaled picture of a display with a target rectangle on it, and puts the same two
 * rectangles into words for screen readers. The setters store a rectangle and ask for a repaint;
 * paintEvent then fits the display into the widget, maps the target with the scale of that fit and
 * turns both from y-up to y-down just before drawing. The accessible interface reads the view's
 * current rectangles on request, so picture and spoken value share one state.
 */
#include "quicklayout/LYRegionMapView.h"

#include "base/LYNumberText.h"
#include "ui/QYColor.h"
#include "ui/QYFont.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

// The view as an image with a value, for screen readers.
class RegionMapAccessible : public QAccessibleWidget {
  public:
    explicit RegionMapAccessible(LYRegionMapView *view)
        : QAccessibleWidget(view, QAccessible::Graphic, LYRegionMapView::kAccessibilityLabel) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value)
            return static_cast<LYRegionMapView *>(widget())->accessibilityValue();
        return QAccessibleWidget::text(kind);
    }
};

// Null for another kind of object leaves it to Qt's other factories; the cast also accepts
// subclasses, so QLPreview gets the same interface.
QAccessibleInterface *accessibleFactory(const QString &, QObject *object) {
    auto *view = qobject_cast<LYRegionMapView *>(object);
    return view ? new RegionMapAccessible(view) : nullptr;
}

// A share of the display in per cent; 0 for a display without that extent.
double share(double part, double whole) {
    return whole > 0 ? part * 100 / whole : 0;
}

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(color.alphaF() * alpha);
    return color;
}

} // namespace

QRectF LYRegionDiagramScreen(const QRectF &bounds, const QRectF &screen) {
    const QRectF inner = bounds.adjusted(16, 20, -16, -20);
    if (screen.width() <= 0 || screen.height() <= 0 || inner.width() <= 0 || inner.height() <= 0)
        return QRectF();
    // The smaller ratio lets both sides fit. Bounds of 432 × 240 leave 400 × 200 inside; a 1600 ×
    // 1000 display gives min(0.25, 0.2) = 0.2 and is drawn 320 × 200 at (56, 20).
    const double k = std::min(inner.width() / screen.width(), inner.height() / screen.height());
    const QSizeF size = screen.size() * k;
    return QRectF(bounds.x() + bounds.width() / 2 - size.width() / 2,
                  bounds.y() + bounds.height() / 2 - size.height() / 2, size.width(), size.height());
}

QRectF LYRegionDiagramTarget(const QRectF &target, const QRectF &screen, const QRectF &diagram) {
    if (screen.width() <= 0 || screen.height() <= 0)
        return QRectF();
    // The diagram has the display's proportions, so the scale of the widths serves the heights
    // too. For a 1600 × 1000 display at the origin drawn 320 × 200 at (56, 20), an 800 × 500
    // target in the top-left corner gets y = 20 + 200 - 500 × 0.2 = 120, the upper half in y-up
    // terms.
    const double k = diagram.width() / screen.width();
    return QRectF(diagram.x() + (target.x() - screen.x()) * k,
                  diagram.y() + diagram.height() - (target.y() - screen.y() + target.height()) * k,
                  target.width() * k, target.height() * k);
}

LYRegionMapView::LYRegionMapView(QWidget *parent) : QWidget(parent) {
    // A static's initialiser runs once, so further views do not register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    (void)installed;
}

void LYRegionMapView::setScreen(const QRectF &screen) {
    screen_ = screen;
    update();
}

void LYRegionMapView::setTarget(const QRectF &target) {
    target_ = target;
    update();
}

QString LYRegionMapView::accessibilityValue() const {
    return QStringLiteral("距左侧 %1，距顶部 %2，宽 %3，高 %4，占显示器宽度 %5%、高度 %6%")
        .arg(LYFormatFixed(target_.x() - screen_.x(), 0), LYFormatFixed(target_.y() - screen_.y(), 0),
             LYFormatFixed(target_.width(), 0), LYFormatFixed(target_.height(), 0),
             LYFormatFixed(share(target_.width(), screen_.width()), 0),
             LYFormatFixed(share(target_.height(), screen_.height()), 0));
}

void LYRegionMapView::paintEvent(QPaintEvent *) {
    const QRectF diagram = LYRegionDiagramScreen(QRectF(rect()), screen_);
    if (diagram.isEmpty())
        return;
    // The diagram functions count y upwards from the bottom edge, as the
    // original's unflipped view does; the painter counts downwards.
    const auto flip = [h = double(height())](const QRectF &r) {
        return QRectF(r.x(), h - r.y() - r.height(), r.width(), r.height());
    };
    // Colours are resolved anew in each paint, which is why a palette change needs no more than an
    // update.
    const QPalette &colours = palette();
    const QColor separator = QYColor(QYColorRole::Separator).resolve(colours);
    const QColor accent = QYColor(QYColorRole::Accent).resolve(colours);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF display = flip(diagram);
    QPainterPath outline;
    outline.addRoundedRect(display, 6, 6);
    painter.fillPath(outline, withAlpha(QYColor(QYColorRole::ControlBackground).resolve(colours), 0.8));
    painter.strokePath(outline, QPen(separator, 1));

    // The clip cuts a target that reaches past the display at the rounded outline. It has to be
    // undone by the restore below, because the caption stands outside that outline.
    painter.save();
    painter.setClipPath(outline);
    if (detailed_) {
        QPen guide(withAlpha(separator, 0.6), 1);
        guide.setDashPattern({4, 5});
        guide.setDashOffset(0);
        painter.setPen(guide);
        painter.drawLine(QPointF(display.center().x(), display.bottom()),
                         QPointF(display.center().x(), display.top()));
        painter.drawLine(QPointF(display.left(), display.center().y()),
                         QPointF(display.right(), display.center().y()));
    }
    const QRectF t = LYRegionDiagramTarget(target_, screen_, diagram);
    QPainterPath region;
    region.addRoundedRect(flip(t), 3, 3);
    painter.fillPath(region, withAlpha(accent, 0.22));
    painter.strokePath(region, QPen(accent, detailed_ ? 2.5 : 1.4));
    if (detailed_ && t.width() > 105 && t.height() > 45) {
        painter.setPen(QYColor(QYColorRole::Label).resolve(colours));
        painter.setFont(QYSystemFont(16, QFont::DemiBold));
        // The text box is laid out in the y-up space of t, 24 high around its middle, and flipped
        // as a whole like the region itself.
        painter.drawText(flip(QRectF(t.x() + 5, t.y() + t.height() / 2 - 12, t.width() - 10, 24)),
                         Qt::AlignCenter,
                         QStringLiteral("%1 × %2").arg(LYFormatFixed(target_.width(), 0),
                                                       LYFormatFixed(target_.height(), 0)));
    }
    painter.restore();

    if (detailed_) {
        // Standing on the diagram's top edge, 4 points above it.
        painter.setPen(QYColor(QYColorRole::SecondaryLabel).resolve(colours));
        const QFont caption = QYSystemFont(10);
        painter.setFont(caption);
        // drawText takes the baseline here, so the font's descent is subtracted as well to keep
        // the gap below the lowest glyph parts.
        const QPointF baseline(display.left(), display.top() - 4 - QFontMetricsF(caption).descent());
        painter.drawText(baseline, QStringLiteral("显示器可用区域 · 左上角为起点"));
    }
}

void LYRegionMapView::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        update();
}
