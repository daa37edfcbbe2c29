/*
 * Pins down how loosely typed values become numbers or flags, and how numbers turn into text and
 * back. The QLNumber tests feed JSON and QVariant values of mixed types and expect a refusal
 * instead of a conversion. The number text tests expect the same output under a German locale and
 * an exact round trip for doubles.
 */
#include "base/LYNumberText.h"
#include "base/QLNumber.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

TEST(QLNumberTest, OnlyFiniteNonBooleanNumbersCount) {
    const QJsonObject document =
        QJsonDocument::fromJson(R"({"n": 1.5, "b": true, "s": "1", "z": null})").object();
    EXPECT_TRUE(QLNumber(document.value("n")));
    EXPECT_FALSE(QLNumber(document.value("b")));
    EXPECT_FALSE(QLNumber(document.value("s")));
    EXPECT_FALSE(QLNumber(document.value("z")));
    EXPECT_FALSE(QLNumber(document.value("missing")));
    // JSON text has no spelling for infinity, so this value is built directly instead of parsed
    // with the others.
    EXPECT_FALSE(QLNumber(QJsonValue(std::numeric_limits<double>::infinity())));

    EXPECT_TRUE(QLNumber(QVariant(42)));
    EXPECT_TRUE(QLNumber(QVariant(qulonglong(7))));
    EXPECT_FALSE(QLNumber(QVariant(true)));
    EXPECT_FALSE(QLNumber(QVariant(std::nan(""))));
    EXPECT_FALSE(QLNumber(QVariant(QString("3"))));
}

TEST(QLNumberTest, FlagsAcceptExactlyTrueFalseOneAndZero) {
    struct Case {
        QJsonValue value;
        std::optional<bool> expected;
    };
    const Case cases[] = {{true, true},        {false, false},      {1, true},
                          {0, false},          {1.0, true},         {2, std::nullopt},
                          {0.5, std::nullopt}, {"1", std::nullopt}, {QJsonValue(), std::nullopt}};
    for (const Case &c : cases)
        EXPECT_EQ(QLFlag(c.value), c.expected)
            << QJsonDocument(QJsonObject{{"v", c.value}}).toJson().constData();
}

TEST(QLNumberTest, OnlyARealBooleanTrueIsTrue) {
    EXPECT_TRUE(QLTrue(QVariant(true)));
    for (const QVariant &value :
         {QVariant(false), QVariant(1), QVariant(1.0), QVariant(QString("true")), QVariant()})
        EXPECT_FALSE(QLTrue(value)) << value.toString().toStdString();
}

TEST(NumberTextTest, GermanLocaleChangesNothing) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(LYFormatFixed(1512, 3), "1512.000");
    // 0.125 is exact in binary, so this is a true tie: it goes away from zero, where rounding half
    // to even would give -0.12.
    EXPECT_EQ(LYFormatFixed(-0.125, 2), "-0.13");
    EXPECT_EQ(LYParseDouble("1512.5"), 1512.5);
    EXPECT_EQ(LYParseDouble("1512,5"), std::nullopt);
    // Both locale settings belong to the whole process; left German, they would reach later tests.
    // EXPECT keeps going after a failure, so these lines still run.
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(saved);
}

TEST(NumberTextTest, DoublesReadBackIdentically) {
    for (double value : {0.1, 1.0 / 3.0, -1919.5, 1e-300, 123456789.123456789}) {
        EXPECT_EQ(LYParseDouble(LYFormatDouble(value)), value);
    }
    EXPECT_EQ(LYParseDouble("nan"), std::nullopt);
    EXPECT_EQ(LYParseDouble("1e999"), std::nullopt);
    EXPECT_EQ(LYParseDouble(" 1"), std::nullopt);
}

} // namespace
