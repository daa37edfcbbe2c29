#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

// The materials of the floating panels: the window switcher's HUD and the
// Dock preview's popover.
enum class QYMaterial { HUDWindow, Popover };

// A palette of the light or dark appearance whatever the desktop's is, with
// the desktop's accent colour.
QPalette QYAppearancePalette(bool dark);

// The backdrop of a floating panel's content, standing in for a visual-effect
// view: the material's tone in the appearance, in the rounded shape of the
// panel's frame, with an optional tint over it and an opacity of its own (the
// backdrop's, not that of views placed above it). Its appearance is its
// palette, so the views inside it draw light or dark as it asks. Nothing
// behind the window is blurred: the material is a translucent fill.
class QYVisualEffectView : public QWidget {
    Q_OBJECT
  public:
    // The rounded frame of a titled panel clips its content to this radius.
    static constexpr double CornerRadius = 10;

    QYVisualEffectView(QYMaterial material, bool dark, QWidget *parent = nullptr);

    QYMaterial material() const { return material_; }
    bool dark() const { return dark_; }
    // The tint painted over the material; transparent for none.
    QColor tint() const { return tint_; }
    void setTint(const QColor &tint);
    double opacity() const { return opacity_; }
    void setOpacity(double opacity);

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    const QYMaterial material_;
    const bool dark_;
    QColor tint_ = Qt::transparent;
    double opacity_ = 1;
};
