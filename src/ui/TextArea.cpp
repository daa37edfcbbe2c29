#include "ui/TextArea.h"

#include "ui/QYFont.h"

#include <QPlainTextEdit>

QPlainTextEdit *TextArea(QWidget *parent, QPlainTextEdit **textView, const QRectF &frame) {
    // A plain-text edit never substitutes quotes or dashes, and takes no rich text.
    auto *area = new QPlainTextEdit(parent);
    area->setGeometry(frame.toRect());
    area->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    area->setFont(QYMonospacedFont(12));
    if (parent)
        area->show(); // a subview is visible unless hidden on purpose
    if (textView)
        *textView = area;
    return area;
}
