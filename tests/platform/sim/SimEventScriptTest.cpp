/*
 * Runs a table of faulty JSON event scripts through SimEventScript::read and checks that each is
 * refused with a message that gives the line, the place inside the events array and what was
 * expected there. The reader starts from a map of display names to their number of Spaces. Events
 * are judged against the displays present at that point of the script, so a fault may depend on
 * the events before it.
 */
#include "platform/sim/SimEventScript.h"

#include <gtest/gtest.h>

namespace {

// With two Spaces on the one starting display, space 3 is out of range, and unplugging that
// display would leave none.
const QMap<QString, int> kDisplays{{"内建显示器", 2}};

struct RefusedScript {
    const char *fault;
    QByteArray text;
    QString message;
};

TEST(SimEventScriptTest, AFaultyScriptIsRefusedNamingItsLineAndPlace) {
    const std::vector<RefusedScript> cases{
        {"not JSON", "{\"events\": [\n{\"type\": \"wait\" \"ms\": 5}\n]}",
         "事件脚本“e.json”第 2 行：不是有效的 JSON"},
        {"an unknown type", "{\"events\": [\n{\"type\": \"wait\", \"ms\": 5},\n{\"type\": \"jump\"}\n]}",
         "事件脚本“e.json”第 3 行，events[1].type：应为以下之一：keyDown、"},
        {"a key of another type", "{\"events\": [\n{\"type\": \"wait\",\n\"to\": [1, 2]}\n]}",
         "第 3 行，events[0].to：未知的键“to”；可用的键：type、ms"},
        {"a key it does not know", "{\"events\": [\n{\"type\": \"keyDown\", \"key\": \"Ctrl+Left\"}\n]}",
         "第 2 行，events[0].key：不认识这个键"},
        {"a modifier it does not know",
         "{\"events\": [{\"type\": \"keyDown\", \"key\": \"Left\",\n\"modifiers\": [\"command\", "
         "\"hyper\"]}]}",
         "第 2 行，events[0].modifiers[1]：应为以下之一：command、option、control、shift"},
        {"a wait beyond ten minutes", "{\"events\": [\n{\"type\": \"wait\", \"ms\": 600001}]}",
         "第 2 行，events[0].ms：应为 0 到 600000 之间的整数"},
        {"a display removed before",
         "{\"events\": [{\"type\": \"addDisplay\", \"name\": \"LG\", \"frame\": [1440, 0, 800, 600]},\n"
         "{\"type\": \"removeDisplay\", \"display\": \"LG\"},\n{\"type\": \"switchSpace\", \"display\": "
         "\"LG\", \"space\": 1}]}",
         "第 3 行，events[2].display：此时没有名为“LG”的显示器"},
        {"a Space the display has not",
         "{\"events\": [\n{\"type\": \"switchSpace\", \"display\": \"内建显示器\", \"space\": 3}]}",
         "第 2 行，events[0].space：应为 1 到 2 之间的整数"},
        {"a display larger than can be drawn",
         "{\"events\": [\n{\"type\": \"addDisplay\", \"name\": \"Wall\", \"frame\": [0, 0, 30000, 30000]}]}",
         "第 2 行，events[0].frame：显示器的每条边都应在 -16384 到 16384 之间"},
        {"a uuid that is no UUID",
         "{\"events\": [{\"type\": \"addDisplay\", \"name\": \"LG\", \"frame\": [1440, 0, 800, 600],\n"
         "\"uuid\": \"3F2B7C91-6D4E-4A8B-9E15\"}]}",
         "第 2 行，events[0].uuid：应为 8-4-4-4-12 位十六进制数字组成的 UUID"},
        {"the last display unplugged",
         "{\"events\": [\n{\"type\": \"removeDisplay\", \"display\": \"内建显示器\"}]}",
         "第 2 行，events[0].display：不能拔掉最后一个显示器"},
    };
    for (const RefusedScript &refused : cases) {
        QString message;
        EXPECT_FALSE(SimEventScript::read(refused.text, "e.json", kDisplays, &message)) << refused.fault;
        // The check is for a part of the message, as the table leaves out the script's name in
        // several rows and cuts the list of known types short.
        EXPECT_TRUE(message.contains(refused.message)) << refused.fault << ": " << message.toStdString();
    }
}

} // namespace
