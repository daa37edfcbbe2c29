#include "platform/host/LYHostPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

void LYHostPasteboard::clear() {
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->clear();
}

bool LYHostPasteboard::setString(const QString &text) {
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(text);
    // Qt reports no failure of its own: a clipboard that did not take the text
    // reads back something else.
    return clipboard->text() == text;
}
