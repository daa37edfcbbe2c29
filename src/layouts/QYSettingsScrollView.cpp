/*
 * Sets up a vertical-only scroll area and keeps its document as wide as the viewport.
 */
#include "layouts/QYSettingsScrollView.h"

#include <QEvent>
#include <cmath>

QYSettingsScrollView::QYSettingsScrollView(QWidget *parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
}

bool QYSettingsScrollView::viewportEvent(QEvent *event) {
    // The base class handles the event first, so the viewport is already settled when its width is
    // read.
    const bool handled = QScrollArea::viewportEvent(event);
    if (event->type() == QEvent::Resize)
        fitDocumentWidth();
    return handled;
}

void QYSettingsScrollView::fitDocumentWidth() {
    QWidget *document = widget();
    const int width = viewport()->width();
    // Equal widths skip the resize; the height stays the document's own.
    if (document && std::abs(document->width() - width) > 0.5)
        document->resize(width, document->height());
}
