/*
 * Pins down the text that identifies a display arrangement: id, frame, rotation and mirror state
 * of each display, sorted by id and joined with semicolons. The tests build display records by
 * hand, change one value at a time and compare the results. Because the text is a lookup key for
 * stored profiles, it must not depend on input order, names, the main display or the locale.
 */
#include "LayoutsFixtures.h"

#include "layouts/QYEngine.h"

#include <QLocale>
#include <clocale>
#include <gtest/gtest.h>
#include <string>

using namespace layouts_test;

namespace {

QJsonObject edited(QJsonObject display, const QString &key, const QJsonValue &value) {
    display.insert(key, value);
    return display;
}

// Two displays, side by side, as the store keeps them.
const QJsonObject left = display("37D8832A-2D66-02CA-B9F7-8F30A301B230", 0, 0, 1512, 982);
const QJsonObject right = display("display-5", 1512, -120.5, 2560, 1440);

} // namespace

TEST(DisplayFingerprint, WritesEachDisplaySortedById) {
    EXPECT_EQ(QYEngine::fingerprintForDisplays({display("display-1")}),
              "display-1|0.000,0.000,1512.000,982.000|0.00|0");
    // Passed in reverse order; "3" sorts before "d", so the left display still comes first.
    EXPECT_EQ(QYEngine::fingerprintForDisplays({right, left}),
              "37D8832A-2D66-02CA-B9F7-8F30A301B230|0.000,0.000,1512.000,982.000|0.00|0;"
              "display-5|1512.000,-120.500,2560.000,1440.000|0.00|0");
    EXPECT_EQ(QYEngine::fingerprintForDisplays({}), "");
}

TEST(DisplayFingerprint, OnlyTheArrangementCounts) {
    const QString base = QYEngine::fingerprintForDisplays({left, right});
    EXPECT_EQ(QYEngine::fingerprintForDisplays({right, left}), base);
    EXPECT_EQ(QYEngine::fingerprintForDisplays({edited(left, "name", "Studio Display"), right}), base);
    // Which display is the main one is left out of the text, so swapping the flag changes nothing.
    EXPECT_EQ(QYEngine::fingerprintForDisplays({edited(left, "main", 0), edited(right, "main", 1)}), base);

    struct Change {
        const char *name;
        QJsonObject display;
    };
    for (const Change &c :
         {Change{"moved by one point", edited(right, "x", 1513)},
          Change{"rotated", edited(right, "rotation", 90)}, Change{"mirrored", edited(right, "mirror", 1)},
          Change{"another resolution", edited(right, "width", 1920)}}) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(QYEngine::fingerprintForDisplays({left, c.display}), base);
    }
}

TEST(DisplayFingerprint, GermanLocaleGivesTheSameText) {
    const QJsonArray displays{left, edited(right, "rotation", 90.25)};
    const QString expected = QYEngine::fingerprintForDisplays(displays);
    // The fatal check stands before the locales are switched, since its early return would
    // otherwise skip restoring them.
    ASSERT_TRUE(expected.contains("-120.500,2560.000"));

    const QLocale previous;
    // Copied into a string because a later setlocale call may overwrite the buffer it returns.
    const std::string previousC = std::setlocale(LC_ALL, nullptr);
    // German writes 1,5 for 1.5. Qt's and the C library's locale are both switched, as number
    // formatting could go through either.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    const QString german = QYEngine::fingerprintForDisplays(displays);
    QLocale::setDefault(previous);
    std::setlocale(LC_ALL, previousC.c_str());
    EXPECT_EQ(german, expected);
}
