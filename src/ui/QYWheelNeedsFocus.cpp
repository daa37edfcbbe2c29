#include "ui/QYWheelNeedsFocus.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>

namespace {

bool holdsSetting(const QObject *object) {
    return qobject_cast<const QComboBox *>(object) || qobject_cast<const QAbstractSpinBox *>(object) ||
           (qobject_cast<const QAbstractSlider *>(object) && !qobject_cast<const QScrollBar *>(object));
}

// Qt gives a control of wheel focus the focus under the wheel before any
// filter sees the wheel event; such a control then takes it from clicks and
// the keyboard alone.
void keepWheelFromFocusing(QObject *control) {
    auto *widget = static_cast<QWidget *>(control);
    if (widget->focusPolicy() == Qt::WheelFocus)
        widget->setFocusPolicy(Qt::StrongFocus);
}

} // namespace

QYWheelNeedsFocus::QYWheelNeedsFocus() {
    // Controls polished before now see no Polish event again.
    for (QWidget *widget : QApplication::allWidgets())
        if (holdsSetting(widget))
            keepWheelFromFocusing(widget);
    qApp->installEventFilter(this);
}

bool QYWheelNeedsFocus::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::Polish:
        if (holdsSetting(watched))
            keepWheelFromFocusing(watched);
        return false;
    case QEvent::Wheel:
        if (!holdsSetting(watched) || static_cast<QWidget *>(watched)->hasFocus())
            return false;
        // Left ignored, the wheel goes on to the control's parents, as any
        // wheel a widget does not take does: the page's scroll view scrolls.
        event->ignore();
        return true;
    default:
        return false;
    }
}
