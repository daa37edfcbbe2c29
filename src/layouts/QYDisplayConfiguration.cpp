/*
 * Reads the active displays as JSON records, condenses a record list into one text by which a
 * layout can be found again, and moves displays back to saved origins. Records fresh from the
 * platform carry "cgID", the number a display has at the moment; newProfile leaves it out, and
 * activate looks it up again through the display's id. activate compares the saved displays with
 * the connected ones before it opens a transaction, so a mismatch leaves the arrangement alone. No
 * state is kept between calls.
 */
#include "layouts/QYDisplayConfiguration.h"

#include "base/Dispatch.h"
#include "base/LYJsonFile.h"
#include "base/LYNumberText.h"
#include "base/QLNumber.h"
#include "layouts/QYLayoutsDocument.h"
#include "platform/Displays.h"
#include "platform/Platform.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// The largest difference, itself included, at which two widths, heights or rotations still count
// as equal: 1920 and 1920.005 match, 1920 and 1920.02 do not.
constexpr double sameMeasure = 0.01;

// Fixed decimals keep tiny differences out of the text, so a width that differs only in the sixth
// decimal gives the same part. A missing or non-numeric field counts as 0. The arguments go in
// through one arg call because chained calls would also replace a "%2" that happened to stand
// inside an id.
QString fingerprintPart(const QJsonObject &display) {
    const auto number = [&](const char *key, int decimals) {
        return LYFormatFixed(display.value(QLatin1String(key)).toDouble(), decimals);
    };
    return QStringLiteral("%1|%2,%3,%4,%5|%6|%7")
        .arg(display.value("id").toString(), number("x", 3), number("y", 3), number("width", 3),
             number("height", 3), number("rotation", 2), QYFlagIsSet(display.value("mirror")) ? "1" : "0");
}

// The screens' names by display number, read on main where the toolkit lives.
QHash<quint32, QString> screenNames() {
    QHash<quint32, QString> names;
    LYMainSync([&] {
        for (const LYScreen &screen : LYPlatform().displays().screens()) {
            if (!QLNumber(screen.number))
                continue;
            const double number = screen.number.toDouble();
            // Converting a double outside the range of quint32 is undefined in C++, so numbers
            // below 0 or above 4294967295 are skipped before the casts.
            if (number < 0 || number > 4294967295.0)
                continue;
            // The first screen of a number names it.
            if (!names.contains(quint32(number)))
                names.insert(quint32(number), screen.localizedName);
        }
    });
    return names;
}

// A display without a uuid gets an id made from its number, such as "display-5", so the id is not
// left empty.
QJsonObject displayRecord(Displays &displays, quint32 display, quint32 mainDisplay) {
    const QString uuid = displays.uuid(display);
    const QRectF bounds = displays.bounds(display);
    return QJsonObject{
        {"id", uuid.isEmpty() ? QStringLiteral("display-%1").arg(display) : uuid},
        {"x", bounds.x()},
        {"y", bounds.y()},
        {"width", bounds.width()},
        {"height", bounds.height()},
        {"rotation", displays.rotation(display)},
        {"mirror", displays.isInMirrorSet(display) ? 1 : 0},
        {"main", display == mainDisplay ? 1 : 0},
        {"cgID", qint64(display)},
    };
}

// The origin is left out of the comparison because it is what activate is about to change. The
// caller has already paired the two records by id.
bool sameDisplay(const QJsonObject &saved, const QJsonObject &connected) {
    const auto close = [&](const char *key) {
        return std::abs(saved.value(QLatin1String(key)).toDouble() -
                        connected.value(QLatin1String(key)).toDouble()) <= sameMeasure;
    };
    return close("width") && close("height") && close("rotation") &&
           QYFlagIsSet(saved.value("mirror")) == QYFlagIsSet(connected.value("mirror"));
}

// Whole points, halves away from zero.
qint32 wholePoints(const QJsonValue &value) {
    // A missing or non-numeric origin counts as 0; -1080.5 becomes -1081.
    return qint32(std::round(value.toDouble()));
}

} // namespace

QString QYDisplayConfiguration::fingerprint(const QJsonArray &displays) {
    // (id, part): sorted by id; the whole part breaks ties so that the input
    // order never shows, even for two records with one id.
    std::vector<std::pair<QString, QString>> parts;
    for (const QJsonValue &value : displays) {
        const QJsonObject display = value.toObject();
        parts.emplace_back(display.value("id").toString(), fingerprintPart(display));
    }
    std::sort(parts.begin(), parts.end());
    QStringList joined;
    for (const auto &part : parts)
        joined << part.second;
    return joined.join(';');
}

QJsonArray QYDisplayConfiguration::currentDisplays() {
    Displays &displays = LYPlatform().displays();
    QList<quint32> active;
    // A failed query and an empty list give the same empty array, which activate then refuses with
    // code 30.
    if (displays.activeDisplayList(&active) != LYDisplayErrorSuccess || active.isEmpty())
        return {};
    const quint32 mainDisplay = displays.mainDisplay();
    // Fetched once before the loop, so a call off main waits for main once and not once per
    // display.
    const QHash<quint32, QString> names = screenNames();
    std::vector<QJsonObject> records;
    for (quint32 display : active) {
        QJsonObject record = displayRecord(displays, display, mainDisplay);
        const QString name = names.value(display);
        record.insert("name", name.isEmpty() ? QStringLiteral("显示器") : name);
        records.push_back(record);
    }
    std::sort(records.begin(), records.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value("id").toString() < b.value("id").toString();
    });
    QJsonArray sorted;
    for (const QJsonObject &record : records)
        sorted.append(record);
    return sorted;
}

QJsonObject QYDisplayConfiguration::newProfile(const QJsonArray &displays) {
    QJsonArray stored;
    for (const QJsonValue &value : displays) {
        QJsonObject display = value.toObject();
        // The number is valid only for the present connection; activate takes it from a fresh
        // reading.
        display.remove("cgID");
        stored.append(display);
    }
    return QJsonObject{
        {"id", LYNewUUIDString()},
        {"name", QStringLiteral("%1 台显示器").arg(displays.size())},
        {"fingerprint", fingerprint(displays)},
        {"displays", stored},
        {"windows", QJsonArray()},
    };
}

bool QYDisplayConfiguration::activate(const QJsonObject &profile, LYError *error) {
    const QJsonValue saved = profile.value("displays");
    const QJsonArray connected = currentDisplays();
    // The test for an empty saved list comes before the size comparison, since zero saved and zero
    // connected displays would otherwise pass as a match.
    if (!saved.isArray() || saved.toArray().isEmpty() || saved.toArray().size() != connected.size())
        return QYFail(error, 30, "需连接与该布局相同数量、相同身份和分辨率的显示器。");

    QHash<QString, QJsonObject> byID;
    for (const QJsonValue &display : connected)
        byID.insert(display.toObject().value("id").toString(), display.toObject());
    // This loop finishes before the transaction begins, so a refusal with code 31 has nothing to
    // undo.
    for (const QJsonValue &value : saved.toArray()) {
        const QJsonObject display = value.toObject();
        const auto match = byID.constFind(display.value("id").toString());
        if (match == byID.constEnd() || !sameDisplay(display, *match))
            return QYFail(error, 31, "显示器身份、分辨率、旋转或镜像模式与保存时不一致，未修改排列。");
    }

    Displays &displays = LYPlatform().displays();
    quint64 transaction = 0;
    if (const int status = displays.beginConfiguration(&transaction))
        return QYFail(error, 32, QStringLiteral("无法开始调整显示器排列（%1）。").arg(status));
    for (const QJsonValue &value : saved.toArray()) {
        const QJsonObject display = value.toObject();
        // The number comes from the connected record with the same id; the loop above has made
        // sure that there is one.
        const quint32 number = quint32(byID.value(display.value("id").toString()).value("cgID").toInteger());
        const int status = displays.configureOrigin(transaction, number, wholePoints(display.value("x")),
                                                    wholePoints(display.value("y")));
        if (status) {
            // One refused origin drops the whole transaction, including the origins already
            // accepted in it, so the displays are not left half moved.
            displays.cancelConfiguration(transaction);
            return QYFail(error, 33, QStringLiteral("系统拒绝显示器排列（%1）。").arg(status));
        }
    }
    if (const int status = displays.completeConfiguration(transaction, LYDisplayConfigureScope::ForSession))
        return QYFail(error, 34, QStringLiteral("显示器排列未提交（%1）。").arg(status));
    return true;
}
