/*
 * Lays out and paints a button's face in one pass: a bezel unless the button is flat, then icon,
 * then title. The title is elided first, because the width of what remains decides where icon and
 * title start as one block.
 */
#include "ui/LYNavigationCell.h"

#include "ui/LYNavigationButton.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace {

constexpr int imageSpacing = 6;

} // namespace

void LYNavigationCell::drawWithFrame(QPainter &painter, const QRectF &frame,
                                     const LYNavigationButton &view) const {
    const QRect inner = frame.adjusted(horizontalInset, 0, -horizontalInset, 0).toRect();
    QStyleOptionButton option;
    option.initFrom(&view);
    option.rect = inner;
    if (!view.isFlat())
        view.style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, &view);

    const bool hasImage = !view.icon().isNull();
    const QSize imageSize = hasImage ? view.iconSize() : QSize();
    // A frame 200 wide leaves 176 inside the insets; a 16 wide icon and the gap of 6 then leave
    // 154 for the title.
    const int textRoom = inner.width() - (hasImage ? imageSize.width() + imageSpacing : 0);
    const QFontMetrics metrics(view.font());
    const QString title = metrics.elidedText(view.text(), Qt::ElideRight, std::max(0, textRoom));
    // The gap counts only when some title is left, so an icon alone is centred exactly.
    const int contentWidth = (hasImage ? imageSize.width() + (title.isEmpty() ? 0 : imageSpacing) : 0) +
                             metrics.horizontalAdvance(title);

    // Swaps left and right in a right-to-left layout; with neither right nor centre set, x stays
    // at the left edge.
    const Qt::Alignment horizontal = QStyle::visualAlignment(view.layoutDirection(), view.alignment());
    int x = inner.left();
    // QRect::right() is left + width - 1, hence the + 1.
    if (horizontal & Qt::AlignRight)
        x = inner.right() + 1 - contentWidth;
    else if (horizontal & Qt::AlignHCenter)
        x = inner.left() + (inner.width() - contentWidth) / 2;

    if (hasImage) {
        const QRect imageRect(QPoint(x, inner.top() + (inner.height() - imageSize.height()) / 2), imageSize);
        view.icon().paint(&painter, imageRect, Qt::AlignCenter,
                          view.isEnabled() ? QIcon::Normal : QIcon::Disabled);
        x += imageSize.width() + imageSpacing;
    }
    painter.setFont(view.font());
    const QRect textRect(x, inner.top(), inner.right() + 1 - x, inner.height());
    view.style()->drawItemText(&painter, textRect, int(Qt::AlignLeft | Qt::AlignVCenter), view.palette(),
                               view.isEnabled(), title, QPalette::ButtonText);
}
