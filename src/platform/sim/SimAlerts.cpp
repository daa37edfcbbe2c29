/*
 * Replays scripted answers in place of real dialogs. Each kind has its own first-in, first-out
 * queue, while shown_ keeps one common record, so the order across kinds is preserved. Answers
 * must be queued before the dialog runs, or for an alert at the latest from onShowAlert.
 */
#include "platform/sim/SimAlerts.h"

void SimAlerts::answerNextAlert(int button) {
    alertAnswers_.push_back(button);
}

void SimAlerts::answerNextOpenPanel(const QStringList &paths) {
    openAnswers_.push_back(paths);
}

void SimAlerts::answerNextSavePanel(const QString &path) {
    saveAnswers_.push_back(path);
}

QList<LYAlert> SimAlerts::shownAlerts() const {
    QList<LYAlert> alerts;
    for (const Shown &shown : shown_)
        if (const auto *alert = std::get_if<LYAlert>(&shown))
            alerts.append(*alert);
    return alerts;
}

QStringList SimAlerts::shownDetails() const {
    QStringList details;
    for (const LYAlert &alert : shownAlerts())
        details.append(alert.detail);
    return details;
}

int SimAlerts::runModal(const LYAlert &alert) {
    // Recorded before the callback, which can therefore already find this alert in shown().
    shown_.append(alert);
    if (onShowAlert)
        onShowAlert(alert);
    // Looked at only after the callback. With three buttons and nothing queued, the answer is 2.
    if (alertAnswers_.empty())
        return int(alert.buttons.size()) - 1;
    const int answer = alertAnswers_.front();
    alertAnswers_.pop_front();
    return answer;
}

QStringList SimAlerts::runOpenPanel(const LYOpenPanel &panel) {
    shown_.append(panel);
    if (openAnswers_.empty())
        return {};
    QStringList answer = openAnswers_.front();
    openAnswers_.pop_front();
    return answer;
}

QString SimAlerts::runSavePanel(const LYSavePanel &panel) {
    shown_.append(panel);
    if (saveAnswers_.empty())
        return {};
    QString answer = saveAnswers_.front();
    saveAnswers_.pop_front();
    return answer;
}
