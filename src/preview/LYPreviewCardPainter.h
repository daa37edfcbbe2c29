#pragma once

#include "catalog/LYWindowItem.h"
#include "preview/PreviewCardPlacement.h"
#include "preview/PreviewGeometry.h"
#include "ui/QYColor.h"

#include <QList>
#include <QPalette>
#include <QRectF>
#include <optional>

class LYPreviewOwner;
class QFont;
class QPainter;
class QWidget;

// The line a picker without cards shows: the owner's message, else that the
// windows are still being read, else that none matched.
QString LYPickerEmptyText(const LYPreviewOwner *owner);
// The Dock style's footer line: with cards the owner's message or the key
// hints; without cards only whether the windows are still being read (the
// message is not shown then).
QString LYDockFooterText(const LYPreviewOwner *owner);

// One draw pass of a cards view: the window switcher's picker page or the
// Dock preview's cards, for the owner's state at that moment (no owner draws
// as an empty list). Colours follow the owner's "dark" setting and the view's
// palette; thumbnails land on the screen's pixel grid. Each draw answers the
// hit rects of the cards it drew, by item index. Main thread, inside the
// view's paint event.
class LYPreviewCardPainter {
  public:
    LYPreviewCardPainter(QPainter &painter, const LYPreviewOwner *owner, const QWidget &view);

    QList<QRectF> drawWindowPicker(const WindowPickerLayout &layout, qint64 firstVisibleIndex);
    QList<QRectF> drawDockCards();
    // The Dock style's status line under the cards.
    void drawFooter();

  private:
    void drawPickerCard(const LYWindowItem &item, const QRectF &card, bool selected);
    void drawPickerThumbnail(const LYWindowItem &item, const QRectF &content);
    void drawPickerPlaceholder(const LYWindowItem &item, const QRectF &content);
    void drawSelectionBadge(const QRectF &preview);
    void drawPickerPageFooter(const WindowPickerLayout &layout, qint64 first);
    void drawDockCard(const LYWindowItem &item, const QRectF &card, bool selected);
    void drawDockThumbnail(const LYWindowItem &item, const QRectF &box);
    void drawStatusBadge(const QString &text, const QRectF &box);
    void drawText(const QString &text, const QRectF &rect, const QFont &font, const QColor &color, int flags);
    std::optional<LYKeepSizeFrames> keepSize(const LYWindowItem &item) const;
    QColor color(QYColorRole role, double alpha) const;
    // The owner's value for the dark (first) or light appearance.
    double pick(double dark, double light) const { return dark_ ? dark : light; }

    QPainter &painter_;
    const LYWindowItems &items_;
    const LYPreviewOwner *owner_;
    QSizeF viewSize_;
    QPalette palette_;
    double scale_;
    bool dark_;
    bool keepSize_;
    bool increaseContrast_;
    double height_;
    QSizeF largestFrame_;
};
