/*
 * Performs one scan of open windows and folds the outcome into the catalog's remembered state. The
 * constructor takes the window server's rows, the running applications and the program's own
 * windows; run() then reads other applications through Accessibility, pairs records with rows,
 * selects those for the requested scope, adds icons, sorts and merges. Supersession is checked
 * between steps and ends the scan without a result, while limits and failed reads only set
 * incomplete_, which becomes an error delivered beside the windows found. processed_ gathers the
 * processes read to the end, so the merge can tell them from those cut short.
 */
#include "catalog/LYWindowScan.h"

#include "base/Dispatch.h"
#include "base/LYLocalizedCompare.h"
#include "base/QLNumber.h"
#include "catalog/LYIsSwitchableLocalWindow.h"
#include "catalog/LYWindowError.h"
#include "platform/Accessibility.h"
#include "platform/Platform.h"
#include "ui/QYOwnWindow.h"

#include <QWidget>
#include <algorithm>
#include <map>

namespace {

const QString LYIncompleteText = QStringLiteral("窗口扫描达到时间或数量上限，当前结果可能不完整。");
const QString LYUnplacedText =
    QStringLiteral("有 %1 个最小化或隐藏窗口无法确认桌面归属；可在“所有空间”中查看。");

// Read in one call per window, in this order.
const QStringList &windowAttributes() {
    static const QStringList attributes{"AXRole", "AXSubrole",   "AXTitle",     "AXPosition",
                                        "AXSize", "AXMinimized", "AXFullScreen"};
    return attributes;
}
// Indexes into the value lists that readAttributes returns; the order must stay that of
// windowAttributes(), or a title would be read as a role.
enum WindowAttribute { Role, Subrole, Title, Position, Size, Minimized, FullScreen };

// A multiple read can put an error object in the place of a single attribute's value, so that
// counts as absent as well.
bool missing(const QVariant &value) {
    return !value.isValid() || value.typeId() == qMetaTypeId<LYAXErrorValue>();
}

bool isText(const QVariant &value) {
    return value.typeId() == QMetaType::QString;
}

// The role must be exactly AXWindow, but an absent, non-text or empty subrole is let through. With
// a subrole given, only standard windows and dialogs pass: AXFloatingWindow, for one, is refused.
bool acceptedWindow(const QVariant &role, const QVariant &subrole) {
    if (!isText(role) || role.toString() != QLatin1String("AXWindow"))
        return false;
    if (missing(subrole) || !isText(subrole))
        return true;
    const QString text = subrole.toString();
    return text.isEmpty() || text == QLatin1String("AXStandardWindow") || text == QLatin1String("AXDialog");
}

// The element's exact window number; 0 when the lookup is missing or fails.
quint32 exactWindowNumber(const LYAXElement &element) {
    const LYAXNumberResult number = LYPlatform().accessibility().windowNumber(element);
    // Checked against the 32-bit range before narrowing, as a larger number would wrap round to
    // that of some other window.
    return number.error == LYAXErrorSuccess && number.value > 0 && number.value <= 0xffffffffLL
               ? quint32(number.value)
               : 0;
}

std::optional<LYRunningApplication> ownApplication(const QList<LYRunningApplication> &running, qint32 pid) {
    for (const LYRunningApplication &app : running)
        if (app.pid == pid)
            return app;
    return std::nullopt;
}

} // namespace

// Compares the whole identifier, case included; a longer identifier that merely begins with one of
// these is not skipped.
bool LYIsSkippedBundleIdentifier(const QString &bundleID) {
    static const QSet<QString> skipped{"com.apple.loginwindow",    "com.apple.SecurityAgent",
                                       "com.apple.systemuiserver", "com.apple.WindowManager",
                                       "com.apple.dock",           "com.apple.ScreenSaver.Engine",
                                       "com.apple.controlcenter",  "com.apple.notificationcenterui"};
    return skipped.contains(bundleID);
}

// Construct it on the GUI thread: listOwnWindows reads QWidgets, which Qt permits only there. The
// rows are merely stored here and parsed in run().
LYWindowScan::LYWindowScan(bool allSpaces, const QString &application, QVariantList rows, quint64 generation,
                           quint64 spaceEpoch)
    : allSpaces_(allSpaces), application_(application), rowValues_(std::move(rows)), generation_(generation),
      spaceEpoch_(spaceEpoch), ownPID_(LYPlatform().workspace().processIdentifier()),
      running_(LYPlatform().workspace().runningApplications()) {
    listOwnWindows();
}

// The program's own titled normal windows, shown or minimized, in the
// application's window order. Their frames are the registry's, which the
// window server's rows show too.
void LYWindowScan::listOwnWindows() {
    const std::optional<LYRunningApplication> own = ownApplication(running_, ownPID_);
    const QString bundleID = own ? own->bundleIdentifier : QString();
    // If the program is not in the running list, its bundle identifier is empty here, so any
    // filter leaves its own windows out.
    if (!application_.isEmpty() && application_ != bundleID)
        return;
    // Marked even when no window qualifies below, because the list of own windows is still
    // complete.
    processed_.insert(ownPID_);
    const double launchTime = own ? own->launchDate.value_or(0) : 0;
    for (QWidget *window : QYRegisteredWindows()) {
        const quint32 number = QYOwnWindowNumber(window);
        if (!LYIsSwitchableLocalWindow(window) || number == 0 ||
            !(window->isVisible() || window->isMinimized()))
            continue;
        // Computed from process, launch time and window number, whereas windowRecord has to look
        // up the key of another application's window in the remembered buckets.
        auto record = std::make_shared<LYWindowItem>(LYLocalWindowKey(ownPID_, launchTime, number));
        record->localWindow = window;
        record->pid = ownPID_;
        record->bundleID = bundleID;
        record->appName = own && !own->localizedName.isEmpty() ? own->localizedName : QStringLiteral("岚页");
        record->title = window->windowTitle();
        record->launchTime = launchTime;
        record->icon = own ? own->icon : QImage();
        record->hidden = own && own->hidden;
        record->minimized = window->isMinimized();
        record->fullscreen = window->isFullScreen();
        record->axWindowID = number;
        record->frame = QYWindowFrame(window);
        records_.append(record);
        newBuckets_[record->key].append(record);
    }
}

// Returns nothing only when superseded. The identity buckets are replaced in merge, the last step
// that touches the state, so an abandoned scan leaves them as they were.
std::optional<LYWindowScanResult> LYWindowScan::run(LYCatalogState &state) {
    if (superseded(state))
        return std::nullopt;
    // Must come before applicationsToRead, which finds the current Space's candidates in rows_.
    for (const QVariant &row : rowValues_)
        rows_.append(LYWindowRow::read(row));
    const QList<LYRunningApplication> toRead = applicationsToRead(state);
    // Limits the reading of applications only; matching, icons and sorting still run after it has
    // passed.
    deadline_ = LYUptime() + Deadline;
    for (const LYRunningApplication &app : toRead) {
        if (superseded(state))
            return std::nullopt;
        // Stops reading but keeps what was found: the records so far are still matched, sorted and
        // merged, and the applications not reached stay out of processed_.
        if (LYUptime() > deadline_ || limitReached()) {
            incomplete_ = true;
            break;
        }
        if (!readApplication(app, state))
            return std::nullopt;
    }
    if (superseded(state))
        return std::nullopt;
    // Has to precede selected() and the sort, since it sets onScreen, frontOrder and the known
    // keys they depend on.
    matchRows(state);
    LYWindowItems kept = selected(state);
    if (!assignIcons(kept, state))
        return std::nullopt;
    // Front to back by row index. Unmatched records share the largest frontOrder, so they come
    // last, ordered by application name and then title; full ties keep the order in which they
    // were scanned.
    std::stable_sort(kept.begin(), kept.end(), [](const LYWindowItemRef &a, const LYWindowItemRef &b) {
        if (a->frontOrder != b->frontOrder)
            return a->frontOrder < b->frontOrder;
        if (const int names = LYLocalizedStandardCompare(a->appName, b->appName))
            return names < 0;
        return LYLocalizedStandardCompare(a->title, b->title) < 0;
    });
    merge(state);
    return LYWindowScanResult{kept, resultError()};
}

bool LYWindowScan::superseded(const LYCatalogState &state) const {
    return state.superseded(generation_, spaceEpoch_);
}

// True once records_ holds RecordLimit entries. The program's own windows count as well, since
// they are in the same list.
bool LYWindowScan::limitReached() const {
    return records_.size() > RecordLimit - 1;
}

// Every running process goes into the running set; a process is read when it
// is another regular or accessory application with a bundle identifier, a
// candidate, not skipped, and the filtered one when a filter is given.
QList<LYRunningApplication> LYWindowScan::applicationsToRead(const LYCatalogState &state) {
    const QSet<qint32> candidates = allSpaces_ ? QSet<qint32>() : currentSpaceCandidates(state);
    QList<LYRunningApplication> toRead;
    for (const LYRunningApplication &app : running_) {
        const bool eligible = app.pid != ownPID_ && (allSpaces_ || candidates.contains(app.pid)) &&
                              !app.terminated && !app.bundleIdentifier.isEmpty() &&
                              (application_.isEmpty() || app.bundleIdentifier == application_) &&
                              !LYIsSkippedBundleIdentifier(app.bundleIdentifier) &&
                              app.activationPolicy != LYActivationPolicy::Prohibited;
        if (!eligible)
            continue;
        // Tested after eligibility, so exactly ApplicationLimit eligible applications are still a
        // complete scan; only one more marks it incomplete.
        if (toRead.size() == ApplicationLimit) {
            incomplete_ = true;
            break;
        }
        toRead.append(app);
    }
    return toRead;
}

// The owners of on-screen normal rows, and the processes of windows
// remembered in this Space.
QSet<qint32> LYWindowScan::currentSpaceCandidates(const LYCatalogState &state) const {
    QSet<qint32> candidates;
    for (const LYWindowRow &row : rows_)
        if (row.layer == 0 && row.onScreen && row.ownerPID)
            candidates.insert(*row.ownerPID);
    // An application whose windows are all minimized or hidden may have no on-screen row; its
    // remembered keys bring it in. One with no such key either is not read at all, so its windows
    // are not counted as unplaced.
    for (const auto &[bucketKey, records] : state.identityBuckets)
        for (const LYWindowItemRef &record : records)
            if (state.knownCurrentSpaceKeys.contains(record->key))
                candidates.insert(record->pid);
    return candidates;
}

// Returns false only when superseded. A failure or a limit returns true, with incomplete_ set and
// the process left out of processed_, so that run() goes on.
bool LYWindowScan::readApplication(const LYRunningApplication &app, const LYCatalogState &state) {
    Accessibility &ax = LYPlatform().accessibility();
    const LYAXElement element = ax.applicationElement(app.pid);
    ax.setMessagingTimeout(element, ElementTimeout);
    // Past the deadline a failed result is made up instead of calling the application, so both
    // cases take the same path below.
    const LYAXValueResult windows = LYUptime() > deadline_
                                        ? LYAXValueResult{LYAXErrorCannotComplete, {}}
                                        : ax.copyAttributeValue(element, QStringLiteral("AXWindows"));
    if (windows.error != LYAXErrorSuccess || windows.value.typeId() != QMetaType::QVariantList) {
        incomplete_ = true; // the application failed: its remembered windows stay
        return true;
    }
    bool processed = true;
    for (const QVariant &value : windows.value.toList()) {
        if (superseded(state))
            return false;
        if (LYUptime() > deadline_ || limitReached()) {
            incomplete_ = true;
            processed = false;
            break;
        }
        if (value.typeId() != qMetaTypeId<LYAXElement>())
            continue;
        const LYAXElement window = value.value<LYAXElement>();
        ax.setMessagingTimeout(window, ElementTimeout);
        bool cannotComplete = false;
        const std::optional<QVariantList> values = readAttributes(window, &cannotComplete);
        // The other windows are still read, but the process no longer counts as processed, because
        // the list of its windows has a gap.
        if (cannotComplete) {
            incomplete_ = true;
            processed = false;
        }
        if (!values || !acceptedWindow(values->at(Role), values->at(Subrole)))
            continue;
        const LYWindowItemRef record = windowRecord(app, window, *values, state);
        newBuckets_[LYIdentityBucketKey(app.pid, window)].append(record);
        records_.append(record);
    }
    // An application that answers with an empty window list gets here too: having no windows is a
    // complete answer.
    if (processed)
        processed_.insert(app.pid);
    return true;
}

// One call for all seven; one by one only where the application does not
// implement the multiple read.
std::optional<QVariantList> LYWindowScan::readAttributes(const LYAXElement &window, bool *cannotComplete) {
    Accessibility &ax = LYPlatform().accessibility();
    const LYAXValuesResult multiple = ax.copyMultipleAttributeValues(window, windowAttributes(), false);
    QVariantList values;
    if (multiple.error == LYAXErrorNotImplemented) {
        for (const QString &attribute : windowAttributes()) {
            const LYAXValueResult read = LYUptime() > deadline_ ? LYAXValueResult{LYAXErrorCannotComplete, {}}
                                                                : ax.copyAttributeValue(window, attribute);
            // A failed attribute still takes up a place, so the list always has seven entries and
            // the WindowAttribute indexes hold.
            values.append(read.error == LYAXErrorSuccess ? read.value : QVariant());
        }
        return values;
    }
    if (multiple.error == LYAXErrorCannotComplete)
        *cannotComplete = true;
    // The size check protects the callers, which index the list without testing its length.
    if (multiple.error != LYAXErrorSuccess || multiple.values.size() != windowAttributes().size())
        return std::nullopt;
    // Errors are dropped per attribute, so a window that lacks AXFullScreen, for example, is still
    // recorded and simply counts as not fullscreen.
    for (const QVariant &value : multiple.values)
        values.append(missing(value) ? QVariant() : value);
    return values;
}

LYWindowItemRef LYWindowScan::windowRecord(const LYRunningApplication &app, const LYAXElement &window,
                                           const QVariantList &values, const LYCatalogState &state) {
    // A window seen before keeps its key; a new one gets a fresh UUID.
    const std::optional<QString> remembered = LYRememberedKey(state.identityBuckets, app.pid, window);
    auto record = remembered ? std::make_shared<LYWindowItem>(*remembered) : std::make_shared<LYWindowItem>();
    record->pid = app.pid;
    record->bundleID = app.bundleIdentifier;
    // The fallback is never empty, as applicationsToRead passes on only applications with a bundle
    // identifier.
    record->appName = app.localizedName.isEmpty() ? app.bundleIdentifier : app.localizedName;
    record->hidden = app.hidden;
    record->launchTime = app.launchDate.value_or(0);
    record->axElement = window;
    record->axWindowID = exactWindowNumber(window);
    record->title = isText(values[Title]) ? values[Title].toString() : QString();
    // A zero rectangle when position or size is unusable; matchRows may then pair the window by
    // title and fill in the row's bounds.
    record->frame = LYAXFrameFromValues(values[Position], values[Size]);
    record->minimized = QLTrue(values[Minimized]);
    record->fullscreen = QLTrue(values[FullScreen]);
    return record;
}

// Each record against the rows of its own process only: a row of another
// process never matches, so the answer is the same as against all rows.
void LYWindowScan::matchRows(LYCatalogState &state) {
    struct OwnerRows {
        QList<qsizetype> indices; // into rows_
        QList<LYWindowRow> rows;
    };
    std::map<qint32, OwnerRows> rowsByOwner;
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        if (!rows_[i].ownerPID)
            continue;
        OwnerRows &owner = rowsByOwner[*rows_[i].ownerPID];
        owner.indices.append(i);
        owner.rows.append(rows_[i]);
    }
    // Filled completely before any matching, because a match counts only if no other record of the
    // process competes for the row.
    std::map<qint32, LYWindowItems> recordsByProcess;
    for (const LYWindowItemRef &record : records_)
        recordsByProcess[record->pid].append(record);

    for (const LYWindowItemRef &record : records_) {
        const OwnerRows &owner = rowsByOwner[record->pid];
        const std::optional<qsizetype> found =
            LYUniqueWindowRow(*record, recordsByProcess[record->pid], owner.rows);
        if (!found)
            continue;
        const LYWindowRow &row = owner.rows[*found];
        record->windowID = row.number;
        record->onScreen = row.onScreen;
        record->captureAllowed = row.sharable;
        // Translates the position among the owner's rows back to the full list, so that order
        // compares across processes. With rows owned by 7, 9, 7, process 7 has indices 0 and 2,
        // and a match on its second row gives frontOrder 2.
        record->frontOrder = owner.indices[*found];
        // Reached with an unusable frame only after a match by title, as the other ways of
        // matching require a usable one.
        if (!LYFrameUsable(record->frame))
            record->frame = row.bounds.value_or(QRectF());
        // Remembered so that the window can still be placed in this Space after it is minimized or
        // hidden and its row is no longer on screen.
        if (record->onScreen)
            state.knownCurrentSpaceKeys.insert(record->key);
    }
}

// All Spaces: every record. Current Space: on-screen records, and minimized
// or hidden ones seen on screen in this Space before; other minimized or
// hidden records are counted as unplaced.
LYWindowItems LYWindowScan::selected(const LYCatalogState &state) {
    LYWindowItems kept;
    for (const LYWindowItemRef &record : records_) {
        const bool parked = record->minimized || record->hidden;
        // In the current Space, a minimized window with a known key is kept and one without is
        // counted as unplaced. A window that is off screen but neither minimized nor hidden is
        // left out uncounted.
        if (allSpaces_ || record->onScreen || (parked && state.knownCurrentSpaceKeys.contains(record->key)))
            kept.append(record);
        else if (parked)
            ++unplaced_;
    }
    return kept;
}

// Other applications' icons, looked up once per process; false when superseded.
bool LYWindowScan::assignIcons(const LYWindowItems &kept, const LYCatalogState &state) {
    QHash<qint32, QImage> icons;
    for (const LYRunningApplication &app : running_)
        icons.insert(app.pid, app.icon);
    std::optional<QImage> generic;
    for (const LYWindowItemRef &record : kept) {
        if (superseded(state))
            return false;
        // The program's own records already received their icon in listOwnWindows.
        if (record->pid == ownPID_)
            continue;
        QImage icon = icons.value(record->pid);
        if (icon.isNull()) {
            // Fetched at most once, and only when some application has no icon.
            if (!generic)
                generic = LYPlatform().workspace().genericApplicationIcon();
            icon = *generic;
        }
        record->icon = icon;
    }
    return true;
}

void LYWindowScan::merge(LYCatalogState &state) {
    QSet<qint32> running;
    for (const LYRunningApplication &app : running_)
        running.insert(app.pid);
    // The last argument is true only for an unfiltered scan of all Spaces; any other scan leaves
    // out applications by design, so their absence from it says nothing about their windows.
    state.identityBuckets = LYMergeIdentityBuckets(state.identityBuckets, newBuckets_, processed_, running,
                                                   allSpaces_ && application_.isEmpty());
    QSet<QString> remembered;
    for (const auto &[bucketKey, records] : state.identityBuckets)
        for (const LYWindowItemRef &record : records)
            remembered.insert(record->key);
    // Drops known keys whose record is no longer in the buckets; this has to follow the bucket
    // merge, which decides what is still remembered.
    state.knownCurrentSpaceKeys.intersect(remembered);
}

// Only one error is reported, and incompleteness wins: with three unplaced windows and a passed
// deadline, the caller sees the incomplete error, not the count.
std::optional<LYError> LYWindowScan::resultError() const {
    if (incomplete_)
        return LYWindowError(LYWindowErrorIncomplete, LYIncompleteText);
    if (!allSpaces_ && unplaced_ > 0)
        return LYWindowError(LYWindowErrorUnplaced, LYUnplacedText.arg(unplaced_));
    return std::nullopt;
}
