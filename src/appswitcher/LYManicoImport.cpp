/*
 * Turns one stored Manico shortcut into the JSON fields used here and supplies the error and
 * number helpers the import shares. LYDecodeShortcut narrows the record step by step: size,
 * archive, field types and ranges, key and modifiers, and finally the typed character. Each stage
 * depends on the one before it and fails with its own code between 10 and 14.
 */
#include "appswitcher/LYManicoImport.h"

#include "appswitcher/LYKeyedArchiveReader.h"
#include "base/QLNumber.h"
#include "input/LYPhysicalKeys.h"
#include "platform/InputEvent.h"

#include <QVariantMap>
#include <cmath>

namespace {

constexpr int kMaxArchiveEntries = 12;

bool numberIn(const QVariant &value, double low, double high) {
    return LYImportNumber(value) && value.toDouble() >= low && value.toDouble() <= high;
}

} // namespace

std::nullopt_t LYImportError(LYError *error, int code, const QString &text) {
    LYFail(error, LYManicoImportErrorDomain, code,
           text.isEmpty() ? QStringLiteral("Manico 配置读取失败") : text);
    // nullopt converts to any std::optional, so a caller can report and return in one statement.
    return std::nullopt;
}

std::nullopt_t LYImportFileError(LYError *error, int code, const QString &unusable) {
    return LYImportError(error, code, unusable + QStringLiteral("。未导入 Manico 配置。"));
}

bool LYImportNumber(const QVariant &value) {
    // 3.0 passes and 3.5 does not. Infinity equals its own truncation, so keeping it out is up to
    // QLNumber.
    return QLNumber(value) && std::trunc(value.toDouble()) == value.toDouble();
}

// The import accepts exactly the keys the app bar and direct shortcuts use.
const QMap<quint16, QString> &LYImportKeyCodes() {
    return LYPhysicalKeys();
}

std::optional<QJsonObject> LYDecodeShortcut(const QByteArray &data, LYError *error) {
    if (data.isEmpty() || data.size() > LYManicoShortcutLimit)
        return LYImportError(error, 10, "Manico 快捷键记录为空或过大，未导入。");
    QVariant root;
    switch (LYKeyedArchiveReader::read(data, &root)) {
    case LYKeyedArchiveReader::Status::Damaged:
        return LYImportError(error, 11, "Manico 快捷键归档不是受支持的安全字典。");
    case LYKeyedArchiveReader::Status::Unsupported:
        return LYImportError(error, 11, "Manico 快捷键归档格式不支持。");
    case LYKeyedArchiveReader::Status::Read:
        break;
    }
    if (root.typeId() != QMetaType::QVariantMap || root.toMap().size() > kMaxArchiveEntries)
        return LYImportError(error, 11, "Manico 快捷键归档格式不支持。");
    const QVariantMap archive = root.toMap();

    const QVariant keyCode = archive.value("keyCode");
    const QVariant flags = archive.value("modifierFlags");
    // An absent field is an invalid QVariant and fails here too. The ranges make the casts below
    // exact: 127 fits quint16, and 4294967295 is the largest 32-bit value.
    if (!numberIn(keyCode, 0, 127) || !numberIn(flags, 0, 4294967295.0))
        return LYImportError(error, 12, "Manico 快捷键的按键或修饰键格式不支持。");

    const auto code = quint16(keyCode.toDouble());
    const auto modifiers = quint64(flags.toDouble());
    const QString key = LYImportKeyCodes().value(code);
    // Caps Lock is tolerated but does not count as a modifier: with Command it passes, alone it
    // fails the second test. Any other bit outside the mask refuses the record.
    if (key.isEmpty() || !(modifiers & LYEventModifierMask) ||
        (modifiers & ~(LYEventModifierMask | LYEventFlagCapsLock)))
        return LYImportError(error, 13,
                             "Manico 包含不支持的按键或修饰键；只导入带修饰键的数字和字母快捷键。");

    // Another keyboard layout may put a different character on this key;
    // refusing is safer than guessing which one the user meant.
    const QVariant characters = archive.value("charactersIgnoringModifiers");
    // Case is ignored by raising the stored text, so "a" agrees with the key "A". A record without
    // this text is refused as well.
    if (characters.typeId() != QMetaType::QString || characters.toString().toUpper() != key)
        return LYImportError(error, 14, "Manico 快捷键的字符与物理键位不一致，需要手动确认键盘布局。");

    // Masking drops Caps Lock, so the stored modifiers hold nothing but the accepted ones.
    return QJsonObject{{"key", key},
                       {"keyCode", qint64(code)},
                       {"shortcutModifiers", qint64(modifiers & LYEventModifierMask)}};
}
