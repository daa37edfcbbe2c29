/*
 * Turns the world's state into JSON and compares the bytes with the last ones written, so an
 * unchanged state costs no write.
 */
#include "platform/sim/SimStateDump.h"

#include "base/LYJsonFile.h"

#include <QtGlobal>
#include <utility>

void SimStateDump::write(const SimWorldState &state) {
    const QByteArray bytes = LYPrettyJson(state.toJson());
    if (bytes == written_)
        return;
    QString message;
    if (!LYWriteFileAtomically(path_, bytes, &message)) {
        if (!std::exchange(failing_, true))
            qWarning("模拟桌面的状态文件写入失败：%s", qUtf8Printable(message));
        return;
    }
    failing_ = false;
    // Kept only after a success, so a state whose write failed is tried again at the next call.
    written_ = bytes;
}
