#pragma once

#include "dockpreview/LYDockTarget.h"
#include "dockpreview/LYMediaCard.h"
#include "dockpreview/MediaSnapshot.h"
#include "preview/LYPreviewCardsView.h"

#include <QJsonObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <functional>
#include <memory>
#include <optional>

class DPFrozenOwner;
class LYPreviewOwner;
class LYPreviewPanel;

// The Dock preview's panel: made on the first render and kept for the life
// of its owner, filled anew by every render (window cards or the media
// card), placed beside the hovered icon, and able to keep a frozen copy of
// the cards while the next application is prepared. It decides nothing about
// when to show: the controller calls it. Main thread.
class DPPresenter {
  public:
    explicit DPPresenter(LYPreviewOwner &owner);
    ~DPPresenter();
    DPPresenter(const DPPresenter &) = delete;
    DPPresenter &operator=(const DPPresenter &) = delete;

    // What one render shows: the media card when media is given, else the owner's cards.
    struct Content {
        LYDockTarget target;
        qint64 count = 0;
        QJsonObject config;
        std::optional<MediaSnapshot> media;
        LYMediaCardCommand onMediaCommand;
    };
    // Rebuilds the whole content in one step, places the panel beside the icon
    // and shows it; answers the card columns of the layout.
    qint64 render(const Content &content);
    // Places and orders in the panel beside the target's icon.
    void position(const LYDockTarget &target);
    // Hides the panel and drops its content, the cards view and the frozen copy.
    void orderOut();
    // Disables every control in the panel and, once, hands the cards view to
    // a frozen copy of what it shows.
    void freeze(const QJsonObject &config, qint64 columns, qint64 selected);
    // Redraws the cards and rebuilds their controls, the content staying.
    void redrawCards();
    // Scrolls the cards so that rect (in the cards view) is visible.
    void revealCards(const QRectF &rect);

    // After the panel was placed and shown (its frame, global top-left, and
    // window number) and after it was ordered out (an empty frame and 0).
    std::function<void(const QRectF &frame, quint32 windowNumber)> onPlaced;

    bool panelVisible() const;
    // The panel's frame, global top-left; zero before the first placement.
    QRectF panelCG() const { return panelCG_; }
    quint32 windowNumber() const;
    int level() const;
    LYPreviewPanel *panel() const { return panel_.get(); }
    LYPreviewCardsView *picker() const { return picker_; }
    bool frozen() const { return frozenOwner_ != nullptr; }

  private:
    LYPreviewOwner &owner_;
    std::unique_ptr<LYPreviewPanel> panel_;
    QPointer<LYPreviewCardsView> picker_;
    std::unique_ptr<DPFrozenOwner> frozenOwner_;
    QSizeF desiredBodySize_;
    QRectF panelCG_;
};
