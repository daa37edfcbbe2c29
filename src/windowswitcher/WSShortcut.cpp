/*
 * Reads a shortcut descriptor for two uses: text for buttons and messages, and Carbon masks for
 * comparing with other hot keys. Both take the flags through flagsOf.
 */
#include "windowswitcher/WSShortcut.h"

#include "input/LYKeyNames.h"
#include "platform/HotKeys.h"

#include <QHash>

namespace {

// Built on the first call and shared afterwards, hence the reference.
const QHash<int, QString> &keyNames() {
    static const QHash<int, QString> names{
        {48, "Tab"}, {50, "`"}, {36, "↩"}, {53, "Esc"}, {49, "Space"}, {123, "←"}, {124, "→"}, {125, "↓"},
        {126, "↑"},  {0, "A"},  {1, "S"},  {2, "D"},    {3, "F"},      {4, "H"},   {5, "G"},   {6, "Z"},
        {7, "X"},    {8, "C"},  {9, "V"},  {11, "B"},   {12, "Q"},     {13, "W"},  {14, "E"},  {15, "R"},
        {16, "Y"},   {17, "T"}, {18, "1"}, {19, "2"},   {20, "3"},     {21, "4"},  {22, "6"},  {23, "5"},
        {25, "9"},   {26, "7"}, {28, "8"}, {29, "0"},   {31, "O"},     {32, "U"},  {34, "I"},  {35, "P"},
        {37, "L"},   {38, "J"}, {40, "K"}, {45, "N"},   {46, "M"}};
    return names;
}

// JSON numbers are doubles, which hold these flags exactly; a missing value gives 0, no modifiers.
quint64 flagsOf(const QJsonObject &descriptor) {
    return quint64(descriptor.value("modifiers").toDouble());
}

} // namespace

QString WSShortcut(const QJsonValue &descriptor) {
    if (!descriptor.isObject())
        return QStringLiteral("录制快捷键");
    const QJsonObject object = descriptor.toObject();
    const int key = object.value("key").toInt();
    const quint64 flags = flagsOf(object);
    // A code outside the table still gets a label: 10 shows as "键 10".
    return LYShortcutName(flags, keyNames().value(key, QStringLiteral("键 %1").arg(key)));
}

quint32 WSCarbonModifiers(const QJsonObject &descriptor) {
    return LYCarbonModifiersForEventFlags(flagsOf(descriptor));
}
