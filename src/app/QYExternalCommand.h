#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>

// A request from another program or a script: restore all windows, store all
// windows, activate a named layout's display arrangement, or show the layouts
// page. It is the user information of the "QYExternalCommand" notification.
struct QYExternalCommand {
    QString action; // "restoreAll", "storeAll", "activate" or "show"
    std::optional<QString> name;

    bool operator==(const QYExternalCommand &) const = default;

    QVariantMap userInfo() const;
    static QYExternalCommand fromUserInfo(const QVariantMap &userInfo);

    // A "lanye:" URL: the host names the action (no host shows the page), the
    // last "name" query item gives the name (the empty text when there is
    // none). nullopt for another scheme or an unknown host.
    static std::optional<QYExternalCommand> fromURL(const QString &url);

    // The confirmation's label of a changing action; empty for "show" and
    // unknown actions.
    static QString label(const QString &action);
    // The confirmation's detail. The name comes from outside: control, format
    // and line-break characters are removed and it is shortened, so a crafted
    // name cannot make the dialog say something else.
    QString confirmationDetail() const;
};

inline const QString QYExternalCommandNotification = QStringLiteral("QYExternalCommand");

// What a scripting command answers at once; its outcome is only in the run log.
inline const QString QYExternalCommandReply = QStringLiteral("请求已提交，请在岚页中查看结果");

// Posts "QYExternalCommand" with {"action"} and "name" when given, on the
// default centre on the next main-queue turn; answers the reply text.
QString QYSubmitExternalCommand(const QString &action, const std::optional<QString> &name);
