/*
 * Runs a table of Qt key events through the translation to virtual key codes and event flags,
 * comparing type, code and flags row by row. A row can also say that a key has no translation.
 */
#include "ui/LYKeyEventCode.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

// An empty eventType means that no event is expected; keyCode and flags are then not compared.
struct KeyRow {
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers modifiers;
    std::optional<quint32> eventType;
    quint16 keyCode;
    quint64 flags;
};

// Qt's Control stands for Command on Linux, Meta (a Super key) for Control;
// a shifted symbol is the key that types it.
TEST(KeyEventCodeTest, QtKeysBecomeVirtualKeysWithEventFlags) {
    // For a modifier key the flags describe the state after the event. Both Shift rows carry
    // ShiftModifier, yet the press expects the Shift flag and the release 0. The keypad modifier
    // adds no flag, so the comma row expects Command alone.
    const KeyRow rows[] = {
        {QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier, LYEventKeyDown, 13, LYEventFlagCommand},
        {QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier, LYEventKeyDown, 53, 0},
        {QEvent::KeyRelease, Qt::Key_Left, Qt::MetaModifier | Qt::AltModifier, LYEventKeyUp, 123,
         LYEventFlagControl | LYEventFlagOption},
        {QEvent::KeyPress, Qt::Key_Exclam, Qt::ShiftModifier, LYEventKeyDown, 18, LYEventFlagShift},
        {QEvent::KeyPress, Qt::Key_Comma, Qt::ControlModifier | Qt::KeypadModifier, LYEventKeyDown, 43,
         LYEventFlagCommand},
        {QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, LYEventFlagsChanged, 56, LYEventFlagShift},
        {QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier, LYEventFlagsChanged, 56, 0},
        // Either Super key pressed after Alt: Control joins Option at once.
        {QEvent::KeyPress, Qt::Key_Super_L, Qt::AltModifier, LYEventFlagsChanged, 59,
         LYEventFlagOption | LYEventFlagControl},
        {QEvent::KeyPress, Qt::Key_Super_R, Qt::AltModifier, LYEventFlagsChanged, 62,
         LYEventFlagOption | LYEventFlagControl},
        {QEvent::KeyRelease, Qt::Key_Super_L, Qt::MetaModifier | Qt::AltModifier, LYEventFlagsChanged, 59,
         LYEventFlagOption},
        {QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier, LYEventKeyDown, 122, 0},
        {QEvent::KeyPress, Qt::Key_VolumeUp, Qt::NoModifier, std::nullopt, 0, 0},
    };
    for (const KeyRow &row : rows) {
        // Built without text or native codes, so the translation has only type, key and modifiers
        // to go by.
        const QKeyEvent event(row.type, row.key, row.modifiers);
        const std::optional<InputEvent> key = LYInputEventForKey(&event);
        SCOPED_TRACE(row.key);
        // An assertion, because the lines below dereference both optionals: a mismatch ends the
        // test here, and a row where both are empty is skipped.
        ASSERT_EQ(key.has_value(), row.eventType.has_value());
        if (!key)
            continue;
        EXPECT_EQ(key->type, *row.eventType);
        EXPECT_EQ(key->keyCode, row.keyCode);
        EXPECT_EQ(key->flags, row.flags);
    }
}

} // namespace
