// Preloaded by a test (LD_PRELOAD) into a real process of the program, to stop
// it just before it gives a written file its name: when LY_HOLD_PLACING names
// the path a rename is about to place a file at, the process creates that path
// + ".held" and then waits until the test writes a byte into the FIFO at that
// path + ".hold". Between the two, the test changes the folder as another
// process would between this one's last read and its write. Only the first
// such call is held; LY_HOLD_IN ("rename" or "renameat2") holds only that call.
//
// LY_REFUSE_EXCHANGE ("EINVAL" or "ENOTSUP") makes every exchange of names
// (renameat2 with RENAME_EXCHANGE) fail with that error, after the hold, as
// on a file system that cannot exchange names (NFS, many FUSE file systems).
// LY_REFUSE_LOCKS ("ENOLCK") makes every flock() fail with that error, as where
// the file system offers no locks (NFS without its lock service).
//
// Built without the sanitizers, whose runtime must come first in a process;
// no Qt, no C++ library beyond the headers.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

bool heldOnce = false;

void holdBefore(const char *call, const char *target) {
    const char *held = std::getenv("LY_HOLD_PLACING");
    const char *in = std::getenv("LY_HOLD_IN");
    if (heldOnce || !held || !target || std::strcmp(held, target) != 0 || (in && std::strcmp(in, call) != 0))
        return;
    heldOnce = true;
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

// The error a variable names (EINVAL, ENOTSUP, ENOLCK), 0 when it is unset.
int namedError(const char *variable) {
    const char *name = std::getenv(variable);
    if (!name)
        return 0;
    const struct {
        const char *name;
        int code;
    } errors[] = {{"EINVAL", EINVAL}, {"ENOTSUP", ENOTSUP}, {"ENOLCK", ENOLCK}};
    for (const auto &error : errors)
        if (std::strcmp(name, error.name) == 0)
            return error.code;
    return 0;
}

template <class Function> Function next(const char *name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int rename(const char *from, const char *to) noexcept {
    holdBefore("rename", to);
    return next<int (*)(const char *, const char *)>("rename")(from, to);
}

extern "C" int renameat2(int fromFolder, const char *from, int toFolder, const char *to,
                         unsigned int flags) noexcept {
    holdBefore("renameat2", to);
    if (const int refusal = namedError("LY_REFUSE_EXCHANGE");
        refusal != 0 && (flags & RENAME_EXCHANGE) != 0) {
        errno = refusal;
        return -1;
    }
    return next<int (*)(int, const char *, int, const char *, unsigned int)>("renameat2")(
        fromFolder, from, toFolder, to, flags);
}

extern "C" int flock(int fd, int operation) noexcept {
    if (const int refusal = namedError("LY_REFUSE_LOCKS"); refusal != 0) {
        errno = refusal;
        return -1;
    }
    return next<int (*)(int, int)>("flock")(fd, operation);
}
