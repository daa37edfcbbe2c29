/*
 * Keeps observers in a map keyed by ascending tokens, so walking it delivers in the order they
 * were added.
 */
#include "base/LYNotificationCenter.h"

#include <vector>

LYNotificationCenter &LYNotificationCenter::defaultCenter() {
    static LYNotificationCenter center;
    return center;
}

LYNotificationCenter::Token LYNotificationCenter::addObserver(const QString &name, const void *object,
                                                              Handler handler) {
    const Token token = nextToken_++;
    // The shared pointer lets a handler that removes itself finish its call, because the snapshot
    // in post() still owns it.
    observers_.emplace(token, Entry{name, object, std::make_shared<Handler>(std::move(handler))});
    return token;
}

void LYNotificationCenter::removeObserver(Token token) {
    observers_.erase(token);
}

void LYNotificationCenter::post(const QString &name, const void *object, const QVariantMap &userInfo) {
    // Snapshot first: handlers may add or remove observers while we deliver.
    std::vector<std::pair<Token, std::shared_ptr<Handler>>> targets;
    for (const auto &[token, entry] : observers_) {
        if (entry.name == name && (entry.object == nullptr || entry.object == object))
            targets.emplace_back(token, entry.handler);
    }
    const LYNotification notification{name, object, userInfo};
    for (const auto &[token, handler] : targets) {
        // An observer removed by an earlier handler of this post is skipped, and one added
        // meanwhile waits for the next post.
        if (observers_.count(token))
            (*handler)(notification);
    }
}

void LYNotificationCenter::reset() {
    // nextToken_ keeps counting, so an old token cannot remove a newer observer.
    observers_.clear();
}
