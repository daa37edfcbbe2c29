/*
 * Paints the button itself instead of leaving it to QPushButton: a translucent pill when checked,
 * then the face through cell_, which reads text, icon and alignment back from the button.
 */
#include "ui/LYNavigationButton.h"

#include "ui/QYColor.h"

#include <QPainter>
#include <QPainterPath>

LYNavigationButton::LYNavigationButton(const QString &title, QWidget *parent) : QPushButton(title, parent) {}

void LYNavigationButton::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

void LYNavigationButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    if (isChecked()) {
        QColor pill = QYColor(QYColorRole::Accent).resolve(palette());
        pill.setAlphaF(0.12f);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 9, 9);
        // Save and restore confine antialiasing to the pill.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(path, pill);
        painter.restore();
    }
    cell_.drawWithFrame(painter, rect(), *this);
}
