#pragma once

#include "base/LYError.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QVariant>
#include <optional>

// What the import of Manico's configuration shares: its error domain, its
// number rule, its key table and the decoding of one stored shortcut.

inline const QString LYManicoImportErrorDomain = QStringLiteral("local.lanye.manico-import");

// The largest shortcut record accepted, in bytes.
constexpr qsizetype LYManicoShortcutLimit = 65536;

// Fills *error (when given) with the import's domain, code and text ("Manico
// 配置读取失败" when text is empty); always answers "no result".
std::nullopt_t LYImportError(LYError *error, int code, const QString &text = {});

// A file of Manico's that is there but cannot be used: unusable names the
// file and the cause (LYFileErrorText); the text says too that nothing was
// imported.
std::nullopt_t LYImportFileError(LYError *error, int code, const QString &unusable);

// A number that is not a Boolean, is finite and is integral.
bool LYImportNumber(const QVariant &value);

// Virtual key code -> one of the 36 app-bar keys.
const QMap<quint16, QString> &LYImportKeyCodes();

// One shortcut record (a keyed archive) -> {"key", "keyCode",
// "shortcutModifiers"}: only a digit or letter key with at least one of Shift,
// Control, Option and Command, whose typed character agrees with the physical
// key.
std::optional<QJsonObject> LYDecodeShortcut(const QByteArray &data, LYError *error);
