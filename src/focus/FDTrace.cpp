/*
 * Looks up absolute paths in the bundle's information dictionary and appends trace records to the
 * file that one of them names. FDTrace checks the path and the command line before doing any work,
 * builds a record from the clock and the panel's state, lays the caller's extra values over it and
 * appends it as one line of compact JSON.
 */
#include "focus/FDTrace.h"

#include "base/Dispatch.h"
#include "base/LYJsonFile.h"
#include "focus/FDDimPanel.h"
#include "platform/Bundle.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <fcntl.h>
#include <unistd.h>

QString FDInfoPath(const QString &key) {
    Bundle *bundle = LYPlatform().services.bundle;
    const QString path = bundle ? bundle->infoDictionary().value(key).toString() : QString();
    // A missing bundle, a missing key and a relative path all end as an empty string, which
    // FDTrace takes as switched off.
    return QDir::isAbsolutePath(path) ? path : QString();
}

namespace {

// Without a panel the same keys are written with 0 or false, so the lines keep one shape.
QJsonObject record(const QString &event, const FDDimPanel *panel) {
    const std::optional<FDWindowRow> &source = panel ? panel->lastHighlight : std::nullopt;
    return {{"t", LYUptime()},
            {"pid", qint64(QCoreApplication::applicationPid())},
            {"event", event},
            {"panel", qint64(panel ? panel->number() : 0)},
            {"anchor", qint64(panel ? panel->anchorID : 0)},
            {"source", qint64(source ? source->id : 0)},
            {"sourcePID", qint64(source ? source->pid : 0)},
            {"targetAlpha", panel ? panel->targetAlpha : 0},
            {"alpha", panel ? panel->alphaValue() : 0},
            {"nativeAnimation", panel && panel->nativeOpacityAnimating},
            {"visible", panel && panel->isVisible()},
            {"verified", panel && panel->hasVerifiedPlacement},
            {"pending", panel && panel->pendingOwnVerification},
            {"handoff", panel && panel->handoff ? 1 : 0}};
}

// Appends without ever widening the mode: created 0600 in one step.
void append(const QString &path, const QByteArray &line) {
    QString ignored;
    if (!LYCreateFolders(QFileInfo(path).absolutePath(), &ignored))
        return;
    // O_APPEND puts each write at the current end of the file, and O_NOFOLLOW refuses a symbolic
    // link as the last path component. The mode applies only on creation.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    qint64 written = 0;
    // write may take fewer bytes than asked, so the rest is offered again until it is done or
    // fails.
    while (written < line.size()) {
        const ssize_t n = ::write(fd, line.constData() + written, size_t(line.size() - written));
        if (n <= 0)
            break;
        written += n;
    }
    ::close(fd);
}

} // namespace

void FDTrace(const QString &event, const FDDimPanel *panel, const QVariantMap &extra) {
    const QString path = FDInfoPath(FDTraceFileKey);
    if (path.isEmpty() || QCoreApplication::arguments().size() > 1)
        return;
    QJsonObject line = record(event, panel);
    // insert replaces, so an extra key named like a standard one, such as "pid", wins.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        line.insert(it.key(), QJsonValue::fromVariant(it.value()));
    append(path, QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
}
