#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <functional>
#include <gtest/gtest.h>

// A dialog runs its own modal loop: a queued call looks at the modal message
// box from inside that loop and answers it. Deterministic: it runs on the
// loop's first turn, whatever the machine's speed.
inline void LYWhileModal(std::function<void(QMessageBox &box)> look) {
    QMetaObject::invokeMethod(
        qApp,
        [look = std::move(look)] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            look(*box);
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
