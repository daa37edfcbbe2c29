#pragma once

#include "catalog/LYWindowItem.h"
#include "preview/LYPreviewOwner.h"

#include <QColor>
#include <QImage>
#include <QJsonObject>
#include <QStringList>
#include <memory>

// An owner that records what the cards view tells it, in order, as short
// lines ("select 3 preview", "commit", "mouse right", ...), and selects as the
// real owners do (the view's hover rule depends on it).
class PreviewOwnerFake : public LYPreviewOwner {
  public:
    void setLastScroll(double uptime) override { scrolledAt = uptime; }
    void select(qint64 index, bool preview) override {
        calls << QStringLiteral("select %1%2").arg(index).arg(preview ? " preview" : "");
        selection = index;
    }
    void execute(const QString &action) override { calls << "execute " + action; }
    void commit() override { calls << "commit"; }
    void mouseAction(const QString &input) override { calls << "mouse " + input; }
    void clickedWindow(qint64 index) override { calls << QStringLiteral("window %1").arg(index); }
    void clickedControl(qint64 tag) override { calls << QStringLiteral("control %1").arg(tag); }
    const QJsonObject &config() const override { return settings; }
    const LYWindowItems &items() const override { return windows; }
    qint64 columns() const override { return perRow; }
    qint64 selected() const override { return selection; }
    QString message() const override { return line; }
    bool opening() const override { return reading; }
    double lastScroll() const override { return scrolledAt; }
    void changePreviewPage(qint64 step) override { calls << QStringLiteral("page %1").arg(step); }

    // Takes the recorded calls.
    QStringList take() { return std::exchange(calls, {}); }

    QJsonObject settings{{"dark", false}, {"height", 120}, {"keepSize", false}};
    LYWindowItems windows;
    qint64 perRow = 1;
    qint64 selection = 0;
    QString line;
    bool reading = false;
    double scrolledAt = 0;
    QStringList calls;
};

// A window of an application; a picture only when given one.
inline LYWindowItemRef previewWindow(const QString &title, const QString &appName = QStringLiteral("备忘录"),
                                     QSizeF size = QSizeF(800, 500)) {
    auto item = std::make_shared<LYWindowItem>();
    item->title = title;
    item->appName = appName;
    item->frame = QRectF(QPointF(100, 100), size);
    return item;
}

inline LYWindowItems previewWindows(int count) {
    LYWindowItems items;
    for (int i = 0; i < count; ++i)
        items.append(previewWindow(QStringLiteral("窗口 %1").arg(i + 1)));
    return items;
}

// A picture that shows every resampling: single pixels alternating two colours.
inline QImage checkerPicture(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y, (x + y) % 2 ? QColor(250, 40, 40) : QColor(20, 20, 230));
    return image;
}
