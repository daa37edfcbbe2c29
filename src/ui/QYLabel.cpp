#include "ui/QYLabel.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QStyle>

QYLabel::QYLabel(const QString &text, QWidget *parent) : QLabel(parent) {
    // Text from other programs lands in labels: never interpret it as markup.
    setTextFormat(Qt::PlainText);
    setText(text);
    setTextInteractionFlags(Qt::NoTextInteraction);
    applyTextColor();
}

void QYLabel::setTextColor(const QYColor &color) {
    textColor_ = color;
    applyTextColor();
}

void QYLabel::changeEvent(QEvent *event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        applyTextColor();
}

// The role is resolved against the palette this label would have without its
// own text colour: the parent's, or the application's for a label on its own.
void QYLabel::applyTextColor() {
    if (applying_)
        return;
    const QPalette base = parentWidget() ? parentWidget()->palette() : QApplication::palette(this);
    const QColor color = textColor_.resolve(base);
    if (palette().color(QPalette::WindowText) == color &&
        palette().isBrushSet(QPalette::Active, QPalette::WindowText))
        return;
    applying_ = true;
    QPalette own = palette();
    own.setColor(QPalette::WindowText, color);
    setPalette(own);
    applying_ = false;
}

void QYLabel::paintEvent(QPaintEvent *event) {
    if (wordWrap()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    style()->drawItemText(&painter, area, int(QStyle::visualAlignment(layoutDirection(), alignment())),
                          palette(), isEnabled(), shown, foregroundRole());
}
