/*
 * Checks how the switcher refuses key combinations that are already taken. Settings are built as
 * JSON from the defaults and passed to two functions: one answers for a single key code and
 * modifier mask, the other goes through a whole configuration and asks a callback about shortcuts
 * held elsewhere. Both answer with the text shown to the user, or with nullopt when there is no
 * conflict, so the expectations compare full sentences.
 */
#include "AppSwitcherFixture.h"

#include "appswitcher/LYSwitcherConflicts.h"
#include "appswitcher/LYSwitcherDocument.h"
#include "base/QYIsolatedName.h"

#include <map>

namespace {

// The entries' name as the texts that name it hold it: kept to itself.
const QString kName = QYIsolatedName("测试应用");
const QString AppBarText = "此组合用于唤出应用条，不能同时分配给窗口或菜单操作。请使用不同的修饰键组合。";

QJsonObject settingsWith(const QJsonArray &applications, int combination = 0) {
    QJsonObject settings = LYDefaultSwitcherSettings();
    settings["applications"] = applications;
    settings["combination"] = combination;
    return settings;
}

// The bundle ID is derived from the key, so entries with different keys also differ in bundle. The
// flags go in as a double because QJsonValue has no constructor for quint64.
QJsonObject shortcut(const QString &key, quint64 flags, const QString &name = "测试应用") {
    QJsonObject entry = AppSwitcherFixture::application("test." + key, key, name);
    entry["shortcutModifiers"] = double(flags);
    return entry;
}

} // namespace

TEST(SwitcherConflicts, AppBarClaimsItsCombinationWithTheThirtySixKeysOnly) {
    const struct {
        int combination;
        quint32 keyCode;
        quint32 modifiers;
        bool claimed;
    } cases[] = {
        {0, 19, 6144, true},  {0, 48, 6144, false}, {0, 19, 6656, false}, {0, 0, 6144, true},
        {1, 19, 2048, true},  {2, 46, 4096, true},  {3, 19, 2304, true},  {4, 19, 6400, true},
        {4, 19, 6144, false}, {0, 49, 6144, false}, {9, 19, 6144, true}, // out of range reads as ⌃⌥
    };
    // Modifiers must match exactly: with combination 0, 6144 is claimed but 6656 (6144 + 512) is
    // not. Key code 0 is a real key here, not a missing one.
    for (const auto &c : cases) {
        QJsonObject settings = settingsWith({});
        settings["combination"] = c.combination;
        settings["enabled"] = false; // the claim holds while switching is off
        EXPECT_EQ(LYSwitcherKeyConflict(c.keyCode, c.modifiers, settings),
                  c.claimed ? std::optional(AppBarText) : std::nullopt)
            << c.combination << " " << c.keyCode << " " << c.modifiers;
    }
}

TEST(SwitcherConflicts, StoredDirectShortcutsStayReservedInEveryMode) {
    QJsonObject settings = settingsWith({shortcut("1", 0x100000)});
    for (int mode : {0, 1, 2}) {
        settings["mode"] = mode;
        EXPECT_EQ(
            LYSwitcherKeyConflict(18, 256, settings),
            QString("已分配给应用“%1”的直达快捷键。请先在“应用切换”中修改该组合，或将它改为“仅应用条”。")
                .arg(kName));
        // 2304 is 256 + 2048: one more modifier makes it a different shortcut.
        EXPECT_EQ(LYSwitcherKeyConflict(18, 2304, settings), std::nullopt);
    }
}

TEST(SwitcherConflicts, ConfigurationRefusesCollidingShortcuts) {
    std::map<std::pair<quint32, quint32>, QString> others = {{{19, 256 | 2048 | 512}, "“恢复全部”快捷键"}};
    int asked = 0;
    // The table is captured by reference, so assigning others further down changes what this
    // callback answers.
    const LYShortcutConflict shell = [&](quint32 keyCode, quint32 modifiers) -> std::optional<QString> {
        ++asked;
        const auto found = others.find({keyCode, modifiers});
        return found == others.end() ? std::nullopt : std::optional(found->second);
    };
    const auto conflict = [&](const QJsonArray &applications, int combination = 0) {
        return LYSwitcherConfigurationConflict(settingsWith(applications, combination), shell);
    };

    EXPECT_EQ(conflict({shortcut("W", 0x100000)}),
              QString("“%1”的快捷键未修改：⌘W（Ctrl+W）关闭窗口 是保留操作。请选择其他按键或增加修饰键。")
                  .arg(kName));
    EXPECT_EQ(conflict({shortcut("W", 0x120000)}), std::nullopt) << "⌘⇧W is not reserved";
    EXPECT_EQ(
        conflict({shortcut("5", 0xC0000)}),
        QString("“%1”的快捷键未修改：完整快捷键与应用条唤出组合重复。请选择不同的修饰键，或改为“仅应用条”。")
            .arg(kName));
    // The stored key "2" with 0x1A0000 reaches the callback as key code 19 with 256 + 2048 + 512,
    // the entry in the table.
    EXPECT_EQ(conflict({shortcut("2", 0x1A0000)}),
              QString("“%1”的快捷键未修改：“恢复全部”快捷键").arg(kName));
    // The same key without a shortcut of its own has nothing to compare.
    EXPECT_EQ(conflict({AppSwitcherFixture::application("bar.only", "2")}), std::nullopt);

    // The combination itself against the other features' shortcuts.
    others = {{{0, 2048}, "窗口切换"}};
    EXPECT_EQ(conflict({}, 1), "应用条触发组合与窗口快捷键重复：窗口切换");
    EXPECT_EQ(conflict({}, 0), std::nullopt);

    asked = 0;
    // An empty callback is allowed: the shortcut refused above now passes.
    EXPECT_EQ(LYSwitcherConfigurationConflict(settingsWith({shortcut("2", 0x1A0000)}), {}), std::nullopt);
    EXPECT_EQ(asked, 0);
}
