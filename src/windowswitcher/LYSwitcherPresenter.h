#pragma once

#include <QSizeF>
#include <functional>

// The window switcher's panel as a session drives it: the first page is
// prepared within the opening's wait, then shown; selection moves and card
// removals redraw it; the end of a session orders it out. It reads the
// cards, the selection and the message from the switcher that owns it.
// Main thread only.
class LYSwitcherPresenter {
  public:
    virtual ~LYSwitcherPresenter() = default;

    // Gathers the pictures of the page holding the opening's selection and
    // calls ready once, on main, when they are all there or at deadline
    // (uptime) at the latest; never after discard().
    virtual void prepareOpeningPage(double deadline, std::function<void()> ready) = 0;
    // Shows the panel with the cards and the selection.
    virtual void show() = 0;
    virtual bool onScreen() const = 0;
    // The selection or the message changed while on screen.
    virtual void selectionChanged() = 0;
    // Cards were removed by a window action.
    virtual void cardsChanged() = 0;
    // Makes the panel key and front again (a live preview or an action took focus).
    virtual void bringToFront() = 0;
    // Orders the panel out and drops its page work.
    virtual void discard() = 0;
    // Cards per row and per page of the shown layout (at least 1).
    virtual int columns() const = 0;
    virtual int pageSize() const = 0;
    // The panel's screen scale and the pixel size asked for each picture.
    virtual double backingScale() const = 0;
    virtual QSizeF capturePixels() const = 0;
};
