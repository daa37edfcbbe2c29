#pragma once

#include "platform/Alerts.h"

#include <QList>
#include <deque>
#include <functional>
#include <variant>

// Alerts with answers scripted by the test. Each shown alert or panel is
// recorded; it takes the next queued answer of its kind. With none queued an
// alert answers its last button (the cancelling one) and a panel is cancelled.
class SimAlerts : public Alerts {
  public:
    void answerNextAlert(int button);
    void answerNextOpenPanel(const QStringList &paths);
    void answerNextSavePanel(const QString &path);

    using Shown = std::variant<LYAlert, LYOpenPanel, LYSavePanel>;
    const QList<Shown> &shown() const { return shown_; }
    QList<LYAlert> shownAlerts() const;
    // The informative texts of the shown alerts, in order.
    QStringList shownDetails() const;
    // Called while an alert is up, before it is answered: what the user sees
    // (its accessory view is alive only then).
    std::function<void(const LYAlert &)> onShowAlert;

    int runModal(const LYAlert &alert) override;
    QStringList runOpenPanel(const LYOpenPanel &panel) override;
    QString runSavePanel(const LYSavePanel &panel) override;
    void beep() override { ++beeps_; }
    int beeps() const { return beeps_; }

  private:
    std::deque<int> alertAnswers_;
    std::deque<QStringList> openAnswers_;
    std::deque<QString> saveAnswers_;
    QList<Shown> shown_;
    int beeps_ = 0;
};
