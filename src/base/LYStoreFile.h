#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// The file of one settings store and the protection of it. A file that exists
// but cannot be read, parsed or validated blocks the store for this object's
// life: its owner runs on defaults, every write is refused, so the file keeps
// its bytes until the user repairs or removes it, and the run log is told
// which file and why (LYReportFileRefusal). A missing file is no error. A
// symbolic link at the path is the user's choice of place: it is read
// through, kept, and its target replaced by a save; what it reaches must be a
// regular file of this user (LYReadStoreFile, LYWriteStoreFile). Writes are
// pretty-printed JSON with sorted keys, replaced atomically (new files 0600,
// folders 0700), and never what the store's own read would refuse (more than
// its limit), so no save can leave a file that blocks the next launch.
// Main thread only.
class LYStoreFile {
  public:
    using Validator = bool (*)(const QJsonValue &document);

    struct Rules {
        qint64 maxBytes = 0;
    };

    enum class Load { Missing, Loaded, Blocked };
    enum class Write { Written, Blocked, Invalid, Unreadable, NoFolder, Failed };

    LYStoreFile(QString path, Rules rules, Validator valid);

    const QString &path() const { return path_; }
    bool blocked() const { return blocked_; }

    // Reads, parses and validates the file. Loaded: *document holds it.
    // Blocked: blocked() is now true.
    Load load(QJsonObject *document);

    // Refuses every later write (a store whose first write failed).
    void block() { blocked_ = true; }

    // Blocked, Invalid and Unreadable (bytes the store's own read would
    // refuse, such as more than its limit) are refused before anything is
    // touched; NoFolder (the folder could not be made) and Failed leave the
    // old file as it was. Unreadable, NoFolder and Failed put the reason in
    // *message.
    Write write(const QJsonObject &document, QString *message) const;

  private:
    QString path_;
    Rules rules_;
    Validator valid_;
    bool blocked_ = false;
};
