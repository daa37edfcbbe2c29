/*
 * Turns one request into one result in a single pass. A focus hint, brought by the request or read
 * through Accessibility, is matched against the rows of the window list; then each shown context's
 * lead is picked and its application's group is read or taken from the cache, and last the focus
 * is settled with the help of its group. Accessibility gives elements and frames while the window
 * list gives numbers, so the two are joined by number or by nearly equal frames. The focus and
 * group caches come in through shared pointers and are changed in place, so calls that share them
 * must not overlap.
 */
#include "focus/FDSnapshotReader.h"

#include "base/Dispatch.h"
#include "catalog/LYWindowRows.h"
#include "focus/FDPlan.h"
#include "platform/Accessibility.h"
#include "platform/Platform.h"

#include <QJsonArray>
#include <cmath>

namespace {

constexpr double kFocusTimeout = 0.12;
constexpr double kGroupTimeout = 0.08;
constexpr double kTransientTimeout = 0.03;
constexpr int kSheetClimbs = 4;
constexpr qsizetype kMostGroupWindows = 32;
constexpr qsizetype kMostCachedGroups = 64;
constexpr double kMatchTolerance = 3;
constexpr double kVisibleAlpha = 0.01;
constexpr double kGroupLifetime = 1;

const QString kUnreadable = QStringLiteral("暂时读不到焦点窗口，已撤下遮罩");
const QString kMismatch = QStringLiteral("焦点窗口与当前空间暂不匹配，已撤下遮罩");

// Both the error and the stored type are checked, since value<LYAXElement>() on another type would
// yield a default element that looks like an answer.
std::optional<LYAXElement> elementOf(const LYAXValueResult &read) {
    if (read.error != LYAXErrorSuccess || read.value.typeId() != qMetaTypeId<LYAXElement>())
        return std::nullopt;
    return read.value.value<LYAXElement>();
}

// Sets the timeout on the element just before reading. Callers that follow up with plain reads of
// the same element, as windowFrame does, do not set one again.
LYAXValueResult readWithin(const LYAXElement &element, const QString &attribute, double timeout) {
    Accessibility &ax = LYPlatform().accessibility();
    ax.setMessagingTimeout(element, timeout);
    return ax.copyAttributeValue(element, attribute);
}

bool isText(const LYAXValueResult &read, const QString &text) {
    return read.error == LYAXErrorSuccess && read.value.typeId() == QMetaType::QString &&
           read.value.toString() == text;
}

// The focused window, a sheet replaced by its parent window (at most four
// levels up).
std::optional<LYAXElement> focusedWindow(qint32 process) {
    const LYAXElement app = LYPlatform().accessibility().applicationElement(process);
    std::optional<LYAXElement> window =
        elementOf(readWithin(app, QStringLiteral("AXFocusedWindow"), kFocusTimeout));
    // A sheet on an ordinary window takes one climb: the second pass sees another role and stops.
    // After four climbs the element reached is returned without asking its role, which bounds the
    // time spent here.
    for (int climb = 0; window && climb < kSheetClimbs; ++climb) {
        if (!isText(readWithin(*window, QStringLiteral("AXRole"), kFocusTimeout), QStringLiteral("AXSheet")))
            break;
        const std::optional<LYAXElement> parent =
            elementOf(LYPlatform().accessibility().copyAttributeValue(*window, QStringLiteral("AXParent")));
        // With no readable parent the sheet itself stays the answer, so the focus is not lost.
        if (!parent)
            break;
        window = parent;
    }
    return window;
}

// The window's frame, unless it is minimized (only a real true counts) or
// its position or size cannot be read or is not usable.
std::optional<QRectF> windowFrame(const LYAXElement &window) {
    Accessibility &ax = LYPlatform().accessibility();
    const LYAXValueResult minimized = readWithin(window, QStringLiteral("AXMinimized"), kFocusTimeout);
    const LYAXValueResult position = ax.copyAttributeValue(window, QStringLiteral("AXPosition"));
    const LYAXValueResult size = ax.copyAttributeValue(window, QStringLiteral("AXSize"));
    if (minimized.error == LYAXErrorSuccess && minimized.value.typeId() == QMetaType::Bool &&
        minimized.value.toBool())
        return std::nullopt;
    if (position.error != LYAXErrorSuccess || size.error != LYAXErrorSuccess)
        return std::nullopt;
    const QRectF frame = LYAXFrameFromValues(position.value, size.value);
    return frame.isNull() ? std::nullopt : std::optional(frame);
}

// The hint read through Accessibility; the focused element comes back too.
std::optional<FDFocusHint> readHint(const FDSnapshotRequest &request, std::optional<LYAXElement> &focused) {
    // Set even when no hint comes out of this function, because the group read can use the element
    // without a matched focus.
    focused = focusedWindow(request.process);
    if (!focused)
        return std::nullopt;
    const FDFocusCache &cache = *request.focusCache;
    // The same element as at the last match gives its window number at once, skipping the
    // minimized, position and size reads.
    if (cache.pid == request.process && !cache.window.isNull() && cache.id && cache.window == *focused)
        return FDFocusHint{.id = cache.id};
    // A hint made from a frame keeps id 0, which makes match compare rectangles instead of
    // numbers.
    const std::optional<QRectF> frame = windowFrame(*focused);
    return frame ? std::optional(FDFocusHint{.rect = frame}) : std::nullopt;
}

// The tolerance holds for each of the four values and is inclusive: x 100 matches 97 to 103, but
// not 96.5.
bool within(const QRectF &a, const QRectF &b) {
    return std::abs(a.x() - b.x()) <= kMatchTolerance && std::abs(a.y() - b.y()) <= kMatchTolerance &&
           std::abs(a.width() - b.width()) <= kMatchTolerance &&
           std::abs(a.height() - b.height()) <= kMatchTolerance;
}

std::optional<FDWindowRow> match(const FDWindowStack &candidates, qint32 process, const FDFocusHint &hint) {
    for (const FDWindowRow &row : candidates) {
        if (row.pid != process)
            continue;
        // A number decides alone, so a window that has moved since it was cached still matches. By
        // frame the first hit wins, which is the frontmost of several windows of the process lying
        // on the same spot.
        if (hint.id ? row.id == hint.id : hint.rect && within(row.rect, *hint.rect))
            return row;
    }
    return std::nullopt;
}

// Keeps the order of the stack, on which match and leadOf rely to prefer the front row. The alpha
// test is strict: a row at exactly 0.01 is dropped.
FDWindowStack candidatesOf(const FDWindowStack &stack, const QSet<quint32> &panels,
                           const QSet<qint32> &hidden) {
    FDWindowStack candidates;
    for (const FDWindowRow &row : stack)
        if (!panels.contains(row.id) && !hidden.contains(row.pid) && row.alpha > kVisibleAlpha)
            candidates.append(row);
    return candidates;
}

// Tries the focus first, then the lead remembered under the context's id, then the frontmost row
// that FDLeadInContext accepts. A remembered window counts only while it is among the rows and
// still accepted; otherwise the search falls through to the front row.
std::optional<FDWindowRow> leadOf(const FDWindowStack &rows, const FDScreenContext &context,
                                  const std::optional<FDWindowRow> &focus, const FDSnapshotRequest &request) {
    if (FDFocusInContext(focus, context))
        return focus;
    if (auto remembered = request.leads.find(context.id); remembered != request.leads.end())
        for (const FDWindowRow &row : rows)
            if (row.id == remembered.value() && FDLeadInContext(row, context))
                return row;
    for (const FDWindowRow &row : rows)
        if (FDLeadInContext(row, context))
            return row;
    return std::nullopt;
}

// The groups of the leads of every shown context, from the cache where it
// still holds.
FDMainWindowGroups readGroups(const FDSnapshotRequest &request, const FDWindowStack &candidates,
                              const std::optional<FDWindowRow> &focus,
                              const std::optional<LYAXElement> &focused) {
    FDGroupCache &cache = *request.groupCache;
    // The cache is emptied as a whole, not trimmed: 64 entries are kept, 65 are cleared before
    // this pass.
    if (cache.size() > kMostCachedGroups)
        cache.clear();
    // One time serves the whole pass, so a group read for one context has age 0 when a later
    // context has the same lead, and is reused.
    const double now = LYUptime();
    FDMainWindowGroups groups;
    for (const FDScreenContext &context : request.screens) {
        if (!context.current())
            continue;
        const std::optional<FDWindowRow> lead =
            leadOf(FDContextWindows(candidates, context), context, focus, request);
        if (!lead || lead->pid == request.ownProcess)
            continue;
        const FDSignature signature = FDGroupSignature(candidates, *lead);
        // Entries are kept by process alone. When two contexts have different windows of one
        // application as leads, the signatures differ, so the second reads again and replaces the
        // first entry.
        auto cached = cache.find(lead->pid);
        if (FDGroupCacheReusable(cached == cache.end() ? nullptr : &*cached, signature, now)) {
            groups.insert(lead->pid, *cached->group);
            continue;
        }
        // The focused element belongs to request.process, so leads of other applications are given
        // a null element, which FDAXMainWindowGroup skips.
        const LYAXElement offered = lead->pid == request.process && focused ? *focused : LYAXElement();
        FDGroupCacheEntry entry{
            .group = FDAXMainWindowGroup(lead->pid, offered), .time = now, .signature = signature};
        if (entry.group)
            groups.insert(lead->pid, *entry.group);
        // A failed read is stored too. It replaces any older group of the process, and its missing
        // group makes the next pass read again.
        cache.insert(lead->pid, std::move(entry));
    }
    return groups;
}

} // namespace

// Members are listed front to back and compared in order, so restacking the application's windows
// changes the signature just as opening or closing one does. Moving or resizing a window does not.
FDSignature FDGroupSignature(const FDWindowStack &candidates, const FDWindowRow &lead) {
    FDSignature signature{.leadID = lead.id};
    for (const FDWindowRow &row : candidates)
        if (row.pid == lead.pid)
            signature.members.append({row.id, row.layer});
    return signature;
}

bool FDGroupCacheReusable(const FDGroupCacheEntry *entry, const FDSignature &signature, double now) {
    if (!entry || !entry->group)
        return false;
    const double age = now - entry->time;
    // The upper bound is exclusive: a group read at 100.0 may be reused at 100.9 but not at 101.0.
    return age >= 0 && age < kGroupLifetime && entry->signature == signature;
}

void FDAppendAXTransient(const LYAXElement &window, QList<quint32> &transients) {
    Accessibility &ax = LYPlatform().accessibility();
    if (!ax.windowNumberAvailable())
        return;
    ax.setMessagingTimeout(window, kTransientTimeout);
    const LYAXNumberResult number = ax.windowNumber(window);
    const LYAXValueResult subrole = ax.copyAttributeValue(window, QStringLiteral("AXSubrole"));
    // The range is checked before narrowing to 32 bits; 4294967297 would otherwise become window
    // 1.
    if (number.error != LYAXErrorSuccess || number.value <= 0 || number.value > 0xffffffffLL)
        return;
    const bool transient = isText(subrole, QStringLiteral("AXSystemDialog")) ||
                           isText(subrole, QStringLiteral("AXDialog")) ||
                           isText(subrole, QStringLiteral("AXFloatingWindow"));
    // The focused window usually turns up again in the application's window list, hence the test
    // for a number already present.
    if (transient && !transients.contains(quint32(number.value)))
        transients.append(quint32(number.value));
}

std::optional<FDMainWindowGroup> FDAXMainWindowGroup(qint32 pid, const LYAXElement &focused) {
    Accessibility &ax = LYPlatform().accessibility();
    if (pid < 1 || !ax.windowNumberAvailable())
        return std::nullopt;
    const LYAXElement app = ax.applicationElement(pid);
    const std::optional<LYAXElement> main =
        elementOf(readWithin(app, QStringLiteral("AXMainWindow"), kGroupTimeout));
    // A missing main window becomes a failed number, so the check below covers both cases.
    const LYAXNumberResult number = main ? ax.windowNumber(*main) : LYAXNumberResult{LYAXErrorFailure, 0};
    if (number.error != LYAXErrorSuccess || number.value <= 0 || number.value > 0xffffffffLL)
        return std::nullopt;
    FDMainWindowGroup group{.id = quint32(number.value)};
    // Offered first, so that a focused dialog counts even when it lies beyond the capped part of
    // the window list. The owner is compared because an element of another process would bring a
    // foreign number into the group.
    if (!focused.isNull() && ax.pid(focused).value == pid)
        FDAppendAXTransient(focused, group.transientIDs);
    const LYAXValueResult windows = ax.copyAttributeValue(app, QStringLiteral("AXWindows"));
    // An unreadable window list is no failure: the group still goes back with its main window and
    // whatever the focused element added.
    if (windows.error == LYAXErrorSuccess && windows.value.typeId() == QMetaType::QVariantList) {
        const QVariantList list = windows.value.toList();
        // The cap counts list entries, whether or not they hold elements. Each element costs reads
        // of its own, so this limits the work for an application with very many windows.
        for (qsizetype i = 0; i < std::min(list.size(), kMostGroupWindows); ++i)
            if (list[i].typeId() == qMetaTypeId<LYAXElement>())
                FDAppendAXTransient(list[i].value<LYAXElement>(), group.transientIDs);
    }
    return group;
}

FDSnapshotResult FDReadSnapshot(const FDSnapshotRequest &request) {
    FDSnapshotResult result{.desktopScreens = request.desktopScreens,
                            .configuration = request.configuration,
                            .generation = request.generation,
                            .preview = request.preview,
                            .process = request.process,
                            .independent = request.configuration.value("independentScreens").toBool()};
    // Stays empty when the request brings its own hint; then the focus cache is not filled and no
    // element is offered to the group read.
    std::optional<LYAXElement> focused;
    const std::optional<FDFocusHint> hint = request.hint ? request.hint : readHint(request, focused);
    if (!hint)
        result.failure = kUnreadable;

    // Independent screens need the rows even without a focus, as each context can still find a
    // lead among them. Otherwise the stacks stay empty and windowIDs stays unset.
    if (hint || result.independent) {
        QSet<qint32> hidden;
        QList<quint32> ids;
        const bool bundles = !request.configuration.value("excludedApplications").toArray().isEmpty();
        result.planningStack =
            FDReadWindowStacks(bundles, &result.pointerStack, &hidden, request.ownerStates.get(), &ids);
        result.windowIDs = ids;
        result.candidates = candidatesOf(result.planningStack, request.panelIDs, hidden);
    }
    if (hint) {
        // The match runs on the filtered rows, so a focus on a panel, a hidden application or a
        // nearly transparent window counts as a mismatch.
        result.focus = match(result.candidates, request.process, *hint);
        if (result.focus && focused)
            *request.focusCache =
                FDFocusCache{.pid = request.process, .window = *focused, .id = result.focus->id};
        if (!result.focus) {
            // Emptying the cache makes the next read compare frames instead of repeating a number
            // that no longer matches. A preview leaves the cache alone.
            if (!request.preview)
                *request.focusCache = FDFocusCache();
            result.failure = kMismatch;
        }
    }

    // This uses the focus as matched, because the adjustment below needs the groups first. All
    // contexts then share this one constant table.
    const auto groups = std::make_shared<const FDMainWindowGroups>(
        readGroups(request, result.candidates, result.focus, focused));
    if (result.focus)
        for (const FDScreenContext &context : request.screens)
            if (FDFocusInContext(result.focus, context)) {
                auto group = groups->find(result.focus->pid);
                // Only the first context that accepts the focus adjusts it; an application without
                // a group passes a null pointer.
                result.focus = FDMainGroupLead(FDContextWindows(result.candidates, context), *result.focus,
                                               group == groups->end() ? nullptr : &*group);
                break;
            }
    result.screens = request.screens;
    for (FDScreenContext &context : result.screens)
        context.mainWindowGroups = groups;
    return result;
}
