#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>

class QPainter;
class QWidget;

// A run of text as a painter drew it: the characters the text layout handed
// to the paint engine together (one script, one direction), where its
// baseline starts, and whether its glyphs run right to left.
struct LYDrawnRun {
    QString text;
    QPointF at;
    bool rightToLeft = false;
};

// The runs of text that paint draws on a surface of that size, in the order
// drawn; nothing else of the drawing is kept.
QList<LYDrawnRun> LYDrawnText(const QSize &size, const std::function<void(QPainter &)> &paint);
// The runs of text the widget and its children draw.
QList<LYDrawnRun> LYDrawnText(QWidget &widget);

// The runs whose baseline starts inside area.
QList<LYDrawnRun> LYRunsIn(const QList<LYDrawnRun> &runs, const QRectF &area);
// The baselines the runs lie on, top to bottom, each once.
QList<double> LYBaselines(const QList<LYDrawnRun> &runs);
// What a reader sees of one line of runs: their texts from left to right,
// without the invisible isolate marks.
QString LYReadLine(QList<LYDrawnRun> runs);
// The characters of text that change how the text around them is laid out or
// show as boxes when drawn: control characters, line and paragraph
// separators, and the bidirectional embeddings and overrides.
QString LYLayoutCharacters(const QString &text);
// The same among the runs' texts.
QString LYLayoutCharacters(const QList<LYDrawnRun> &runs);
// The lines the runs lie on, top to bottom, each as a reader sees it.
QStringList LYReadLines(const QList<LYDrawnRun> &runs);
// What a reader sees of the widget's tool tip, read as one line (LYReadLine),
// shown as it shows when the pointer rests on the widget; empty when none
// shows.
QString LYDrawnToolTip(QWidget &widget);
