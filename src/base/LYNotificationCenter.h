#pragma once

#include <QString>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>

// The in-process notification centre (the original's default centre). Post and
// observe on the main thread; observers run synchronously in the order they
// were added. An observer may remove itself or others while being notified.
struct LYNotification {
    QString name;
    const void *object = nullptr; // compared by identity only
    QVariantMap userInfo;
};

class LYNotificationCenter {
  public:
    using Token = quint64;
    using Handler = std::function<void(const LYNotification &)>;

    static LYNotificationCenter &defaultCenter();

    // object == nullptr observes posts with any object.
    Token addObserver(const QString &name, const void *object, Handler handler);
    void removeObserver(Token token);
    void post(const QString &name, const void *object = nullptr, const QVariantMap &userInfo = {});

    // Drops every observer (a fresh world per test).
    void reset();

  private:
    struct Entry {
        QString name;
        const void *object;
        std::shared_ptr<Handler> handler;
    };
    std::map<Token, Entry> observers_;
    Token nextToken_ = 1;
};
