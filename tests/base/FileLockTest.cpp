#include "base/LYFileLock.h"
#include "support/LYProcessWait.h"
#include "support/LYTestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace {

// A process that keeps to the lock waits while another holds it. When the
// holder replaces or removes the file meanwhile, the waiter must end holding
// what stands at the path then, or know that nothing does: a lock on the file
// that left would let it change a name it does not hold.
TEST(FileLockTest, WaiterEndsOnWhatStandsAtThePathWhenTheLockGoes) {
    const struct {
        const char *name;
        std::function<void(const QString &path)> change;
        int error;
    } cases[] = {
        {"replaced under the lock",
         [](const QString &path) {
             LYWriteTestFile(path + ".new", "new");
             ASSERT_EQ(std::rename(QFile::encodeName(path + ".new").constData(),
                                   QFile::encodeName(path).constData()),
                       0);
         },
         0},
        {"removed under the lock", [](const QString &path) { QFile::remove(path); }, ENOENT},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QTemporaryDir folder;
        const QString path = folder.path() + "/shared";
        LYWriteTestFile(path, "old");
        std::optional<LYFileLock> holder(std::in_place, QFile::encodeName(path).toStdString(),
                                         LYFileLock::WaitWithoutBound);
        ASSERT_EQ(holder->error(), 0);

        int error = -1;
        int standing = -1;
        LYOpenWatch opening(path);
        std::thread waiter([&] {
            const LYFileLock waiting(QFile::encodeName(path).toStdString(), LYFileLock::WaitWithoutBound);
            error = waiting.error();
            standing = waiting.opened() ? waiting.standsAt(waiting.path()) : ENOENT;
        });
        const bool waits = opening.wait();
        c.change(path);
        holder.reset();
        waiter.join();
        ASSERT_TRUE(waits);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(standing, c.error);
    }
}

} // namespace
