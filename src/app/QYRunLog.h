#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The run log: the only record of what the program did during this run, held
// in memory and never written to a file. Each line is the local time of the
// call in the locale's medium time style (no date), two blanks and the text.
// Main thread only.
class QYRunLog {
  public:
    static constexpr int kCapacity = 500;

    void log(const QString &text);
    const QStringList &lines() const { return lines_; }
    // Every line joined by "\n", with no line break after the last.
    QString text() const { return lines_.join(QLatin1Char('\n')); }

    // After each line: the text alone, without the time (the status label,
    // the page's counters and the run-log view follow it).
    std::function<void(const QString &text)> onAppend;

    // The wall-clock time in the process locale's medium time style.
    static QString timeText(double wallTime);

  private:
    QStringList lines_;
};
