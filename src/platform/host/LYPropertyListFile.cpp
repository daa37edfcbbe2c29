/*
 * Turns property-list bytes, from a bounded file read or from memory, into a map of values.
 * Parsing yields a tree and a refusal code; the tree is then converted, and only a failure of
 * either step is put into words.
 */
#include "platform/host/LYPropertyListFile.h"

#include "base/LYJsonFile.h"
#include "base/LYPropertyListValues.h"

namespace {

QString refusalText(LYPropertyListRefusal refusal) {
    switch (refusal) {
    case LYPropertyListRefusal::Empty:
        return QStringLiteral("文件是空的");
    case LYPropertyListRefusal::TooDeep:
        return QStringLiteral("属性列表嵌套超过 %1 层").arg(LYPropertyListMaxDepth);
    case LYPropertyListRefusal::Cycle:
        return QStringLiteral("属性列表的引用构成循环");
    case LYPropertyListRefusal::TooManyNodes:
        return QStringLiteral("属性列表展开后超过 %1 项").arg(LYPropertyListMaxNodes);
    // None arrives here when parsing succeeded but the root is no dictionary, so it shares the
    // wording for damaged data.
    case LYPropertyListRefusal::None:
    case LYPropertyListRefusal::Damaged:
        break;
    }
    return QStringLiteral("不是顶层为字典的属性列表");
}

} // namespace

std::optional<QVariantMap> LYReadPropertyListDictionary(const QString &path, qint64 maxBytes) {
    QByteArray bytes;
    QString message;
    // The reason is dropped here; callers that need one use the in-memory function.
    if (LYReadBoundedFile(path, maxBytes, &bytes, &message) != LYReadStatus::Read)
        return std::nullopt;
    return LYPropertyListDictionary(bytes);
}

std::optional<QVariantMap> LYPropertyListDictionary(const QByteArray &bytes, QString *refusal) {
    LYPropertyListRefusal parsed = LYPropertyListRefusal::None;
    const LYPropertyListTree root = LYParsePropertyList(bytes, LYPropertyListFormat::BinaryOrXml, &parsed);
    std::optional<QVariantMap> values;
    if (root)
        values = LYPropertyListDictionaryValues(root.get());
    // A tree with another root than a dictionary is refused as damaged data is.
    if (!values && refusal)
        *refusal = refusalText(parsed);
    return values;
}
