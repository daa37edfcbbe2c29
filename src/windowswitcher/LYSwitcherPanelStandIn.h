#pragma once

#include "windowswitcher/LYSwitcherPresenter.h"

#include <memory>

// The switcher's panel in a build without card drawing: it gathers no
// pictures, so a first page is ready at its deadline; it draws nothing, and
// counts as on screen between show() and discard(). One card per row, three
// rows a page.
class LYSwitcherPanelStandIn : public LYSwitcherPresenter {
  public:
    void prepareOpeningPage(double deadline, std::function<void()> ready) override;
    void show() override { shown_ = true; }
    bool onScreen() const override { return shown_; }
    void selectionChanged() override {}
    void cardsChanged() override {}
    void bringToFront() override {}
    void discard() override;
    int columns() const override { return 1; }
    int pageSize() const override { return 3; }
    double backingScale() const override { return 1; }
    QSizeF capturePixels() const override { return {}; }

  private:
    bool shown_ = false;
    // A discard makes the page waiting now stale.
    std::shared_ptr<quint64> generation_ = std::make_shared<quint64>(0);
};
