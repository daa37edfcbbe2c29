/*
 * Tests how the engine reads the connected displays, finds or creates the profile that belongs to
 * them, and moves them back to a saved arrangement. The simulated desktop supplies the displays;
 * currentDisplays turns them into JSON records, their fingerprint picks the profile, and
 * activateDisplayProfile checks a profile's records against the connected displays and then
 * applies them in one system transaction. Displays have to be plugged in first, since ids and
 * saved profiles are taken from the live arrangement. After a refusal the tests look at the error
 * code and at the desktop, which must be as it was.
 */
#include "DesktopFixture.h"

#include "base/LYPaths.h"
#include "layouts/QYLayoutsDocument.h"
#include "platform/Displays.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

QStringList ids(const QJsonArray &displays) {
    QStringList out;
    for (const QJsonValue &display : displays)
        out << display.toObject().value("id").toString();
    return out;
}

class DisplayConfiguration : public DesktopFixture {
  protected:
    // Asks the platform rather than the engine, so a test sees where a display really ended up.
    QRectF bounds(quint32 display) { return LYPlatform().displays().bounds(display); }

    // Looks the display up by its number, because the id the engine gives it is not known
    // beforehand. The result is empty when no record has that number.
    QString externalDisplayID() {
        for (const QJsonValue &display : QYEngine::currentDisplays())
            if (display.toObject().value("cgID").toInteger() == external)
                return display.toObject().value("id").toString();
        return {};
    }

    // The current arrangement as a profile, with saved values of one display changed.
    QJsonObject savedProfile(const QString &id, const QJsonObject &changes) {
        QJsonArray displays = QYEngine::currentDisplays();
        // slot is a QJsonValueRef, a reference into the array even though it is declared by value.
        // Assigning to it at the end of the loop is what stores the edited copy; without that the
        // changes would be lost.
        for (auto slot : displays) {
            QJsonObject display = slot.toObject();
            if (display.value("id") == id)
                for (auto change = changes.begin(); change != changes.end(); ++change)
                    display.insert(change.key(), change.value());
            slot = display;
        }
        // No fingerprint is stored, so a refusal in these tests comes from comparing the display
        // records themselves.
        return QJsonObject{{"id", "P"}, {"displays", displays}};
    }
};

} // namespace

TEST_F(DisplayConfiguration, CurrentDisplaysAreRecordsSortedById) {
    const quint32 first =
        desktop().addDisplay({QRectF(0, 0, 1512, 982), "内建显示器", "FFFF0000-0000-4000-8000-000000000001"});
    // Has neither a name nor a fixed id, so its record must fall back to "display-" plus the
    // display number. Its negative x puts it left of the main display.
    const quint32 second = desktop().addDisplay({QRectF(-1920, 0, 1920, 1080), "", {}, false});
    desktop().renameDisplay(second, "");

    const QJsonArray displays = onOperations([] { return QYEngine::currentDisplays(); });
    // Code point order puts "F" (0x46) before "d" (0x64). A comparison that ignores case would
    // swap the two records and with them the text of the fingerprint.
    ASSERT_EQ(ids(displays),
              (QStringList{"FFFF0000-0000-4000-8000-000000000001", QStringLiteral("display-%1").arg(second)}))
        << "ordinal: upper case before lower case";
    const QJsonObject side = displays.at(1).toObject();
    EXPECT_EQ(side.value("name"), "显示器") << "a screen without a name";
    EXPECT_EQ(side.value("x"), -1920);
    EXPECT_EQ(side.value("main"), 0);
    EXPECT_EQ(side.value("cgID").toInteger(), second);
    const QJsonObject main = displays.at(0).toObject();
    EXPECT_EQ(main.value("name"), "内建显示器") << "looked up on main from the queue";
    EXPECT_EQ(main.value("width"), 1512);
    EXPECT_EQ(main.value("main"), 1);
    EXPECT_EQ(main.value("mirror"), 0);
    EXPECT_EQ(main.value("cgID").toInteger(), first);

    // Both records report the mirror, the source as well as the display that copies it.
    desktop().mirrorDisplay(second, first);
    for (const QJsonValue &display : QYEngine::currentDisplays())
        EXPECT_EQ(display.toObject().value("mirror"), 1);
}

TEST_F(DisplayConfiguration, NoDisplayMeansNoProfile) {
    EXPECT_TRUE(QYEngine::currentDisplays().isEmpty());
    // Even with true, which permits creating a profile, nothing is made or added without a
    // display.
    EXPECT_FALSE(engine().currentProfile(true));
    EXPECT_TRUE(engine().profiles().isEmpty());

    desktop().addDisplay({QRectF(0, 0, 1512, 982)});
    // A display is connected here, but a failed query gives the same empty list as having none.
    desktop().failActiveDisplayList(LYDisplayErrorFailure);
    EXPECT_TRUE(QYEngine::currentDisplays().isEmpty());
}

TEST_F(DisplayConfiguration, CurrentProfileIsTheFirstWithTheFingerprintOrANewUnsavedOne) {
    plugTwoDisplays();
    // With true, a missing profile is created and added to the in-memory list. Writing it to disk
    // is left to the caller.
    const std::optional<QJsonObject> created = engine().currentProfile(true);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->value("name"), "2 台显示器");
    EXPECT_EQ(created->value("windows"), QJsonArray());
    EXPECT_EQ(created->value("fingerprint"), QYEngine::fingerprintForDisplays(QYEngine::currentDisplays()));
    for (const QJsonValue &display : created->value("displays").toArray())
        EXPECT_FALSE(display.toObject().contains("cgID"));
    EXPECT_EQ(engine().profiles().size(), 1);
    EXPECT_FALSE(QFile::exists(engine().dataURL())) << "the caller saves it";

    // The twin has the same fingerprint and stands later in the list, so the earlier profile must
    // win and no third one may appear.
    QJsonObject twin = *created;
    twin.insert("id", "second");
    engine().profiles().append(twin);
    EXPECT_EQ(engine().currentProfile(true)->value("id"), created->value("id"));
    EXPECT_EQ(engine().profiles().size(), 2);

    // Moving the display down by 100 points changes the fingerprint, so neither stored profile
    // matches. With false the lookup ends there and adds nothing.
    desktop().moveDisplay(external, QPointF(1512, 100));
    EXPECT_FALSE(engine().currentProfile(false));
    EXPECT_EQ(engine().profiles().size(), 2);
}

TEST_F(DisplayConfiguration, ABlockedStoreMakesNoProfile) {
    // The damaged file has to exist before the first call of engine(), which constructs the engine
    // and thereby loads the store.
    QDir().mkpath(LYDataFolder());
    QFile file(LYDataFile("layouts.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{");
    file.close();
    plugTwoDisplays();
    ASSERT_TRUE(engine().loadBlocked());
    EXPECT_FALSE(engine().currentProfile(true));
    EXPECT_TRUE(engine().profiles().isEmpty());
}

TEST_F(DisplayConfiguration, ActivationRefusesOtherDisplaysAndChangesNothing) {
    plugTwoDisplays();
    const QString externalID = externalDisplayID();
    // Code 30 stands for a list that is missing or has the wrong number of displays, 31 for a list
    // of the right length with a display that does not match.
    struct Case {
        const char *name;
        QJsonObject profile;
        int code;
    } const cases[] = {
        {"no display list", QJsonObject{{"id", "P"}}, 30},
        {"empty display list", QJsonObject{{"displays", QJsonArray()}}, 30},
        {"one display too few", QJsonObject{{"displays", QJsonArray{QYEngine::currentDisplays().at(0)}}}, 30},
        {"unknown display", savedProfile(externalID, {{"id", "other"}}), 31},
        {"width 0.02 off", savedProfile(externalID, {{"width", 2560.02}}), 31},
        {"rotated", savedProfile(externalID, {{"rotation", 90}}), 31},
        {"mirrored", savedProfile(externalID, {{"mirror", true}}), 31},
    };
    for (const Case &c : cases) {
        LYError error;
        EXPECT_FALSE(QYEngine::activateDisplayProfile(c.profile, &error)) << c.name;
        EXPECT_EQ(error.code, c.code) << c.name;
        EXPECT_EQ(error.domain, QYErrorDomain);
    }
    EXPECT_EQ(desktop().completedDisplayConfigurations(), 0);
    EXPECT_EQ(bounds(external), QRectF(1512, 0, 2560, 1440));
}

TEST_F(DisplayConfiguration, RefusedTransactionStepsReportTheSystemsNumber) {
    plugTwoDisplays();
    // The profile equals the current arrangement, so it passes the comparison and only the
    // injected failure can stop it. The transaction is run even though no display has to move.
    const QJsonObject profile{{"displays", QYEngine::currentDisplays()}};
    struct Case {
        SimDisplayStep step;
        int code;
        QString text;
    } const cases[] = {
        {SimDisplayStep::Begin, 32, "无法开始调整显示器排列（1001）。"},
        {SimDisplayStep::ConfigureOrigin, 33, "系统拒绝显示器排列（1001）。"},
        {SimDisplayStep::Complete, 34, "显示器排列未提交（1001）。"},
    };
    for (const Case &c : cases) {
        desktop().failDisplayConfiguration(c.step, LYDisplayErrorIllegalArgument);
        LYError error;
        EXPECT_FALSE(QYEngine::activateDisplayProfile(profile, &error));
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.description, c.text);
        // Zero lifts the failure. If Begin kept failing, the next case would end with 32 before it
        // reached its own step.
        desktop().failDisplayConfiguration(c.step, 0);
    }
    EXPECT_EQ(desktop().completedDisplayConfigurations(), 0);
    EXPECT_EQ(bounds(external), QRectF(1512, 0, 2560, 1440));
}

TEST_F(DisplayConfiguration, ActivationMovesDisplaysToWholePointOrigins) {
    plugTwoDisplays();
    const QString externalID = externalDisplayID();
    // A resolution within 0.01 of the connected one still counts as the same.
    const QJsonObject profile = savedProfile(externalID, {{"x", -1919.5}, {"y", 120.5}, {"width", 2560.005}});
    LYError error;
    ASSERT_TRUE(QYEngine::activateDisplayProfile(profile, &error)) << error.description.toStdString();
    // Halves round away from zero: x -1919.5 becomes -1920 and y 120.5 becomes 121. The size stays
    // 2560×1440, since the saved width serves for comparison and is not applied.
    EXPECT_EQ(bounds(external), QRectF(-1920, 121, 2560, 1440));
    EXPECT_EQ(bounds(builtIn), QRectF(0, 0, 1512, 982));
    EXPECT_EQ(desktop().completedDisplayConfigurations(), 1);
}
