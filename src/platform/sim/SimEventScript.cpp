/*
 * Turns a JSON event script into a list of typed events, or refuses it whole with a message. load
 * reads the file and hands its bytes to read, which parses them and walks the events in order with
 * a ScriptReader. Faults are gathered in the shared SimJsonReader, so the walk checks failed()
 * before it relies on a value. Each event keeps its line and pointer, so that refusal can later
 * word a fault found during playing against the same place in the script.
 */
#include "platform/sim/SimEventScript.h"

#include "platform/LYVirtualKeyCode.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimJsonReader.h"

#include <QKeySequence>

namespace {

const QString kKind = QStringLiteral("事件脚本");

using Kind = SimScriptEvent::Kind;

struct KindName {
    const char *name;
    Kind kind;
    QStringList keys; // besides "type"
};

// The single list of event types: it supplies the accepted names, the keys of each type and the
// enum value. A new type needs a row here and, if it has keys, a case in readEvent.
const QList<KindName> &kinds() {
    static const QList<KindName> table{
        {"keyDown", Kind::KeyDown, {"key", "modifiers"}},
        {"keyUp", Kind::KeyUp, {"key", "modifiers"}},
        {"modifiers", Kind::Modifiers, {"modifiers"}},
        {"move", Kind::Move, {"to"}},
        {"click", Kind::Click, {"at", "button"}},
        {"mouseDown", Kind::MouseDown, {"at", "button"}},
        {"mouseUp", Kind::MouseUp, {"at", "button"}},
        {"wait", Kind::Wait, {"ms"}},
        {"addDisplay", Kind::AddDisplay, {"name", "frame", "uuid"}},
        {"removeDisplay", Kind::RemoveDisplay, {"display"}},
        {"switchSpace", Kind::SwitchSpace, {"display", "space"}},
        {"lockScreen", Kind::LockScreen, {}},
        {"unlockScreen", Kind::UnlockScreen, {}},
        {"sleep", Kind::Sleep, {}},
        {"wake", Kind::Wake, {}},
        {"quit", Kind::Quit, {}},
    };
    return table;
}

// Reads the events in order, following the displays the script adds and
// removes, so that every display it names exists when its event plays.
class ScriptReader {
  public:
    // displays maps each display's name to its number of spaces. It is taken by value because
    // reading the script adds and removes entries.
    ScriptReader(SimJsonReader &reader, const SimJsonDocument &document, QMap<QString, int> displays)
        : reader_(reader), document_(document), displays_(std::move(displays)) {}

    QList<SimScriptEvent> read() {
        const SimJsonPlace root = reader_.root();
        if (!reader_.object(root, {"events"}))
            return {};
        const qsizetype count = reader_.array(root["events"], true);
        // Stops at the first event with a fault; what was collected up to then is discarded by
        // SimEventScript::read.
        for (qsizetype i = 0; i < count && !reader_.failed(); ++i)
            readEvent(root["events"][i]);
        return events_;
    }

  private:
    void readEvent(const SimJsonPlace &at) {
        QStringList names;
        for (const KindName &kind : kinds())
            names << QString::fromLatin1(kind.name);
        // The keys an event may have depend on its type, which is not read yet, so this check is
        // given the keys of all types. The check after the type is known is given only "type" and
        // that type's own.
        if (!reader_.object(at, QStringList{"type"} + allKeys()))
            return;
        const qsizetype found = names.indexOf(reader_.choice(at["type"], names));
        // Must come before the table is indexed, since a name that is not in the list gives found
        // the value -1.
        if (reader_.failed())
            return;
        const KindName &kind = kinds().at(found);
        if (!reader_.object(at, QStringList{"type"} + kind.keys))
            return;
        SimScriptEvent event;
        event.kind = kind.kind;
        // The place to blame if the event is refused later: the UUID of an added display, the
        // display named by a removal or a switch of space, otherwise the event as a whole.
        const SimJsonPlace subject = kind.kind == Kind::AddDisplay   ? at["uuid"]
                                     : kind.keys.contains("display") ? at["display"]
                                                                     : at;
        event.pointer = subject.pointer;
        event.line = document_.line(subject.pointer);
        switch (kind.kind) {
        case Kind::KeyDown:
        case Kind::KeyUp:
            event.keyCode = keyCode(at["key"]);
            event.flags = modifiers(at["modifiers"]);
            break;
        case Kind::Modifiers:
            event.flags = modifiers(at["modifiers"]);
            break;
        case Kind::Move:
            event.point = reader_.point(at["to"]);
            break;
        case Kind::Click:
        case Kind::MouseDown:
        case Kind::MouseUp:
            event.point = reader_.point(at["at"]);
            // Stored as a number, left 0, right 1 and other 2; without a "button" the default is
            // left.
            event.button = QStringList{"left", "right", "other"}.indexOf(
                reader_.choice(at["button"], {"left", "right", "other"}, QStringLiteral("left")));
            break;
        case Kind::Wait:
            // Milliseconds in the script, seconds in the event: 1500 becomes 1.5, and the limit of
            // 600000 is ten minutes.
            event.seconds = reader_.integer(at["ms"], 0, 600000) / 1000.0;
            break;
        case Kind::AddDisplay:
            addDisplay(at, event);
            break;
        case Kind::RemoveDisplay:
            event.displayName = display(at["display"]);
            // Removed at once, so later events cannot name it. With two displays, the first
            // removal passes and the second empties the map and is refused.
            displays_.remove(event.displayName);
            if (displays_.isEmpty())
                reader_.fail(at["display"], QStringLiteral("不能拔掉最后一个显示器"));
            break;
        case Kind::SwitchSpace:
            event.displayName = display(at["display"]);
            // Spaces count from 1 up to the display's number of them. The fallback of 1 only
            // serves a name that display() has already refused.
            event.space = reader_.integer(at["space"], 1, displays_.value(event.displayName, 1));
            break;
        default:
            break;
        }
        events_ << event;
    }

    static QStringList allKeys() {
        QStringList keys;
        for (const KindName &kind : kinds())
            for (const QString &key : kind.keys)
                if (!keys.contains(key))
                    keys << key;
        return keys;
    }

    // A key by its name as Qt spells it ("Left", "Tab", "A", "1", "F5").
    quint16 keyCode(const SimJsonPlace &at) {
        const QString name = reader_.name(at);
        if (reader_.failed())
            return 0;
        const QKeySequence sequence = QKeySequence::fromString(name, QKeySequence::PortableText);
        // Only a single key without modifiers passes: "Ctrl+A" carries a modifier and "A, B" is
        // two keys, so both are refused, as is a key without a virtual key code.
        const std::optional<quint16> code =
            sequence.count() == 1 && sequence[0].keyboardModifiers() == Qt::NoModifier
                ? LYVirtualKeyCode(sequence[0].key())
                : std::nullopt;
        if (!code)
            reader_.fail(at, QStringLiteral("不认识这个键；写法如 "
                                            "\"A\"、\"1\"、\"Left\"、\"Tab\"、\"Space\"、\"Return\"、\"Esc\""
                                            "、\"F5\"，修饰键写在 modifiers 中"));
        return code.value_or(0);
    }

    quint64 modifiers(const SimJsonPlace &at) {
        quint64 flags = 0;
        const qsizetype count = reader_.array(at);
        for (qsizetype i = 0; i < count && !reader_.failed(); ++i) {
            const QString name = reader_.string(at[i]);
            // SimModifierFlag gives 0 for a name it does not know, which is what marks the name as
            // wrong here.
            if (!reader_.failed() && !SimModifierFlag(name))
                reader_.fail(at[i], QStringLiteral("应为以下之一：command、option、control、shift"));
            // Combined by OR, so naming a modifier twice changes nothing.
            flags |= SimModifierFlag(name);
        }
        return flags;
    }

    QString display(const SimJsonPlace &at) {
        const QString name = reader_.name(at);
        if (!reader_.failed() && !displays_.contains(name))
            reader_.fail(at, QStringLiteral("此时没有名为“%1”的显示器").arg(name));
        return name;
    }

    void addDisplay(const SimJsonPlace &at, SimScriptEvent &event) {
        event.display.name = reader_.name(at["name"]);
        event.display.bounds = reader_.displayFrame(at["frame"]);
        event.display.uuid = reader_.uuid(at["uuid"], QString());
        if (!reader_.failed() && displays_.contains(event.display.name))
            reader_.fail(at["name"], QStringLiteral("已有同名的显示器"));
        // An added display starts with one space, so a later switchSpace on it accepts only space
        // 1. The name can be used again after a removeDisplay.
        displays_.insert(event.display.name, 1);
    }

    SimJsonReader &reader_;
    const SimJsonDocument &document_;
    QMap<QString, int> displays_;
    QList<SimScriptEvent> events_;
};

} // namespace

std::optional<SimEventScript> SimEventScript::read(const QByteArray &bytes, const QString &path,
                                                   const QMap<QString, int> &displays, QString *message) {
    // The document and the reader live only for this call; the script keeps its own path and
    // events.
    SimJsonDocument document;
    if (!document.parse(bytes, kKind, path, message))
        return std::nullopt;
    SimJsonReader reader(document, kKind, path);
    SimEventScript script;
    script.path_ = path;
    script.events_ = ScriptReader(reader, document, displays).read();
    // Checked once after the walk, because ScriptReader returns its events even when it stopped at
    // a fault.
    if (reader.failed()) {
        *message = reader.message();
        return std::nullopt;
    }
    return script;
}

std::optional<SimEventScript> SimEventScript::load(const QString &path, const QMap<QString, int> &displays,
                                                   QString *message) {
    const std::optional<QByteArray> bytes = SimJsonDocument::readFile(path, kKind, message);
    return bytes ? read(*bytes, path, displays, message) : std::nullopt;
}

QString SimEventScript::refusal(const SimScriptEvent &event, const QString &what) const {
    return SimJsonReader::faultText(kKind, path_, event.line, event.pointer, what);
}
