#pragma once

#include <QRectF>
#include <QSizeF>

// Where the window switcher and the Dock preview put their window cards, and
// the thumbnail sizes they ask for. Pure arithmetic that allocates nothing, so
// it may run for every card on every draw; a non-finite input never gives a
// non-finite size. Rects are in the cards view: origin top left, y down.

// The window switcher's picker: a paged grid of 16:10 thumbnails.
struct WindowPickerLayout {
    qint64 columns = 0;  // 1..6
    qint64 rows = 0;     // 1..3 shown
    qint64 pageSize = 0; // always three rows' worth
    double panelWidth = 0;
    double panelHeight = 0; // with the 42-pt page footer when there is more than one page
    double cardWidth = 0;
    double previewWidth = 0;  // cardWidth - 16
    double previewHeight = 0; // previewWidth * 10 / 16
};

// count windows, the "height" setting, and the room on the picker's screen.
WindowPickerLayout LYWindowPickerLayoutForItems(qint64 count, double height, double maxWidth,
                                                double maxHeight);

// Card index among count cards of one page: a 40-pt header, the preview, 8 pt
// below; a short last row is centred. The zero rect for an index outside the
// page or a layout without columns.
QRectF LYWindowPickerCardRect(qint64 index, qint64 count, const WindowPickerLayout &layout);

// The 16:10 preview inside a picker card.
QRectF LYWindowPickerPreviewRect(const QRectF &card);

// Pixels to ask the catalog for per thumbnail on a screen of that backing scale.
QSizeF LYWindowPickerCapturePixels(double scale, const WindowPickerLayout &layout);

// The Dock preview's row of cards beside the Dock icon, wrapping into rows.
struct DockCardLayout {
    qint64 columns = 0; // at least 1
    double panelWidth = 0;
    double previewWidth = 0; // the thumbnail box inside a card
};

// count windows, the Dock preview's "height" setting (used unclamped) and the
// panel's narrowest and widest width.
DockCardLayout LYPreviewLayoutForItems(qint64 count, double height, double minWidth, double maxWidth);

// Pixels for one Dock card's thumbnail box of that width (when it is known)
// on a screen of that backing scale.
QSizeF LYPreviewCapturePixels(double height, double scale, double width);

// The Dock card of item index among count in a cards view viewWidth wide, with
// columns cards per row (below 1 counts as 1) and the "height" setting: a
// 36-pt header above the thumbnail box, 14 pt below it, 18-pt margins; a
// short last row is centred. The zero rect for an index outside the list.
QRectF LYDockCardRect(qint64 index, qint64 count, qint64 columns, double viewWidth, double height);

// The thumbnail box inside a Dock card: 10 pt in from the sides, below the header.
QRectF LYDockThumbnailBox(const QRectF &card, double height);
