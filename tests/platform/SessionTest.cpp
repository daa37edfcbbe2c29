/*
 * Checks the rule that decides whether a session dictionary describes a usable session for user
 * 501, mostly by changing one key of a usable map per row.
 */
#include "platform/Session.h"

#include <gtest/gtest.h>

namespace {

TEST(SessionUsableTest, Table) {
    const QVariantMap usable{
        {LYSessionOnConsoleKey, true}, {LYSessionLoginDoneKey, true}, {LYSessionUserIDKey, 501}};
    const auto with = [&](const QString &key, const QVariant &value) {
        QVariantMap map = usable;
        map.insert(key, value);
        return map;
    };
    const auto without = [&](const QString &key) {
        QVariantMap map = usable;
        map.remove(key);
        return map;
    };
    // Only the console key is required, and it must be a real boolean: the number 1 is refused. A
    // missing lock, login or user key counts in the session's favour. The user ID must be a finite
    // number and is compared as a whole one, so 501.7 passes as 501, while the text "501" does
    // not.
    const std::vector<std::tuple<const char *, std::optional<QVariantMap>, bool>> cases = {
        {"usable", usable, true},
        {"unreadable", std::nullopt, false},
        {"not on console", with(LYSessionOnConsoleKey, false), false},
        {"console key missing", without(LYSessionOnConsoleKey), false},
        {"console as the number 1", with(LYSessionOnConsoleKey, 1), false},
        {"locked", with(LYSessionScreenIsLockedKey, true), false},
        {"lock said false", with(LYSessionScreenIsLockedKey, false), true},
        {"login not done", with(LYSessionLoginDoneKey, false), false},
        {"login key missing", without(LYSessionLoginDoneKey), true},
        {"another user", with(LYSessionUserIDKey, 502), false},
        {"user id missing", without(LYSessionUserIDKey), true},
        {"user id with a fraction", with(LYSessionUserIDKey, 501.7), true},
        {"user id negative", with(LYSessionUserIDKey, -1), false},
        {"user id as text", with(LYSessionUserIDKey, QStringLiteral("501")), false},
        {"user id not finite", with(LYSessionUserIDKey, qInf()), false},
    };
    for (const auto &[name, session, expected] : cases)
        EXPECT_EQ(LYSessionUsable(session, 501), expected) << name;
}

} // namespace
