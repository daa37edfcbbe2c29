#pragma once

#include "preview/LYPreviewOwner.h"

// A copy of a shown Dock presentation that stays in the panel, inert, while
// the next application's cards are prepared: the view can draw, hover and
// scroll over it, but nothing on it acts. Its cards are copies, so they keep
// their pictures when the live presentation lets go of its own. Main thread.
class DPFrozenOwner : public LYPreviewOwner {
  public:
    DPFrozenOwner(QJsonObject config, const LYWindowItems &items, qint64 columns, qint64 selected);

    void setLastScroll(double uptime) override { lastScroll_ = uptime; }
    void select(qint64, bool) override {}
    void execute(const QString &) override {}
    void commit() override {}
    void mouseAction(const QString &) override {}
    void clickedWindow(qint64) override {}
    void clickedControl(qint64) override {}

    const QJsonObject &config() const override { return config_; }
    const LYWindowItems &items() const override { return items_; }
    qint64 columns() const override { return columns_; }
    qint64 selected() const override { return selected_; }
    QString message() const override { return {}; }
    bool opening() const override { return false; }
    double lastScroll() const override { return lastScroll_; }

  private:
    const QJsonObject config_;
    LYWindowItems items_;
    const qint64 columns_;
    const qint64 selected_;
    double lastScroll_ = 0;
};
