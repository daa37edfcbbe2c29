/*
 * Feeds randomly damaged shortcut archives and table rows to the decoder and the importer, and
 * checks how they refuse. The fixture installs simulated preferences that name the configuration
 * "active", then someArchive supplies either bytes with random damage, a rewired object graph or a
 * well-formed shortcut. The first test decodes such archives alone; the second puts them into
 * database rows and runs whole merges against a store file that is reset each round. All draws
 * come from one seeded generator, so their order is part of each case.
 */
#include "ManicoFixtures.h"
#include "appswitcher/LYManicoImporter.h"
#include "appswitcher/LYReadManico.h"
#include "appswitcher/LYSwitcherConflicts.h"
#include "appswitcher/LYSwitcherDocument.h"
#include "appswitcher/LYSwitcherStore.h"
#include "base/LYJsonFile.h"
#include "base/LYPaths.h"
#include "platform/sim/SimPreferences.h"
#include "support/LYByteDamage.h"
#include "support/LYTestFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <memory>
#include <random>

// Mutated archives and database rows from a fixed seed: whatever the data,
// the importer neither crashes (the sanitizers watch) nor touches the store
// when it refuses.
class ManicoFuzzTest : public LYTestFixture {
  protected:
    ManicoFuzzTest() {
        // Takes the simulated desktop's services and swaps in this fixture's preferences, so that
        // the values set below are the ones in force.
        LYPlatformServices services = desktop().services();
        services.preferences = &preferences;
        LYInstallPlatform(services);
        preferences.setDomain("im.manico.Manico", {{"running-configuration-id", "active"},
                                                   {"activate-hotkey", qint64(0x1C0000)}});
        // SQLite does not create missing folders, so this one has to exist before a test opens the
        // database.
        QDir().mkpath(QFileInfo(LYManicoDatabasePath()).path());
        QDir().mkpath(LYDataFolder());
    }

    // bound must be at least 1. An added or moved call shifts the cases that come after it.
    int below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); }

    // Structural damage: every reference of a valid archive may point
    // anywhere, including at itself.
    QByteArray rewire(const QVariantMap &fields) {
        TestArchive archive;
        const uint64_t root = archive.encode(fields);
        // The archive has nine objects, 0 to 8, with the root at 1. The limit of 13 therefore lets
        // a reference hit nil, the root itself or, from 9 to 12, nothing at all.
        const uint64_t limit = root + 12;
        for (const char *array : {"NS.keys", "NS.objects"}) {
            plist_t references = plist_dict_get_item(archive.object(root), array);
            for (uint32_t i = 0; i < plist_array_get_size(references); ++i)
                if (below(3) == 0)
                    plist_set_uid_val(plist_array_get_item(references, i), uint64_t(below(int(limit))));
        }
        return archive.bytes(below(4) == 0 ? uint64_t(below(int(limit))) : root);
    }

    QByteArray someArchive() {
        const QVariantMap fields = shortcutFields("1", 18, 0x100000);
        switch (below(3)) {
        case 0:
            return LYDamageBytes(archiveOf(fields), random);
        case 1:
            return rewire(fields);
        default: {
            // Codes missing from the table get empty characters. The shift below binds tighter
            // than the bar, so the modifiers are 0x100000, 0x120000 or 0x140000.
            const int keyCode = below(47);
            return shortcutArchive(LYImportKeyCodes().value(quint16(keyCode)).toLower(), keyCode,
                                   0x100000 | below(3) << 17);
        }
        }
    }

    // GoogleTest builds a new fixture for each test, so each one starts from the seed and does not
    // depend on the other's draws.
    std::mt19937 random{20240601};
    SimPreferences preferences;
};

TEST_F(ManicoFuzzTest, DamagedArchivesAreRefusedWithTheirOwnCodes) {
    int decoded = 0;
    for (int i = 0; i < 3000; ++i) {
        const QByteArray data = someArchive();
        // Declared inside the loop so that an error from an earlier round cannot satisfy the
        // checks.
        LYError error;
        if (LYDecodeShortcut(data, &error)) {
            ++decoded;
            continue;
        }
        ASSERT_EQ(error.domain, "local.lanye.manico-import");
        ASSERT_TRUE(error.code >= 10 && error.code <= 14) << error.code;
    }
    // The generator keeps some archives whole, so both roads are taken.
    EXPECT_GT(decoded, 0);
}

TEST_F(ManicoFuzzTest, DamagedRowsNeverChangeTheStoreWhenRefused) {
    TestManicoDatabase database(LYManicoDatabasePath());
    database.addConfiguration(1, "测试配置", 2, "active");
    const QByteArray previousBytes = LYPrettyJson(LYDefaultSwitcherSettings());
    // The column's INTEGER affinity stores "0" as 0, so four entries in six give type 0; the
    // others give 1 and null.
    const QVariant types[] = {0, 0, 0, 1, QVariant(), "0"};
    const QString bundles[] = {"fixture.a", "fixture.b", "fixture.c", ""};
    const QString targets[] = {"/Applications/A.app", "/Applications/B.APP", "Applications/C.app", "/A/x.txt",
                               ""};
    const QVariant modes[] = {2, 2, 1, 0, 3, QVariant()};

    int imported = 0;
    for (int i = 0; i < 400; ++i) {
        database.execute("DELETE FROM ZACTION");
        const QVariant mode = modes[below(6)];
        database.execute(
            QString("UPDATE ZCONFIGURATION SET ZMODE=%1").arg(mode.isValid() ? mode.toString() : "NULL"));
        // Half the rows are sound, so that whole configurations get through too.
        for (int row = 0, rows = below(4); row < rows; ++row) {
            // The row number picks the key, so the sound rows of one round do not clash with each
            // other.
            if (below(2) == 0)
                database.addAction(manicoApplication(row));
            else
                database.addAction({types[below(6)], bundles[below(4)], "应用", targets[below(5)],
                                    below(8) == 0 ? QVariant() : QVariant(someArchive()), 1, below(3)});
        }
        // A merge that went through has changed the file, so each round puts the default settings
        // back before it builds a new store object.
        QFile::remove(LYDataFile("switcher.json"));
        QFile store(LYDataFile("switcher.json"));
        ASSERT_TRUE(store.open(QIODevice::WriteOnly));
        store.write(previousBytes);
        store.close();
        LYSwitcherStore switcher(LYDataFile("switcher.json"));

        LYError error;
        const bool merged = LYManicoImporter::merge(
            switcher, [](const QJsonObject &c) { return LYSwitcherConfigurationConflict(c, {}); }, &error);
        // Opening by name again reads what is at the path now, even if the file itself was
        // replaced.
        ASSERT_TRUE(store.open(QIODevice::ReadOnly));
        const QByteArray after = store.readAll();
        store.close();
        if (merged) {
            ++imported;
            ASSERT_TRUE(LYValid(QJsonDocument::fromJson(after).object()));
        } else {
            // The file and the settings in memory are both compared, since either could change
            // without the other.
            ASSERT_FALSE(error.description.isEmpty());
            ASSERT_EQ(after, previousBytes) << error.description.toStdString();
            ASSERT_EQ(switcher.settings(), LYDefaultSwitcherSettings());
        }
        for (const QString &name : QDir(LYDataFolder()).entryList({"switcher-before-manico-*.json"}))
            QFile::remove(LYDataFile(name));
    }
    // With no success at all, the branch for merged imports would have gone unchecked.
    EXPECT_GT(imported, 0);
}
