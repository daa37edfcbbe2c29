#pragma once

#include <QList>
#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <algorithm>

// What a test says about a display it plugs in.
struct SimDisplaySpec {
    QRectF bounds{};     // global, origin at the top left of the main display, y down
    QString name{};      // the screen's localized name; empty: "Sim Display <id>"
    QString uuid{};      // empty: a stable UUID made from the display number
    bool hasUUID = true; // false: the system gives this display no UUID
    double rotation = 0;
    QMarginsF reserved{0, 25, 0, 0}; // menu bar and Dock, taken from the visible frame
    double backingScale = 2;
};

// A display of the simulated world.
struct SimDisplay {
    quint32 id = 0;
    QString uuid; // null when the display has none
    QRectF bounds;
    double rotation = 0;
    quint32 mirrorOf = 0;
    QString name;
    QMarginsF reserved;
    double backingScale = 2;
};

// The index of the area holding most of frame (the first of equals); -1 when
// none holds any of it. A window belongs to the display found so.
inline qsizetype SimLargestOverlap(const QList<QRectF> &areas, const QRectF &frame) {
    qsizetype best = -1;
    double bestArea = 0;
    for (qsizetype i = 0; i < areas.size(); ++i) {
        const QRectF overlap = areas[i].intersected(frame);
        if (overlap.width() * overlap.height() > bestArea) {
            bestArea = overlap.width() * overlap.height();
            best = i;
        }
    }
    return best;
}

// Where a window of an unplugged display goes, as the window server gathers
// them: into the visible frame `to` (the main display's), at the place it had
// in the visible frame `from` it left, moved in as far as it must and its size
// kept where it fits.
inline QRectF SimGatheredFrame(const QRectF &frame, const QRectF &from, const QRectF &to) {
    const QSizeF size = frame.size().boundedTo(to.size());
    const QPointF wanted = to.topLeft() + (frame.topLeft() - from.topLeft());
    return QRectF(QPointF(std::clamp(wanted.x(), to.left(), to.right() - size.width()),
                          std::clamp(wanted.y(), to.top(), to.bottom() - size.height())),
                  size);
}
