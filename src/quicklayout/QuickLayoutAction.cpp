/*
 * Holds the fixed table of named actions and answers lookups by id. Every function here reads the
 * same static table, so the list, the single lookup and the two flag tests cannot disagree. The
 * flag tests go through QLAction and treat an unknown id as having neither flag.
 */
#include "quicklayout/QuickLayoutAction.h"

#include <array>

namespace {

const std::array<QuickLayoutAction, 24> &vocabulary() {
    // Entries are filled by position: id, title, then the place and keepSize flags. The size has
    // to match the list: too many entries do not compile, while too few would leave blank ones
    // that an empty id would match.
    static const std::array<QuickLayoutAction, 24> actions{{
        {QStringLiteral("maximize"), QStringLiteral("最大化（保留菜单栏与 Dock）"), true, false},
        {QStringLiteral("center"), QStringLiteral("居中（保留大小）"), true, true},
        {QStringLiteral("left"), QStringLiteral("左半屏"), true, false},
        {QStringLiteral("right"), QStringLiteral("右半屏"), true, false},
        {QStringLiteral("top"), QStringLiteral("上半屏"), true, false},
        {QStringLiteral("bottom"), QStringLiteral("下半屏"), true, false},
        {QStringLiteral("topLeft"), QStringLiteral("左上四分之一"), true, false},
        {QStringLiteral("topRight"), QStringLiteral("右上四分之一"), true, false},
        {QStringLiteral("bottomLeft"), QStringLiteral("左下四分之一"), true, false},
        {QStringLiteral("bottomRight"), QStringLiteral("右下四分之一"), true, false},
        {QStringLiteral("leftThird"), QStringLiteral("左侧三分之一"), true, false},
        {QStringLiteral("middleThird"), QStringLiteral("中间三分之一"), true, false},
        {QStringLiteral("rightThird"), QStringLiteral("右侧三分之一"), true, false},
        {QStringLiteral("leftTwoThirds"), QStringLiteral("左侧三分之二"), true, false},
        {QStringLiteral("rightTwoThirds"), QStringLiteral("右侧三分之二"), true, false},
        {QStringLiteral("moveTopLeft"), QStringLiteral("移到左上角（保留大小）"), true, true},
        {QStringLiteral("moveTopRight"), QStringLiteral("移到右上角（保留大小）"), true, true},
        {QStringLiteral("cycle"), QStringLiteral("循环：左半屏 → 最大化 → 右半屏"), false, false},
        {QStringLiteral("nextDisplay"), QStringLiteral("移到下一显示器（按比例）"), false, false},
        {QStringLiteral("nextCenter"), QStringLiteral("在下一显示器居中"), false, true},
        {QStringLiteral("nextMaximize"), QStringLiteral("在下一显示器最大化"), false, false},
        {QStringLiteral("previous"), QStringLiteral("恢复上一次位置与大小"), false, false},
        {QStringLiteral("fullscreen"), QStringLiteral("切换 macOS 全屏"), false, false},
        {QStringLiteral("nextSameResolution"), QStringLiteral("移到下一显示器（相同分辨率，保留大小）"),
         false, true},
    }};
    return actions;
}

} // namespace

// The span refers to the static table, so it stays valid after the call.
std::span<const QuickLayoutAction> QLActions() {
    return vocabulary();
}

// The match is exact and case-sensitive. Null means the id names no action, which QLValidDB and
// QLStore::label use to go on to the regions.
const QuickLayoutAction *QLAction(const QString &id) {
    for (const QuickLayoutAction &action : vocabulary())
        if (action.id == id)
            return &action;
    return nullptr;
}

// A region's id gives false here unless it equals an action's, so callers have to recognise
// regions separately.
bool QLIsPlaceAction(const QString &id) {
    const QuickLayoutAction *action = QLAction(id);
    return action && action->place;
}

// Independent of the place flag: "nextCenter" keeps the size but is no place action, and "left" is
// the reverse.
bool QLIsKeepSizeAction(const QString &id) {
    const QuickLayoutAction *action = QLAction(id);
    return action && action->keepSize;
}
