/*
 * Shows one named symbol centred in the widget: the setters store what to show and schedule a
 * repaint, and paintEvent passes it to QYDrawSymbol.
 */
#include "ui/QYSymbolView.h"

#include "ui/QYSymbol.h"

#include <QPainter>

QYSymbolView::QYSymbolView(const QString &symbolName, const QString &description, double pointSize,
                           QFont::Weight weight, QWidget *parent)
    : QWidget(parent), pointSize_(pointSize), weight_(weight) {
    setSymbolName(symbolName, description);
}

// Setting what is shown already repaints nothing: the permission indicator
// is set every two seconds.
void QYSymbolView::setSymbolName(const QString &name, const QString &description) {
    // Set before the early return, so a new description takes effect even when the symbol stays
    // the same.
    setAccessibleName(description);
    if (name == symbolName_)
        return;
    symbolName_ = name;
    update();
}

void QYSymbolView::setTint(const QYColor &tint) {
    if (tint == tint_)
        return;
    tint_ = tint;
    update();
}

void QYSymbolView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // The widget's shorter side caps the symbol: point size 16 in a 20 by 12 view gives an edge of
    // 12.
    const double edge = std::min({pointSize_, double(width()), double(height())});
    QRectF square(0, 0, edge, edge);
    square.moveCenter(QRectF(rect()).center());
    QYDrawSymbol(painter, symbolName_, square, tint_.resolve(palette()), weight_);
}
