#pragma once

#include <QString>
#include <QStringList>

// The health log "shortcut-health.log": the newest 200 timestamped lines, at
// most 65,536 bytes of UTF-8, lines joined by line feeds with none after the
// last, rewritten whole and atomically after every line and kept 0600. A file
// that is too large or unreadable starts an empty log; a log that would grow
// past the byte limit stays in memory and the file keeps its last good state.
// Main thread only, and never from inside the tap callback.
class LYHealthLog {
  public:
    static constexpr int MaxLines = 200;
    static constexpr qint64 MaxBytes = 65536;

    explicit LYHealthLog(QString path);

    // Appends "<date and time>  <text>" and writes the file; errors of the
    // write are ignored.
    void append(const QString &text);

    const QString &path() const { return path_; }
    // The lines in memory, oldest first (read from the file on first use).
    const QStringList &lines();

  private:
    void load();

    QString path_;
    QStringList lines_;
    bool loaded_ = false;
};
