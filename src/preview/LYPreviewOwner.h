#pragma once

#include "catalog/LYWindowItem.h"

#include <QJsonObject>
#include <QString>
#include <memory>

// What a cards view shows and where its input goes: the window switcher, the
// Dock preview, or a frozen copy of an earlier presentation. The view holds
// its owner weakly (an owner that is destroyed first is simply gone for the
// view), so an owner is neither copied nor moved. Main thread only.
class LYPreviewOwner {
  public:
    LYPreviewOwner() = default;
    LYPreviewOwner(const LYPreviewOwner &) = delete;
    LYPreviewOwner &operator=(const LYPreviewOwner &) = delete;
    virtual ~LYPreviewOwner() = default;

    // Stores the uptime of the last scroll step the view accepted.
    virtual void setLastScroll(double uptime) = 0;
    // Makes the item the selection (owners wrap the index modulo the item
    // count). preview is true from hovering (a live preview may follow),
    // false from clicks. The owner redraws the view and rebuilds its controls.
    virtual void select(qint64 index, bool preview) = 0;
    // Runs one action word of the preview's key and mouse bindings.
    virtual void execute(const QString &action) = 0;
    // Acts on the selected window and ends the presentation.
    virtual void commit() = 0;
    // An input of the mouse map: "right", "middle", "scrollUp", "scrollDown",
    // "left", "rightSwipe", "up" or "down".
    virtual void mouseAction(const QString &input) = 0;
    // The card button of that item index was clicked.
    virtual void clickedWindow(qint64 index) = 0;
    // A window control button: 0 minimize, 1 maximize, 2 close.
    virtual void clickedControl(qint64 tag) = 0;

    // The settings in force; the view reads "dark", "height" and "keepSize".
    virtual const QJsonObject &config() const = 0;
    // The windows in card order.
    virtual const LYWindowItems &items() const = 0;
    // Cards per row in the Dock style (below 1 counts as 1).
    virtual qint64 columns() const = 0;
    virtual qint64 selected() const = 0;
    // A line shown instead of the standard texts when not empty.
    virtual QString message() const = 0;
    // True while the owner still reads the window list.
    virtual bool opening() const = 0;
    virtual double lastScroll() const = 0;
    // Turns the picker page by -1 or +1; only the window switcher pages.
    virtual void changePreviewPage(qint64 step) { (void)step; }

    // Expires with the owner: what holds the owner weakly checks it before
    // every use.
    std::weak_ptr<const int> lifetime() const { return alive_; }

  private:
    const std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};
