/*
 * Converts outside requests between a URL, a notification's user information and a command value,
 * and words the confirmation shown for them. A scripted request is packed by userInfo and posted
 * on the notification centre, where fromUserInfo can rebuild it; a URL is parsed directly by
 * fromURL. Parsing runs nothing itself.
 */
#include "app/QYExternalCommand.h"

#include "base/Dispatch.h"
#include "base/LYEchoedText.h"
#include "base/LYNotificationCenter.h"

#include <QUrl>
#include <QUrlQuery>

namespace {

const QString kAction = QStringLiteral("action");
const QString kName = QStringLiteral("name");

// Enough for any real layout name in one line of a dialog.
constexpr qsizetype kShownNameLength = 64;

// The name as echoed input (LYEchoedText), cut to one line of a dialog.
QString shownName(const QString &name) {
    // Walks whole code points, so a character stored as two UTF-16 units is never cut in half.
    // With 63 units already shown, such a character would make 65 and is replaced by the ellipsis.
    QString shown;
    for (const char32_t c : name.toUcs4()) {
        const QString character = LYEchoedText(QString::fromUcs4(&c, 1));
        if (shown.size() + character.size() > kShownNameLength)
            return shown + QStringLiteral("…");
        shown += character;
    }
    return shown;
}

} // namespace

QVariantMap QYExternalCommand::userInfo() const {
    // The name key is left out when there is no name, which keeps "no name" distinct from an empty
    // one after fromUserInfo.
    QVariantMap info{{kAction, action}};
    if (name)
        info.insert(kName, *name);
    return info;
}

QYExternalCommand QYExternalCommand::fromUserInfo(const QVariantMap &userInfo) {
    QYExternalCommand command;
    command.action = userInfo.value(kAction).toString();
    const auto name = userInfo.constFind(kName);
    // The type is checked because toString would also turn a number into text and pass it off as a
    // name.
    if (name != userInfo.constEnd() && name->typeId() == QMetaType::QString)
        command.name = name->toString();
    return command;
}

std::optional<QYExternalCommand> QYExternalCommand::fromURL(const QString &url) {
    const QUrl parsed(url);
    if (parsed.scheme().toLower() != QLatin1String("lanye"))
        return std::nullopt;
    std::optional<QString> name;
    for (const auto &[key, value] : QUrlQuery(parsed).queryItems(QUrl::FullyDecoded)) {
        // A later item overrides an earlier one even when empty: "name=A&name=" ends with no name.
        if (key == kName)
            name = value.isEmpty() ? std::nullopt : std::optional(value);
    }
    const QString host = parsed.host().toLower();
    QString action;
    if (host.isEmpty() || host == QLatin1String("show"))
        action = QStringLiteral("show");
    else if (host == QLatin1String("restoreall"))
        action = QStringLiteral("restoreAll");
    else if (host == QLatin1String("storeall"))
        action = QStringLiteral("storeAll");
    else if (host == QLatin1String("activate"))
        action = QStringLiteral("activate");
    else
        return std::nullopt;
    return QYExternalCommand{action, name.value_or(QLatin1String(""))};
}

QString QYExternalCommand::label(const QString &action) {
    if (action == QLatin1String("restoreAll"))
        return QStringLiteral("恢复全部窗口");
    if (action == QLatin1String("storeAll"))
        return QStringLiteral("保存全部窗口");
    if (action == QLatin1String("activate"))
        return QStringLiteral("恢复显示器排列");
    // QYExternalCommandHandler drops an action whose label is empty, so a new changing action
    // needs a label here to be carried out.
    return {};
}

QString QYExternalCommand::confirmationDetail() const {
    const QString suffix = name && !name->isEmpty() ? QStringLiteral(" · ") + shownName(*name) : QString();
    return QStringLiteral("请求操作：%1%2。确认后仍会检查系统权限；结果请查看运行记录。")
        .arg(label(action), suffix);
}

QString QYSubmitExternalCommand(const QString &action, const std::optional<QString> &name) {
    const QVariantMap info = QYExternalCommand{action, name}.userInfo();
    // The information is captured by value because this function returns before the post runs.
    LYMainAsync(
        [info] { LYNotificationCenter::defaultCenter().post(QYExternalCommandNotification, nullptr, info); });
    return QYExternalCommandReply;
}
