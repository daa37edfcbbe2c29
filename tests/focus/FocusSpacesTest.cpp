/*
 * Checks how the window server's Space topology becomes one context per display and Space, and
 * when the answer is refused as a whole. The first fixture passes hand-built dictionaries straight
 * to FSContexts, so each malformed shape can be tried alone. The second reads a simulated desktop
 * through LYFocusSpaces, which adds the window list of each Space. Both reduce the result to keys
 * and current flags with summary, where nullopt means a refusal.
 */
#include "focus/FDScreenDescriptor.h"
#include "focus/LYFocusSpaces.h"
#include "platform/Spaces.h"
#include "platform/sim/SimSpaces.h"
#include "support/LYTestFixture.h"

#include <QVariantMap>

namespace {

// The id and type are variants so that a case can pass a Boolean or a fraction. Type 0 is taken as
// an ordinary Space in these tests, while type 2 is skipped.
QVariantMap space(const QVariant &id, const QVariant &type = 0) {
    return {{LYSpaceID64Key, id}, {LYSpaceTypeKey, type}};
}

// The current Space is wrapped with type 0, so a case whose current Space has another type must
// overwrite that key afterwards.
QVariantMap display(const QString &identifier, const QVariant &current, const QVariantList &spaces) {
    return {{LYSpacesDisplayIdentifierKey, identifier},
            {LYSpacesCurrentSpaceKey, space(current)},
            {LYSpacesSpacesKey, spaces}};
}

struct Context {
    QString id;
    bool current;
    bool operator==(const Context &) const = default;
};

// A refusal stays nullopt instead of becoming an empty list, because no screens at all is a valid
// answer with zero contexts.
std::optional<QList<Context>> summary(const std::optional<QList<FDScreenContext>> &contexts) {
    if (!contexts)
        return std::nullopt;
    QList<Context> list;
    for (const FDScreenContext &context : *contexts)
        list.append({context.id, context.current()});
    return list;
}

// MAIN (display number 2) with Space 10; LAPTOP (display number 1) with
// Spaces 20 and 21, 20 current.
class SpacesTopologyTest : public ::testing::Test {
  protected:
    // The ns rectangles count y upwards from the bottom of the main display, the cg ones downwards
    // from its top. For LAPTOP that gives 1080 - (0 + 982) = 98.
    const QList<FDScreenDescriptor> descriptors{
        {.id = 2u, .uuid = "MAIN", .ns = QRectF(0, 0, 1920, 1080), .cg = QRectF(0, 0, 1920, 1080)},
        {.id = 1u, .uuid = "LAPTOP", .ns = QRectF(-1512, 0, 1512, 982), .cg = QRectF(-1512, 98, 1512, 982)}};
    // The identifiers differ in case from the UUIDs above, so the displays are found only if the
    // comparison ignores case.
    const QVariantMap main = display("main", 10, {space(10)});
    const QVariantMap laptop = display("Laptop", 20, {space(20), space(21)});
};

TEST_F(SpacesTopologyTest, GivesOneContextPerDisplayAndSpaceInOrder) {
    // The topology lists LAPTOP first, yet MAIN comes first in the result: contexts follow the
    // order of the descriptors, and within a display the order of its Spaces.
    const std::optional<QList<FDScreenContext>> contexts =
        FSContexts(descriptors, QVariantList{laptop, main});
    ASSERT_TRUE(contexts);
    EXPECT_EQ(summary(contexts),
              (QList<Context>{{"MAIN:10", true}, {"LAPTOP:20", true}, {"LAPTOP:21", false}}))
        << "the hidden desktop is still reported";
    EXPECT_EQ((*contexts)[0].displayID.toUInt(), 2u);
    EXPECT_EQ((*contexts)[0].spaceID, 10u);
    EXPECT_EQ((*contexts)[2].displayID.toUInt(), 1u);
    EXPECT_EQ((*contexts)[2].cg, QRectF(-1512, 98, 1512, 982));
    EXPECT_FALSE((*contexts)[0].windowIDs) << "the windows come from the Space reads";

    // Switching LAPTOP to its other Space keeps every key; only the flags swap.
    EXPECT_EQ(
        summary(FSContexts(descriptors, QVariantList{main, display("LAPTOP", 21, {space(20), space(21)})})),
        (QList<Context>{{"MAIN:10", true}, {"LAPTOP:20", false}, {"LAPTOP:21", true}}));
}

// Apart from the first two rows, which must be accepted, each case breaks the topology in one way
// and expects no contexts at all rather than a partial list.
TEST_F(SpacesTopologyTest, RefusesWhatItWouldHaveToGuess) {
    // The current Space still carries id64 while the listed one has only the managed ID; both must
    // resolve to 10 for the display to have a current context.
    QVariantMap managedOnly = main;
    managedOnly[LYSpacesSpacesKey] =
        QVariantList{QVariantMap{{LYSpaceManagedIDKey, 10}, {LYSpaceTypeKey, 0}}};
    QVariantMap withSystemSpace = laptop;
    withSystemSpace[LYSpacesSpacesKey] = QVariantList{space(20), space(22, 2), space(21)};
    // Space 22 is listed but skipped for its type, so taking this display would leave it without
    // any current context.
    QVariantMap onlySystemCurrent = laptop;
    onlySystemCurrent[LYSpacesCurrentSpaceKey] = space(22, 2);
    onlySystemCurrent[LYSpacesSpacesKey] = QVariantList{space(20), space(22, 2)};
    // The ids 1 to 129 are distinct and include the current Space 20, which leaves the count as
    // the only ground for refusal.
    QVariantList tooManySpaces;
    for (int i = 1; i <= 129; ++i)
        tooManySpaces.append(space(i));
    // Two real displays and 31 well-formed extras make 33. Both wanted screens are present, so
    // again only the count is at fault.
    QVariantList tooManyDisplays{main, laptop};
    for (int i = 0; i < 31; ++i)
        tooManyDisplays.append(display(QString("D%1").arg(i), 100 + i, {space(100 + i)}));
    // Takes the map by value, so the fixture's shared dictionaries stay as they are for the other
    // rows.
    const auto withKey = [](QVariantMap entry, const QString &key, const QVariant &value) {
        entry[key] = value;
        return entry;
    };

    const struct {
        const char *name;
        QVariant topology;
        std::optional<QList<Context>> contexts;
    } cases[] = {
        {"ManagedSpaceID in place of id64", QVariantList{managedOnly, laptop},
         QList<Context>{{"MAIN:10", true}, {"LAPTOP:20", true}, {"LAPTOP:21", false}}},
        {"a system Space is skipped", QVariantList{main, withSystemSpace},
         QList<Context>{{"MAIN:10", true}, {"LAPTOP:20", true}, {"LAPTOP:21", false}}},
        {"an empty topology", QVariantList{}, std::nullopt},
        {"one empty dictionary", QVariantList{QVariantMap{}}, std::nullopt},
        {"not a list", QVariant(main), std::nullopt},
        {"one display missing", QVariantList{main}, std::nullopt},
        {"a Space listed twice", QVariantList{main, display("LAPTOP", 20, {space(20), space(20)})},
         std::nullopt},
        {"the current Space is not a taken one", QVariantList{main, onlySystemCurrent}, std::nullopt},
        {"the current Space is not listed", QVariantList{main, display("LAPTOP", 25, {space(20)})},
         std::nullopt},
        {"a Boolean Space id", QVariantList{main, display("LAPTOP", 20, {space(20), space(true)})},
         std::nullopt},
        {"a fractional current Space", QVariantList{main, display("LAPTOP", 20.5, {space(20)})},
         std::nullopt},
        {"a Space without a type",
         QVariantList{main,
                      withKey(laptop, LYSpacesSpacesKey, QVariantList{QVariantMap{{LYSpaceID64Key, 20}}})},
         std::nullopt},
        {"no Spaces", QVariantList{main, withKey(laptop, LYSpacesSpacesKey, QVariantList{})}, std::nullopt},
        {"129 Spaces", QVariantList{main, display("LAPTOP", 20, tooManySpaces)}, std::nullopt},
        {"33 displays", tooManyDisplays, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(summary(FSContexts(descriptors, c.topology)), c.contexts) << c.name;
    // Two screens naming one display would put its Spaces twice.
    EXPECT_FALSE(FSContexts({descriptors[1], descriptors[1]}, QVariantList{main, laptop}));
}

// The word "Main" stands for the display only when the topology holds one
// display; a screen without a UUID is matched no other way.
TEST_F(SpacesTopologyTest, MainNamesOnlyTheOneDisplayOfASingleDisplayTopology) {
    const QList<FDScreenDescriptor> one{descriptors[1]};
    EXPECT_EQ(summary(FSContexts(one, QVariantList{display("Main", 20, {space(20)})})),
              (QList<Context>{{"LAPTOP:20", true}}));
    // With a second display in the topology the word no longer identifies anything, and LAPTOP is
    // left without a match.
    EXPECT_FALSE(FSContexts(one, QVariantList{display("Main", 20, {space(20)}), main}));

    FDScreenDescriptor noUUID = descriptors[1];
    noUUID.uuid = "";
    EXPECT_EQ(summary(FSContexts({noUUID}, QVariantList{display("Main", 20, {space(20)})})),
              (QList<Context>{{":20", true}}));
    EXPECT_FALSE(FSContexts({noUUID}, QVariantList{display("", 20, {space(20)})}));
    EXPECT_EQ(summary(FSContexts({}, QVariantList{main})), QList<Context>{});
}

// The simulated desktop: a laptop with two Spaces and an external display.
class FocusSpacesTest : public LYTestFixture {
  protected:
    // The four windows open on the Spaces then current, and their frames decide the display: x =
    // 1600 lies past the laptop's width of 1512, so Right is on the external one. Parked opens on
    // the laptop's first Space and is then moved to the hidden second.
    FocusSpacesTest() {
        laptop = desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982), .uuid = "laptop"});
        external = desktop().addDisplay({.bounds = QRectF(1512, 0, 1920, 1080), .uuid = "EXTERNAL"});
        second = spaces().addSpace(laptop);
        first = spaces().current(laptop);
        left = editor.addWindow({.title = "Left", .frame = QRectF(100, 100, 600, 400)}).number();
        right = editor.addWindow({.title = "Right", .frame = QRectF(1600, 100, 600, 400)}).number();
        palette = editor.addWindow({.title = "Palette", .frame = QRectF(0, 0, 200, 200), .everySpace = true})
                      .number();
        parked = editor.addWindow({.title = "Parked", .frame = QRectF(50, 50, 600, 400)}).number();
        spaces().moveWindow(parked, second);
    }

    SimSpaces &spaces() { return desktop().spaces(); }
    // Descriptors are read anew on each call, so the result reflects the desktop as it is at that
    // moment.
    std::optional<QList<FDScreenContext>> contexts() {
        return reader.contextsForScreens(FDDisplayDescriptors());
    }

    LYFocusSpaces reader;
    // Member initializers run before the constructor body, so the application is already launched
    // when the body opens its windows.
    SimApplication &editor = desktop().launchApplication({"com.example.editor", "Editor"});
    quint32 laptop = 0, external = 0;
    quint64 first = 0, second = 0;
    quint32 left = 0, right = 0, palette = 0, parked = 0;
};

// Windows are expected front to back, the newest first: Palette was opened after Left and Right
// but before Parked. Being on every Space, it appears in all three lists.
TEST_F(FocusSpacesTest, ContextsCarryTheWindowsOfTheirSpace) {
    const std::optional<QList<FDScreenContext>> found = contexts();
    ASSERT_TRUE(found);
    const QString keyFirst = QString("LAPTOP:%1").arg(first), keySecond = QString("LAPTOP:%1").arg(second);
    const QString keyExternal = QString("EXTERNAL:%1").arg(spaces().current(external));
    EXPECT_EQ(summary(found), (QList<Context>{{keyFirst, true}, {keySecond, false}, {keyExternal, true}}));
    EXPECT_EQ((*found)[0].windowIDs->order(), (QList<quint32>{palette, left}));
    EXPECT_EQ((*found)[1].windowIDs->order(), (QList<quint32>{parked, palette}));
    EXPECT_EQ((*found)[2].windowIDs->order(), (QList<quint32>{palette, right}));

    // Switching changes neither the keys nor their order, only which laptop context is current.
    spaces().switchTo(second);
    EXPECT_EQ(summary(contexts()),
              (QList<Context>{{keyFirst, false}, {keySecond, true}, {keyExternal, true}}));
    EXPECT_EQ(reader.spacesForWindow(parked), QList<quint64>{second});
    EXPECT_EQ(reader.spacesForWindow(palette).size(), 3);
    EXPECT_TRUE(reader.spacesForWindow(0).isEmpty());
}

// The bad list is given to the hidden Space, which shows that a fault on a desktop nobody sees
// still refuses the contexts of every display.
TEST_F(FocusSpacesTest, OneMalformedSpaceListRefusesTheWholeAnswer) {
    QVariantList tooMany;
    for (int i = 1; i <= 10001; ++i)
        tooMany.append(i);
    const struct {
        const char *name;
        QVariant windows;
    } cases[] = {
        {"a window 0", QVariantList{left, 0}},
        {"a negative window", QVariantList{-4}},
        {"a Boolean window", QVariantList{true}},
        {"10,001 windows", tooMany},
        {"no list", QVariant()},
    };
    for (const auto &c : cases) {
        // The answer set here replaces the simulated one until the next call, so each case
        // overrides the one before.
        spaces().answerWindows(second, c.windows);
        EXPECT_FALSE(reader.windowIDsForSpace(second)) << c.name;
        EXPECT_FALSE(contexts()) << c.name;
    }
    // Dropping one entry leaves exactly 10,000, the largest list accepted, so the refusal above
    // came from the count and not from the entries.
    tooMany.removeLast();
    spaces().answerWindows(second, tooMany);
    EXPECT_EQ(reader.windowIDsForSpace(second)->size(), 10000);
    // nullopt lifts the override, and the desktop's own windows are reported again.
    spaces().answerWindows(second, std::nullopt);
    EXPECT_TRUE(contexts());
    EXPECT_FALSE(reader.windowIDsForSpace(0));

    spaces().answerTopology(QVariantList{QVariantMap{}});
    EXPECT_FALSE(contexts());
    // The real topology has to be back before the service is switched off, or the failures below
    // could still stem from the malformed one.
    spaces().answerTopology(std::nullopt);

    spaces().setAvailable(false);
    EXPECT_FALSE(reader.available());
    EXPECT_FALSE(contexts());
    EXPECT_FALSE(reader.windowIDsForSpace(first));
    // Here an unavailable service yields an empty list, not nullopt, so a caller cannot tell it
    // from a window without Spaces by this result alone.
    EXPECT_TRUE(reader.spacesForWindow(left).isEmpty());
}

} // namespace
