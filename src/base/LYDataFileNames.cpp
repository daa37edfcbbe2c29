/*
 * Recognises the program's own data files by fixed names or by a prefix and ending, judging a
 * temporary file by the name wrapped in it.
 */
#include "base/LYDataFileNames.h"

#include "base/LYJsonFile.h"

namespace {

bool isOwnName(const QString &name) {
    static const QStringList names = {
        LYLayoutsFileName,     LYSwitcherFileName,     LYWindowSwitcherFileName,
        LYDockPreviewFileName, LYFocusFileName,        LYQuickLayoutFileName,
        LYHealthLogFileName,   LYInstanceLockFileName, LYMigrationNoticeFileName,
    };
    static const struct {
        const QString &prefix;
        QStringList endings;
    } families[] = {
        {LYMigrationBackupPrefix, {".json"}},
        {LYImportBackupPrefix, {".json"}},
        {LYManicoBackupPrefix, {".json"}},
        // The guardian's lease and its readiness file.
        {WHLeasePrefix, {".plist", ".plist.ready"}},
    };
    if (names.contains(name))
        return true;
    for (const auto &family : families) {
        if (!name.startsWith(family.prefix))
            continue;
        // The length must exceed prefix and ending together, so at least one character stands
        // between them and the two cannot overlap.
        for (const QString &ending : family.endings)
            if (name.endsWith(ending) && name.size() > family.prefix.size() + ending.size())
                return true;
    }
    return false;
}

} // namespace

bool LYIsOwnDataFileName(const QString &name) {
    // ".switcher.json.tmp-ABCDEF" has 25 characters; without the leading dot and the 11 of the
    // suffix, 13 remain: "switcher.json".
    if (LYIsTemporaryFileName(name))
        // ".<name>.tmp-XXXXXX"
        return isOwnName(name.mid(1, name.size() - 1 - QStringLiteral(".tmp-XXXXXX").size()));
    return isOwnName(name);
}
