/*
 * Exercises a login item kept as an autostart desktop entry: registering writes the entry, the
 * status is read back from that file, and unregistering deletes it. Each test builds its
 * environment before the item, because the entry path lies under that environment's root. Later
 * tests rewrite the entry by hand or block its folder, then check what status and registration
 * report.
 */
#include "platform/host/HostTestEnvironment.h"
#include "support/LYTestFiles.h"

#include "platform/host/LYHostLoginItem.h"

#include <QFileInfo>

namespace {} // namespace

TEST(HostLoginItem, RegisteringWritesAnAutostartEntryThatReadsBackAsEnabled) {
    HostTestEnvironment environment;
    // The path holds a space, a quote, a dollar and a percent sign, so one registration meets each
    // quoting rule checked below.
    LYHostLoginItem item(QStringLiteral("/opt/岚 页/bin/lanye\"$x%"), QStringLiteral("local.lanye.mac"));
    EXPECT_EQ(item.entryPath(), environment.root() + "/config/autostart/local.lanye.mac.desktop");
    EXPECT_EQ(item.status(), LYLoginItemStatus::NotRegistered);

    LYError error;
    ASSERT_TRUE(item.registerItem(&error)) << error.description.toStdString();
    const QByteArray entry = LYReadTestFile(item.entryPath());
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\nType=Application\n"));
    // Quoted, with the reserved characters escaped and the percent sign doubled.
    EXPECT_TRUE(entry.contains("Exec=\"/opt/岚 页/bin/lanye\\\\\"\\\\$x%%\"\n")) << entry.toStdString();
    EXPECT_EQ(item.status(), LYLoginItemStatus::Enabled);

    ASSERT_TRUE(item.unregisterItem(&error));
    EXPECT_FALSE(QFileInfo::exists(item.entryPath()));
    EXPECT_EQ(item.status(), LYLoginItemStatus::NotRegistered);
    EXPECT_TRUE(item.unregisterItem(&error)) << "removing an absent entry is no failure";
}

TEST(HostLoginItem, StatusFollowsEditsMadeOutsideTheProgram) {
    HostTestEnvironment environment;
    LYHostLoginItem item(QStringLiteral("/usr/bin/lanye"), QStringLiteral("local.lanye.mac"));
    ASSERT_TRUE(item.registerItem(nullptr));
    const QByteArray entry = LYReadTestFile(item.entryPath());

    // Each row is derived from the entry just registered, so a replacement that matched nothing
    // would leave it valid and fail the row as Enabled. The last row cuts everything up to the
    // first newline, the group header, and puts another header there.
    const struct {
        const char *name;
        QByteArray bytes;
        LYLoginItemStatus status;
    } cases[] = {
        {"turned off in the session settings", entry + "Hidden=true\n", LYLoginItemStatus::RequiresApproval},
        {"autostart disabled", QByteArray(entry).replace("enabled=true", "enabled=false"),
         LYLoginItemStatus::RequiresApproval},
        {"starts another program", QByteArray(entry).replace("/usr/bin/lanye", "/usr/bin/other"),
         LYLoginItemStatus::NotFound},
        {"not an application entry", QByteArray(entry).replace("Type=Application", "Type=Link"),
         LYLoginItemStatus::NotFound},
        {"keys outside the entry group do not count", "[Other]\n" + entry.mid(entry.indexOf('\n') + 1),
         LYLoginItemStatus::NotFound},
    };
    // The same item serves every row without registering again, so its status has to come from the
    // file's present bytes.
    for (const auto &c : cases) {
        LYWriteTestFile(item.entryPath(), c.bytes);
        EXPECT_EQ(item.status(), c.status) << c.name;
    }
}

TEST(HostLoginItem, UnwritableAutostartFolderFailsWithTheSystemsReason) {
    HostTestEnvironment environment;
    LYHostLoginItem item(QStringLiteral("/usr/bin/lanye"), QStringLiteral("local.lanye.mac"));
    // A file where the folder should be.
    QDir().mkpath(environment.root() + "/config");
    // A plain file in the folder's place blocks even root, which mode bits would not.
    LYWriteTestFile(environment.root() + "/config/autostart", "x");
    LYError error;
    EXPECT_FALSE(item.registerItem(&error));
    EXPECT_FALSE(error.description.isEmpty());
    // Only Enabled is ruled out; which other status a blocked folder gives is left open.
    EXPECT_NE(item.status(), LYLoginItemStatus::Enabled);
}
