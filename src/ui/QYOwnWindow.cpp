#include "ui/QYOwnWindow.h"

#include "platform/OwnWindows.h"
#include "platform/Platform.h"

#include <QEvent>
#include <QObject>

namespace {

// Panels float above regular windows, as the original's panel level does.
constexpr int kRegularLevel = 0;
constexpr int kPanelLevel = 3;

OwnWindows *registry() {
    return LYPlatform().services.ownWindows;
}

// Follows one window's events; a child of the window, so it dies with it.
class QYWindowMirror : public QObject {
  public:
    QYWindowMirror(QWidget *window, int level) : QObject(window), window_(window), level_(level) {
        setObjectName(QStringLiteral("QYWindowMirror"));
        window->installEventFilter(this);
    }
    ~QYWindowMirror() override { hidden(); }

    quint32 number() const { return number_; }
    void setLevel(int level) { level_ = level; }

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched != window_)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            shown();
            break;
        case QEvent::Hide:
            hidden();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (number_ && registry())
                registry()->windowMoved(number_, window_->frameGeometry());
            break;
        default:
            break;
        }
        return false;
    }

  private:
    void shown() {
        if (number_ || !registry())
            return;
        number_ = registry()->windowShown(window_->windowTitle(), window_->frameGeometry(), level_);
    }
    void hidden() {
        if (!number_)
            return;
        if (registry())
            registry()->windowHidden(number_);
        number_ = 0;
    }

    QWidget *window_;
    int level_;
    quint32 number_ = 0;
};

QYWindowMirror *mirrorOf(const QWidget *window) {
    return window->findChild<QYWindowMirror *>(QStringLiteral("QYWindowMirror"), Qt::FindDirectChildrenOnly);
}

} // namespace

void QYRegisterWindow(QWidget *window, QYWindowKind kind) {
    if (kind == QYWindowKind::Panel) {
        window->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                               Qt::WindowStaysOnTopHint);
        window->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    if (!mirrorOf(window))
        new QYWindowMirror(window, kind == QYWindowKind::Panel ? kPanelLevel : kRegularLevel);
}

void QYSetWindowLevel(QWidget *window, int level) {
    if (QYWindowMirror *mirror = mirrorOf(window))
        mirror->setLevel(level);
}

quint32 QYOwnWindowNumber(const QWidget *window) {
    const QYWindowMirror *mirror = mirrorOf(window);
    return mirror ? mirror->number() : 0;
}
