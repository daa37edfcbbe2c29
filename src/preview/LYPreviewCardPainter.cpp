/*
 * Paints window cards in two looks, a paged picker and a grid of Dock cards, with the texts that
 * go around them. The constructor reads the owner's settings and the view's size, palette and
 * scale once, and the drawing methods work from those values. Each look has one entry method that
 * walks the items, gets a rect per card from the layout functions, paints the card and returns the
 * rects indexed by item. Without an owner the item list is empty, so the loops never reach the
 * lines that use the owner. Pen, brush and font carry over from step to step, so each step sets
 * what it needs.
 */
#include "preview/LYPreviewCardPainter.h"

#include "base/QYIsolatedName.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "preview/LYPreviewOwner.h"
#include "ui/QYElidedText.h"
#include "ui/QYFont.h"
#include "ui/QYShadow.h"
#include "ui/QYSymbol.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <algorithm>

namespace {

// A static list, so the reference stays valid after the call for a painter that has no owner.
const LYWindowItems &noItems() {
    static const LYWindowItems none;
    return none;
}

QColor white(double alpha) {
    return QColor::fromRgbF(1, 1, 1, float(alpha));
}

QColor grey(double level, double alpha) {
    return QColor::fromRgbF(float(level), float(level), float(level), float(alpha));
}

const QString &readingText() {
    static const QString text = QStringLiteral("正在读取窗口…");
    return text;
}

const QString &nothingText() {
    static const QString text = QStringLiteral("没有符合条件的窗口");
    return text;
}

// The window's title, or its application's name for a window without one.
const QString &cardTitle(const LYWindowItem &item) {
    return item.title.isEmpty() ? item.appName : item.title;
}

void drawIcon(QPainter &painter, const QImage &icon, const QRectF &rect) {
    if (!icon.isNull())
        painter.drawImage(rect, icon);
}

// Views drawn without a platform (alone in a test) see the setting off.
bool increaseContrast() {
    Workspace *workspace = LYPlatform().services.workspace;
    return workspace && workspace->accessibilityDisplayShouldIncreaseContrast();
}

// Rounds up, so a partly filled last page counts: 14 items at 6 a page give 19 / 6 = 3. A page
// size of zero gives 0 instead of a division by zero.
qint64 pageCount(qint64 count, qint64 pageSize) {
    return pageSize > 0 ? (count + pageSize - 1) / pageSize : 0;
}

} // namespace

// The owner's message wins over both fixed texts, even while the windows are still being read.
QString LYPickerEmptyText(const LYPreviewOwner *owner) {
    if (owner && !owner->message().isEmpty())
        return owner->message();
    return owner && owner->opening() ? readingText() : nothingText();
}

// Unlike the picker's text, an empty list ignores the owner's message here. The message matters
// only when there are items, where it takes the place of the keyboard hint.
QString LYDockFooterText(const LYPreviewOwner *owner) {
    if (!owner || owner->items().isEmpty())
        return owner && owner->opening() ? readingText() : nothingText();
    const QString message = owner->message();
    return message.isEmpty() ? QStringLiteral("Tab / ⇧Tab 连续切换 · 方向键选择 · 回车确认 · Esc 取消")
                             : message;
}

LYPreviewCardPainter::LYPreviewCardPainter(QPainter &painter, const LYPreviewOwner *owner,
                                           const QWidget &view)
    : painter_(painter), items_(owner ? owner->items() : noItems()), owner_(owner), viewSize_(view.size()),
      palette_(view.palette()), scale_(view.devicePixelRatioF() > 0 ? view.devicePixelRatioF() : 2) {
    // Stands in for the settings when there is no owner. A missing key reads as false or 0.
    const QJsonObject none;
    const QJsonObject &config = owner ? owner->config() : none;
    dark_ = config.value(QStringLiteral("dark")).toBool();
    keepSize_ = config.value(QStringLiteral("keepSize")).toBool();
    height_ = config.value(QStringLiteral("height")).toDouble();
    // Width and height grow separately over all items, not just the visible page: frames of 800 x
    // 600 and 500 x 900 give 800 x 900, a size no window need have. Starting at 1 x 1 keeps both
    // sides above zero for an empty list.
    largestFrame_ = QSizeF(1, 1);
    for (const LYWindowItemRef &item : items_)
        largestFrame_ = largestFrame_.expandedTo(item->frame.size());
    increaseContrast_ = increaseContrast();
    // Stays on for everything drawn later, so scaled icons and pictures are smoothed;
    // drawPickerThumbnail overrides it within its own save and restore.
    painter_.setRenderHint(QPainter::SmoothPixmapTransform);
}

// Scales the role's own opacity instead of replacing it: a role resolved at 0.5 and asked for at
// 0.35 comes out at 0.175.
QColor LYPreviewCardPainter::color(QYColorRole role, double alpha) const {
    QColor resolved = QYColor(role).resolve(palette_);
    resolved.setAlphaF(float(resolved.alphaF() * alpha));
    return resolved;
}

// Pairs this window's frame with the largest one in the list, both as window sizes and not picture
// sizes. With the setting off, the layout functions get no frames at all.
std::optional<LYKeepSizeFrames> LYPreviewCardPainter::keepSize(const LYWindowItem &item) const {
    if (!keepSize_)
        return std::nullopt;
    return LYKeepSizeFrames{largestFrame_, item.frame.size()};
}

// Text from other programs is drawn as it is: never as markup.
void LYPreviewCardPainter::drawText(const QString &text, const QRectF &rect, const QFont &font,
                                    const QColor &color, int flags) {
    painter_.setFont(font);
    painter_.setPen(color);
    // Wrapped text goes out whole. Only the single-line path below is shortened, measured with the
    // same font it is drawn in; the single-line flag also turns line breaks in a title into
    // spaces.
    if (flags & Qt::TextWordWrap) {
        painter_.drawText(rect, flags, text);
        return;
    }
    const QString elided = QYElidedText(QFontMetricsF(font), text, rect.width());
    painter_.drawText(rect, flags | Qt::TextSingleLine, elided);
}

// --- the window switcher's picker ---

QList<QRectF> LYPreviewCardPainter::drawWindowPicker(const WindowPickerLayout &layout,
                                                     qint64 firstVisibleIndex) {
    const qint64 count = items_.size();
    // The same arithmetic as in buildPickerControls; change both together, or the buttons no
    // longer lie on the drawn cards. A first index past the end, say 20 of 14, makes the
    // difference negative, and the clamp to 0 then draws no card.
    const qint64 first = std::max<qint64>(firstVisibleIndex, 0);
    const qint64 visible = std::min(layout.pageSize, std::max<qint64>(count - first, 0));
    QList<QRectF> rects(count);
    for (qint64 i = 0; i < visible; ++i) {
        const qint64 index = first + i;
        const QRectF card = LYWindowPickerCardRect(i, visible, layout);
        rects[index] = card;
        drawPickerCard(*items_[index], card, owner_->selected() == index);
    }
    if (count == 0) {
        drawText(LYPickerEmptyText(owner_), QRectF(24, 24, viewSize_.width() - 48, 40), QYSystemFont(13),
                 color(QYColorRole::SecondaryLabel, 1), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
    }
    if (count > layout.pageSize)
        drawPickerPageFooter(layout, first);
    return rects;
}

// Paints from back to front: card, icon and title, preview frame, its content, and the badge last
// so that the picture can't cover it.
void LYPreviewCardPainter::drawPickerCard(const LYWindowItem &item, const QRectF &card, bool selected) {
    // The inset of 1 leaves room for the selection ring: a pen 2 wide is centred on the path, so
    // it reaches just to the card's edge.
    const QRectF background = card.adjusted(1, 1, -1, -1);
    painter_.setPen(QPen(white(pick(0.18, 0.68)), 1));
    painter_.setBrush(selected ? color(QYColorRole::SystemBlue, pick(0.22, 0.14)) : white(pick(0.08, 0.34)));
    painter_.drawRoundedRect(background, 12, 12);
    if (selected) {
        painter_.setPen(QPen(color(QYColorRole::SystemBlue, 0.9), 2));
        // Without this the translucent blue would be filled a second time and come out stronger.
        painter_.setBrush(Qt::NoBrush);
        painter_.drawRoundedRect(background, 12, 12);
    }

    drawIcon(painter_, item.icon, QRectF(card.x() + 10, card.y() + 12, 22, 22));
    // Leaves 39 on the left for the icon and 10 on the right, so a card 200 wide gives the title
    // 151. The floor keeps the width positive on a very narrow card.
    const QRectF title(card.x() + 39, card.y() + 13, std::max(card.width() - 49, 1.0), 20);
    drawText(QYIsolatedName(cardTitle(item), title.width()), title, QYSystemFont(13, QFont::Medium),
             color(QYColorRole::Label, 1), Qt::AlignLeft | Qt::AlignTop);

    const QRectF preview = LYWindowPickerPreviewRect(card);
    const bool pictured = !item.thumbnail.isNull();
    painter_.setPen(QPen(white(pick(0.16, 0.36)), 1));
    painter_.setBrush(pictured ? white(pick(0.12, 0.20)) : color(QYColorRole::Label, 0.08));
    painter_.drawRoundedRect(preview, 8, 8);
    const QRectF content = preview.adjusted(6, 6, -6, -6);
    if (pictured)
        drawPickerThumbnail(item, content);
    else
        drawPickerPlaceholder(item, content);
    if (selected)
        drawSelectionBadge(preview);
}

void LYPreviewCardPainter::drawPickerThumbnail(const LYWindowItem &item, const QRectF &content) {
    // Takes the size in pixels, with the screen scale beside it; the Dock cards pass the
    // device-independent size instead.
    const LYThumbnailPlacement placement =
        LYPickerThumbnailPlacement(QSizeF(item.thumbnail.size()), content, scale_, keepSize(item));
    // Keeps both the changed hint and the clip from reaching the badge and the cards drawn next.
    painter_.save();
    // A picture captured at its drawn size is copied pixel for pixel, not
    // resampled into a blur.
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, !placement.exactPixels);
    QPainterPath clip;
    clip.addRoundedRect(placement.rect, 5, 5);
    painter_.setClipPath(clip);
    painter_.drawImage(placement.rect, item.thumbnail);
    painter_.restore();
}

void LYPreviewCardPainter::drawPickerPlaceholder(const LYWindowItem &item, const QRectF &content) {
    const LYPlaceholderPlacement placement = LYPickerPlaceholderPlacement(content, !item.appName.isEmpty());
    if (!item.icon.isNull())
        painter_.drawImage(placement.icon, item.icon);
    else
        QYDrawSymbol(painter_, QStringLiteral("macwindow"), placement.icon,
                     color(QYColorRole::SecondaryLabel, 1));
    // Without a text line the notice about an unavailable preview is left out too, and only the
    // icon or symbol shows.
    if (!placement.text)
        return;
    const QString text = item.thumbnailUnavailable ? QStringLiteral("预览暂不可用")
                                                   : QYIsolatedName(item.appName, placement.text->width());
    drawText(text, *placement.text, QYSystemFont(11), color(QYColorRole::SecondaryLabel, 1),
             Qt::AlignHCenter | Qt::AlignTop);
}

void LYPreviewCardPainter::drawSelectionBadge(const QRectF &preview) {
    // A circle 17 wide that ends 6 short of the right and bottom edges: with the preview's right
    // edge at 200 it spans 177 to 194.
    const QRectF badge(preview.x() + preview.width() - 23, preview.y() + preview.height() - 23, 17, 17);
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(color(QYColorRole::SystemBlue, 1));
    painter_.drawEllipse(badge);
    QYDrawSymbol(painter_, QStringLiteral("checkmark"), badge.adjusted(3, 3, -3, -3), Qt::white);
}

void LYPreviewCardPainter::drawPickerPageFooter(const WindowPickerLayout &layout, qint64 first) {
    const double width = viewSize_.width(), height = viewSize_.height();
    painter_.setPen(QPen(color(QYColorRole::Separator, 0.35), 1));
    painter_.drawLine(QPointF(20, height - 56), QPointF(width - 20, height - 56));
    const qint64 page = first / layout.pageSize + 1;
    const QString label = QStringLiteral("%1 / %2").arg(page).arg(pageCount(items_.size(), layout.pageSize));
    // Spans 98 to 48 from the right edge, between the two page buttons that LYBuildPreviewControls
    // places; moving either means moving both.
    drawText(label, QRectF(width - 98, height - 44, 50, 20), QYSystemFont(11),
             color(QYColorRole::SecondaryLabel, 1), Qt::AlignCenter);
}

// --- the Dock preview's cards ---

QList<QRectF> LYPreviewCardPainter::drawDockCards() {
    // Every item gets a card, as there are no pages here. The rects come from the same function as
    // in buildDockControls, so count, columns, width and height must agree for the buttons to fit.
    const qint64 count = items_.size();
    const qint64 columns = owner_ ? owner_->columns() : 1;
    QList<QRectF> rects;
    rects.reserve(count);
    for (qint64 i = 0; i < count; ++i) {
        const QRectF card = LYDockCardRect(i, count, columns, viewSize_.width(), height_);
        rects.append(card);
        drawDockCard(*items_[i], card, owner_->selected() == i);
    }
    return rects;
}

void LYPreviewCardPainter::drawDockCard(const LYWindowItem &item, const QRectF &card, bool selected) {
    const bool contrast = increaseContrast_;
    const QPainterPath outline = LYContinuousPreviewPath(card.adjusted(1, 1, -1, -1));
    // Used for both the fill and the shadow's strength, so they change together: 0.12 * 0.065
    // gives the shadow an opacity of 0.0078.
    const double fillAlpha = pick(0.065, 0.32);
    // A shadow comes from what is drawn, so a faint fill casts a faint one.
    QYDrawShadow(painter_, outline, grey(0, pick(0.12, 0.06) * fillAlpha), 6, QPointF(0, 2));
    painter_.fillPath(outline, white(fillAlpha));
    // The accent lies over the white fill, not in place of it. Increased contrast alters only the
    // outlines, making them more opaque and, on the selected card, wider.
    if (selected) {
        painter_.fillPath(outline, color(QYColorRole::Accent, pick(0.15, 0.085)));
        painter_.strokePath(outline, QPen(color(QYColorRole::Accent, contrast ? 1.0 : pick(0.85, 0.70)),
                                          contrast ? 2.0 : 1.5));
    } else {
        painter_.strokePath(outline, QPen(color(QYColorRole::Label, contrast ? 0.5 : pick(0.14, 0.10)), 1));
    }

    drawIcon(painter_, item.icon, QRectF(card.x() + 10, card.y() + 7, 20, 20));
    const QRectF title(card.x() + 37, card.y() + 8, std::max(card.width() - 46, 20.0), 20);
    drawText(QYIsolatedName(cardTitle(item), title.width()), title, QYSystemFont(12, QFont::Medium),
             color(QYColorRole::Label, 1), Qt::AlignLeft | Qt::AlignTop);

    const QRectF box = LYDockThumbnailBox(card, height_);
    if (!item.thumbnail.isNull())
        drawDockThumbnail(item, box);
    else
        drawIcon(painter_, item.icon, QRectF(box.center().x() - 24, box.center().y() - 24, 48, 48));
    // A window that is both minimized and hidden shows only the first badge, the same precedence
    // as in the picker's accessible names.
    if (item.minimized)
        drawStatusBadge(QStringLiteral("已最小化"), box);
    else if (item.hidden)
        drawStatusBadge(QStringLiteral("已隐藏"), box);
}

void LYPreviewCardPainter::drawDockThumbnail(const LYWindowItem &item, const QRectF &box) {
    // Divides the picture's pixels by its own pixel ratio: 800 x 600 at ratio 2 counts as 400 x
    // 300.
    const QRectF snapped =
        LYDockThumbnailRect(item.thumbnail.deviceIndependentSize(), box, scale_, keepSize(item));
    QPainterPath rounded;
    rounded.addRoundedRect(snapped, 8, 8);
    QYDrawShadow(painter_, rounded, grey(0, pick(0.24, 0.12)), 5, QPointF(0, 1));
    // An opaque ground, which shows wherever the picture has transparent pixels.
    painter_.fillPath(rounded, grey(pick(0.18, 1.0), 1));
    painter_.save();
    painter_.setClipPath(rounded);
    painter_.drawImage(snapped, item.thumbnail);
    painter_.restore();
    // Drawn after the restore, so the clip doesn't cut it. Half the pen's width is 0.25, so that
    // inset keeps the line inside the picture's edge, and the radius shrinks by the same amount,
    // from 8 to 7.75, to follow the corner.
    painter_.setPen(QPen(grey(pick(1, 0), pick(0.13, 0.10)), 0.5));
    painter_.setBrush(Qt::NoBrush);
    painter_.drawRoundedRect(snapped.adjusted(0.25, 0.25, -0.25, -0.25), 7.75, 7.75);
}

void LYPreviewCardPainter::drawStatusBadge(const QString &text, const QRectF &box) {
    const QFont font = QYSystemFont(10, QFont::Medium);
    const double textWidth = QFontMetricsF(font).horizontalAdvance(text);
    // Sized to the measured text with 7 of padding on each side: a text 30 wide makes a badge of
    // 44.
    const QRectF badge(box.x() + 6, box.y() + box.height() - 23, textWidth + 14, 18);
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(grey(0.12, 0.88));
    painter_.drawRoundedRect(badge, 6, 6);
    // The extra 1 of width is slack, so that text which measures exactly textWidth isn't elided by
    // drawText.
    drawText(text, QRectF(badge.x() + 7, badge.y() + 2, textWidth + 1, 16), font, Qt::white,
             Qt::AlignLeft | Qt::AlignTop);
}

void LYPreviewCardPainter::drawFooter() {
    const qint64 count = items_.size();
    // At least 1, because the next line divides by it.
    const qint64 columns = std::max<qint64>(owner_ ? owner_->columns() : 1, 1);
    const qint64 rows = (count + columns - 1) / columns;
    // Places the text below the last row, at height plus 64 for each row: 5 items in 2 columns
    // make 3 rows, and at a height of 120 that gives 184 * 3 + 18 = 570. With no items it is 18,
    // so the empty text sits near the top.
    const double y = std::max((height_ + 64) * double(rows) + 18, 18.0);
    drawText(LYDockFooterText(owner_), QRectF(20, y, viewSize_.width() - 40, 30), QYSystemFont(11),
             color(QYColorRole::SecondaryLabel, 1), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
}
