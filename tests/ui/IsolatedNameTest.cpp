#include "base/QYIsolatedName.h"
#include "ui/QYElidedText.h"

#include <QApplication>
#include <QFont>
#include <QFontMetricsF>
#include <gtest/gtest.h>

namespace {

const QChar kFirstStrongIsolate(0x2068), kPopIsolate(0x2069);

// What a name holds shows, on one line: control characters as the run log
// writes them (its own tests hold the whole rule), direction formatting as
// what it is (an isolate's end too, which would close the name's isolate
// early); text in any script, emoji joined or not, as it is. Each name in an
// isolate of its own.
TEST(IsolatedNameTest, ANameShowsWhatItHoldsOnOneLineInAnIsolateOfItsOwn) {
    const struct {
        const char *what;
        QString name, shown;
    } cases[] = {
        {"escape", "Evil\x1B[31m", "Evil\\u001B[31m"},
        {"bell", "Bell\a", "Bell\\u0007"},
        {"newline", "two\nlines", "two\\nlines"},
        {"override", "Evil\u202Egnp.exe", "Evil\\u202Egnp.exe"},
        {"isolate end", "a\u2069\u202Eb", "a\\u2069\\u202Eb"},
        {"Chinese", "晚风收信人", "晚风收信人"},
        {"emoji", "备忘录 📝 👩‍💻", "备忘录 📝 👩‍💻"},
        {"Arabic", "مرحبا 12", "مرحبا 12"},
        {"Hebrew", "שלום", "שלום"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(QYIsolatedName(c.name), kFirstStrongIsolate + c.shown + kPopIsolate);
    }
    EXPECT_EQ(QYIsolatedName(""), "") << "no name, no text";
}

// A name cut short keeps the ellipsis inside its isolate, which stays closed,
// whichever way the cut is made.
TEST(IsolatedNameTest, ANameCutShortStaysIsolatedWithItsEllipsis) {
    QFont font = QApplication::font();
    font.setPixelSize(13);
    const QFontMetricsF metrics(font);
    const struct {
        const char *what;
        QString name;
    } cases[] = {
        {"a little too long", "晚风收信人 — 云朵邮局"},
        {"right to left", "مرحبا مرحبا مرحبا مرحبا"},
        {"a megabyte", QString(1 << 20, QChar(0x5C9A))},
        {"a megabyte that shows nothing but its end", QString(1 << 20, QChar(0x200B)) + "尾"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString shown = QYElidedText(metrics, QYIsolatedName(c.name), 60);
        EXPECT_TRUE(shown.startsWith(kFirstStrongIsolate));
        EXPECT_TRUE(shown.endsWith(QString(QChar(0x2026)) + kPopIsolate));
        EXPECT_EQ(shown.count(kPopIsolate), 1);
    }
}

} // namespace
