/*
 * Applies a series of edits to one set of simulated bundles and checks after each whether the
 * change count moved.
 */
#include "platform/sim/SimBundles.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// What a caller may keep: the answers that found a bundle hold until the
// count changes, and a new bundle where there was none changes nothing.
TEST(SimBundlesTest, ChangeCountMovesWhenAKnownBundleChanges) {
    SimBundles bundles;
    const QString path = QStringLiteral("/Applications/Mail.app");
    bundles.install(path, "com.apple.mail", "Mail");
    quint64 count = bundles.changeCount();
    // The steps build on one another: the fourth gives Mail the identifier com.example.mail, so
    // the fifth really changes something when it puts com.apple.mail back.
    const struct {
        const char *step;
        std::function<void()> change;
        bool changes;
    } steps[] = {
        {"another bundle added", [&] { bundles.install("/Applications/Notes.app", "com.apple.Notes"); },
         false},
        {"the same bundle installed again", [&] { bundles.install(path, "com.apple.mail", "Mail"); }, false},
        {"a key of an absent bundle",
         [&] { bundles.setInfoValue("/Applications/None.app", "CFBundleName", "X"); }, false},
        {"replaced by another", [&] { bundles.install(path, "com.example.mail", "Mail"); }, true},
        {"its identifier edited", [&] { bundles.setInfoValue(path, "CFBundleIdentifier", "com.apple.mail"); },
         true},
        {"its name removed", [&] { bundles.setInfoValue(path, "CFBundleName", {}); }, true},
    };
    for (const auto &[step, change, changes] : steps) {
        change();
        EXPECT_EQ(bundles.changeCount() != count, changes) << step;
        // Taken anew after each step, so that a step is compared with the one before it and not
        // with the start.
        count = bundles.changeCount();
    }
    // Removing the name in the last step leaves the identifier alone.
    EXPECT_EQ(bundles.bundleIdentifier(path), "com.apple.mail");
}

} // namespace
