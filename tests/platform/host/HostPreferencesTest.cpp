/*
 * Writes property lists into the preferences folder and reads them back through HostPreferences,
 * by whole domain or by chosen keys. XML and binary forms of the same data must give equal values,
 * while damaged, cyclic, too deeply nested or non-dictionary files must give no domain at all,
 * with the cause on request. The fixture's store() has to run before the read it prepares.
 */
#include "platform/host/HostPreferences.h"

#include "base/LYPaths.h"
#include "base/LYPropertyList.h"
#include "support/LYRawPropertyList.h"
#include "support/LYTestFixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <cstdlib>
#include <plist/plist.h>

namespace {

// One key for each value type the reader must keep apart. The data value AAEC is base64 for the
// bytes 0, 1, 2, and the negative integer and fractional real would show a lossy conversion.
const QByteArray DockXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>persistent-apps</key>
  <array>
    <dict><key>tile-data</key><dict><key>file-data</key><dict>
      <key>_CFURLString</key><string>file:///Applications/Safari.app/</string>
      <key>_CFURLStringType</key><integer>15</integer>
    </dict></dict></dict>
  </array>
  <key>autohide</key><true/>
  <key>tilesize</key><real>48.5</real>
  <key>offset</key><integer>-3</integer>
  <key>blob</key><data>AAEC</data>
  <key>mod-date</key><date>2001-01-02T00:00:00Z</date>
</dict>
</plist>
)";

} // namespace

class HostPreferencesTest : public LYTestFixture {
  protected:
    // Replaces what the domain held before, since WriteOnly truncates. The file is flushed and
    // closed when it leaves scope, so a read after the call sees all the bytes. A failed ASSERT
    // ends only this helper, not the calling test.
    void store(const QString &domain, const QByteArray &bytes) {
        ASSERT_TRUE(QDir().mkpath(LYPreferencesFolder()));
        QFile file(LYPreferencesFolder() + "/" + domain + ".plist");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    HostPreferences preferences;
};

TEST_F(HostPreferencesTest, ReadsXmlAndBinaryDomainsWithTheirTypes) {
    store("com.apple.dock", DockXml);
    const auto dock = preferences.domain("com.apple.dock");
    ASSERT_TRUE(dock);
    EXPECT_EQ(dock->value("autohide").typeId(), QMetaType::Bool);
    EXPECT_EQ(dock->value("tilesize"), QVariant(48.5));
    EXPECT_EQ(dock->value("offset"), QVariant(qint64(-3)));
    // The length is given because the first byte is zero; without it the literal would end there
    // and make an empty array.
    EXPECT_EQ(dock->value("blob"), QVariant(QByteArray("\x00\x01\x02", 3)));
    EXPECT_EQ(dock->value("mod-date").toDateTime(), QDateTime(QDate(2001, 1, 2), QTime(0, 0), Qt::UTC));
    const QVariantMap tile = dock->value("persistent-apps").toList().value(0).toMap();
    EXPECT_EQ(tile.value("tile-data").toMap().value("file-data").toMap().value("_CFURLString"),
              QVariant("file:///Applications/Safari.app/"));
    // A key the domain lacks is left out of the result, not returned with a null value.
    EXPECT_EQ(preferences.copyValues("com.apple.dock", {"autohide", "absent"}).keys(),
              QStringList{"autohide"});

    // The binary file is made from the same XML, so any difference in the final comparison comes
    // from reading the format, not from the data.
    plist_t root = nullptr;
    plist_from_xml(DockXml.constData(), uint32_t(DockXml.size()), &root);
    char *binary = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &binary, &length);
    store("im.manico.Manico", QByteArray(binary, length));
    // The buffer from plist_to_bin belongs to the caller. It can go now because QByteArray took
    // its own copy.
    free(binary);
    plist_free(root);
    EXPECT_EQ(preferences.domain("im.manico.Manico"), dock);
}

TEST_F(HostPreferencesTest, UnreadableDomainsGiveNothing) {
    store("damaged", "{ not a property list");
    store("array", R"(<?xml version="1.0"?><plist version="1.0"><array/></plist>)");
    for (const char *name : {"damaged", "array", "absent", "../escape"})
        EXPECT_EQ(preferences.domain(name), std::nullopt) << name;
    EXPECT_TRUE(preferences.copyValues("damaged", {"x"}).isEmpty());
}

// Preference files nested far deeper than any real one: the XML one used to
// overflow the stack while it was converted, the binary one to keep the
// parser busy for good. Both are unreadable domains now; one at the depth
// bound is still read.
TEST_F(HostPreferencesTest, DomainsNestedBeyondTheBoundAreUnreadable) {
    store("deep.xml", LYNestedXmlArrays(200'000));
    store("deep.binary", LYRawPropertyList::nestedArrays(500'000));
    // The dictionary at the top counts as one level, so one array fewer than the bound lands
    // exactly on it.
    store("bounded", LYRawPropertyList::nestedArrays(LYPropertyListMaxDepth - 1));
    EXPECT_EQ(preferences.domain("deep.xml"), std::nullopt);
    EXPECT_EQ(preferences.domain("deep.binary"), std::nullopt);
    const auto bounded = preferences.domain("bounded");
    ASSERT_TRUE(bounded);
    // The value under "k" is the outermost array, hence the count starts at 1. Each step goes into
    // the first element until the innermost, empty array ends the walk; with a bound of 32 that
    // gives 31.
    QVariant level = bounded->value("k");
    int depth = 1;
    while (!level.toList().isEmpty()) {
        level = level.toList().first();
        ++depth;
    }
    EXPECT_EQ(depth, LYPropertyListMaxDepth - 1);
}

// A domain file that is there but unusable is named with what is wrong with
// it, so that the person can mend it.
TEST_F(HostPreferencesTest, UnreadableDomainsSayWhy) {
    LYRawPropertyList cyclic;
    // The array's own index is known only once it exists, so it is made with a placeholder member
    // that is then pointed back at the array itself.
    const uint64_t loop = cyclic.array({0});
    cyclic.members(loop)[0] = loop;
    const struct {
        const char *name;
        QByteArray bytes;
        QString cause;
    } cases[] = {
        {"empty", {}, "文件是空的"},
        {"XML nested too deep", LYNestedXmlArrays(LYPropertyListMaxDepth), "属性列表嵌套超过 32 层"},
        {"binary nested too deep", LYRawPropertyList::nestedArrays(500'000), "属性列表嵌套超过 32 层"},
        {"a cycle", cyclic.bytes(cyclic.entry("k", loop)), "属性列表的引用构成循环"},
        {"damaged", "{ not a property list", "不是顶层为字典的属性列表"},
        {"an array at the top", R"(<?xml version="1.0"?><plist version="1.0"><array/></plist>)",
         "不是顶层为字典的属性列表"},
    };
    for (const auto &c : cases) {
        store("case", c.bytes);
        // Declared inside the loop so that a cause left by one row cannot satisfy the next.
        QString unreadable;
        EXPECT_EQ(preferences.domain("case", &unreadable), std::nullopt) << c.name;
        // Both values go into a single arg() call, which keeps a percent sequence in the folder
        // path from being taken for a placeholder.
        EXPECT_EQ(unreadable.toStdString(), QStringLiteral("无法读取文件“%1/case.plist”：%2")
                                                .arg(LYPreferencesFolder(), c.cause)
                                                .toStdString())
            << c.name;
    }
}
