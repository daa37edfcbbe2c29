#include "platform/host/LYPropertyListFile.h"

#include "base/LYPropertyList.h"
#include "support/LYByteDamage.h"
#include "support/LYRawPropertyList.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <plist/plist.h>
#include <random>

// Property lists from a fixed seed in the shapes hostile preference files
// take: deep, cyclic, truncated, with counts their data cannot hold, and
// randomly damaged copies of sound ones. The reader answers each with a
// dictionary or with nothing; it never crashes (the sanitizers watch) and
// never hangs.
namespace {

class PropertyListFuzzTest : public ::testing::Test {
  protected:
    int below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); }

    plist_t soundNode(int depth) {
        switch (depth > 3 ? below(5) : below(7)) {
        case 0:
            return plist_new_string(QByteArray("text").repeated(below(4)).constData());
        case 1:
            return plist_new_uint(uint64_t(below(1 << 30)));
        case 2:
            return plist_new_real(below(1000) / 7.0);
        case 3:
            return plist_new_bool(below(2));
        case 4:
            return plist_new_data("\x00\x01\x02", uint64_t(below(4)));
        case 5: {
            plist_t array = plist_new_array();
            for (int i = 0, n = below(4); i < n; ++i)
                plist_array_append_item(array, soundNode(depth + 1));
            return array;
        }
        default:
            return soundDictionary(depth + 1);
        }
    }
    plist_t soundDictionary(int depth) {
        plist_t dictionary = plist_new_dict();
        for (int i = 0, n = below(5); i < n; ++i)
            plist_dict_set_item(dictionary, QByteArray::number(i).prepend("key").constData(),
                                soundNode(depth));
        return dictionary;
    }
    // A dictionary as libplist writes it, in either format.
    QByteArray sound() {
        plist_t root = soundDictionary(1);
        char *data = nullptr;
        uint32_t length = 0;
        if (below(2))
            plist_to_bin(root, &data, &length);
        else
            plist_to_xml(root, &data, &length);
        const QByteArray bytes(data, length);
        std::free(data);
        plist_free(root);
        return bytes;
    }

    // A binary list whose references point anywhere: at ancestors, at
    // themselves, past the end; some headers claim counts of any size.
    QByteArray rewired() {
        LYRawPropertyList list;
        const int objects = 2 + below(12);
        for (int i = 0; i < objects; ++i) {
            const auto anyReference = [&] { return uint64_t(below(objects + 2)); };
            uint64_t added = 0;
            switch (below(3)) {
            case 0:
                added = list.string("s");
                break;
            case 1: {
                std::vector<uint64_t> members(size_t(below(5)));
                for (uint64_t &member : members)
                    member = anyReference();
                added = list.array(members);
                break;
            }
            default: {
                const uint64_t key = list.string("k");
                added = list.dictionary({key}, {anyReference()});
            }
            }
            if (below(8) == 0)
                list.claimCount(added, std::uniform_int_distribution<uint64_t>()(random));
        }
        return list.bytes(uint64_t(below(int(list.size()))));
    }

    // Nesting around the bound and far beyond it, sometimes cut short.
    QByteArray deep(int *arrays) {
        static constexpr int far[] = {1000, 100'000};
        *arrays = below(10) == 0 ? far[below(10) == 0] : LYPropertyListMaxDepth - 3 + below(6);
        QByteArray bytes = below(2) ? LYNestedXmlArrays(*arrays) : LYRawPropertyList::nestedArrays(*arrays);
        if (below(4) == 0)
            bytes.truncate(below(int(bytes.size())));
        return bytes;
    }

    std::mt19937 random{20240917};
};

TEST_F(PropertyListFuzzTest, HostileListsGiveADictionaryOrNothing) {
    int read = 0;
    int refused = 0;
    for (int i = 0; i < 3000; ++i) {
        int arrays = 0;
        switch (below(4)) {
        case 0: {
            const QByteArray bytes = sound();
            ASSERT_TRUE(LYPropertyListDictionary(bytes)) << "sound lists are read: " << bytes.toStdString();
            ++read;
            continue;
        }
        case 1: {
            const auto result = LYPropertyListDictionary(LYDamageBytes(sound(), random));
            result ? ++read : ++refused;
            continue;
        }
        case 2: {
            const auto result = LYPropertyListDictionary(rewired());
            result ? ++read : ++refused;
            continue;
        }
        default: {
            const QByteArray bytes = deep(&arrays);
            const auto result = LYPropertyListDictionary(bytes);
            // The top dictionary is a level of its own.
            if (arrays + 1 > LYPropertyListMaxDepth) {
                ASSERT_FALSE(result) << arrays << " arrays deep";
            }
            result ? ++read : ++refused;
        }
        }
    }
    EXPECT_GT(refused, 500);
    EXPECT_GT(read, 500);
}

} // namespace
