/*
 * Drives LYDirectShortcuts through a simulated hot-key registry and a manual clock, and checks
 * both the registry and the applications it activates. Entries are JSON objects whose key and
 * modifier flags become a descriptor, then a registration under a numeric identity, and a press
 * carrying that identity leads back to the application. Registration needs an enabled
 * configuration and an available session, so tests call configureApplications and setAvailable
 * before pressing. Refused registrations and a failed handler install are retried on the clock,
 * which tests move with dispatch().advance.
 */
#include "AppSwitcherFixture.h"

#include "appswitcher/LYDirectShortcuts.h"
#include "base/Dispatch.h"
#include "base/QYIsolatedName.h"

#include <vector>

namespace {

// The same modifier in two encodings: entries store 0x100000, while registrations and presses use
// 256. Mixing them up makes a lookup miss.
constexpr quint64 Command = 0x100000;
constexpr quint32 CarbonCommand = 256;
constexpr quint32 Key1 = 18;

// An application entry becomes a direct shortcut by carrying shortcutModifiers. JSON numbers are
// doubles, hence the cast, which is exact for flags of this size.
QJsonObject shortcut(const QString &bundleID, const QString &key, quint64 flags,
                     const QString &name = "测试应用") {
    QJsonObject entry = AppSwitcherFixture::application(bundleID, key, name);
    entry["shortcutModifiers"] = double(flags);
    return entry;
}

} // namespace

TEST(DirectShortcutTables, DescriptorsComeFromKeyAndFlags) {
    // The stored keyCode 99 must lose to the code derived from key "1", which is 18. The signature
    // then joins code and modifiers as "18:256".
    QJsonObject stale = shortcut("test.app", "1", Command);
    stale["keyCode"] = 99;
    const auto descriptor = LYDirectDescriptor(stale, nullptr);
    ASSERT_TRUE(descriptor);
    EXPECT_EQ(descriptor->keyCode, 18u);
    EXPECT_EQ(descriptor->modifiers, 256u);
    EXPECT_EQ(descriptor->signature, "18:256");

    // 0x1E0000 sets all four modifiers, which translate to 256 + 512 + 2048 + 4096 = 6912. The
    // lowercase key is raised to "A", whose code is 0, so a zero key code is a valid result and
    // must not be read as failure.
    const auto lower = LYDirectDescriptor(shortcut("test.app", "a", 0x1E0000), nullptr);
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->key, "A");
    EXPECT_EQ(lower->keyCode, 0u);
    EXPECT_EQ(lower->modifiers, 6912u);
    EXPECT_TRUE(LYDirectDescriptor(shortcut("test.app", "S", 0x20000), nullptr)) << "Shift alone is accepted";

    const auto with = [](const char *field, QJsonValue value) {
        QJsonObject entry = shortcut("test.app", "1", Command);
        entry[field] = value;
        return QJsonValue(entry);
    };
    const QString format = "应用或按键格式无效";
    const QString keys = "直达按键只支持 0–9 和 A–Z";
    const QString flags =
        "直达快捷键需要有效的 ⌘ Command（Ctrl）、⌥ Option（Alt）、⌃ Control（Super）或 ⇧ Shift 组合";
    // Each row breaks one thing and pins which reason wins: "AA" fails on form, "!" on the
    // character set. The last two numbers guard against careless conversion: 1048576.5 truncated,
    // or 4294967296 + 0x100000 cut to 32 bits, would both turn into plain Command.
    const std::pair<QJsonValue, QString> refused[] = {
        {QJsonValue::Null, "应用快捷键记录格式无效"},
        {with("key", "AA"), format},
        {with("path", "Test.app"), format},
        {with("bundleID", ""), format},
        {with("key", "!"), keys},
        {with("shortcutModifiers", 0), flags},
        {with("shortcutModifiers", 8388608), flags},
        {with("shortcutModifiers", true), flags},
        {with("shortcutModifiers", 1048576.5), flags},
        {with("shortcutModifiers", 4294967296.0 + 0x100000), flags},
    };
    for (const auto &[entry, reason] : refused) {
        QString why;
        EXPECT_FALSE(LYDirectDescriptor(entry, &why)) << reason.toStdString();
        EXPECT_EQ(why, reason);
    }
}

// Fixture that records every activation by bundle ID, together with whether the callback ran on
// the main thread.
class DirectShortcutsTest : public AppSwitcherFixture {
  protected:
    DirectShortcutsTest()
        : shortcuts([this](const QJsonObject &entry) {
              activated.push_back(entry.value("bundleID").toString());
              activatedOnMain.push_back(LYIsMainThread());
          }) {}

    // Both conditions are met here, so registration has been attempted by the time this returns;
    // the tests look at the registry straight afterwards.
    void configureActive(const QJsonArray &applications) {
        shortcuts.configureApplications(applications, true);
        shortcuts.setAvailable(true);
    }
    // Builds an event to hand directly to receiveEvent, bypassing the registry, so a test can use
    // identities that are stale or were not registered at all.
    LYHotKeyEvent event(quint32 signature, quint32 identity, quint32 kind = LYHotKeyPressedKind) {
        LYHotKeyEvent e;
        e.kind = kind;
        e.hotKeyID = LYHotKeyID{signature, identity};
        return e;
    }

    std::vector<QString> activated;
    std::vector<bool> activatedOnMain;
    // Declared after the two vectors its callback writes to, so it is constructed after them and
    // destroyed before them.
    LYDirectShortcuts shortcuts;
};

TEST_F(DirectShortcutsTest, PressActivatesOnceUntilReleased) {
    const QJsonObject entry = shortcut("test.app", "1", Command);
    configureActive({entry});
    const auto registration = hotKeys.registrationFor(Key1, CarbonCommand);
    ASSERT_TRUE(registration);
    // Identities start at 1 in a new object, and later tests count from there.
    EXPECT_EQ(registration->hotKeyID, (LYHotKeyID{LYFourCharCode("LYAp"), 1}));
    EXPECT_EQ(registration->target, LYHotKeyTarget::Application);
    EXPECT_EQ(shortcuts.statusSummary(), "已启用 1 个应用直达快捷键");

    EXPECT_EQ(hotKeys.press(Key1, CarbonCommand), LYNoErr);
    // The repeat is still reported as handled, though it activates nothing: one entry in activated
    // after two presses.
    EXPECT_EQ(hotKeys.press(Key1, CarbonCommand), LYNoErr); // a repeat while held
    EXPECT_EQ(activated, std::vector<QString>{"test.app"});
    EXPECT_EQ(activatedOnMain, std::vector<bool>{true});

    // The release clears the held state, which is what lets the next press activate again.
    EXPECT_EQ(hotKeys.release(Key1, CarbonCommand), LYNoErr);
    hotKeys.press(Key1, CarbonCommand);
    EXPECT_EQ(activated.size(), 2u);
}

TEST_F(DirectShortcutsTest, NothingRegistersUntilEnabledAndAvailable) {
    const QJsonArray applications{shortcut("test.app", "1", Command)};
    shortcuts.configureApplications(applications, false);
    shortcuts.setAvailable(true);
    EXPECT_TRUE(hotKeys.registrations().empty());
    EXPECT_EQ(hotKeys.handlerCount(LYHotKeyTarget::Application), 0);
    EXPECT_EQ(shortcuts.statusSummary(), "应用直达快捷键已关闭");

    // The other half of the condition: enabled but not available. Availability is dropped first so
    // that enabling cannot register anything in between. A pause is not a failure, hence no retry.
    shortcuts.setAvailable(false);
    shortcuts.configureApplications(applications, true);
    EXPECT_TRUE(hotKeys.registrations().empty());
    EXPECT_FALSE(shortcuts.retryScheduled());
    EXPECT_EQ(shortcuts.statusSummary(), "会话不可用，应用直达快捷键已暂停");

    shortcuts.setAvailable(true);
    ASSERT_EQ(hotKeys.press(Key1, CarbonCommand), LYNoErr);
    hotKeys.release(Key1, CarbonCommand);
    shortcuts.setAvailable(false);
    // nullopt means that no registration matched the combination, which differs from a handler
    // declining the event.
    EXPECT_EQ(hotKeys.press(Key1, CarbonCommand), std::nullopt) << "paused shortcuts are not registered";
    EXPECT_EQ(activated.size(), 1u);
}

TEST_F(DirectShortcutsTest, StopUnregistersEverythingAndForgetsIdentities) {
    configureActive({shortcut("test.app", "1", Command)});
    // A release for a known identity counts as handled even without an earlier press. After stop
    // the same identity is unknown, so its press is declined.
    ASSERT_EQ(shortcuts.receiveEvent(event(LYDirectShortcuts::Signature, 1, LYHotKeyReleasedKind)), LYNoErr);
    shortcuts.stop();
    EXPECT_TRUE(hotKeys.registrations().empty());
    EXPECT_EQ(hotKeys.handlerCount(LYHotKeyTarget::Application), 0);
    EXPECT_TRUE(shortcuts.applicationsByIdentity().empty());
    EXPECT_EQ(shortcuts.receiveEvent(event(LYDirectShortcuts::Signature, 1)), LYEventNotHandledErr);
    EXPECT_EQ(shortcuts.statusSummary(), "应用直达快捷键已关闭");

    // Neither a rebuild nor renewed availability may undo stop, since stop also drops the enabled
    // state.
    shortcuts.rebuildRegistrations();
    shortcuts.setAvailable(true);
    EXPECT_TRUE(hotKeys.registrations().empty()) << "only a new configuration enables them again";
}

TEST_F(DirectShortcutsTest, OtherSignaturesAndUnknownIdentitiesPassOn) {
    configureActive({shortcut("test.app", "1", Command)});
    // The layouts' handler, installed later, is asked first and passes "LYAp" on.
    int layoutPresses = 0;
    HotKeys::HandlerRef layoutHandler = 0;
    ASSERT_EQ(hotKeys.installHandler(
                  LYHotKeyTarget::Application, {{LYKeyboardEventClass, LYHotKeyPressedKind}},
                  [&](const LYHotKeyEvent &e) {
                      if (!e.hotKeyID || e.hotKeyID->signature != LYFourCharCode("QYhk"))
                          return LYEventNotHandledErr;
                      ++layoutPresses;
                      return LYNoErr;
                  },
                  &layoutHandler),
              LYNoErr);
    // Same key with an extra modifier, 256 | 512, so both registrations coexist on one target and
    // the signature decides whose press it is.
    HotKeys::HotKeyRef layoutKey = 0;
    ASSERT_EQ(hotKeys.registerHotKey(Key1, CarbonCommand | 512, {LYFourCharCode("QYhk"), 1},
                                     LYHotKeyTarget::Application, 0, &layoutKey),
              LYNoErr);

    hotKeys.press(Key1, CarbonCommand | 512);
    EXPECT_EQ(layoutPresses, 1);
    EXPECT_TRUE(activated.empty());
    hotKeys.press(Key1, CarbonCommand);
    EXPECT_EQ(layoutPresses, 1);
    EXPECT_EQ(activated.size(), 1u);

    // The five events below each differ from a valid press in one respect: signature, identity,
    // event class, absent hot-key ID, or kind. All must be declined so that other handlers can
    // still receive them.
    LYHotKeyEvent pointer = event(LYDirectShortcuts::Signature, 1);
    pointer.eventClass = LYFourCharCode("mous");
    LYHotKeyEvent unreadable = event(LYDirectShortcuts::Signature, 1);
    unreadable.hotKeyID.reset();
    for (const LYHotKeyEvent &foreign :
         {event(LYFourCharCode("QYhk"), 1), event(LYDirectShortcuts::Signature, 999), pointer, unreadable,
          event(LYDirectShortcuts::Signature, 1, 7)})
        EXPECT_EQ(shortcuts.receiveEvent(foreign), LYEventNotHandledErr);
    EXPECT_EQ(activated.size(), 1u);
}

TEST_F(DirectShortcutsTest, RefusedRegistrationIsRetriedEveryFiveSeconds) {
    // The combination is taken before configuring, so the first attempt for test.app fails while
    // other.app registers normally.
    hotKeys.holdElsewhere(Key1, CarbonCommand);
    configureActive({shortcut("test.app", "1", Command), shortcut("other.app", "2", Command, "其它")});
    EXPECT_EQ(shortcuts.registeredCount(), 1u);
    EXPECT_EQ(shortcuts.statusSummary(), "已启用 1 个直达快捷键；1 项未启用。" + QYIsolatedName("测试应用") +
                                             "：组合可能被 Manico 或其它应用占用（-9878）");
    EXPECT_TRUE(shortcuts.retryScheduled());

    const int calls = hotKeys.registerCalls();
    dispatch().advance(5);
    EXPECT_EQ(hotKeys.registerCalls(), calls + 1) << "only the failed one is retried";
    hotKeys.releaseElsewhere(Key1, CarbonCommand);
    dispatch().advance(5);
    EXPECT_EQ(shortcuts.statusSummary(), "已启用 2 个应用直达快捷键");
    EXPECT_FALSE(shortcuts.retryScheduled());
    // The first pass spends identities 1 and 2, the refused retry spends 3, and the successful one
    // gets 4.
    EXPECT_EQ(hotKeys.registrationFor(Key1, CarbonCommand)->hotKeyID.id, 4u)
        << "refused identities are spent";
    hotKeys.press(Key1, CarbonCommand);
    EXPECT_EQ(activated, std::vector<QString>{"test.app"});
}

TEST_F(DirectShortcutsTest, HandlerThatCannotBeInstalledIsRetried) {
    // The handler is installed before any key is registered, so a failed install leaves the
    // registry empty instead of holding keys nobody answers.
    hotKeys.setInstallStatus(LYParamErr);
    configureActive({shortcut("test.app", "1", Command)});
    EXPECT_TRUE(hotKeys.registrations().empty());
    EXPECT_EQ(shortcuts.statusSummary(), "无法建立直达快捷键处理（-50）");
    EXPECT_TRUE(shortcuts.retryScheduled());

    hotKeys.setInstallStatus(LYNoErr);
    dispatch().advance(5);
    EXPECT_EQ(shortcuts.statusSummary(), "已启用 1 个应用直达快捷键");
    EXPECT_FALSE(shortcuts.retryScheduled());
}

TEST_F(DirectShortcutsTest, InvalidReservedAndDuplicateEntriesAreListed) {
    // The first entry wins. copy.app repeats its combination, the second test.app repeats its
    // bundle ID despite a free key, W with Command is reserved, and Null has no name, so it is
    // listed under a generic label. bar.only has no direct shortcut and counts neither as enabled
    // nor as refused: 1 and 4 from six entries. The expected text fixes the order of reasons too,
    // which is not the list order.
    configureActive({
        shortcut("test.app", "1", Command),
        shortcut("close.app", "W", Command, "关闭者"),
        shortcut("copy.app", "1", Command, "重复者"),
        QJsonValue::Null,
        AppSwitcherFixture::application("bar.only", "3"),
        shortcut("test.app", "4", Command),
    });
    EXPECT_EQ(hotKeys.registrations().size(), 1u);
    EXPECT_EQ(
        shortcuts.statusSummary(),
        QString("已启用 1 个直达快捷键；4 项未启用。"
                "%1：快捷键或应用重复；%2：⌘W（Ctrl+W）关闭窗口 是保留的窗口与应用操作，请增加其他修饰键；"
                "应用：应用快捷键记录格式无效；%3：快捷键或应用重复")
            .arg(QYIsolatedName("重复者"), QYIsolatedName("关闭者"), QYIsolatedName("测试应用")));
}

TEST_F(DirectShortcutsTest, UnchangedConfigurationTouchesNoRegistration) {
    const QJsonArray applications{shortcut("test.app", "1", Command), shortcut("other.app", "2", Command)};
    configureActive(applications);
    // The identity is compared at the end, because a silent re-registration would keep the
    // combination but change this number.
    const LYHotKeyID kept = hotKeys.registrationFor(Key1, CarbonCommand)->hotKeyID;
    const int registers = hotKeys.registerCalls();
    shortcuts.configureApplications(applications, true);
    EXPECT_EQ(hotKeys.registerCalls(), registers);
    EXPECT_EQ(hotKeys.unregisterCalls(), 0);

    // Changing one combination re-registers that one only.
    shortcuts.configureApplications({applications[0], shortcut("other.app", "2", Command | 0x80000)}, true);
    EXPECT_EQ(hotKeys.unregisterCalls(), 1);
    EXPECT_EQ(hotKeys.registerCalls(), registers + 1);
    // Key "2" has code 19, and the added 0x80000 becomes 2048.
    EXPECT_TRUE(hotKeys.registrationFor(19, CarbonCommand | 2048));
    EXPECT_EQ(hotKeys.registrationFor(Key1, CarbonCommand)->hotKeyID, kept);
}

TEST_F(DirectShortcutsTest, RebuildMakesFreshIdentities) {
    configureActive({shortcut("test.app", "1", Command)});
    hotKeys.press(Key1, CarbonCommand);
    // Rebuilding moves test.app from identity 1 to 2, so a late event for the old registration is
    // declined. The held state goes too, so the next press activates without a release.
    shortcuts.rebuildRegistrations();
    EXPECT_TRUE(shortcuts.pressed().empty());
    EXPECT_EQ(shortcuts.applicationsByIdentity(), (std::map<quint32, QString>{{2, "test.app"}}));
    EXPECT_EQ(shortcuts.receiveEvent(event(LYDirectShortcuts::Signature, 1)), LYEventNotHandledErr);
    hotKeys.press(Key1, CarbonCommand);
    EXPECT_EQ(activated.size(), 2u) << "the held key was forgotten";

    // A rebuild while unavailable must wait: nothing is registered or scheduled, and returning
    // availability makes exactly one registration call.
    shortcuts.setAvailable(false);
    shortcuts.rebuildRegistrations();
    EXPECT_TRUE(hotKeys.registrations().empty());
    EXPECT_FALSE(shortcuts.retryScheduled());
    const int registers = hotKeys.registerCalls();
    shortcuts.setAvailable(true);
    EXPECT_EQ(hotKeys.registerCalls(), registers + 1);
}

TEST_F(DirectShortcutsTest, IdentityZeroIsNeverHandedOut) {
    // Starts at the largest 32-bit value. The next increment would wrap to 0, which is skipped, so
    // the rebuild hands out 1.
    shortcuts.setNextIdentity(4294967295u);
    configureActive({shortcut("test.app", "1", Command)});
    EXPECT_EQ(hotKeys.registrationFor(Key1, CarbonCommand)->hotKeyID.id, 4294967295u);
    shortcuts.rebuildRegistrations();
    EXPECT_EQ(hotKeys.registrationFor(Key1, CarbonCommand)->hotKeyID.id, 1u);
}

TEST_F(DirectShortcutsTest, CallsFromAQueueHopToMain) {
    LYSerialQueue queue("test.direct-shortcuts");
    queue.async([this] {
        shortcuts.configureApplications({shortcut("test.app", "1", Command)}, true);
        shortcuts.setAvailable(true);
    });
    // Draining the queue runs both calls, but they merely post their work to the main queue. The
    // registry stays empty until that queue runs.
    dispatch().drain("test.direct-shortcuts");
    EXPECT_TRUE(hotKeys.registrations().empty());
    dispatch().runUntilIdle();
    EXPECT_EQ(hotKeys.registrations().size(), 1u);
}

TEST_F(DirectShortcutsTest, ConflictNamesTheFirstApplicationWithTheCombination) {
    // All three entries share key "1". bar.only has no modifiers and cannot conflict, and test.app
    // is named because it precedes copy.app.
    const QJsonArray applications{AppSwitcherFixture::application("bar.only", "1", "仅应用条"),
                                  shortcut("test.app", "1", Command),
                                  shortcut("copy.app", "1", Command, "第二")};
    EXPECT_EQ(LYDirectShortcuts::conflictForKeyCode(Key1, CarbonCommand, applications),
              QString("已分配给应用“%1”的直达快捷键。请先在“应用切换”中修改该组合，或将它改为“仅应用条”。")
                  .arg(QYIsolatedName("测试应用")));
    // 2304 is 256 + 2048: modifiers must match exactly, so sharing Command is not enough.
    EXPECT_EQ(LYDirectShortcuts::conflictForKeyCode(Key1, 2304, applications), std::nullopt);
}
