/*
 * Parses a JSON file and remembers where its values stand. Qt's parser checks the bytes and builds
 * the values but gives no positions, so parse then sends a Scanner over the same bytes to fill
 * lines_, keyed by JSON pointer. line looks places up there, and placeName turns a pointer into
 * readable text. Scanner and callers must build pointers alike, which is why member keys go
 * through memberPointer.
 */
#include "platform/sim/SimJsonDocument.h"

#include "base/LYEchoedText.h"
#include "base/LYJsonFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringList>

namespace {

int lineAt(const QByteArray &bytes, qsizetype offset) {
    return int(bytes.left(offset).count('\n')) + 1;
}

} // namespace

// Walks text that the JSON parser accepted and notes the line on which each
// value starts. Valid input only: it trusts the grammar.
class SimJsonDocument::Scanner {
  public:
    Scanner(const QByteArray &bytes, QHash<QString, int> &lines) : bytes_(bytes), lines_(lines) {}

    void value(const QString &pointer) {
        space();
        // Recorded after the white space and before descending, so an object or array gets the
        // line of its opening bracket.
        lines_.insert(pointer, line_);
        switch (peek()) {
        case '{':
            object(pointer);
            break;
        case '[':
            array(pointer);
            break;
        case '"':
            string();
            break;
        default:
            // A number, true, false or null ends at the first delimiter, which is left for the
            // caller to read.
            while (at_ < bytes_.size() && !QByteArrayView(",]} \t\r\n").contains(bytes_[at_]))
                ++at_;
        }
    }

  private:
    char peek() const { return at_ < bytes_.size() ? bytes_[at_] : '\0'; }
    void space() {
        while (at_ < bytes_.size() && QByteArrayView(" \t\r\n").contains(bytes_[at_]))
            line_ += bytes_[at_++] == '\n';
    }
    QString string() {
        const qsizetype start = at_++;
        // A backslash is skipped together with the character after it, so an escaped quote does
        // not end the string.
        while (bytes_[at_] != '"')
            at_ += bytes_[at_] == '\\' ? 2 : 1;
        ++at_;
        const QByteArray token = bytes_.mid(start, at_ - start);
        if (!token.contains('\\'))
            return QString::fromUtf8(token.mid(1, token.size() - 2));
        // Escapes are left to Qt's parser, with the token wrapped in an array to make a complete
        // document. The key must come out decoded, as QJsonObject gives it, or its pointer would
        // not match.
        return QJsonDocument::fromJson("[" + token + "]").array().at(0).toString();
    }
    void object(const QString &pointer) {
        ++at_;
        for (space(); peek() != '}'; space()) {
            if (peek() == ',') {
                ++at_;
                space();
            }
            const QString key = string();
            space();
            ++at_; // ':'
            value(memberPointer(pointer, key));
        }
        ++at_;
    }
    void array(const QString &pointer) {
        ++at_;
        int index = 0;
        for (space(); peek() != ']'; space()) {
            // The index advances with values, not commas: [10, 20] yields /0 and /1.
            if (peek() == ',') {
                ++at_;
                continue;
            }
            value(pointer + '/' + QString::number(index++));
        }
        ++at_;
    }

    const QByteArray &bytes_;
    QHash<QString, int> &lines_;
    qsizetype at_ = 0;
    int line_ = 1;
};

std::optional<QByteArray> SimJsonDocument::readFile(const QString &path, const QString &kind,
                                                    QString *message) {
    QByteArray bytes;
    QString reason;
    if (LYReadBoundedFile(path, kMaximumBytes, &bytes, &reason) == LYReadStatus::Read)
        return bytes;
    *message = LYFileErrorText(QStringLiteral("无法读取%1").arg(kind), path,
                               reason.isEmpty() ? QStringLiteral("文件不存在") : reason);
    return std::nullopt;
}

bool SimJsonDocument::parse(const QByteArray &bytes, const QString &kind, const QString &path,
                            QString *message) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        *message = QStringLiteral("%1“%2”第 %3 行：不是有效的 JSON（%4）")
                       .arg(kind, LYEchoedText(path), QString::number(lineAt(bytes, error.offset)),
                            error.errorString());
        // Returns before root_ and lines_ are touched, so a failed parse leaves the previous
        // document in place.
        return false;
    }
    root_ = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    lines_.clear();
    Scanner(bytes, lines_).value(QString());
    return true;
}

int SimJsonDocument::line(const QString &pointer) const {
    // Cuts one part off the end until a recorded place is found: a missing /windows/2/frame gives
    // the line of /windows/2. The empty pointer is the root; if even that is unrecorded, nothing
    // was parsed and the answer is 1.
    for (QString place = pointer;; place.truncate(place.lastIndexOf('/'))) {
        if (const auto found = lines_.constFind(place); found != lines_.constEnd())
            return *found;
        if (place.isEmpty())
            return 1;
    }
}

QString SimJsonDocument::memberPointer(const QString &pointer, const QString &key) {
    // The tilde is escaped first, or the one in "~1" would be escaped again: "a/b~c" becomes
    // "a~1b~0c".
    return pointer + '/' + QString(key).replace('~', "~0").replace('/', "~1");
}

QString SimJsonDocument::placeName(const QString &pointer) {
    QString name;
    const QStringList parts = pointer.split('/', Qt::SkipEmptyParts);
    for (const QString &raw : parts) {
        bool index = false;
        raw.toUInt(&index);
        // Undone in the opposite order to memberPointer: "~01" must become "~1", and decoding "~0"
        // first would turn it into a slash.
        const QString part = QString(raw).replace("~1", "/").replace("~0", "~");
        // A part that reads as an unsigned number goes in brackets, so /applications/2/name
        // becomes applications[2].name.
        if (index)
            name += QStringLiteral("[%1]").arg(part);
        else
            name += (name.isEmpty() ? QString() : QStringLiteral(".")) + part;
    }
    return name;
}
