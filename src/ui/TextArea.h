#pragma once

class QPlainTextEdit;
class QRectF;
class QWidget;

// A bordered, vertically scrolling plain-text view (monospaced system font, 12
// points) at the frame in the parent, left editable: callers make it
// read-only. In Qt the text view is its own scroll view, so the result and
// the text view are the same widget; it is also stored in `textView` when one
// is given.
QPlainTextEdit *TextArea(QWidget *parent, QPlainTextEdit **textView, const QRectF &frame);
