#pragma once

#include "base/LYError.h"

#include <QString>
#include <memory>

struct sqlite3;

// A private in-memory copy of Manico's database. The file is opened read-only
// (never created; links among the folders above it are resolved, and a
// symbolic link at the file itself is read as the regular file it leads to,
// refused when it leads to anything else) and copied with SQLite's online
// backup in small steps, so Manico's own writes are held up for at most one
// step; a copy that cannot finish within 2 s, or that meets a write Manico
// left unfinished, fails instead of returning a half-written state.
// Everything read afterwards comes from the copy. The copy runs on its own
// serial queue while the caller waits, so that its waits on a busy file are
// the dispatch layer's (virtual time in tests).
//
// The copy's schema comes from outside and is not trusted: functions with
// side effects never run from it, temporary storage stays in memory, SQLite's
// heap is capped for the snapshot's life, and the statements run on the copy
// together stop (SQLITE_INTERRUPT) after a fixed number of steps.
class LYManicoSnapshot {
  public:
    static constexpr int kPagesPerStep = 64;
    static constexpr double kBusyPause = 0.02;
    static constexpr double kCopyTimeLimit = 2.0;
    static constexpr double kBusyTimeout = 0.2;
    // Far above any real configuration; keeps a stray huge file out of memory.
    static constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;
    // Room for the copy of the largest file and for reading it.
    static constexpr qint64 kHeapLimit = 4 * kMaxFileBytes;
    // Virtual-machine steps of all statements on the copy; reading a real
    // configuration takes a few thousand.
    static constexpr int kMaxSteps = 1'000'000;
    static constexpr int kStepsPerCheck = 1000;

    // Codes 21-24 of the import's domain on failure. A file that is there
    // but cannot be used is named with its cause (a folder, a link, no
    // permission, no SQLite database); "being updated" is kept for a file
    // that stays locked or keeps changing while it is copied, or whose last
    // write was cut short (a hot journal, which only a writer rolls back).
    static std::unique_ptr<LYManicoSnapshot> take(const QString &path, LYError *error);

    ~LYManicoSnapshot();
    LYManicoSnapshot(const LYManicoSnapshot &) = delete;
    LYManicoSnapshot &operator=(const LYManicoSnapshot &) = delete;

    // The copy, switched to query-only.
    sqlite3 *database() const { return database_; }

  private:
    class HeapLimit;
    LYManicoSnapshot(sqlite3 *database, std::unique_ptr<HeapLimit> heapLimit);

    void confine();
    static int countSteps(void *context);

    sqlite3 *database_;
    std::unique_ptr<HeapLimit> heapLimit_; // given back once the copy is closed
    int checks_ = 0;
};
