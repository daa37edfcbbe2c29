#pragma once

#include <QObject>
#include <QPushButton>

// A rounded push button with the title in the system font at 13 points. With a
// symbol name, the symbol (14 points, regular weight) stands at the leading
// side of the title; an empty or unknown name gives a title-only button. The
// caller places it.
QPushButton *QYAction(const QString &title, const QString &symbolName);

// The same, sending clicks to the target's action for as long as the target
// lives (a member function or any callable, as QObject::connect takes them).
template <typename Target, typename Action>
QPushButton *QYAction(const QString &title, const QString &symbolName, Target *target, Action action) {
    QPushButton *button = QYAction(title, symbolName);
    QObject::connect(button, &QPushButton::clicked, target, action);
    return button;
}
