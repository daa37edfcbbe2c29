#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>

// The display arrangement of a layout drawn as a small map: each display a
// rounded outline in the accent colour at its place in the global display
// space, with its name and resolution when there is room.
class QYDisplayView : public QWidget {
    Q_OBJECT
  public:
    explicit QYDisplayView(QWidget *parent = nullptr);

    const QJsonArray &displays() const { return displays_; }
    void setDisplays(const QJsonArray &displays);

    // What assistive technology reads: each display's name, size and place.
    QString accessibilityValue() const;
    // The frames the displays are drawn in (inset by 3), in list order;
    // empty when nothing is drawn.
    QList<QRectF> displayRects() const;

    // A display's name as the page shows it: "显示器" when missing, the
    // built-in panel's system names as "内建显示屏".
    static QString displayName(const QJsonObject &display);

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    QJsonArray displays_;
};
