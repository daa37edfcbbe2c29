#pragma once

#include "platform/Alerts.h"

#include <QList>
#include <deque>
#include <variant>

// Alerts with answers scripted by the test. Each shown alert or panel is
// recorded; it takes the next queued answer of its kind. With none queued an
// alert answers its last button (the cancelling one) and a panel is cancelled.
class SimAlerts : public Alerts {
  public:
    void answerNextAlert(int button);
    void answerNextOpenPanel(const QStringList &paths);
    void answerNextSavePanel(const QString &path);
    // What the user types into the next alert that has a text field; without
    // one the field keeps what it showed.
    void typeNextTextField(const QString &text);
    // What each text field showed when its alert opened, in order.
    const QStringList &textFieldValues() const { return textFieldValues_; }

    using Shown = std::variant<LYAlert, LYOpenPanel, LYSavePanel>;
    const QList<Shown> &shown() const { return shown_; }
    QList<LYAlert> shownAlerts() const;

    int runModal(const LYAlert &alert) override;
    QStringList runOpenPanel(const LYOpenPanel &panel) override;
    QString runSavePanel(const LYSavePanel &panel) override;

  private:
    std::deque<int> alertAnswers_;
    std::deque<QStringList> openAnswers_;
    std::deque<QString> saveAnswers_;
    std::deque<QString> typedTexts_;
    QStringList textFieldValues_;
    QList<Shown> shown_;
};
