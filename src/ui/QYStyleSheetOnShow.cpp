/*
 * Applies a style sheet at once to a visible widget; for any other, a child object filters the
 * widget's events and applies the sheet on the first Show event.
 */
#include "ui/QYStyleSheetOnShow.h"

#include <QEvent>
#include <QString>
#include <QWidget>

namespace {

// Lives on the widget until its first show, then sets the sheet and goes.
class StyleSheetOnShow : public QObject {
  public:
    StyleSheetOnShow(QWidget *widget, const QString &styleSheet) : QObject(widget), styleSheet_(styleSheet) {
        widget->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            static_cast<QWidget *>(watched)->setStyleSheet(styleSheet_);
            // Deleted later because the object is still running its own event filter here.
            deleteLater();
        }
        return false;
    }

  private:
    QString styleSheet_;
};

} // namespace

void QYStyleSheetOnShow(QWidget *widget, const QString &styleSheet) {
    if (widget->isVisible())
        widget->setStyleSheet(styleSheet);
    else
        new StyleSheetOnShow(widget, styleSheet);
}
