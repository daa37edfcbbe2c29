/*
 * Sorts JSON and QVariant values into numbers and flags by their stored type before converting
 * them, so that text is not taken for a number. Both QLFlag overloads accept a real Boolean first,
 * then pass what QLNumber lets through to one shared comparison with 1 and 0.
 */
#include "base/QLNumber.h"

#include <cmath>

bool QLNumber(const QJsonValue &value) {
    return value.isDouble() && std::isfinite(value.toDouble());
}

bool QLNumber(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    // Floating types can hold NaN or infinity, which the integer types above cannot, so these
    // alone need the finite check.
    case QMetaType::Float:
    case QMetaType::Double:
        return std::isfinite(value.toDouble());
    default:
        return false;
    }
}

bool QLTrue(const QVariant &value) {
    return value.typeId() == QMetaType::Bool && value.toBool();
}

namespace {

std::optional<bool> flagOfNumber(double number) {
    if (number == 1)
        return true;
    if (number == 0)
        return false;
    return std::nullopt;
}

} // namespace

std::optional<bool> QLFlag(const QJsonValue &value) {
    if (value.isBool())
        return value.toBool();
    if (!QLNumber(value))
        return std::nullopt;
    return flagOfNumber(value.toDouble());
}

std::optional<bool> QLFlag(const QVariant &value) {
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (!QLNumber(value))
        return std::nullopt;
    return flagOfNumber(value.toDouble());
}
