#pragma once

#include <QtGlobal>

// Virtual key codes the features name, as the ANSI keyboard places the keys:
// the same number whatever the layout types.
inline constexpr quint16 LYKeyQ = 12;
inline constexpr quint16 LYKeyW = 13;
inline constexpr quint16 LYKeyReturn = 36;
inline constexpr quint16 LYKeyM = 46;
inline constexpr quint16 LYKeyTab = 48;
inline constexpr quint16 LYKeySpace = 49;
inline constexpr quint16 LYKeyDelete = 51;
inline constexpr quint16 LYKeyEscape = 53;
inline constexpr quint16 LYKeyKeypadEnter = 76;
inline constexpr quint16 LYKeyPageUp = 116;
inline constexpr quint16 LYKeyPageDown = 121;
inline constexpr quint16 LYKeyLeftArrow = 123;
inline constexpr quint16 LYKeyRightArrow = 124;
inline constexpr quint16 LYKeyDownArrow = 125;
inline constexpr quint16 LYKeyUpArrow = 126;
