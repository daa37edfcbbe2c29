#pragma once

#include <QColor>
#include <QColorSpace>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <optional>

class QPainter;

// The height of a window's title bar in points: the band a drag grabs.
constexpr double SimWindowTitleBarHeight = 28;

// The row a settings pane shows for one application: its name and icon's
// colour, and the switch of the pane's permission.
struct SimPaneRow {
    QString application{};
    QColor color{};
    bool on = false;
    bool operator==(const SimPaneRow &) const = default;
};

// Where a settings pane's switch lies in a window of that size, in the
// window's points from its top left: at the right end of the row under the
// title bar.
QRectF SimPaneSwitchFrame(const QSizeF &windowSize);

// What the picture of one simulated window shows.
struct SimWindowLook {
    QColor color{};  // its application's colour
    QString title{}; // another program's: one line in the title bar, as drawn names are
    QSizeF size{};   // its frame's size in points, written in the middle
    QColorSpace colorSpace{QColorSpace::SRgb}; // the space the picture is tagged with
    bool key = true;                           // the focused window of the frontmost application
    std::optional<SimPaneRow> paneRow{};       // a settings pane's row, under the title bar
};

// The one drawing of a simulated window, shared by the screen-capture
// service and anything else that shows the simulated desktop: a body of the
// application's colour, a darker title bar with the title (grey when the
// window is not key), and the window's size in points ("800 × 600") in the
// middle, so a scaled picture still says which window and how large it was;
// the size is written as large as the window allows, up to a bound in the
// pixels the painter draws in; a settings pane shows its row with the switch
// under the title bar.
// Drawn at `pixels` (the whole picture, stretched when its proportions differ
// from the window's), tagged with the look's colour space. A null image for
// an empty pixel size. Any thread.
QImage SimWindowPicture(const SimWindowLook &look, const QSize &pixels);

// The same drawing into painter, filling frame (in the painter's coordinates).
void SimPaintWindow(QPainter &painter, const SimWindowLook &look, const QRectF &frame);
