/*
 * Follows bindings from the stored document to registered hot keys and on to the presses they
 * deliver. Starting the quick layout registers the stored bindings; commit checks a changed one,
 * registers it and writes the document. The simulated hot keys can be pressed, or held elsewhere
 * so that registration fails. A gate that counts its calls and answers no shows that a press
 * arrived without moving a window. Stores are written before the instance is made, and conflict
 * hooks are set before start.
 */
#include "quicklayout/QLHotkeys.h"
#include "quicklayout/QuickLayoutFixture.h"
#include "support/LYTestFiles.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

constexpr int ControlOption = 4096 | 2048;
constexpr int Left = 123, Right = 124, Up = 126;

// Presses reach trigger, which asks the gate first: a closed gate records them.
class QuickLayoutHotkeysTest : public QuickLayoutFixture {
  protected:
    // The region is stored along with the bindings, so that the key sample names a layout that
    // exists.
    void writeStore(const QJsonObject &bindings) {
        LYWriteTestFile(storePath(), QJsonDocument(QJsonObject{{"version", 1},
                                                               {"bindings", bindings},
                                                               {"regions", QJsonArray{sampleRegion()}}})
                                         .toJson());
    }
    // The instance is not started here: some tests first set shortcutConflict, which start
    // consults, and others commit or query without starting.
    std::unique_ptr<LYQuickLayout> make() {
        auto quick = std::make_unique<LYQuickLayout>(storePath());
        quick->canApply = [this] {
            ++gateAsked;
            return false;
        };
        quick->onDiagnostic = [this](const QString &line) { lines << line; };
        return quick;
    }
    // The document in force with the key's binding replaced (or removed).
    static QJsonObject with(const LYQuickLayout &quick, const QString &key,
                            const std::optional<QJsonObject> &b) {
        QJsonObject document = quick.copyDB();
        QJsonObject bindings = document.value("bindings").toObject();
        if (b)
            bindings[key] = *b;
        else
            bindings.remove(key);
        document["bindings"] = bindings;
        return document;
    }
    bool commit(LYQuickLayout &quick, const QString &key, const std::optional<QJsonObject> &b,
                LYError *error) {
        return quick.commit(with(quick, key, b), b, key, error);
    }
    // Whether pressing the combination reaches the quick layout.
    bool fires(quint32 keyCode, quint32 modifiers) {
        // The gate has to be asked exactly once, so a combination that is routed twice would not
        // count as firing.
        const int before = gateAsked;
        hotKeys.press(keyCode, modifiers);
        hotKeys.release(keyCode, modifiers);
        return gateAsked == before + 1;
    }

    int gateAsked = 0;
    QStringList lines;
};

TEST_F(QuickLayoutHotkeysTest, StoredBindingsBecomeHotKeysWhoseIDsRouteThePress) {
    writeStore({{"sample", binding(106, 4096 | 2048 | 512)}});
    auto quick = make();
    quick->start();
    // The stored modifiers add up to 4096 + 2048 + 512 = 6656.
    const auto registration = hotKeys.registrationFor(106, 6656);
    ASSERT_TRUE(registration);
    EXPECT_EQ(registration->hotKeyID, (LYHotKeyID{QLHotkeys::Signature, 1}));
    EXPECT_EQ(registration->target, LYHotKeyTarget::Application);

    LYHotKeyEvent event;
    event.hotKeyID = LYHotKeyID{LYFourCharCode("LYQL"), 1};
    EXPECT_EQ(hotKeys.send(LYHotKeyTarget::Application, event), LYNoErr);
    EXPECT_EQ(gateAsked, 1);
    // A foreign signature, an unknown id and an event without an id are left unhandled, and the
    // gate count stays at one.
    for (const LYHotKeyID other :
         {LYHotKeyID{LYFourCharCode("QYhk"), 1}, LYHotKeyID{LYFourCharCode("LYQL"), 9}}) {
        event.hotKeyID = other;
        EXPECT_EQ(hotKeys.send(LYHotKeyTarget::Application, event), LYEventNotHandledErr);
    }
    event.hotKeyID.reset();
    EXPECT_EQ(hotKeys.send(LYHotKeyTarget::Application, event), LYEventNotHandledErr);
    EXPECT_EQ(gateAsked, 1);

    // Stopping takes away the event handler as well as the hot keys.
    quick->stop();
    EXPECT_TRUE(hotKeys.registrations().empty());
    EXPECT_EQ(hotKeys.handlerCount(LYHotKeyTarget::Application), 0);
}

// Taken elsewhere, claimed by another feature, or a reserved command from the
// file: each stays inactive with its reason, and the launch says so once.
TEST_F(QuickLayoutHotkeysTest, StartRegistersOnceAndKeepsWhyABindingIsInactive) {
    writeStore({{"left", binding(Left, ControlOption)},
                {"right", binding(Right, ControlOption)},
                {"top", binding(Up, ControlOption)},
                {"maximize", QJsonObject{{"keyCode", 13}, {"modifiers", 256}, {"label", "W"}}}});
    hotKeys.holdElsewhere(Right, ControlOption);
    auto quick = make();
    quick->shortcutConflict = [](quint32 keyCode, quint32) -> std::optional<QString> {
        return keyCode == Up ? std::optional<QString>("已分配给应用“终端”的直达快捷键。") : std::nullopt;
    };
    quick->start();
    EXPECT_TRUE(fires(Left, ControlOption));
    EXPECT_FALSE(fires(13, 256));
    EXPECT_EQ(quick->errors().value("right"), "快捷键被系统或其他应用占用（-9878），原设置保留。");
    EXPECT_EQ(quick->errors().value("top"), "已分配给应用“终端”的直达快捷键。");
    EXPECT_EQ(quick->errors().value("maximize"), "⌘W（Ctrl+W）关闭窗口 为保留操作，未启用此组合。");
    EXPECT_EQ(
        lines,
        (QStringList{
            "“最大化（保留菜单栏与 Dock）”（⌘W（Ctrl+W））：⌘W（Ctrl+W）关闭窗口 为保留操作，未启用此组合。",
            "部分布局快捷键未生效，请点击对应项目重新设置。"}));

    const int calls = hotKeys.registerCalls();
    quick->start();
    EXPECT_EQ(hotKeys.registerCalls(), calls);
    // left and right use up the ids 1 and 2, although right fails. top and maximize are refused
    // before registration and use none.
    EXPECT_EQ(quick->hotkeys().nextID(), 3u) << "the failed registration spent an id";
}

TEST_F(QuickLayoutHotkeysTest, AnUnreadableStoreIsReportedAtStartInsteadOfTheInactiveBindings) {
    LYWriteTestFile(storePath(), "{broken");
    auto quick = make();
    quick->start();
    EXPECT_EQ(lines, QStringList{"自定义布局数据无法读取，原文件已保留；修复文件后重启再保存。"});
}

TEST_F(QuickLayoutHotkeysTest, ASavedBindingIsKnownToTheNextLaunch) {
    writeStore({});
    {
        // The first instance is gone before the second is made, so the binding has to come from
        // the file.
        auto quick = make();
        LYError error;
        ASSERT_TRUE(commit(*quick, "sample", binding(Left, ControlOption), &error))
            << error.description.toStdString();
    }
    auto quick = make();
    EXPECT_EQ(quick->conflictForKeyCode(Left, ControlOption), "已分配给窗口布局“写作区”。");
    // Modifiers are compared exactly: adding 512 makes another combination, which is free.
    EXPECT_EQ(quick->conflictForKeyCode(Left, ControlOption | 512), std::nullopt);
}

struct RefusedCommit {
    const char *key;
    QJsonObject binding;
    QString error;
};

// A refused commit registers nothing, writes nothing, and the binding in
// force keeps working.
TEST_F(QuickLayoutHotkeysTest, RefusedCommitsLeaveEverythingAsItWas) {
    writeStore({{"left", binding(Left, ControlOption)}});
    const QByteArray file = LYReadTestFile(storePath());
    // The last row runs into this: its binding passes the checks and fails on registration, and by
    // then the old hot key of left must not have been given up.
    hotKeys.holdElsewhere(Up, 256);
    auto quick = make();
    quick->shortcutConflict = [](quint32 keyCode, quint32) -> std::optional<QString> {
        return keyCode == 0 ? std::optional<QString>("全部窗口切换") : std::nullopt;
    };
    quick->start();
    // 512 alone does not count as a sufficient modifier, and 256 | 1 is refused for its extra bit,
    // although 256 by itself gets as far as registration in the last row.
    const RefusedCommit rows[] = {
        {"right", binding(Right, 512),
         "请使用 ⌘ Command（Ctrl）、⌃ Control（Super）或 ⌥ Option（Alt）加按键的组合。"},
        {"right", binding(Right, 256 | 1),
         "请使用 ⌘ Command（Ctrl）、⌃ Control（Super）或 ⌥ Option（Alt）加按键的组合。"},
        {"right", binding(13, 256), "⌘W（Ctrl+W）关闭窗口"},
        {"right", binding(Left, ControlOption), "已分配给“左半屏”。"},
        {"right", binding(0, 256), "全部窗口切换"},
        {"left", binding(Up, 256), "快捷键被系统或其他应用占用（-9878），原设置保留。"},
    };
    for (const RefusedCommit &row : rows) {
        LYError error;
        EXPECT_FALSE(commit(*quick, row.key, row.binding, &error));
        EXPECT_EQ(error.description, row.error);
        EXPECT_EQ(error.domain, "local.lanye.quick-layout");
    }
    EXPECT_EQ(LYReadTestFile(storePath()), file);
    // What remains is the registration made for left at start.
    EXPECT_EQ(hotKeys.registrations().size(), 1u);
    EXPECT_TRUE(fires(Left, ControlOption));
}

TEST_F(QuickLayoutHotkeysTest, ACommittedBindingReplacesTheOldHotKeyOnceWritten) {
    writeStore({{"left", binding(Left, ControlOption)}});
    auto quick = make();
    quick->start();
    LYError error;
    ASSERT_TRUE(commit(*quick, "left", binding(Right, ControlOption), &error));
    EXPECT_FALSE(fires(Left, ControlOption));
    EXPECT_TRUE(fires(Right, ControlOption));
    // start gave left the id 1, so its replacement is routed under 2.
    EXPECT_EQ(quick->hotkeys().routes(), (std::map<quint32, QString>{{2, "left"}}));
    EXPECT_EQ(quick->store().db().value("bindings").toObject().value("left").toObject().value("keyCode"),
              Right);

    // Only the caption changes: the same hot key stays.
    const int calls = hotKeys.registerCalls();
    QJsonObject captioned = binding(Right, ControlOption);
    // The label is not part of the combination, so the document changes without another
    // registration.
    captioned["label"] = "→";
    ASSERT_TRUE(commit(*quick, "left", captioned, &error));
    EXPECT_EQ(hotKeys.registerCalls(), calls);
    EXPECT_TRUE(fires(Right, ControlOption));

    // Passing no binding removes the key from the document and takes its hot key and route away.
    ASSERT_TRUE(commit(*quick, "left", std::nullopt, &error));
    EXPECT_FALSE(fires(Right, ControlOption));
    EXPECT_TRUE(quick->hotkeys().routes().empty());
    EXPECT_TRUE(hotKeys.registrations().empty());
}

TEST_F(QuickLayoutHotkeysTest, AFailedWriteTakesTheNewHotKeyBack) {
    LYWriteTestFile(storePath(), "{broken");
    auto quick = make();
    quick->start();
    LYError error;
    // The unreadable file may not be overwritten, so the write is refused after the new hot key is
    // already registered.
    EXPECT_FALSE(commit(*quick, "left", binding(Left, ControlOption), &error));
    EXPECT_EQ(error.description, "自定义布局数据无法读取，原文件已保留；修复文件后重启再保存。");
    EXPECT_TRUE(hotKeys.registrations().empty());
    EXPECT_TRUE(quick->hotkeys().routes().empty());
    EXPECT_EQ(LYReadTestFile(storePath()), "{broken");
    // Id 1 is used up, which shows that registration came before the failed write and was then
    // undone.
    EXPECT_EQ(quick->hotkeys().nextID(), 2u);
}

} // namespace
