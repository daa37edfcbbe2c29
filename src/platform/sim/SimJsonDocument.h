#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QString>
#include <optional>

// A JSON document a person wrote (a world file, an event script) that
// remembers the line of every value, so that a refusal can name the place.
// Places are JSON pointers: "/applications/2/windows/0/frame".
class SimJsonDocument {
  public:
    // Larger files are refused before they are parsed.
    static constexpr qint64 kMaximumBytes = 4 * 1024 * 1024;

    // The bytes of the file; nullopt with *message when it cannot be read.
    // kind names the file in messages ("世界文件").
    static std::optional<QByteArray> readFile(const QString &path, const QString &kind, QString *message);

    // False when bytes are no JSON: *message names the file, the line and the
    // parser's complaint.
    bool parse(const QByteArray &bytes, const QString &kind, const QString &path, QString *message);

    const QJsonValue &root() const { return root_; }
    // The line of the value at pointer; for a value that is absent, the line
    // of the nearest enclosing one.
    int line(const QString &pointer) const;

    // The pointer of an object's member.
    static QString memberPointer(const QString &pointer, const QString &key);
    // The pointer as a reader of the file spells the place:
    // "applications[2].windows[0].frame".
    static QString placeName(const QString &pointer);

  private:
    class Scanner;

    QJsonValue root_;
    QHash<QString, int> lines_;
};
