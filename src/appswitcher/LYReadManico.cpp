/*
 * Converts one Manico configuration into a JSON object, or reports an error and yields nothing.
 * LYReadManico takes a snapshot, finds the configuration by its identifier, and uses that row's
 * primary key to read the action rows in their sort order. Each row becomes one entry, checked
 * against the identifiers and shortcuts that earlier rows left in two shared sets. The first
 * failure at any stage ends the import, so no partial list gets out; an application that is
 * missing or has a different identifier only adds a warning. The statements live inside the
 * helpers and are finalized before the snapshot closes its connection.
 */
#include "appswitcher/LYReadManico.h"

#include "appswitcher/LYManicoImport.h"
#include "appswitcher/LYManicoSnapshot.h"
#include "base/LYAppBundlePath.h"
#include "base/LYPaths.h"
#include "base/QYIsolatedName.h"
#include "platform/Bundles.h"
#include "platform/Platform.h"

#include <QByteArray>
#include <QJsonArray>
#include <QSet>
#include <QStringDecoder>
#include <QStringList>
#include <sqlite3.h>

namespace {

constexpr int kMaxApplications = 36;
constexpr int kMaxTextBytes = 65536;

// Finalizes on every way out.
class Statement {
  public:
    Statement(sqlite3 *database, const char *sql) {
        // A failed prepare, such as one naming a column that does not exist, leaves the handle
        // null. Callers therefore test the statement itself and see no result code.
        sqlite3_prepare_v2(database, sql, -1, &handle_, nullptr);
    }
    // Finalizing a null handle does nothing, so a failed prepare needs no case of its own.
    ~Statement() { sqlite3_finalize(handle_); }
    // A copy would finalize the same handle twice.
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    explicit operator bool() const { return handle_ != nullptr; }
    sqlite3_stmt *get() const { return handle_; }

  private:
    sqlite3_stmt *handle_ = nullptr;
};

// Only a real table of stored columns is read. A view in its place would run
// as its author wrote it (a recursive one never ends), and a virtual table or
// a computed column is no data of Manico's either.
bool isRealTable(sqlite3 *database, const char *table) {
    Statement kind(database, "SELECT schema,type FROM pragma_table_list(?1)");
    // Generated columns and the hidden columns of virtual tables have a non-zero hidden value, so
    // a plain table counts 0.
    Statement computed(database, "SELECT count(*) FROM pragma_table_xinfo(?1) WHERE hidden<>0");
    if (!kind || !computed)
        return false;
    // SQLITE_STATIC makes no copy: the name must outlive both statements, which the callers'
    // string literals do.
    sqlite3_bind_text(kind.get(), 1, table, -1, SQLITE_STATIC);
    sqlite3_bind_text(computed.get(), 1, table, -1, SQLITE_STATIC);
    // Copies the text at once, because the next step on the statement invalidates SQLite's
    // pointer.
    const auto text = [&](int column) {
        return QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(kind.get(), column)));
    };
    // The order matters: both texts are read from the first row before the second step moves on.
    // That step must find no further row, so a name that also exists in another schema, such as
    // temp, is turned down.
    return sqlite3_step(kind.get()) == SQLITE_ROW && text(0) == "main" && text(1) == "table" &&
           sqlite3_step(kind.get()) == SQLITE_DONE && sqlite3_step(computed.get()) == SQLITE_ROW &&
           sqlite3_column_int64(computed.get(), 0) == 0;
}

// The type is tested first because sqlite3_column_int64 converts: NULL or the text "abc" would
// come back as 0 and pass for a real 0.
bool isIntegerIn(sqlite3_stmt *statement, int column, qint64 low, qint64 high) {
    if (sqlite3_column_type(statement, column) != SQLITE_INTEGER)
        return false;
    const qint64 value = sqlite3_column_int64(statement, column);
    return value >= low && value <= high;
}

struct Configuration {
    // Selects the rows of ZACTION whose ZCONFIGURATION holds this value.
    qint64 primaryKey = 0;
    QString name;
    qint64 mode = 0;
};

std::optional<Configuration> readConfiguration(sqlite3 *database, const QString &identifier, LYError *error) {
    // Preparing executes nothing; only a step does. A view under this name is thus turned away by
    // isRealTable before it can run.
    Statement query(database, "SELECT Z_PK,ZNAME,ZMODE FROM ZCONFIGURATION WHERE ZIDENTIFIER=?");
    if (!isRealTable(database, "ZCONFIGURATION") || !query)
        return LYImportError(error, 25, "当前 Manico 数据库结构不支持，未导入。");
    const QByteArray key = identifier.toUtf8();
    // SQLite takes its own copy, since key is destroyed before the query it is bound to.
    sqlite3_bind_text(query.get(), 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(query.get()) != SQLITE_ROW)
        return LYImportError(error, 26, "Manico 当前配置未出现在数据库中，请打开 Manico 后重试。");
    // All three columns have to be read before the uniqueness check below, whose step leaves this
    // row.
    Configuration configuration;
    configuration.primaryKey = sqlite3_column_int64(query.get(), 0);
    configuration.name = LYSQLiteText(query.get(), 1);
    // Anything but the integers 0..2 is a mode this reader does not know.
    if (!isIntegerIn(query.get(), 2, 0, 2))
        return LYImportError(error, 35, "Manico 当前配置模式不支持，未导入。");
    configuration.mode = sqlite3_column_int64(query.get(), 2);
    // A second row means that two configurations share the identifier, and choosing either would
    // be a guess.
    if (sqlite3_step(query.get()) != SQLITE_DONE)
        return LYImportError(error, 27, "Manico 当前配置标识不唯一，未导入。");
    return configuration;
}

// The installed copy decides the bundle identifier; a missing copy keeps the
// stored one and says so.
void resolve(QJsonObject *entry, const QString &storedIdentifier, const QString &label,
             QStringList *warnings) {
    // Reads the path from the entry, so the caller must have inserted it already.
    const QString installed = LYPlatform().bundles().bundleIdentifier(entry->value("path").toString());
    if (installed.isEmpty()) {
        warnings->append(QStringLiteral("“%1”当前未找到安装位置，保留原路径；使用前请确认应用已安装。")
                             .arg(QYIsolatedName(label)));
    } else if (installed != storedIdentifier) {
        // The installed identifier replaces the stored one, which is kept under sourceBundleID.
        // When the two are equal, the entry gets no sourceBundleID and no warning.
        entry->insert("bundleID", installed);
        entry->insert("sourceBundleID", storedIdentifier);
        warnings->append(QStringLiteral("“%1”的旧应用标识已匹配到本机安装版本，快捷键保持不变。")
                             .arg(QYIsolatedName(label)));
    }
}

struct Actions {
    QJsonArray applications;
    QStringList warnings;
};

// One action row -> one entry; the sets hold what earlier rows used.
std::optional<QJsonObject> readAction(sqlite3_stmt *row, QSet<QString> *bundles, QSet<QString> *shortcuts,
                                      QStringList *warnings, LYError *error) {
    // With 0 as both bounds, only the integer 0 passes; another type of action fails the whole
    // import instead of being skipped.
    if (!isIntegerIn(row, 0, 0, 0))
        return LYImportError(error, 29, "Manico 当前配置含有非应用动作，未导入，以免丢失该动作。");
    const QString bundleID = LYSQLiteText(row, 1);
    const QString name = LYSQLiteText(row, 2);
    const QString target = LYSQLiteText(row, 3);
    if (bundleID.isEmpty() || !LYIsAppBundlePath(target))
        return LYImportError(error, 30, "Manico 有无法识别的应用记录，未导入。");
    const int bytes = sqlite3_column_bytes(row, 4);
    const void *blob = sqlite3_column_blob(row, 4);
    // The size is checked before the bytes are copied for the decoder.
    if (sqlite3_column_type(row, 4) == SQLITE_NULL || bytes < 1 || bytes > LYManicoShortcutLimit || !blob)
        return LYImportError(error, 10, "Manico 某个应用没有有效快捷键，未部分导入。");
    std::optional<QJsonObject> entry =
        LYDecodeShortcut(QByteArray(static_cast<const char *>(blob), bytes), error);
    // The decoder was given the error pointer, so nothing is reported a second time here.
    if (!entry)
        return std::nullopt;
    entry->insert("bundleID", bundleID);
    entry->insert("name", name.isEmpty() ? LYBundleFileName(target) : name);
    entry->insert("path", target);
    // Must follow the inserts above and precede the duplicate check below, because it may replace
    // bundleID.
    resolve(&*entry, bundleID, name.isEmpty() ? bundleID : name, warnings);

    // Read back after resolve: two rows with different stored identifiers are still duplicates
    // when both resolve to the same installed one.
    const QString resolved = entry->value("bundleID").toString();
    // Modifiers 256 with key code 12 give "256:12". The colon keeps pairs apart that would
    // otherwise run together, such as 1 with 23 and 12 with 3.
    const QString signature = QString::number(entry->value("shortcutModifiers").toInteger()) + ':' +
                              QString::number(entry->value("keyCode").toInteger());
    if (bundles->contains(resolved) || shortcuts->contains(signature))
        return LYImportError(error, 31, "Manico 配置包含重复应用或重复快捷键，未导入。");
    bundles->insert(resolved);
    shortcuts->insert(signature);
    return entry;
}

std::optional<Actions> readActions(sqlite3 *database, qint64 configuration, LYError *error) {
    // Z_PK breaks ties between equal sort weights, so the order is the same on each read.
    Statement query(database, "SELECT ZTYPE,ZBUNDLEID,ZNAME,ZTARGET,ZSHORTCUT FROM ZACTION "
                              "WHERE ZCONFIGURATION=? ORDER BY ZSORTWEIGHT,Z_PK");
    if (!isRealTable(database, "ZACTION") || !query)
        return LYImportError(error, 25, "当前 Manico 应用配置结构不支持，未导入。");
    sqlite3_bind_int64(query.get(), 1, configuration);
    Actions actions;
    QSet<QString> bundles;
    QSet<QString> shortcuts;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(query.get())) == SQLITE_ROW) {
        // Checked before a row is converted: 36 rows pass, and a 37th fails the import instead of
        // being cut off.
        if (actions.applications.size() == kMaxApplications)
            return LYImportError(error, 28, "Manico 配置超过 36 个应用，本次未部分覆盖导入。");
        std::optional<QJsonObject> entry =
            readAction(query.get(), &bundles, &shortcuts, &actions.warnings, error);
        if (!entry)
            return std::nullopt;
        actions.applications.append(*entry);
    }
    // The loop also ends on an error, for example when the snapshot's step limit interrupts the
    // statement. Only SQLITE_DONE proves that the list is complete.
    if (step != SQLITE_DONE)
        return LYImportError(error, 32, "Manico 应用配置读取未完成，未导入。");
    if (actions.applications.isEmpty())
        return LYImportError(error, 33, "Manico 当前配置没有应用快捷键，未更改岚页。");
    return actions;
}

} // namespace

QString LYManicoDatabasePath() {
    return LYApplicationSupportFolder() + QStringLiteral("/im.manico.Manico/Manico.sqlite");
}

std::optional<QJsonObject> LYReadManico(const QString &path, const QString &identifier,
                                        quint32 activationModifiers, LYError *error) {
    if (identifier.isEmpty())
        return LYImportError(error, 20, "没有找到 Manico 当前启用的配置，未猜测其它配置。");
    // Owns the connection that both reads below use, so it has to stay alive until they are done.
    const std::unique_ptr<LYManicoSnapshot> snapshot = LYManicoSnapshot::take(path, error);
    if (!snapshot)
        return std::nullopt;
    const std::optional<Configuration> configuration =
        readConfiguration(snapshot->database(), identifier, error);
    if (!configuration)
        return std::nullopt;
    std::optional<Actions> actions = readActions(snapshot->database(), configuration->primaryKey, error);
    if (!actions)
        return std::nullopt;
    // Modes 0 and 1 get this warning; the entries are imported in the same way for all three
    // modes.
    if (configuration->mode != 2)
        actions->warnings.append(QStringLiteral(
            "当前 Manico 为自动列表模式，本次导入快照中的应用顺序与按键，不同步后续自动列表变化。"));
    return QJsonObject{
        {"name", configuration->name.isEmpty() ? QStringLiteral("Manico 当前配置") : configuration->name},
        {"identifier", identifier},
        {"activationModifiers", qint64(activationModifiers)},
        {"applications", actions->applications},
        {"warnings", QJsonArray::fromStringList(actions->warnings)},
    };
}

QString LYSQLiteText(sqlite3_stmt *statement, int column) {
    if (sqlite3_column_type(statement, column) == SQLITE_NULL)
        return {};
    // The text is fetched before its length, because fetching may convert the value to UTF-8 and
    // the length must be that of the converted bytes.
    const unsigned char *text = sqlite3_column_text(statement, column);
    const int bytes = sqlite3_column_bytes(statement, column);
    if (!text || bytes < 1 || bytes > kMaxTextBytes)
        return {};
    // Stateless makes a sequence cut off at the end an error, instead of holding it back for a
    // next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens on conversion to QString, so hasError means something only after this line.
    const QString decoded = decoder.decode(QByteArrayView(text, bytes));
    return decoder.hasError() ? QString() : decoded;
}
