/*
 * Turns a fault of the hot keys' store into a Chinese sentence and passes it, with the file's
 * path, to the file-refusal report. The one public function installs a handler as onFault,
 * replacing whatever was set there; causeOf() then picks the wording from the fields that the
 * failing step filled in.
 */
#include "platform/sim/SimSymbolicHotKeysFaults.h"

#include "base/LYEchoedText.h"
#include "base/LYEchoedUtf8.h"
#include "base/LYFileRefusals.h"
#include "base/LYJsonFile.h"
#include "platform/sim/SimSymbolicHotKeys.h"

#include <QFile>

namespace {

// A value may be a whole nested document; the line shows its start.
constexpr qsizetype kShownValueLength = 40;

QString shownValue(const std::string &value) {
    QString text = QString::fromUtf8(value);
    if (text.size() <= kShownValueLength)
        return LYEchoedText(text);
    // A cut after 40 UTF-16 units could split a surrogate pair: when unit 39, counted from 0, is a
    // high surrogate, the text is cut to 39 units instead.
    text.truncate(text.at(kShownValueLength - 1).isHighSurrogate() ? kShownValueLength - 1
                                                                   : kShownValueLength);
    return LYEchoedText(text) + QChar(0x2026);
}

QString causeOf(const SimSymbolicHotKeys::Fault &fault) {
    // This must come first: a failed change carries no reading of the file, so its read and text
    // fields mean nothing here.
    if (fault.written != 0) {
        const QString step = fault.folder.empty()
                                 ? QStringLiteral("无法写入")
                                 : QStringLiteral("无法创建文件夹“%1”")
                                       .arg(QString::fromStdString(LYEchoedUtf8(fault.folder)));
        return QStringLiteral("%1（%2），其中的快捷键保持原样").arg(step, LYSystemErrorText(fault.written));
    }
    // A file that was read and has no text fault leaves one case, a single hot key's value; the
    // cases below concern the whole file.
    if (fault.read.status == LYFileBytes::Status::Read && fault.text.empty())
        return QStringLiteral(
                   "快捷键 %1 的值“%2”不是 true 或 false，按系统默认（开启）处理；文件的其余内容保持原样")
            .arg(QString::number(fault.hotKey), shownValue(fault.value));
    const QString problem =
        fault.text.empty() ? LYFileReadFaultText(fault.read)
                           : QStringLiteral("不是有效的 JSON 对象（%1）").arg(QString::fromUtf8(fault.text));
    return problem + QStringLiteral("；其中的快捷键都按系统默认（开启）处理，这个文件不会被改动");
}

} // namespace

void SimReportSymbolicHotKeysFaults(SimSymbolicHotKeys &hotKeys) {
    hotKeys.onFault = [path = QFile::decodeName(QByteArray::fromStdString(hotKeys.storePath()))](
                          const SimSymbolicHotKeys::Fault &fault) {
        LYReportFileRefusal(path, causeOf(fault));
    };
}
