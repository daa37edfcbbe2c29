/*
 * Turns key presses into the program's own commands before a widget sees them. eventFilter()
 * passes a shortcut override to handleWindowShortcut(), which asks the three feature handlers and
 * then tests its own Control combinations. Two members carry the outcome from the override to the
 * key press that follows it.
 */
#include "app/QYWindowShortcuts.h"

#include "ui/LYKeyEventCode.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

bool hasCloseButton(const QWidget *window) {
    const Qt::WindowFlags flags = window->windowFlags();
    if (flags & Qt::FramelessWindowHint)
        return false;
    // Without CustomizeWindowHint Qt gives the window its default buttons, so the close bit
    // decides only for a customized window.
    return !(flags & Qt::CustomizeWindowHint) || (flags & Qt::WindowCloseButtonHint);
}

bool canMinimize(const QWidget *window) {
    const Qt::WindowFlags flags = window->windowFlags();
    // Stricter than hasCloseButton(): a dialog or tool window may close on Control-W but never
    // minimizes on Control-M.
    if ((flags & Qt::FramelessWindowHint) || window->windowType() != Qt::Window)
        return false;
    return !(flags & Qt::CustomizeWindowHint) || (flags & Qt::WindowMinimizeButtonHint);
}

bool ask(const QYWindowShortcuts::KeyHandler &handler, const InputEvent &key) {
    return handler && handler(key);
}

} // namespace

bool QYWindowShortcuts::modal() const {
    return hasModalWindow ? hasModalWindow() : QApplication::activeModalWidget() != nullptr;
}

bool QYWindowShortcuts::handleWindowShortcut(QKeyEvent *event) {
    if (const std::optional<InputEvent> key = LYInputEventForKey(event))
        if (ask(windowSwitcherKey, *key) || ask(dockPreviewKey, *key) || ask(appSwitcherPreviewKey, *key))
            return true;
    // Command alone; Caps Lock, keypad and other flags do not matter.
    const Qt::KeyboardModifiers held =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // The feature handlers were asked above, so they work under a modal window too. The comparison
    // is exact: Control-Shift-W is not Control-W.
    if (modal() || held != Qt::ControlModifier)
        return false;
    QWidget *keyWindow = QApplication::activeWindow();
    switch (event->key()) {
    case Qt::Key_W:
        if (!keyWindow || !hasCloseButton(keyWindow))
            return false;
        keyWindow->close();
        return true;
    case Qt::Key_M:
        if (!keyWindow || !canMinimize(keyWindow))
            return false;
        keyWindow->showMinimized();
        return true;
    case Qt::Key_Comma:
        if (settings)
            settings();
        return true;
    case Qt::Key_Q:
        if (terminate)
            terminate();
        return true;
    default:
        return false;
    }
}

bool QYWindowShortcuts::eventFilter(QObject *watched, QEvent *event) {
    // Qt offers every key press as a shortcut override before any shortcut or
    // widget sees it: the monitor's moment. An override nobody accepts climbs
    // to the parent widgets as the same event; it is handled once.
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        if (!watched->isWidgetType() || event == seenOverride_)
            return false;
        seenOverride_ = event;
        if (!handleWindowShortcut(static_cast<QKeyEvent *>(event)))
            return false;
        swallowPress_ = true;
        event->accept();
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        seenOverride_ = nullptr;
        // After a consumed Control-W the next press returns true here and the flag clears; a
        // release clears it without being swallowed.
        const bool swallow = swallowPress_ && event->type() == QEvent::KeyPress;
        swallowPress_ = false;
        return swallow;
    }
    default:
        return false;
    }
}
