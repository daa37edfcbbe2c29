/*
 * Reads typed, range-checked values out of a parsed JSON document and words a message for the
 * first fault. A SimJsonPlace carries a value together with its pointer, so fail can ask the
 * document for the line. Each reading method goes through readable, directly or by way of string
 * or frame, which settles missing values and stops work after a fault. After a failure the methods
 * still return some value, so a caller can read a whole structure and check failed() before using
 * it.
 */
#include "platform/sim/SimJsonReader.h"

#include "base/LYEchoedText.h"
#include "base/QLNumber.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace {

// Coordinates beyond any desktop.
constexpr int kLargest = 100000;
// The desktop viewer draws the displays at their true size from the screen's
// origin; no screen or drawing surface reaches further than this.
constexpr int kDrawable = 16384;

// With ten significant digits a limit such as 1000000 is written out; Qt's default of six would
// give 1e+06.
QString numberText(double value) {
    return QString::number(value, 'g', 10);
}

// Finite numbers only; nullopt for anything else.
std::optional<QList<double>> numbers(const QJsonValue &value, qsizetype count) {
    const QJsonArray array = value.toArray();
    if (!value.isArray() || array.size() != count)
        return std::nullopt;
    QList<double> numbers;
    for (const QJsonValue &element : array) {
        // One unsuitable element rejects the whole list, so callers get exactly count numbers or
        // nothing.
        if (!QLNumber(element))
            return std::nullopt;
        numbers << element.toDouble();
    }
    return numbers;
}

bool isUUID(const QString &text) {
    // Groups of 8, 4, 4, 4 and 12 digits put hyphens at 8, 13, 18 and 23, for 36 characters in
    // all.
    static const QList<qsizetype> hyphens{8, 13, 18, 23};
    if (text.size() != 36)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Characters outside Latin-1 become 0 and so fail both tests, full-width digits among
        // them.
        const char c = text[i].toLatin1();
        const bool hexadecimal = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        if (hyphens.contains(i) ? c != '-' : !hexadecimal)
            return false;
    }
    return true;
}

} // namespace

SimJsonPlace SimJsonPlace::operator[](const QString &key) const {
    // A missing key, or a value that is no object, gives an undefined value but still a full
    // pointer, so a fault can name the place where the member should be.
    return {value.toObject().value(key), SimJsonDocument::memberPointer(pointer, key)};
}

SimJsonPlace SimJsonPlace::operator[](qsizetype index) const {
    return {value.toArray().at(index), pointer + '/' + QString::number(index)};
}

SimJsonReader::SimJsonReader(const SimJsonDocument &document, QString kind, QString path)
    : document_(document), kind_(std::move(kind)), path_(std::move(path)) {}

// Keys, names and the path come from the person's file and may hold control
// characters; the message shows them escaped.
QString SimJsonReader::faultText(const QString &kind, const QString &path, int line, const QString &pointer,
                                 const QString &what) {
    const QString place = SimJsonDocument::placeName(pointer);
    return LYEchoedText(
        QStringLiteral("%1“%2”第 %3 行，%4：%5")
            .arg(kind, path, QString::number(line), place.isEmpty() ? QStringLiteral("顶层") : place, what));
}

bool SimJsonReader::fail(const SimJsonPlace &at, const QString &what) {
    // Later faults are dropped, since they may merely follow from the first. The result is false
    // in both cases, so a check can return fail(...) directly.
    if (failed())
        return false;
    message_ = faultText(kind_, path_, document_.line(at.pointer), at.pointer, what);
    return false;
}

// False covers three cases: an earlier fault, an absent value with a fallback, and an absent value
// without one, which is recorded here as a fault. Callers answer all three with the fallback or an
// empty value.
bool SimJsonReader::readable(const SimJsonPlace &at, bool hasFallback) {
    if (failed())
        return false;
    if (at.present())
        return true;
    if (!hasFallback)
        fail(at, QStringLiteral("缺少这一项"));
    return false;
}

bool SimJsonReader::object(const SimJsonPlace &at, const QStringList &keys) {
    if (!readable(at, false))
        return false;
    if (!at.value.isObject())
        return fail(at, QStringLiteral("应为对象 {…}"));
    const QJsonObject object = at.value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!keys.contains(it.key()))
            return fail(
                at[it.key()],
                QStringLiteral("未知的键“%1”；可用的键：%2").arg(it.key(), keys.join(QStringLiteral("、"))));
    return true;
}

// Answers 0 for an empty array, an absent optional one and a fault alike, so a loop over the
// elements simply does not run.
qsizetype SimJsonReader::array(const SimJsonPlace &at, bool required) {
    if (!readable(at, !required))
        return 0;
    if (!at.value.isArray()) {
        fail(at, QStringLiteral("应为数组 […]"));
        return 0;
    }
    return at.value.toArray().size();
}

QString SimJsonReader::string(const SimJsonPlace &at, const std::optional<QString> &fallback) {
    if (!readable(at, fallback.has_value()))
        return fallback.value_or(QString());
    if (!at.value.isString()) {
        fail(at, QStringLiteral("应为文字 \"…\""));
        return QString();
    }
    return at.value.toString();
}

QString SimJsonReader::name(const SimJsonPlace &at, const std::optional<QString> &fallback) {
    const QString text = string(at, fallback);
    // Applies to text present in the file; an empty fallback passes. If string has already refused
    // the value, this second fail changes nothing.
    if (text.isEmpty() && at.present())
        fail(at, QStringLiteral("不能为空"));
    return text;
}

bool SimJsonReader::boolean(const SimJsonPlace &at, std::optional<bool> fallback) {
    if (!readable(at, fallback.has_value()))
        return fallback.value_or(false);
    if (!at.value.isBool())
        fail(at, QStringLiteral("应为 true 或 false"));
    // After a fault the value is no boolean, and toBool then gives false.
    return at.value.toBool();
}

double SimJsonReader::number(const SimJsonPlace &at, double minimum, double maximum,
                             std::optional<double> fallback) {
    if (!readable(at, fallback.has_value()))
        return fallback.value_or(0);
    // Both limits are allowed values.
    if (!QLNumber(at.value) || at.value.toDouble() < minimum || at.value.toDouble() > maximum) {
        fail(at, QStringLiteral("应为 %1 到 %2 之间的数").arg(numberText(minimum), numberText(maximum)));
        return 0;
    }
    return at.value.toDouble();
}

int SimJsonReader::integer(const SimJsonPlace &at, int minimum, int maximum, std::optional<int> fallback) {
    if (!readable(at, fallback.has_value()))
        return fallback.value_or(0);
    const double value = at.value.toDouble();
    // A whole number written as 3.0 passes, while 2.5 differs from its floor and fails. The range
    // is tested on the double, so the conversion to int below cannot overflow.
    if (!QLNumber(at.value) || value != std::floor(value) || value < minimum || value > maximum) {
        fail(at, QStringLiteral("应为 %1 到 %2 之间的整数").arg(minimum).arg(maximum));
        return 0;
    }
    return int(value);
}

QString SimJsonReader::uuid(const SimJsonPlace &at, const std::optional<QString> &fallback) {
    const QString text = string(at, fallback);
    if (at.present() && !failed() && !isUUID(text))
        fail(at, QStringLiteral("应为 8-4-4-4-12 位十六进制数字组成的 UUID，"
                                "如 3F2B7C91-6D4E-4A8B-9E15-C0D2A7B4E861"));
    // Upper case gives one spelling to identifiers that differ in case alone; a fallback is
    // converted too.
    return text.toUpper();
}

QString SimJsonReader::choice(const SimJsonPlace &at, const QStringList &choices,
                              const std::optional<QString> &fallback) {
    const QString text = string(at, fallback);
    // The fallback is tested as well, so it must be one of the choices or an absent value becomes
    // a fault. Case matters.
    if (!failed() && !choices.contains(text))
        fail(at, QStringLiteral("应为以下之一：%1").arg(choices.join(QStringLiteral("、"))));
    return text;
}

QRectF SimJsonReader::frame(const SimJsonPlace &at) {
    if (!readable(at, false))
        return {};
    const auto n = numbers(at.value, 4);
    const auto inRange = [](double value) { return std::abs(value) <= kLargest; };
    // The test for a missing list comes first because the others read its elements. A position may
    // be negative down to -kLargest, but width and height must be above 0.
    if (!n || (*n)[2] <= 0 || (*n)[3] <= 0 || !std::all_of(n->begin(), n->end(), inRange)) {
        fail(at, QStringLiteral("应为 [x, y, 宽, 高] 四个数，宽和高大于 0，都不超过 %1").arg(kLargest));
        return QRectF();
    }
    return QRectF((*n)[0], (*n)[1], (*n)[2], (*n)[3]);
}

QRectF SimJsonReader::displayFrame(const SimJsonPlace &at) {
    const QRectF bounds = frame(at);
    // Also true for a fault found before this call; the empty rectangle is then passed on without
    // a second check.
    if (failed())
        return bounds;
    const QRectF drawable(-kDrawable, -kDrawable, 2 * kDrawable, 2 * kDrawable);
    // Edges may touch the limit: a display 1440 wide fits at x = 14944, where it ends at 16384,
    // but at x = 15000 it would end at 16440 and is refused.
    if (!drawable.contains(bounds)) {
        fail(at, QStringLiteral("显示器的每条边都应在 -%1 到 %1 之间：桌面查看器按真实大小绘制显示器，"
                                "更大的画不出来")
                     .arg(kDrawable));
        return QRectF();
    }
    return bounds;
}

QPointF SimJsonReader::point(const SimJsonPlace &at) {
    if (!readable(at, false))
        return {};
    const auto n = numbers(at.value, 2);
    // Limits the distance from the origin on each axis, so negative coordinates are accepted, as
    // on displays to the left of or above the origin.
    if (!n || std::abs((*n)[0]) > kLargest || std::abs((*n)[1]) > kLargest) {
        fail(at, QStringLiteral("应为 [x, y] 两个数，都不超过 %1").arg(kLargest));
        return QPointF();
    }
    return QPointF((*n)[0], (*n)[1]);
}
