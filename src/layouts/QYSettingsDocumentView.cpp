/*
 * Keeps one fixed-size content widget centred: the constructor and each resize compute x as half
 * the spare width, so 1000 wide with 600 of content gives 200.
 */
#include "layouts/QYSettingsDocumentView.h"

QYSettingsDocumentView::QYSettingsDocumentView(QWidget *content, QSize contentSize, int top, QWidget *parent)
    : QWidget(parent), content_(content), contentSize_(contentSize), top_(top) {
    content_->setParent(this);
    content_->setGeometry((width() - contentSize_.width()) / 2, top_, contentSize_.width(),
                          contentSize_.height());
    content_->show();
}

void QYSettingsDocumentView::resizeEvent(QResizeEvent *event) {
    // Only x depends on the width, so a move is enough.
    QWidget::resizeEvent(event);
    content_->move((width() - contentSize_.width()) / 2, top_);
}
