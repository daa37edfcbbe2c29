/*
 * Round-trips the text through UTF-8 so LYEchoedUtf8 alone decides what is escaped.
 */
#include "base/LYEchoedText.h"

#include "base/LYEchoedUtf8.h"

#include <QByteArray>

QString LYEchoedText(const QString &input) {
    const QByteArray bytes = input.toUtf8();
    return QString::fromStdString(LYEchoedUtf8(std::string_view(bytes.constData(), size_t(bytes.size()))));
}
