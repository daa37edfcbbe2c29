#include "platform/sim/SimSymbolicHotKeys.h"
#include "support/LYTestFiles.h"
#include "support/LYTestFixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <utility>

// The store file the program and its guardian process share, read and
// written without Qt.
namespace {

class SimSymbolicHotKeysTest : public LYTestFixture {
  protected:
    // As a process that has not read the file before sees it.
    std::pair<bool, bool> states() const {
        SimSymbolicHotKeys reader(path.toStdString());
        return {reader.isEnabled(LYSymbolicHotKeyCommandTab),
                reader.isEnabled(LYSymbolicHotKeyCommandShiftTab)};
    }

    const QString path = home() + "/state/simulated-desktop/symbolic-hotkeys.json";
    SimSymbolicHotKeys hotKeys{path.toStdString()};
};

TEST_F(SimSymbolicHotKeysTest, ReadsTheStoreAsWrittenAndAnythingElseAsAllEnabled) {
    struct Case {
        const char *name;
        QByteArray file;
        std::pair<bool, bool> states;
    };
    const Case cases[] = {
        {"as Qt wrote it before", "{\n    \"1\": false,\n    \"2\": true\n}\n", {false, true}},
        {"compact, one key", "{\"2\":false}", {true, false}},
        {"empty object", "{ }", {true, true}},
        {"cut short", "{\"1\": false,", {true, true}},
        {"a value that is no Boolean", "{\"1\": 0, \"2\": false}", {true, true}},
        {"an escape in a key", "{\"\\u0031\": false}", {true, true}},
        {"more after the object", "{\"1\": false} {}", {true, true}},
        {"not JSON", "1 off", {true, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LYWriteTestFile(path, c.file);
        EXPECT_EQ(states(), c.states);
    }
    QFile::remove(path);
    EXPECT_EQ(states(), std::pair(true, true)) << "no file";
}

TEST_F(SimSymbolicHotKeysTest, AChangeKeepsTheOtherKeysAndStaysJson) {
    LYWriteTestFile(path, "{\"1\": false, \"7\": true}");
    hotKeys.setEnabled(LYSymbolicHotKeyCommandShiftTab, false);
    EXPECT_EQ(QJsonDocument::fromJson(LYReadTestFile(path)).object(),
              QJsonObject({{"1", false}, {"2", false}, {"7", true}}));
    EXPECT_EQ(states(), std::pair(false, false)) << "another process sees it";
}

} // namespace
