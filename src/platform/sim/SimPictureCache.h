#pragma once

#include <QCache>
#include <QMutex>
#include <QString>

// Pictures drawn once and kept, for any thread, up to a bound in bytes: the
// least recently used give way to new ones. Drawing happens under the lock,
// so one picture is never drawn twice at once.
template <typename Picture> class SimPictureCache {
  public:
    explicit SimPictureCache(qsizetype maxBytes) : pictures_(maxBytes) {}

    // The picture kept under key; else draw()'s, kept at bytesOf(it).
    template <typename Draw, typename BytesOf>
    Picture picture(const QString &key, Draw draw, BytesOf bytesOf) {
        QMutexLocker locker(&mutex_);
        if (const Picture *kept = pictures_.object(key))
            return *kept;
        auto *drawn = new Picture(draw());
        const Picture picture = *drawn;
        pictures_.insert(key, drawn, qsizetype(bytesOf(*drawn)));
        return picture;
    }

  private:
    QMutex mutex_;
    QCache<QString, Picture> pictures_;
};
