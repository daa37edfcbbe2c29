/*
 * Draws the label's text itself instead of leaving it to QLabel, so the colour is resolved and a
 * single line cut to the current width at each paint, while text() keeps the full string.
 */
#include "ui/QYLabel.h"

#include "ui/QYElidedText.h"

#include <QPainter>
#include <QStyle>

QYLabel::QYLabel(const QString &text, QWidget *parent) : QLabel(parent) {
    // Text from other programs lands in labels: never interpret it as markup.
    setTextFormat(Qt::PlainText);
    setText(text);
    setTextInteractionFlags(Qt::NoTextInteraction);
}

void QYLabel::setTextColor(const QYColor &color) {
    if (color == textColor_)
        return;
    textColor_ = color;
    update();
}

void QYLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    QPalette colours = palette();
    // Set on a local copy, for all colour groups, so a disabled label starts from the same colour.
    colours.setColor(foregroundRole(), resolvedTextColor());
    int flags = int(QStyle::visualAlignment(layoutDirection(), alignment()));
    QString shown = text();
    if (wordWrap())
        flags |= Qt::TextWordWrap;
    else
        shown = QYElidedText(QFontMetricsF(font(), this), shown, area.width());
    style()->drawItemText(&painter, area, flags, colours, isEnabled(), shown, foregroundRole());
}
