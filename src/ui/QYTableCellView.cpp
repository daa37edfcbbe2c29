/*
 * Recolours a cell's labels to suit the style of its row.
 */
#include "ui/QYTableCellView.h"

#include "ui/QYLabel.h"

QYTableCellView::QYTableCellView(QWidget *parent) : QWidget(parent) {}

void QYTableCellView::setBackgroundStyle(QYBackgroundStyle style) {
    backgroundStyle_ = style;
    // Labels nested deeper keep their colours, and one added later is not coloured until the next
    // call.
    for (QYLabel *label : findChildren<QYLabel *>(Qt::FindDirectChildrenOnly)) {
        if (style == QYBackgroundStyle::Emphasized)
            label->setTextColor(QYColorRole::AlternateSelectedControlText);
        else
            label->setTextColor(label == textField_ ? QYColorRole::Label : QYColorRole::SecondaryLabel);
    }
}
