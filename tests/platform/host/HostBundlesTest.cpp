/*
 * Writes small application bundles into a temporary folder and checks that the identifier comes
 * from their Info.plist, or is empty when it cannot be had.
 */
#include "platform/host/LYHostBundles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray infoList(const QByteArray &entries) {
    return R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)" + entries +
           "</dict></plist>";
}

} // namespace

TEST(HostBundlesTest, ReadsTheIdentifierFromTheBundleInformationList) {
    QTemporaryDir folder;
    // Returns the bundle's path, not the plist's. The file closes when the lambda returns, so its
    // bytes are written out before the bundle is read.
    const auto bundle = [&](const QString &name, const QByteArray &info) {
        const QString path = folder.path() + "/" + name;
        QDir().mkpath(path + "/Contents");
        QFile file(path + "/Contents/Info.plist");
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(info);
        return path;
    };
    LYHostBundles bundles;
    EXPECT_EQ(bundles.bundleIdentifier(bundle(
                  "Good.app", infoList("<key>CFBundleIdentifier</key><string>com.example.good</string>"))),
              "com.example.good");
    EXPECT_EQ(bundles.bundleIdentifier(
                  bundle("Nameless.app", infoList("<key>CFBundleName</key><string>N</string>"))),
              "");
    // An identifier of the wrong type is not turned into text: the integer 1 gives an empty
    // string, not "1".
    EXPECT_EQ(bundles.bundleIdentifier(
                  bundle("Number.app", infoList("<key>CFBundleIdentifier</key><integer>1</integer>"))),
              "");
    EXPECT_EQ(bundles.bundleIdentifier(bundle("Damaged.app", "<plist")), "");
    EXPECT_EQ(bundles.bundleIdentifier(folder.path() + "/Absent.app"), "");
    EXPECT_EQ(bundles.bundleIdentifier("relative/Good.app"), "");
}
