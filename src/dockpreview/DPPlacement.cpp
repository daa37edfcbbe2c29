/*
 * Computes the preview panel's size and place from the icon, the screens and the card count,
 * keeping no state. The body comes first, from DPWindowBody or DPMediaBody; its size then goes
 * into DPPanelFrame with the gap from DPPanelGap. DPThumbnailPixels makes the same layout call as
 * DPWindowBody, and the two must keep the same arguments or the pictures stop matching the cards.
 */
#include "dockpreview/DPPlacement.h"

#include "preview/PreviewGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMinWidth = 260;
constexpr double kScreenMargin = 40;
constexpr double kBottomGap = 50;
constexpr double kNameGap = 26;
constexpr double kInset = 12;
constexpr double kMediaWidth = 420;
constexpr double kMediaHeight = 230;

// At most far − extent, then at least near.
double clampInto(double value, double nearEdge, double farEdge, double extent) {
    // The near edge is applied last: a 400 pt panel in a range of 0 to 300 gets -112 from the far
    // edge, then 12.
    return std::max(std::min(value, farEdge - kInset - extent), nearEdge + kInset);
}

} // namespace

std::optional<LYScreen> DPPreviewScreen(const LYDockTarget &target, const QList<LYScreen> &screens) {
    if (screens.isEmpty())
        return std::nullopt;
    // Screen frames are converted first because the icon is in top-left coordinates; an icon
    // across two screens takes the earlier one.
    for (const LYScreen &screen : screens)
        if (LYTopLeftFrame(screen.frame, screens).intersects(target.frame))
            return screen;
    return screens.first();
}

double DPMaxPanelWidth(const std::optional<LYScreen> &screen) {
    return screen ? std::max(screen->visibleFrame.width() - kScreenMargin, kMinWidth) : kMinWidth;
}

QSizeF DPThumbnailPixels(const LYDockTarget &target, const QList<LYScreen> &screens, qint64 count,
                         double height) {
    const std::optional<LYScreen> screen = DPPreviewScreen(target, screens);
    const DockCardLayout layout = LYPreviewLayoutForItems(count, height, kMinWidth, DPMaxPanelWidth(screen));
    return LYPreviewCapturePixels(height, screen ? screen->backingScale : 1, layout.previewWidth);
}

DPBody DPWindowBody(qint64 count, double height, const std::optional<LYScreen> &screen) {
    const DockCardLayout layout = LYPreviewLayoutForItems(count, height, kMinWidth, DPMaxPanelWidth(screen));
    DPBody body;
    body.columns = std::max<qint64>(1, layout.columns);
    // Rounds up: 7 cards in 3 columns make (7 + 2) / 3 = 3 rows. A count of zero still gives one
    // row, and the minimum of one column above keeps the division valid.
    const qint64 rows = std::max<qint64>(1, (count + body.columns - 1) / body.columns);
    // At height 150, three rows need 214 * 3 + 22 = 664 pt.
    body.documentHeight = (height + 64) * double(rows) + 22;
    const double room = screen ? screen->visibleFrame.height() - 116 : body.documentHeight;
    body.size = QSizeF(layout.panelWidth, std::min(room, body.documentHeight));
    return body;
}

DPBody DPMediaBody(qint64 count, double height, const std::optional<LYScreen> &screen) {
    DPBody body;
    body.columns = DPWindowBody(count, height, screen).columns;
    body.size = QSizeF(std::min(kMediaWidth, DPMaxPanelWidth(screen)), kMediaHeight);
    return body;
}

double DPPanelGap(qint64 edge, double nameWidth) {
    // Beside a left or right Dock, a name 80 pt wide gives 106, while one of 20 pt stays at 50.
    return edge == 0 ? kBottomGap : std::max(nameWidth + kNameGap, kBottomGap);
}

QRectF DPPanelFrame(qint64 edge, const QRectF &icon, const QSizeF &size, const QRectF &visibleFrame,
                    double gap) {
    const double w = size.width(), h = size.height();
    double x = 0, y = 0;
    switch (edge) {
    case 1:
        x = icon.right() + gap;
        y = icon.center().y() - h / 2;
        break;
    case 2:
        x = icon.left() - gap - w;
        y = icon.center().y() - h / 2;
        break;
    default:
        x = icon.center().x() - w / 2;
        y = icon.top() - kBottomGap - h;
        break;
    }
    x = clampInto(x, visibleFrame.left(), visibleFrame.right(), w);
    y = clampInto(y, visibleFrame.top(), visibleFrame.bottom(), h);
    return QRectF(x, y, w, h);
}
