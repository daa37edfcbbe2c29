/*
 * Checks one stored application entry and turns it into a key code with Carbon modifiers, or
 * refuses it with a text for the user. The checks run from the outside in: the record, then its
 * strings, then the key, then the modifiers, and the first failure decides the reason.
 */
#include "appswitcher/LYDirectDescriptor.h"

#include "base/LYAppBundlePath.h"
#include "base/QLNumber.h"
#include "base/QYIsolatedName.h"
#include "input/LYCarbonKeys.h"
#include "input/LYKeyNames.h"
#include "input/LYPhysicalKeys.h"
#include "platform/HotKeys.h"
#include "platform/InputEvent.h"

#include <QJsonObject>
#include <cmath>

namespace {

constexpr double LYModifierFlagsMask = 0x1E0000; // Shift, Control, Option, Command

// Lets a check store its reason and return none in one statement. A null reason is allowed; on
// success the caller's text is left untouched.
std::optional<LYDirectShortcutDescriptor> refuse(QString *reason, const QString &text) {
    if (reason)
        *reason = text;
    return std::nullopt;
}

// A number that is not a Boolean, finite, integral, positive and below 2^32,
// with no bit outside the four modifiers.
std::optional<quint64> modifierFlags(const QJsonValue &value) {
    if (!QLNumber(value))
        return std::nullopt;
    const double number = value.toDouble();
    // NaN fails the first test, as it differs from itself, and infinity the last. The range is
    // checked before the cast below, since converting a double that does not fit is undefined.
    if (number != std::trunc(number) || number <= 0 || number >= 4294967296.0)
        return std::nullopt;
    const quint64 flags = quint64(number);
    // One stray bit refuses the whole number: 0x120000 passes, 0x130000 does not, because 0x10000
    // lies outside the mask.
    if (flags & ~quint64(LYModifierFlagsMask))
        return std::nullopt;
    return flags;
}

} // namespace

std::optional<LYDirectShortcutDescriptor> LYDirectDescriptor(const QJsonValue &value, QString *reason) {
    if (!value.isObject())
        return refuse(reason, QStringLiteral("应用快捷键记录格式无效"));
    const QJsonObject entry = value.toObject();
    const QJsonValue bundleID = entry.value("bundleID");
    const QJsonValue key = entry.value("key");
    const QJsonValue path = entry.value("path");
    if (!bundleID.isString() || bundleID.toString().isEmpty() || !key.isString() ||
        key.toString().size() != 1 || !path.isString() || !LYIsAppBundlePath(path.toString()))
        return refuse(reason, QStringLiteral("应用或按键格式无效"));
    // Upper-cased before the lookup, so that "a" and "A" give equal descriptors.
    const QString upperKey = key.toString().toUpper();
    const auto keyCode = LYKeyCodeForKey(upperKey);
    if (!keyCode)
        return refuse(reason, QStringLiteral("直达按键只支持 0–9 和 A–Z"));
    const auto flags = modifierFlags(entry.value("shortcutModifiers"));
    if (!flags)
        return refuse(reason, QStringLiteral("直达快捷键需要有效的 %1 组合")
                                  .arg(LYModifierAlternatives({LYEventFlagCommand, LYEventFlagOption,
                                                               LYEventFlagControl, LYEventFlagShift})));
    LYDirectShortcutDescriptor descriptor;
    descriptor.bundleID = bundleID.toString();
    descriptor.key = upperKey;
    descriptor.keyCode = *keyCode;
    descriptor.modifiers = LYCarbonModifiersForEventFlags(*flags);
    // The colon keeps the two numbers apart: 1 with 23 gives "1:23", 12 with 3 gives "12:3".
    descriptor.signature = QStringLiteral("%1:%2").arg(descriptor.keyCode).arg(descriptor.modifiers);
    return descriptor;
}

QString LYDirectAppName(const QJsonValue &entry) {
    const QJsonValue name = entry.toObject().value("name");
    return name.isString() && !name.toString().isEmpty() ? QYIsolatedName(name.toString())
                                                         : QStringLiteral("应用");
}
