#pragma once

#include <QRectF>
#include <QString>
#include <QWidget>

// Where the display is drawn inside a view's bounds: the display's size scaled
// to fit the bounds inset by 16 horizontally and 20 vertically, centred; the
// zero rectangle for a display or inset bounds without area. The display's
// origin plays no part.
QRectF LYRegionDiagramScreen(const QRectF &bounds, const QRectF &screen);

// Where the target is drawn, given the display's diagram. Both rectangles in
// are top-left global coordinates (y down); the diagram and the result are in
// the view's bottom-left coordinates (y up), so the top of the display is the
// top of the diagram. Not clipped; zero for a display without area.
QRectF LYRegionDiagramTarget(const QRectF &target, const QRectF &screen, const QRectF &diagram);

// A small diagram of a display's usable area with a window or region on it,
// to scale. Detailed maps add the centre guides, the size text and a caption.
// For accessibility it is an image whose value spells the target's offsets,
// size and share of the display. Main thread only.
class LYRegionMapView : public QWidget {
    Q_OBJECT
  public:
    static inline const QString kAccessibilityLabel = QStringLiteral("窗口在显示器中的位置和大小预览");

    explicit LYRegionMapView(QWidget *parent = nullptr);

    // Both in top-left global coordinates; setting one repaints.
    QRectF screen() const { return screen_; }
    void setScreen(const QRectF &screen);
    QRectF target() const { return target_; }
    void setTarget(const QRectF &target);
    // Set once, right after creation.
    bool detailed() const { return detailed_; }
    void setDetailed(bool detailed) { detailed_ = detailed; }

    QString accessibilityValue() const;

  protected:
    void paintEvent(QPaintEvent *event) override;
    // Colours follow light and dark.
    void changeEvent(QEvent *event) override;

  private:
    QRectF screen_;
    QRectF target_;
    bool detailed_ = false;
};

// The map of the quick-layout page's region rows and of the region editor.
class QLPreview : public LYRegionMapView {
    Q_OBJECT
  public:
    using LYRegionMapView::LYRegionMapView;
};
