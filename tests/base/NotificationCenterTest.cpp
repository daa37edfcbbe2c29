/*
 * Checks which observers a post reaches and in which order, and that a post skips an observer
 * removed while it is running. Each test builds its own center and records calls through lambdas
 * that hold locals by reference.
 */
#include "base/LYNotificationCenter.h"

#include <gtest/gtest.h>

namespace {

TEST(NotificationCenterTest, DeliversByNameAndObjectInOrder) {
    LYNotificationCenter center;
    int sender = 0, other = 0;
    QStringList seen;
    center.addObserver("x", nullptr,
                       [&](const LYNotification &n) { seen << "any:" + n.userInfo["k"].toString(); });
    center.addObserver("x", &sender, [&](const LYNotification &) { seen << "sender"; });
    center.addObserver("y", nullptr, [&](const LYNotification &) { seen << "y"; });
    center.post("x", &other, {{"k", "1"}});
    center.post("x", &sender, {{"k", "2"}});
    EXPECT_EQ(seen, (QStringList{"any:1", "any:2", "sender"}));
}

TEST(NotificationCenterTest, ObserverRemovedDuringPostIsNotCalledAfterwards) {
    LYNotificationCenter center;
    int secondCalls = 0;
    // Declared ahead of the first observer, whose lambda reads it only when a post runs; by then
    // it holds the second token.
    LYNotificationCenter::Token second = 0;
    center.addObserver("x", nullptr, [&](const LYNotification &) { center.removeObserver(second); });
    second = center.addObserver("x", nullptr, [&](const LYNotification &) { ++secondCalls; });
    center.post("x");
    center.post("x");
    EXPECT_EQ(secondCalls, 0);
}

} // namespace
