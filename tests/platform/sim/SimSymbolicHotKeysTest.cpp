#include "platform/sim/SimSymbolicHotKeys.h"
#include "base/LYFileRefusals.h"
#include "base/LYNotificationCenter.h"
#include "platform/sim/SimSymbolicHotKeysFaults.h"
#include "support/LYModeBitsHold.h"
#include "support/LYTestFiles.h"
#include "support/LYTestFixture.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <functional>
#include <sys/stat.h>
#include <utility>

// The store file the program and its guardian process share, read and
// written without Qt.
namespace {

// The example a person met: two shortcuts off, and entries of their own.
const QByteArray kOwnEntries = R"({"1": false, "2": false, "60": false, "61": null})";

class SimSymbolicHotKeysTest : public LYTestFixture {
  protected:
    // As a process that has not read the file before sees it.
    std::pair<bool, bool> states() const {
        SimSymbolicHotKeys reader(path.toStdString());
        return {reader.isEnabled(LYSymbolicHotKeyCommandTab),
                reader.isEnabled(LYSymbolicHotKeyCommandShiftTab)};
    }

    // From now on, the run-log lines the hot keys' faults give go to told.
    void reportFaults() {
        observer_ = LYNotificationCenter::defaultCenter().addObserver(
            LYFileRefusedNotification, nullptr,
            [this](const LYNotification &n) { told << n.userInfo.value("text").toString(); });
        SimReportSymbolicHotKeysFaults(hotKeys);
    }
    ~SimSymbolicHotKeysTest() override { LYNotificationCenter::defaultCenter().removeObserver(observer_); }

    const QString path = home() + "/state/simulated-desktop/symbolic-hotkeys.json";
    const QString named = QStringLiteral("无法使用文件“%1”：").arg(path);
    SimSymbolicHotKeys hotKeys{path.toStdString()};
    QStringList told;

  private:
    LYNotificationCenter::Token observer_ = 0;
};

TEST_F(SimSymbolicHotKeysTest, AValueOtherThanTrueOrFalseCountsAsEnabledForItsHotKeyAlone) {
    struct Case {
        const char *name;
        QByteArray file;
        std::pair<bool, bool> states;
    };
    const Case cases[] = {
        {"as Qt wrote it before", "{\n    \"1\": false,\n    \"2\": true\n}\n", {false, true}},
        {"compact, one key", "{\"2\":false}", {true, false}},
        {"empty object", "{ }", {true, true}},
        {"other numbers, a null", kOwnEntries, {false, false}},
        {"a number", "{\"1\": 0, \"2\": false}", {true, false}},
        {"a text", "{\"1\": \"false\", \"2\": false}", {true, false}},
        {"nested values of other keys",
         R"({"x": {"a": [1, -2.5e-3, "\"}", {}], "b": []}, "2": false, "y": "\u00e9"})",
         {true, false}},
        {"the last of two entries", "{\"1\": false, \"1\": true, \"2\": false}", {true, false}},
        {"an escape in a key", "{\"\\u0031\": false}", {true, true}},
        {"cut short", "{\"1\": false,", {true, true}},
        {"a trailing comma", "{\"1\": false, \"2\": false,}", {true, true}},
        {"more after the object", "{\"1\": false} {}", {true, true}},
        {"not JSON", "1 off", {true, true}},
        {"empty", "", {true, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LYWriteTestFile(path, c.file);
        EXPECT_EQ(states(), c.states);
    }
    QFile::remove(path);
    EXPECT_EQ(states(), std::pair(true, true)) << "no file";
}

// A change rewrites its own entry and keeps every other as written, so that
// taking Command-Tab over and giving it back leaves the file as it was.
TEST_F(SimSymbolicHotKeysTest, AChangeRewritesItsOwnEntryAndKeepsEveryOtherAsWritten) {
    LYWriteTestFile(path, kOwnEntries);
    hotKeys.setEnabled(LYSymbolicHotKeyCommandTab, true);
    EXPECT_EQ(LYReadTestFile(path),
              "{\n    \"1\": true,\n    \"2\": false,\n    \"60\": false,\n    \"61\": null\n}\n");
    hotKeys.setEnabled(LYSymbolicHotKeyCommandTab, false);
    EXPECT_EQ(QJsonDocument::fromJson(LYReadTestFile(path)).object(),
              QJsonDocument::fromJson(kOwnEntries).object());

    LYWriteTestFile(path, R"({"1": "false", "7": [1, {"a": null}], "1": 0})");
    hotKeys.setEnabled(LYSymbolicHotKeyCommandTab, false);
    hotKeys.setEnabled(LYSymbolicHotKeyCommandShiftTab, false);
    EXPECT_EQ(
        LYReadTestFile(path),
        "{\n    \"1\": false,\n    \"7\": [1, {\"a\": null}],\n    \"1\": false,\n    \"2\": false\n}\n");
    EXPECT_EQ(states(), std::pair(false, false)) << "another process sees it";

    QFile::remove(path);
    hotKeys.setEnabled(LYSymbolicHotKeyCommandShiftTab, false);
    EXPECT_EQ(LYReadTestFile(path), "{\n    \"2\": false\n}\n");
}

// A file that cannot be read as a JSON object is never changed, and the run
// log is told once for it, with the place and the cause; a value that is no
// Boolean is told for its hot key.
TEST_F(SimSymbolicHotKeysTest, AnUnreadableFileIsNeverChangedAndItsFaultIsTold) {
    reportFaults();
    const QString allEnabled = QStringLiteral("；其中的快捷键都按系统默认（开启）处理，这个文件不会被改动");
    struct Case {
        const char *name;
        std::function<void()> arrange;
        QString cause;
    };
    const Case cases[] = {
        {"a trailing comma", [&] { LYWriteTestFile(path, "{\"1\": false,\n \"2\": false,}"); },
         "不是有效的 JSON 对象（第 2 行第 13 列：逗号之后应为键名，不能直接结束对象）" + allEnabled},
        {"a text where the object ends", [&] { LYWriteTestFile(path, "{\"1\": false \"岚\"}"); },
         "不是有效的 JSON 对象（第 1 行第 13 列：应为逗号或 }）" + allEnabled},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(path)); }, "是文件夹，不是普通文件" + allEnabled},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        QDir(home() + "/state").removeRecursively();
        c.arrange();
        const QByteArray before = LYReadTestFile(path);
        EXPECT_TRUE(hotKeys.isEnabled(LYSymbolicHotKeyCommandTab));
        EXPECT_TRUE(hotKeys.isEnabled(LYSymbolicHotKeyCommandShiftTab));
        hotKeys.setEnabled(LYSymbolicHotKeyCommandTab, false);
        EXPECT_EQ(LYReadTestFile(path), before);
        EXPECT_EQ(hotKeys.changeCount(), 0u);
        EXPECT_EQ(told, QStringList{named + c.cause}) << told.join('\n').toStdString();
    }

    told.clear();
    QDir(home() + "/state").removeRecursively();
    LYWriteTestFile(path, "{\"1\": \"false\", \"2\": [\n1]}");
    EXPECT_TRUE(hotKeys.isEnabled(LYSymbolicHotKeyCommandTab));
    EXPECT_TRUE(hotKeys.isEnabled(LYSymbolicHotKeyCommandShiftTab));
    EXPECT_TRUE(hotKeys.isEnabled(LYSymbolicHotKeyCommandTab));
    const QString kept = QStringLiteral("不是 true 或 false，按系统默认（开启）处理；文件的其余内容保持原样");
    EXPECT_EQ(told, QStringList(
                        {named + "快捷键 1 的值“\"false\"”" + kept, named + "快捷键 2 的值“[\\n1]”" + kept}));
}

// A change that cannot be written leaves the file and both hot keys as they
// were, and says which step failed and why.
TEST_F(SimSymbolicHotKeysTest, AChangeThatCannotBeWrittenIsToldWithItsCause) {
    reportFaults();
    const QString folder = home() + "/state/simulated-desktop";
    const QString kept = QStringLiteral("，其中的快捷键保持原样");
    const struct {
        const char *name;
        std::function<void()> arrange;
        QString cause;
    } cases[] = {
        {"a read-only folder",
         [&] {
             LYWriteTestFile(path, kOwnEntries);
             ::chmod(QFile::encodeName(folder).constData(), 0500);
         },
         "无法写入（权限不足）" + kept},
        {"a file where the folder belongs", [&] { LYWriteTestFile(home() + "/state", "{}"); },
         QStringLiteral("无法创建文件夹“%1”（路径中有一项不是文件夹）").arg(folder) + kept},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        QFile::remove(home() + "/state");
        QDir(home() + "/state").removeRecursively();
        c.arrange();
        const std::pair<bool, bool> before = states();
        {
            const LYModeBitsHold modeBits;
            hotKeys.setEnabled(LYSymbolicHotKeyCommandTab, true);
        }
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        EXPECT_EQ(states(), before);
        EXPECT_EQ(hotKeys.changeCount(), 0u);
        EXPECT_EQ(told, QStringList{named + c.cause}) << told.join('\n').toStdString();
    }
}

} // namespace
