/*
 * Builds the input that the import tests hand to the code under test: keyed archives in memory and
 * a SQLite file with configuration and action rows. TestArchive collects objects and gives out
 * their indexes; encode fills it, then bytes serialises a copy with the chosen root. archiveOf and
 * shortcutArchive wrap those two steps for a single value. TestManicoDatabase creates its tables
 * on construction and takes rows afterwards. manicoApplication joins the two halves by putting a
 * shortcut archive into a row ready for addAction.
 */
#pragma once

#include "appswitcher/LYManicoImport.h"
#include "base/LYError.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <cstdlib>
#include <gtest/gtest.h>
#include <ostream>
#include <plist/plist.h>
#include <sqlite3.h>

// Readable failures: domain, code and text instead of the object's bytes.
inline void PrintTo(const LYError &error, std::ostream *out) {
    *out << "{" << error.domain.toStdString() << ", " << error.code << ", " << error.description.toStdString()
         << "}";
}

// Keyed archives laid out as the system's archiver writes them: "$objects"
// starts with "$null", containers are instances with "$class" references and
// their members are references into "$objects".
class TestArchive {
  public:
    // The array owns each node appended to it, so one plist_free in the destructor releases them
    // all. "$null" takes index 0, which makes a reference to 0 mean nil.
    TestArchive() : objects_(plist_new_array()) {
        plist_array_append_item(objects_, plist_new_string("$null"));
    }
    ~TestArchive() { plist_free(objects_); }
    // A copy would share objects_ and free it a second time.
    TestArchive(const TestArchive &) = delete;
    TestArchive &operator=(const TestArchive &) = delete;

    // QVariantMap and QVariantList become dictionary and array instances.
    uint64_t encode(const QVariant &value, const QString &mapClass = "NSDictionary") {
        // A container takes its slot before its members are encoded, so its index is lower than
        // theirs. For the three shortcut fields in a fresh archive the root is 1, the keys are 2,
        // 4 and 6, the values 3, 5 and 7, and the class description is 8.
        switch (value.typeId()) {
        case QMetaType::QVariantMap: {
            const uint64_t index = add(plist_new_dict());
            plist_t keys = plist_new_array();
            plist_t members = plist_new_array();
            const QVariantMap map = value.toMap();
            // QVariantMap iterates in key order, which keeps the layout repeatable. Both arrays
            // must grow together, because a key and its member are paired by position.
            for (auto it = map.begin(); it != map.end(); ++it) {
                plist_array_append_item(keys, plist_new_uid(encode(it.key())));
                plist_array_append_item(members, plist_new_uid(encode(it.value())));
            }
            plist_t instance = object(index);
            plist_dict_set_item(instance, "NS.keys", keys);
            plist_dict_set_item(instance, "NS.objects", members);
            // mapClass reaches just the outermost map; the recursive calls above fall back to
            // NSDictionary.
            plist_dict_set_item(instance, "$class", plist_new_uid(classReference(mapClass)));
            return index;
        }
        case QMetaType::QVariantList: {
            const uint64_t index = add(plist_new_dict());
            plist_t members = plist_new_array();
            for (const QVariant &item : value.toList())
                plist_array_append_item(members, plist_new_uid(encode(item)));
            plist_dict_set_item(object(index), "NS.objects", members);
            plist_dict_set_item(object(index), "$class", plist_new_uid(classReference("NSArray")));
            return index;
        }
        case QMetaType::QString:
            return add(plist_new_string(value.toString().toUtf8().constData()));
        case QMetaType::Bool:
            return add(plist_new_bool(value.toBool()));
        case QMetaType::Double:
            return add(plist_new_real(value.toDouble()));
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            return add(plist_new_data(bytes.constData(), uint64_t(bytes.size())));
        }
        default:
            // Integers of either sign land here, and the cast stores -1 as 2^64-1. An invalid
            // QVariant becomes 0.
            return add(plist_new_uint(uint64_t(value.toLongLong())));
        }
    }

    // The array takes ownership of node. The returned index stays valid, since the class never
    // removes an object.
    uint64_t add(plist_t node) {
        plist_array_append_item(objects_, node);
        return plist_array_get_size(objects_) - 1;
    }
    // The node still belongs to the archive: a caller may edit it in place, as the tests do to
    // bend references, but must not free it.
    plist_t object(uint64_t index) const { return plist_array_get_item(objects_, uint32_t(index)); }

    // Each call adds a new description, so two instances of one class refer to separate but equal
    // objects.
    uint64_t classReference(const QString &name) {
        plist_t description = plist_new_dict();
        plist_dict_set_item(description, "$classname", plist_new_string(name.toUtf8().constData()));
        plist_t classes = plist_new_array();
        plist_array_append_item(classes, plist_new_string(name.toUtf8().constData()));
        plist_array_append_item(classes, plist_new_string("NSObject"));
        plist_dict_set_item(description, "$classes", classes);
        return add(description);
    }

    // root is not checked against the number of objects, which lets a test name an index that does
    // not exist.
    QByteArray bytes(uint64_t root, bool binary = true) const {
        plist_t top = plist_new_dict();
        plist_dict_set_item(top, "$archiver", plist_new_string("NSKeyedArchiver"));
        plist_dict_set_item(top, "$version", plist_new_uint(100000));
        plist_t rootDictionary = plist_new_dict();
        plist_dict_set_item(rootDictionary, "root", plist_new_uid(root));
        plist_dict_set_item(top, "$top", rootDictionary);
        // plist_free(top) releases everything below it, so top gets a copy and the archive can be
        // extended or serialised again.
        plist_dict_set_item(top, "$objects", plist_copy(objects_));
        char *data = nullptr;
        uint32_t length = 0;
        if (binary)
            plist_to_bin(top, &data, &length);
        else
            plist_to_xml(top, &data, &length);
        // QByteArray copies the buffer, which libplist allocated and leaves to the caller to free.
        const QByteArray result(data, length);
        std::free(data);
        plist_free(top);
        return result;
    }

  private:
    plist_t objects_;
};

inline QByteArray archiveOf(const QVariant &root, const QString &mapClass = "NSDictionary") {
    TestArchive archive;
    // encode has finished before bytes copies the objects, so the copy is complete.
    return archive.bytes(archive.encode(root, mapClass));
}

inline QVariantMap shortcutFields(const QString &characters, qint64 keyCode, qint64 modifierFlags) {
    return {
        {"charactersIgnoringModifiers", characters}, {"keyCode", keyCode}, {"modifierFlags", modifierFlags}};
}

inline QByteArray shortcutArchive(const QString &characters, qint64 keyCode, qint64 modifierFlags) {
    return archiveOf(shortcutFields(characters, keyCode, modifierFlags));
}

// 8 KiB of the same random bytes each time: no database, nor anything else.
inline QByteArray randomBytes() {
    QByteArray bytes(8192, '\0');
    // fillRange counts 32-bit words: 8192 / 4 = 2048 of them fill the array exactly.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return bytes;
}

// Manico's two tables, as far as the import reads them, in a file.
class TestManicoDatabase {
  public:
    // type and shortcut are QVariants so that a row can hold null or a value of the wrong type.
    // The defaults let a caller stop after shortcut and still name configuration 1.
    struct Action {
        QVariant type = 0;
        QString bundleID;
        QString name;
        QString target;
        QVariant shortcut; // QByteArray, or invalid for null
        qint64 configuration = 1;
        qint64 sortWeight = 0;
    };

    explicit TestManicoDatabase(const QString &path) {
        // ASSERT cannot be used in a constructor because it returns, hence EXPECT. SQLite creates
        // the file but not its folder, which has to exist already.
        EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &db_), SQLITE_OK);
        execute("CREATE TABLE ZCONFIGURATION (Z_PK INTEGER PRIMARY KEY, ZNAME VARCHAR, ZMODE INTEGER,"
                " ZIDENTIFIER VARCHAR);"
                "CREATE TABLE ZACTION (Z_PK INTEGER PRIMARY KEY, ZTYPE INTEGER, ZBUNDLEID VARCHAR,"
                " ZNAME VARCHAR, ZTARGET VARCHAR, ZSHORTCUT BLOB, ZCONFIGURATION INTEGER,"
                " ZSORTWEIGHT INTEGER)");
    }
    // sqlite3_close refuses while a statement is open, so each prepare needs its finish.
    ~TestManicoDatabase() { sqlite3_close(db_); }
    TestManicoDatabase(const TestManicoDatabase &) = delete;
    TestManicoDatabase &operator=(const TestManicoDatabase &) = delete;

    void execute(const QString &sql) {
        char *message = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &message), SQLITE_OK)
            << (message ? message : "");
        // message stays null on success, which sqlite3_free accepts.
        sqlite3_free(message);
    }

    // key becomes Z_PK, the number that Action::configuration repeats.
    void addConfiguration(qint64 key, const QString &name, const QVariant &mode, const QString &identifier) {
        sqlite3_stmt *insert = prepare("INSERT INTO ZCONFIGURATION VALUES (?,?,?,?)");
        sqlite3_bind_int64(insert, 1, key);
        bindText(insert, 2, name);
        bind(insert, 3, mode);
        bindText(insert, 4, identifier);
        finish(insert);
    }

    void addAction(const Action &action) {
        // Z_PK is left out, so SQLite numbers the rows itself.
        sqlite3_stmt *insert = prepare("INSERT INTO ZACTION (ZTYPE,ZBUNDLEID,ZNAME,ZTARGET,ZSHORTCUT,"
                                       "ZCONFIGURATION,ZSORTWEIGHT) VALUES (?,?,?,?,?,?,?)");
        bind(insert, 1, action.type);
        bindText(insert, 2, action.bundleID);
        bindText(insert, 3, action.name);
        bindText(insert, 4, action.target);
        bind(insert, 5, action.shortcut);
        sqlite3_bind_int64(insert, 6, action.configuration);
        sqlite3_bind_int64(insert, 7, action.sortWeight);
        finish(insert);
    }

    sqlite3 *handle() const { return db_; }

  private:
    sqlite3_stmt *prepare(const char *sql) {
        sqlite3_stmt *statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr), SQLITE_OK);
        return statement;
    }
    static void bindText(sqlite3_stmt *statement, int index, const QString &text) {
        const QByteArray bytes = text.toUtf8();
        // bytes ends with this function, so SQLITE_TRANSIENT has SQLite take its own copy. An
        // empty text is stored as an empty string, not as null.
        sqlite3_bind_text(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    static void bind(sqlite3_stmt *statement, int index, const QVariant &value) {
        // The type held by the QVariant picks the call, so wrong types reach SQLite as they are.
        // The column's affinity may still convert them: INTEGER turns the text "0" into 0.
        switch (value.typeId()) {
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            sqlite3_bind_blob(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QString:
            bindText(statement, index, value.toString());
            break;
        case QMetaType::Double:
            sqlite3_bind_double(statement, index, value.toDouble());
            break;
        case QMetaType::UnknownType:
            sqlite3_bind_null(statement, index);
            break;
        default:
            sqlite3_bind_int64(statement, index, value.toLongLong());
        }
    }
    void finish(sqlite3_stmt *statement) {
        // An insert returns no rows, so one step runs it to SQLITE_DONE. Finalizing follows even
        // after a failed step, which keeps the database closable.
        EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << sqlite3_errmsg(db_);
        sqlite3_finalize(statement);
    }

    sqlite3 *db_ = nullptr;
};

// The n-th of the 36 keys (Command by default), as Manico stores an application.
inline TestManicoDatabase::Action manicoApplication(int n, qint64 sortWeight = 0,
                                                    qint64 modifiers = 0x100000) {
    // n must lie between 0 and 35, as at() accepts no index outside the list. Character and key
    // code come from the same table entry, since the decoder refuses a pair that disagrees.
    // Different n give different keys, bundle identifiers and paths.
    const quint16 keyCode = LYImportKeyCodes().keys().at(n);
    return {0,
            QString("fixture.app%1").arg(n),
            QString("应用%1").arg(n),
            QString("/Applications/Fixture%1.app").arg(n),
            shortcutArchive(LYImportKeyCodes().value(keyCode).toLower(), keyCode, modifiers),
            1,
            sortWeight};
}
