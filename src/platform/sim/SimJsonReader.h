#pragma once

#include "platform/sim/SimJsonDocument.h"

#include <QJsonValue>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>

// One value of a document with its place.
struct SimJsonPlace {
    QJsonValue value;
    QString pointer;

    bool present() const { return !value.isUndefined(); }
    SimJsonPlace operator[](const QString &key) const;
    SimJsonPlace operator[](qsizetype index) const;
};

// Typed reads of a document a person wrote. The first fault is kept with its
// line and place, and every read after it answers a default: a reader reads
// on and checks failed() once at the end. A read with a fallback accepts an
// absent value; one without requires it.
class SimJsonReader {
  public:
    // kind names the file in messages ("世界文件"); path is the file's.
    SimJsonReader(const SimJsonDocument &document, QString kind, QString path);

    SimJsonPlace root() const { return {document_.root(), QString()}; }

    bool failed() const { return !message_.isEmpty(); }
    // "世界文件“/p/world.json”第 7 行，displays[0].frame：应为 …"
    const QString &message() const { return message_; }
    // A fault's message so, for the file of that kind and path, at the line
    // and place (a JSON pointer); control characters are shown escaped.
    static QString faultText(const QString &kind, const QString &path, int line, const QString &pointer,
                             const QString &what);
    // Records a fault at place unless one is already recorded; answers false.
    bool fail(const SimJsonPlace &at, const QString &what);

    // An object holding no key but these; false otherwise (a fault is recorded).
    bool object(const SimJsonPlace &at, const QStringList &keys);
    // The number of elements of an array; 0 when absent and not required.
    qsizetype array(const SimJsonPlace &at, bool required = false);
    QString string(const SimJsonPlace &at, const std::optional<QString> &fallback = std::nullopt);
    // A text that is not empty.
    QString name(const SimJsonPlace &at, const std::optional<QString> &fallback = std::nullopt);
    bool boolean(const SimJsonPlace &at, std::optional<bool> fallback = std::nullopt);
    double number(const SimJsonPlace &at, double minimum, double maximum,
                  std::optional<double> fallback = std::nullopt);
    int integer(const SimJsonPlace &at, int minimum, int maximum, std::optional<int> fallback = std::nullopt);
    // A display's UUID: hexadecimal digits in groups of 8-4-4-4-12 joined by
    // hyphens, in either case; answered upper-case, as the system writes it.
    QString uuid(const SimJsonPlace &at, const std::optional<QString> &fallback = std::nullopt);
    // One of choices.
    QString choice(const SimJsonPlace &at, const QStringList &choices,
                   const std::optional<QString> &fallback = std::nullopt);
    // [x, y, width, height] with a positive width and height.
    QRectF frame(const SimJsonPlace &at);
    // A frame that the desktop viewer can draw: every edge within ±16384.
    QRectF displayFrame(const SimJsonPlace &at);
    // [x, y].
    QPointF point(const SimJsonPlace &at);

  private:
    // Whether the value may be read: present, or absent with a fallback
    // (answers false then, and the caller answers the fallback).
    bool readable(const SimJsonPlace &at, bool hasFallback);

    const SimJsonDocument &document_;
    QString kind_, path_;
    QString message_;
};
