// Preloaded by a test (LD_PRELOAD) into a real process of the program, to stop
// it just before it gives a written file its name: when LY_HOLD_PLACING names
// the path a rename is about to place a file at, the process creates that path
// + ".held" and then waits until the test writes a byte into the FIFO at that
// path + ".hold". Between the two, the test changes the folder as another
// process would between this one's last read and its write. Built without the
// sanitizers, whose runtime must come first in a process; no Qt, no C++
// library beyond the headers.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

namespace {

void holdBefore(const char *target) {
    const char *held = std::getenv("LY_HOLD_PLACING");
    if (!held || !target || std::strcmp(held, target) != 0)
        return;
    char marker[PATH_MAX];
    char fifo[PATH_MAX];
    const size_t length = std::strlen(target);
    if (length + 6 > sizeof marker)
        return;
    std::memcpy(marker, target, length);
    std::memcpy(marker + length, ".held", 6);
    std::memcpy(fifo, target, length);
    std::memcpy(fifo + length, ".hold", 6);
    const int made = ::open(marker, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (made >= 0)
        ::close(made);
    // Opening a FIFO for reading waits for its writer, the test.
    const int hold = ::open(fifo, O_RDONLY | O_CLOEXEC);
    if (hold < 0)
        return;
    char byte = 0;
    while (::read(hold, &byte, 1) < 0 && errno == EINTR) {
    }
    ::close(hold);
}

template <class Function> Function next(const char *name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int rename(const char *from, const char *to) noexcept {
    holdBefore(to);
    return next<int (*)(const char *, const char *)>("rename")(from, to);
}

extern "C" int renameat2(int fromFolder, const char *from, int toFolder, const char *to,
                         unsigned int flags) noexcept {
    holdBefore(to);
    return next<int (*)(int, const char *, int, const char *, unsigned int)>("renameat2")(
        fromFolder, from, toFolder, to, flags);
}
