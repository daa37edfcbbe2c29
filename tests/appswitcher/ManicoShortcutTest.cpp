/*
 * Checks the path from archive bytes to a shortcut object, without database, preferences or store.
 * Valid archives must give a key, a key code and modifiers; the others must give the right error
 * code and text. The tests go from single field values through the shape of the dictionary to the
 * object graph itself, where references are bent by hand. Some cases call LYKeyedArchiveReader
 * directly, to see its status apart from the decoder's rules about shortcuts.
 */
#include "ManicoFixtures.h"
#include "appswitcher/LYKeyedArchiveReader.h"
#include "appswitcher/LYManicoImport.h"
#include "base/LYPropertyList.h"

#include <QJsonObject>

namespace {

// Both texts come with code 11, so only the description tells them apart. This one answers data of
// the wrong format or content, the next one a graph with bad references, a cycle or too many
// objects.
const QString kUnsupported = "Manico 快捷键归档格式不支持。";
const QString kNotSafe = "Manico 快捷键归档不是受支持的安全字典。";

// Checks what all refusals share and returns the error, so that the caller compares just the code
// and the text.
LYError decodeError(const QByteArray &data) {
    LYError error;
    EXPECT_FALSE(LYDecodeShortcut(data, &error));
    EXPECT_EQ(error.domain, "local.lanye.manico-import");
    return error;
}

} // namespace

TEST(ManicoShortcutTest, DecodesDigitAndLetterShortcuts) {
    // The key comes back in upper case whatever the archive holds: "e" becomes "E". Modifiers come
    // back as one number, 0x40000 | 0x80000 = 0xC0000.
    struct Case {
        QByteArray archive;
        QString key;
        qint64 keyCode;
        qint64 modifiers;
    } cases[] = {
        {shortcutArchive("1", 18, 1048576), "1", 18, 0x100000},
        {shortcutArchive("e", 14, 0x40000 | 0x80000), "E", 14, 0xC0000},
        // Caps Lock is tolerated and dropped.
        {shortcutArchive("a", 0, 0x10000 | 0x20000 | 0x100000), "A", 0, 0x120000},
        // Mutable classes and a real-valued key code as a number archive may hold them.
        {archiveOf(QVariantMap{{"charactersIgnoringModifiers", "m"},
                               {"keyCode", 46.0},
                               {"modifierFlags", 0x1E0000},
                               {"extra", QVariantMap{{"nested", "ok"}}}},
                   "NSMutableDictionary"),
         "M", 46, 0x1E0000},
    };
    for (const Case &c : cases) {
        LYError error;
        const std::optional<QJsonObject> shortcut = LYDecodeShortcut(c.archive, &error);
        ASSERT_TRUE(shortcut) << c.key.toStdString() << " " << error.description.toStdString();
        EXPECT_EQ(*shortcut,
                  (QJsonObject{{"key", c.key}, {"keyCode", c.keyCode}, {"shortcutModifiers", c.modifiers}}));
    }
}

TEST(ManicoShortcutTest, MutableStringInstancesCount) {
    TestArchive archive;
    // encode writes text as a plain string, so the instance form, a dictionary with "NS.string"
    // and a class, is built by hand.
    const uint64_t text = archive.add(plist_new_dict());
    plist_dict_set_item(archive.object(text), "NS.string", plist_new_string("2"));
    plist_dict_set_item(archive.object(text), "$class",
                        plist_new_uid(archive.classReference("NSMutableString")));
    // The root comes after the string and its class, so its index is 3 and not the usual 1.
    const uint64_t root = archive.encode(QVariantMap{{"keyCode", 19}, {"modifierFlags", 0x100000}});
    plist_t keys = plist_dict_get_item(archive.object(root), "NS.keys");
    plist_t members = plist_dict_get_item(archive.object(root), "NS.objects");
    // The key goes to the end of one array and its member to the end of the other, which gives
    // both the same position.
    plist_array_append_item(keys, plist_new_uid(archive.encode(QString("charactersIgnoringModifiers"))));
    plist_array_append_item(members, plist_new_uid(text));
    const std::optional<QJsonObject> shortcut = LYDecodeShortcut(archive.bytes(root), nullptr);
    ASSERT_TRUE(shortcut);
    EXPECT_EQ(shortcut->value("key"), "2");
}

TEST(ManicoShortcutTest, RefusesKeysModifiersAndCharactersOutsideTheRules) {
    // The codes separate three stages: 12 for a number that is missing, of the wrong type or out
    // of range, 13 for a key or modifier that is not supported, and 14 for characters that do not
    // fit the key code.
    struct Case {
        const char *name;
        QVariantMap fields;
        int code;
    } cases[] = {
        {"no modifier", shortcutFields("1", 18, 0), 13},
        {"function key bit", shortcutFields("1", 18, 0x800000 | 0x100000), 13},
        {"numeric pad bit", shortcutFields("1", 18, 0x200000 | 0x100000), 13},
        {"device bits", shortcutFields("1", 18, 0x100008), 13},
        {"return key", shortcutFields("\r", 36, 0x100000), 13},
        {"negative key code", shortcutFields("1", -1, 0x100000), 12},
        {"key code 128", shortcutFields("1", 128, 0x100000), 12},
        {"flags above 32 bits", shortcutFields("1", 18, 4294967296LL), 12},
        {"negative flags", shortcutFields("1", 18, -1), 12},
        {"fractional key code",
         {{"charactersIgnoringModifiers", "1"}, {"keyCode", 18.5}, {"modifierFlags", 0x100000}},
         12},
        {"Boolean key code",
         {{"charactersIgnoringModifiers", "1"}, {"keyCode", true}, {"modifierFlags", 0x100000}},
         12},
        {"text key code",
         {{"charactersIgnoringModifiers", "1"}, {"keyCode", "18"}, {"modifierFlags", 0x100000}},
         12},
        {"missing flags", {{"charactersIgnoringModifiers", "1"}, {"keyCode", 18}}, 12},
        {"character of another key", shortcutFields("A", 18, 0x100000), 14},
        {"empty characters", shortcutFields("", 18, 0x100000), 14},
        {"missing characters", {{"keyCode", 18}, {"modifierFlags", 0x100000}}, 14},
        {"number for characters",
         {{"charactersIgnoringModifiers", 1}, {"keyCode", 18}, {"modifierFlags", 0x100000}},
         14},
    };
    for (const Case &c : cases) {
        const LYError error = decodeError(archiveOf(c.fields));
        EXPECT_EQ(error.code, c.code) << c.name;
    }
    EXPECT_EQ(decodeError(archiveOf(shortcutFields("1", 18, 0))).description,
              "Manico 包含不支持的按键或修饰键；只导入带修饰键的数字和字母快捷键。");
    EXPECT_EQ(decodeError(archiveOf(shortcutFields("1", -1, 0x100000))).description,
              "Manico 快捷键的按键或修饰键格式不支持。");
    EXPECT_EQ(decodeError(archiveOf(shortcutFields("A", 18, 0x100000))).description,
              "Manico 快捷键的字符与物理键位不一致，需要手动确认键盘布局。");
}

TEST(ManicoShortcutTest, RefusesDataThatIsNoSupportedDictionary) {
    QVariantMap twelve = shortcutFields("1", 18, 0x100000);
    // The three fields plus extra0 to extra8 make twelve entries, the largest number accepted.
    for (int i = 0; twelve.size() < 12; ++i)
        twelve.insert(QString("extra%1").arg(i), i);
    QVariantMap thirteen = twelve;
    thirteen.insert("one more", 1);
    QVariantMap withData = shortcutFields("1", 18, 0x100000);
    withData.insert("blob", QByteArray("xyz"));
    QVariantMap withArray = shortcutFields("1", 18, 0x100000);
    withArray.insert("list", QVariantList{1});

    // Shows that thirteen entries, below, are refused for their number and not because of the
    // extra names.
    EXPECT_TRUE(LYDecodeShortcut(archiveOf(twelve), nullptr));
    struct Case {
        const char *name;
        QByteArray data;
        int code;
        QString text;
    } cases[] = {
        {"empty", QByteArray(), 10, "Manico 快捷键记录为空或过大，未导入。"},
        {"too large", QByteArray(65537, 'x'), 10, "Manico 快捷键记录为空或过大，未导入。"},
        {"not a property list", "not plist", 11, kUnsupported},
        {"archived array", archiveOf(QVariantList{1, 2}), 11, kUnsupported},
        {"archived string", archiveOf(QString("1")), 11, kUnsupported},
        {"thirteen entries", archiveOf(thirteen), 11, kUnsupported},
        {"data member", archiveOf(withData), 11, kUnsupported},
        {"array member", archiveOf(withArray), 11, kUnsupported},
        {"another dictionary class", archiveOf(shortcutFields("1", 18, 0x100000), "NSURL"), 11, kUnsupported},
    };
    for (const Case &c : cases) {
        const LYError error = decodeError(c.data);
        EXPECT_EQ(error.code, c.code) << c.name;
        EXPECT_EQ(error.description, c.text) << c.name;
    }
}

TEST(ManicoShortcutTest, ReaderAcceptsOnlyBinaryKeyedArchives) {
    TestArchive archive;
    const uint64_t root = archive.encode(shortcutFields("1", 18, 0x100000));
    QVariant value;
    // The same archive is read in both formats, so the XML form is the only reason for the second
    // result.
    EXPECT_EQ(LYKeyedArchiveReader::read(archive.bytes(root), &value), LYKeyedArchiveReader::Status::Read);
    EXPECT_EQ(LYKeyedArchiveReader::read(archive.bytes(root, false), &value),
              LYKeyedArchiveReader::Status::Unsupported);

    // A plain property list of the same dictionary is no archive.
    plist_t plain = plist_new_dict();
    // It has neither "$objects" nor "$top", so there is no root to start from.
    plist_dict_set_item(plain, "keyCode", plist_new_uint(18));
    char *data = nullptr;
    uint32_t length = 0;
    plist_to_bin(plain, &data, &length);
    EXPECT_EQ(LYKeyedArchiveReader::read(QByteArray(data, length), &value),
              LYKeyedArchiveReader::Status::Unsupported);
    std::free(data);
    plist_free(plain);
}

// References are the attack surface of an archive: each kind of bad one is
// refused without following it.
TEST(ManicoShortcutTest, RefusesBrokenReferencesCyclesAndRunawayGraphs) {
    // Each case starts from a new valid archive with root 1 and applies a single change before it
    // is serialised, so that change alone explains the refusal.
    const auto withRoot = [](const std::function<void(TestArchive &, uint64_t root)> &damage) {
        TestArchive archive;
        const uint64_t root = archive.encode(shortcutFields("1", 18, 0x100000));
        damage(archive, root);
        return archive.bytes(root);
    };
    // Returns the first reference of the array. Maps are encoded in key order, so it belongs to
    // "charactersIgnoringModifiers". The archive keeps ownership of the node.
    const auto member = [](TestArchive &archive, uint64_t root, const char *array) {
        return plist_array_get_item(plist_dict_get_item(archive.object(root), array), 0);
    };
    // The archive has nine objects, so 999 points past the end, 0 points at "$null", and r makes
    // the dictionary contain itself.
    struct Case {
        const char *name;
        QByteArray data;
    } cases[] = {
        {"dangling member",
         withRoot([&](TestArchive &a, uint64_t r) { plist_set_uid_val(member(a, r, "NS.objects"), 999); })},
        {"nil member",
         withRoot([&](TestArchive &a, uint64_t r) { plist_set_uid_val(member(a, r, "NS.objects"), 0); })},
        {"nil key",
         withRoot([&](TestArchive &a, uint64_t r) { plist_set_uid_val(member(a, r, "NS.keys"), 0); })},
        {"member is the root",
         withRoot([&](TestArchive &a, uint64_t r) { plist_set_uid_val(member(a, r, "NS.objects"), r); })},
        {"member not a reference", withRoot([&](TestArchive &a, uint64_t r) {
             // An integer replaces the reference; its value 1 would be a valid index, so only the
             // type of the node is wrong.
             plist_array_set_item(plist_dict_get_item(a.object(r), "NS.objects"), plist_new_uint(1), 0);
         })},
        {"keys and members differ in number", withRoot([&](TestArchive &a, uint64_t r) {
             // This leaves three keys and two members, so they can no longer be paired.
             plist_array_remove_item(plist_dict_get_item(a.object(r), "NS.objects"), 0);
         })},
        {"dangling class", withRoot([&](TestArchive &a, uint64_t r) {
             plist_set_uid_val(plist_dict_get_item(a.object(r), "$class"), 999);
         })},
    };
    for (const Case &c : cases) {
        const LYError error = decodeError(c.data);
        EXPECT_EQ(error.code, 11) << c.name;
        EXPECT_EQ(error.description, kNotSafe) << c.name;
    }

    // Two dictionaries that hold each other.
    TestArchive cycle;
    // The outer dictionary is object 1 and its only member, the inner one, is object 3. Pointing
    // the inner member back at 1 closes the circle.
    const uint64_t outer = cycle.encode(QVariantMap{{"inner", QVariantMap{{"x", 1}}}});
    uint64_t innerIndex = 0;
    plist_get_uid_val(member(cycle, outer, "NS.objects"), &innerIndex);
    plist_set_uid_val(member(cycle, innerIndex, "NS.objects"), outer);
    EXPECT_EQ(decodeError(cycle.bytes(outer)).description, kNotSafe);

    // Nesting beyond the depth bound.
    QVariant deep = 1;
    QVariant value;
    for (int level = 1; level < LYPropertyListMaxDepth; ++level)
        deep = QVariantMap{{"next", deep}};
    EXPECT_EQ(LYKeyedArchiveReader::read(archiveOf(deep), &value), LYKeyedArchiveReader::Status::Read);
    deep = QVariantMap{{"next", deep}};
    EXPECT_EQ(decodeError(archiveOf(deep)).description, kNotSafe);

    // A small archive whose shared members would expand to thousands of
    // objects: each level refers to the one below twelve times.
    TestArchive wide;
    uint64_t level = wide.encode(1);
    for (int depth = 0; depth < 4; ++depth) {
        if (depth == 2) { // 12 + 144 objects are still within the bound
            EXPECT_EQ(LYKeyedArchiveReader::read(wide.bytes(level), &value),
                      LYKeyedArchiveReader::Status::Read);
        }
        // The dictionary is encoded empty and filled by hand, because encode would write a
        // separate copy for each member instead of sharing one.
        const uint64_t dictionary = wide.encode(QVariantMap{});
        plist_t keys = plist_dict_get_item(wide.object(dictionary), "NS.keys");
        plist_t members = plist_dict_get_item(wide.object(dictionary), "NS.objects");
        for (int i = 0; i < 12; ++i) {
            plist_array_append_item(keys, plist_new_uid(wide.encode(QString("k%1").arg(i))));
            plist_array_append_item(members, plist_new_uid(level));
        }
        level = dictionary;
    }
    EXPECT_EQ(decodeError(wide.bytes(level)).description, kNotSafe);
}
