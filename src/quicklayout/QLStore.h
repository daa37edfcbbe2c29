#pragma once

#include "base/LYError.h"
#include "base/LYStoreFile.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// "quick-layout.json": the named actions' and regions' hot-key bindings and
// the custom regions. A missing file means the defaults; a file that exists
// but cannot be read, parsed or validated leaves the defaults in force, sets
// the load warning and is never overwritten by this process. Every change
// goes through saveDB, so what is in force is what is in the file. Main
// thread only.
class QLStore {
  public:
    // Reads are bounded to this size; a larger file is unreadable.
    static constexpr qint64 kMaximumBytes = 4 * 1024 * 1024;

    explicit QLStore(QString path);

    static QJsonObject defaultDocument();

    const QString &path() const { return file_.path(); }
    const QJsonObject &db() const { return db_; }
    // A copy to edit and commit; QJsonObject copies are deep.
    QJsonObject copyDB() const { return db_; }
    const QString &loadWarning() const { return loadWarning_; }

    // Validates and writes the document; on success it is the one in force.
    // A failure leaves the document in force and the file as they were.
    bool saveDB(const QJsonObject &document, LYError *error);

    // The title of an action, the name of a region, else "自定义布局".
    QString label(const QString &key) const;
    // The region with this id, when there is one.
    std::optional<QJsonObject> region(const QString &id) const;

  private:
    LYStoreFile file_;
    QJsonObject db_;
    QString loadWarning_;
};

// The document check: version 1, at most 300 well-formed regions with unique
// ids, bindings under action or region ids, no combination twice.
bool QLValidDB(const QJsonValue &document);
// A key code 0..126 with Carbon modifiers holding Command, Option or Control
// and nothing beyond Control, Option, Shift and Command.
bool QLBinding(const QJsonValue &binding);
// A validated binding's key code and modifiers.
quint32 QLBindingKeyCode(const QJsonObject &binding);
quint32 QLBindingModifiers(const QJsonObject &binding);
// How a binding is shown (LYShortcutName): the modifier glyphs (⌃ ⌥ ⇧ ⌘), then
// its "label" when that is a string, else the key's name, then the keys to
// press here.
QString QLBindingText(const QJsonObject &binding);
