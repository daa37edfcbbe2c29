#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <functional>
#include <gtest/gtest.h>
#include <type_traits>

// A dialog runs its own modal loop: a queued call looks at the modal dialog
// (a message box unless named) from inside that loop and answers it.
// Deterministic: it runs on the loop's first turn, whatever the machine's speed.
template <typename Dialog = QMessageBox>
void LYWhileModal(std::function<void(std::type_identity_t<Dialog> &dialog)> look) {
    QMetaObject::invokeMethod(
        qApp,
        [look = std::move(look)] {
            auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            look(*dialog);
        },
        Qt::QueuedConnection);
}

// The box's button with this title.
inline QAbstractButton *LYAlertButton(QMessageBox &box, const QString &title) {
    for (QAbstractButton *button : box.buttons())
        if (button->text() == title)
            return button;
    return nullptr;
}
