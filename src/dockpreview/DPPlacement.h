#pragma once

#include "dockpreview/LYDockTarget.h"
#include "platform/Displays.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <optional>

// Where the Dock preview's panel goes and how large it is: pure arithmetic
// over the target icon and the screens (global top-left coordinates; the
// screens' own frames are bottom-left, as the toolkit gives them).

// The screen whose frame meets the icon, first in list order; else the first
// (main) screen; none without screens.
std::optional<LYScreen> DPPreviewScreen(const LYDockTarget &target, const QList<LYScreen> &screens);
// The room a row of cards may take on that screen: its visible width less
// 40 pt, at least 260 pt (260 without a screen).
double DPMaxPanelWidth(const std::optional<LYScreen> &screen);
// The pixel size asked of the catalog for count windows' thumbnails, the same
// layout the panel's cards are drawn with.
QSizeF DPThumbnailPixels(const LYDockTarget &target, const QList<LYScreen> &screens, qint64 count,
                         double height);

// The body of the panel: window cards in rows (taller than fits: the visible
// height less 116, and the cards scroll), or the media card.
struct DPBody {
    qint64 columns = 1;
    QSizeF size;
    double documentHeight = 0; // the cards view's height
};
DPBody DPWindowBody(qint64 count, double height, const std::optional<LYScreen> &screen);
// The media card in place of count cards: keys and swipes still move the
// selection by a row of those cards.
DPBody DPMediaBody(qint64 count, double height, const std::optional<LYScreen> &screen);

// The space between icon and panel: 50 pt for a bottom Dock; beside a left or
// right Dock the application name's width plus 26, at least 50, so the Dock's
// name bubble stays uncovered.
double DPPanelGap(qint64 edge, double nameWidth);
// The panel's frame beside the icon, kept 12 pt inside the visible frame (the
// near edge wins when the panel is larger).
QRectF DPPanelFrame(qint64 edge, const QRectF &icon, const QSizeF &size, const QRectF &visibleFrame,
                    double gap);
