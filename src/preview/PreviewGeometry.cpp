/*
 * Computes where window cards go and how many pixels their thumbnails need, in two sets of
 * functions that share only the backing-scale rule. In each set a layout function first picks the
 * columns and the panel size, then a card function places one index at a time from those numbers.
 * The offsets in the card functions must therefore keep matching the layout formulas. Nothing is
 * remembered between calls.
 */
#include "preview/PreviewGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double gap = 16;         // between cards, across and down
constexpr double sideMargins = 40; // 20 pt on each side
constexpr double cardChrome = 48;  // 40-pt header above the preview, 8 pt below
constexpr double footerHeight = 42;
constexpr double thumbnailInsets = 12; // 6 pt around the thumbnail inside its preview

// There is one gap fewer than there are columns: three 220-pt cards take 660 + 40 + 32 = 732.
double rowWidth(qint64 columns, double cardWidth) {
    return double(columns) * cardWidth + sideMargins + gap * double(columns - 1);
}

// The scale of a backing store, 2 when unknown.
double screenScale(double scale) {
    // A finite scale of 0 or below becomes 1; only a non-finite one counts as unknown.
    return std::isfinite(scale) ? std::clamp(scale, 1.0, 3.0) : 2.0;
}

} // namespace

WindowPickerLayout LYWindowPickerLayoutForItems(qint64 count, double height, double maxWidth,
                                                double maxHeight) {
    const double roomWidth = std::isfinite(maxWidth) ? std::clamp(std::floor(maxWidth), 200.0, 1620.0) : 1200;
    // The 40 taken off here is the vertical margin that panelHeight adds back at the end.
    const double roomHeight = std::isfinite(maxHeight) ? std::max(std::floor(maxHeight), 160.0) - 40 : 760;
    const double baseHeight = std::isfinite(height) ? std::clamp(height, 80.0, 300.0) + cardChrome : 168;

    WindowPickerLayout layout;
    // n cards of 180 pt with their gaps and margins take 196n + 24, so a room of 1200 fits exactly
    // 6.
    const qint64 fitting = std::max<qint64>(qint64((roomWidth - 24) / 196), 1);
    layout.columns = std::min({fitting, std::max<qint64>(count, 1), qint64(6)});
    const double naturalCard = std::clamp(baseHeight * 1.6 + 16, 220.0, 520.0);
    // A lone 284.8-pt card needs only 324.8, so the 420 minimum widens the panel and the card is
    // stretched to 380. The room still wins over the minimum.
    layout.panelWidth =
        std::min(roomWidth, std::max(rowWidth(layout.columns, naturalCard), std::min(420.0, roomWidth)));
    const qint64 wanted = count > 0 ? (count - 1) / layout.columns + 1 : 0; // ceil, without overflow
    layout.rows = std::clamp<qint64>(wanted, 1, 3);
    layout.pageSize = 3 * layout.columns;
    layout.cardWidth =
        (layout.panelWidth - sideMargins - gap * double(layout.columns - 1)) / double(layout.columns);
    layout.previewWidth = layout.cardWidth - 16;
    layout.previewHeight = layout.previewWidth * 10 / 16;

    const double footer = count > layout.pageSize ? footerHeight : 0;
    // Too tall for the room: rebuild from the tallest preview that fits, unless
    // that preview would be too small to show anything.
    const double fittingHeight =
        (roomHeight - footer - gap * double(layout.rows - 1)) / double(layout.rows) - cardChrome;
    if (fittingHeight >= 24 && layout.previewHeight > fittingHeight) {
        // With 20 windows in a 1200 by 498 room, three rows leave (458 - 42 - 32) / 3 - 48 = 80
        // for a preview of 102.5. Cards shrink to 144 wide and the panel to 984.
        layout.previewHeight = fittingHeight;
        layout.cardWidth = 1.6 * fittingHeight + 16;
        layout.panelWidth = rowWidth(layout.columns, layout.cardWidth);
        layout.previewWidth = layout.cardWidth - 16;
    }
    layout.panelHeight = double(layout.rows) * (cardChrome + layout.previewHeight) + sideMargins +
                         gap * double(layout.rows - 1) + footer;
    return layout;
}

QRectF LYWindowPickerCardRect(qint64 index, qint64 count, const WindowPickerLayout &layout) {
    if (index < 0 || index >= count || layout.columns <= 0)
        return {};
    const qint64 row = index / layout.columns;
    const qint64 column = index % layout.columns;
    const qint64 inRow = std::min(layout.columns, count - row * layout.columns);
    const double pitch = layout.cardWidth + gap;
    // The empty places of a short row are split between both sides: with 5 cards in 3 columns, the
    // second row holds 2 and moves right by half a pitch.
    const double x = double(column) * pitch + double(layout.columns - inRow) * pitch / 2 + 20;
    const double y = double(row) * (layout.previewHeight + 64) + 20;
    return {x, y, layout.cardWidth, layout.previewHeight + cardChrome};
}

QRectF LYWindowPickerPreviewRect(const QRectF &card) {
    const double width = std::max(card.width() - 16, 1.0);
    return {card.x() + 8, card.y() + 40, width, width * 10 / 16};
}

QSizeF LYWindowPickerCapturePixels(double scale, const WindowPickerLayout &layout) {
    const double s = screenScale(scale);
    return {std::max(std::floor(s * (layout.previewWidth - thumbnailInsets)), 1.0),
            std::max(std::floor(s * (layout.previewHeight - thumbnailInsets)), 1.0)};
}

DockCardLayout LYPreviewLayoutForItems(qint64 count, double height, double minWidth, double maxWidth) {
    // fmax/fmin let a NaN argument lose instead of spreading.
    const double slot = std::fmax(1.67 * height + 20, 180) + 14;
    // Kept a double until it is known to be small, so no non-finite quotient
    // becomes an integer; an unknown room fits one card.
    const double quotient = std::trunc((maxWidth - 22) / slot);
    const double fitting = std::isnan(quotient) ? 1 : std::min(double(count), quotient);
    DockCardLayout layout;
    layout.columns = fitting >= 2 ? qint64(fitting) : 1;
    const double columns = double(layout.columns);
    // maxWidth is applied last, so it wins over minWidth.
    layout.panelWidth = std::fmin(maxWidth, std::fmax(slot * columns + 22, minWidth));
    layout.previewWidth = (layout.panelWidth - 36 - 14 * (columns - 1)) / columns - 20;
    return layout;
}

QSizeF LYPreviewCapturePixels(double height, double scale, double width) {
    const double h = std::isfinite(height) ? std::clamp(height, 80.0, 300.0) : 120;
    const double s = screenScale(scale);
    const double w = std::isfinite(width) && width > 0 ? width : std::max(1.67 * h, 364.0);
    return {std::ceil(w * s), std::ceil(h * s)};
}

QRectF LYDockCardRect(qint64 index, qint64 count, qint64 columns, double viewWidth, double height) {
    if (index < 0 || index >= count)
        return {};
    const qint64 perRow = std::max<qint64>(columns, 1);
    // This is the layout's division again: given its panelWidth and columns, the card comes out 20
    // wider than previewWidth.
    const double cardWidth = (viewWidth - 36 - 14 * double(perRow - 1)) / double(perRow);
    const qint64 row = index / perRow;
    const qint64 column = index % perRow;
    const qint64 inRow = std::min(perRow, count - row * perRow);
    const double pitch = cardWidth + 14;
    const double x = double(column) * pitch + double(perRow - inRow) * pitch / 2 + 18;
    const double y = double(row) * (height + 64) + 18;
    return {x, y, cardWidth, height + 50};
}

QRectF LYDockThumbnailBox(const QRectF &card, double height) {
    return {card.x() + 10, card.y() + 36, card.width() - 20, height};
}
