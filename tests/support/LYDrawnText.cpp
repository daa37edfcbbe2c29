/*
 * Captures the text that painting code or a widget draws, producing no pixels, and rebuilds from
 * it the lines a reader would see. A QPainter opened on RecordingDevice sends its text items to
 * RecordingEngine, which stores them as runs in device coordinates; LYDrawnText then returns a
 * copy of these. The other functions filter runs, group them by baseline and order them by x.
 */
#include "support/LYDrawnText.h"

#include <QApplication>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>
#include <QToolTip>
#include <QWidget>
#include <algorithm>

namespace {

// Keeps the text items and draws nothing; it claims every feature, so the
// painter hands it the text as text rather than as paths.
class RecordingEngine : public QPaintEngine {
  public:
    RecordingEngine() : QPaintEngine(AllFeatures) {}

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    // The transform is replaced only when flagged as changed; otherwise the last one stays in
    // force for the text items that follow.
    void updateState(const QPaintEngineState &state) override {
        if (state.state() & DirtyTransform)
            transform_ = state.transform();
    }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath &) override {}
    void drawRects(const QRectF *, int) override {}
    void drawLines(const QLineF *, int) override {}
    void drawEllipse(const QRectF &) override {}
    void drawPoints(const QPointF *, int) override {}
    // Under a translation of (10, 20), an item drawn at (0, 12) is stored at (10, 32).
    void drawTextItem(const QPointF &at, const QTextItem &item) override {
        // The item's place is in the painter's coordinates; its state's
        // transformation (the child widget's offset among them) maps it.
        runs.append({item.text(), transform_.map(at), item.renderFlags().testFlag(QTextItem::RightToLeft)});
    }
    Type type() const override { return User; }

    QList<LYDrawnRun> runs;

  private:
    QTransform transform_;
};

class RecordingDevice : public QPaintDevice {
  public:
    explicit RecordingDevice(const QSize &size) : size_(size) {}
    ~RecordingDevice() override = default;

    QPaintEngine *paintEngine() const override { return &engine; }
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmWidthMM:
            // Millimetres at the 96 dpi reported below: 254 / 960 is 25.4 / 96, so 960 pixels give
            // 254 mm.
            return size_.width() * 254 / 960;
        case PdmHeightMM:
            return size_.height() * 254 / 960;
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        // Qt divides this value by the same scale to get a fractional ratio, so the scale itself
        // stands for a ratio of 1.
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

    // Mutable because paintEngine() is const yet must return a writable engine. The device owns
    // it, so the runs have to be copied out before the device goes.
    mutable RecordingEngine engine;

  private:
    QSize size_;
};

bool isolateMark(QChar c) {
    return c.unicode() >= 0x2066 && c.unicode() <= 0x2069;
}

} // namespace

QList<LYDrawnRun> LYDrawnText(const QSize &size, const std::function<void(QPainter &)> &paint) {
    RecordingDevice device(size);
    {
        // The inner scope ends the painter before the runs are read and before the device is
        // destroyed.
        QPainter painter(&device);
        paint(painter);
    }
    return device.engine.runs;
}

QList<LYDrawnRun> LYDrawnText(QWidget &widget) {
    RecordingDevice device(widget.size());
    widget.render(&device);
    return device.engine.runs;
}

QList<LYDrawnRun> LYRunsIn(const QList<LYDrawnRun> &runs, const QRectF &area) {
    QList<LYDrawnRun> inside;
    // Only the starting point counts, and the border belongs to the area: with (0, 0, 100, 20) a
    // run at (100, 20) is kept, one starting at x = -1 is not, however far it reaches in.
    for (const LYDrawnRun &run : runs)
        if (area.contains(run.at))
            inside.append(run);
    return inside;
}

QList<double> LYBaselines(const QList<LYDrawnRun> &runs) {
    QList<double> lines;
    // Baselines are compared exactly, so 12 and 12.5 make two lines. LYReadLines uses the same
    // comparison, which puts each run on one line only.
    for (const LYDrawnRun &run : runs)
        if (!lines.contains(run.at.y()))
            lines.append(run.at.y());
    std::sort(lines.begin(), lines.end());
    return lines;
}

QString LYReadLine(QList<LYDrawnRun> runs) {
    // Stable, so runs starting at the same x keep the order they were drawn in. Only whole runs
    // move; the characters within a run stay as the text item gave them.
    std::stable_sort(runs.begin(), runs.end(),
                     [](const LYDrawnRun &a, const LYDrawnRun &b) { return a.at.x() < b.at.x(); });
    QString line;
    for (const LYDrawnRun &run : runs)
        line += run.text;
    line.removeIf(isolateMark);
    return line;
}

QString LYLayoutCharacters(const QString &text) {
    QString found;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Tab and newline count as control characters here. The isolate marks lie above 0x202E and
        // are not reported.
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029 ||
            (u >= 0x202A && u <= 0x202E))
            found += c;
    }
    return found;
}

QString LYLayoutCharacters(const QList<LYDrawnRun> &runs) {
    QString found;
    for (const LYDrawnRun &run : runs)
        found += LYLayoutCharacters(run.text);
    return found;
}

QStringList LYReadLines(const QList<LYDrawnRun> &runs) {
    QStringList lines;
    for (const double baseline : LYBaselines(runs)) {
        QList<LYDrawnRun> line;
        for (const LYDrawnRun &run : runs)
            if (run.at.y() == baseline)
                line.append(run);
        lines.append(LYReadLine(line));
    }
    return lines;
}

QString LYDrawnToolTip(QWidget &widget) {
    // The tip opens in a window of Qt's own, found below by its object name among the top-level
    // widgets.
    QToolTip::showText(QPoint(0, 0), widget.toolTip(), &widget);
    QString seen;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->objectName() == QStringLiteral("qtooltip_label") && window->isVisible())
            seen = LYReadLine(LYDrawnText(*window));
    QToolTip::hideText();
    return seen;
}
