#pragma once

#include "base/LYError.h"
#include "base/LYFileBytes.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <utility>
#include <vector>

// The file and JSON helpers every settings store shares: bounded reads of
// regular files, parsing into an object, pretty writing, and atomic replace.
// Errors carry the system's own text; each store wraps them in its own domain.

enum class LYReadStatus {
    Missing, // no file at that path (a store's defaults)
    Read,    // *bytes holds the whole file
    Failed,  // exists but is not a regular file, is larger than the limit, or cannot be read
};

// Opens the path, checks with fstat that it is a regular file of at most
// maxBytes, and reads it whole. Failed sets *message to why (never null-safe
// to skip: pass a QString*), without the path: the caller names the file.
// Never follows a read beyond maxBytes.
LYReadStatus LYReadBoundedFile(const QString &path, qint64 maxBytes, QByteArray *bytes, QString *message);

// Like LYReadBoundedFile, for a settings store's own file: a symbolic link is
// followed (people keep settings in a folder of their own and link them), and
// what it reaches must be a regular file of the effective user, or the read
// is Failed. *message says why in the interface's language.
LYReadStatus LYReadStoreFile(const QString &path, qint64 maxBytes, QByteArray *bytes, QString *message);

// Why a bounded read (LYReadFileBytes) did not give the file, in the
// interface's language, without the path; "" for a file that was read.
QString LYFileReadFaultText(const LYFileBytes &file);

// A file failure as the interface shows it: what was attempted, on which file
// (echoed: LYEchoedText) and why, as in "无法写入文件“/path/switcher.json”：磁盘空间不足".
QString LYFileErrorText(const QString &attempt, const QString &path, const QString &reason);

// The cause an errno value stands for, in the interface's language (the
// system's own text, with the number, for the rare ones).
QString LYSystemErrorText(int code);

// Parses bytes as a JSON document whose top level is an object. On failure
// answers false with the parser's message (or "顶层不是对象" for a non-object).
bool LYParseJsonObject(const QByteArray &bytes, QJsonObject *object, QString *message);

// Whether bytes stored as a settings file would come back through the reading
// steps every store shares: at most readLimit bytes (LYReadBoundedFile) of a
// JSON object (LYParseJsonObject). Stores check this before they write, so a
// save never leaves a file that the next launch refuses; *message says why not.
bool LYReadableJsonFile(const QByteArray &bytes, qint64 readLimit, QString *message);

// Pretty-printed JSON with sorted keys (QJsonObject's own order), ending with
// one line feed.
QByteArray LYPrettyJson(const QJsonObject &object);

// Pretty-printed JSON of a top-level object whose keys keep the given order;
// values are written as LYPrettyJson would write them (nested objects sorted).
// No line feed after the closing brace.
using LYOrderedJsonObject = std::vector<std::pair<QString, QJsonValue>>;
QByteArray LYPrettyJsonOrdered(const LYOrderedJsonObject &object);

// The messages of the writes below name the file or folder they concern.

// Writes bytes to a temporary file in the same folder, created 0600, flushes it
// to disk, and renames it over path. On failure the old file is unchanged and
// the temporary file is removed; *message says why.
bool LYWriteFileAtomically(const QString &path, const QByteArray &bytes, QString *message);

// Writes a settings store's own file as LYWriteFileAtomically does, but a
// symbolic link at path is kept and its target replaced (the temporary file
// beside the target). An existing target must be a regular file of the
// effective user that its owner has not made read-only; the new file keeps
// the owner's permission bits and gives group and others none.
bool LYWriteStoreFile(const QString &path, const QByteArray &bytes, QString *message);

// Creates path and its missing parent folders, each created one owner-only
// (0700); folders that exist are left as they are.
bool LYCreateFolders(const QString &path, QString *message);

// Keeps a byte copy of the file at from beside it, named prefix, a fresh UUID
// string and ".json": 0600, written as LYWriteFileAtomically writes, so it
// appears under its name only whole, and never over an existing file. When a
// file of that family there already holds the same bytes, that one is the
// backup and nothing is written (an interrupted operation that is run again
// keeps one copy, not one per attempt). *backup names the backup.
bool LYBackUpFile(const QString &from, const QString &prefix, QString *backup, QString *message);

// Whether name is that of a temporary file the writes above use, which only a
// process that died while writing leaves behind (".<name>.tmp-XXXXXX").
bool LYIsTemporaryFileName(const QString &name);

// Resolves the folder of path through links and appends the file name, so two
// spellings of one location compare equal even when the file does not exist.
QString LYResolvedLocation(const QString &path);

// A fresh UUID string as the original writes them: 36 upper-case characters
// (predictable while a test holds an LYScopedUUIDSequence).
QString LYNewUUIDString();
