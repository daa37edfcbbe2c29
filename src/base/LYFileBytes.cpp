#include "base/LYFileBytes.h"

#include "base/LYFileDescriptor.h"
#include "base/LYFileLock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool writeAll(int fd, const std::string &bytes) {
    const char *data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= size_t(written);
    }
    return true;
}

LYFileBytes failure(LYFileBytes::Status status, int error = 0) {
    LYFileBytes result;
    result.status = status;
    result.error = error;
    return result;
}

// Without waiting: a FIFO opens at once and is then refused as not a file.
int openForReading(const std::string &path, int extraFlags) {
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | extraFlags);
}

LYFileBytes openFailure() {
    return failure(errno == ENOENT ? LYFileBytes::Status::Missing : LYFileBytes::Status::System, errno);
}

// The checks LYReadFileBytes names, on an opened file: Read when they pass,
// with *info filled.
LYFileBytes checkOpenedFile(int fd, int64_t maxBytes, std::optional<uid_t> owner, struct stat *info) {
    if (::fstat(fd, info) != 0)
        return failure(LYFileBytes::Status::System, errno);
    if (!S_ISREG(info->st_mode)) {
        LYFileBytes result = failure(LYFileBytes::Status::NotRegular);
        result.mode = info->st_mode;
        return result;
    }
    if (owner && info->st_uid != *owner) {
        LYFileBytes result = failure(LYFileBytes::Status::OtherOwner);
        result.owner = info->st_uid;
        return result;
    }
    if (info->st_size > maxBytes)
        return failure(LYFileBytes::Status::TooLarge);
    LYFileBytes passed;
    passed.status = LYFileBytes::Status::Read;
    return passed;
}

// Reads an opened file whole after the checks.
LYFileBytes readOpenedFile(int fd, int64_t maxBytes, std::optional<uid_t> owner) {
    struct stat info {};
    LYFileBytes result = checkOpenedFile(fd, maxBytes, owner, &info);
    if (result.status != LYFileBytes::Status::Read)
        return result;
    result.bytes.reserve(size_t(info.st_size));
    // Read at most the limit plus one chunk, so a file that grew meanwhile is caught.
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return failure(LYFileBytes::Status::System, errno);
        }
        if (got == 0)
            break;
        if (int64_t(result.bytes.size()) + got > maxBytes)
            return failure(LYFileBytes::Status::TooLarge);
        result.bytes.append(chunk, size_t(got));
    }
    return result;
}

// Gives the written temporary file the name, as placement allows; link()
// takes the name only when it is free.
bool place(const std::string &temporary, const std::string &path, LYFilePlacement placement) {
    switch (placement) {
    case LYFilePlacement::Replace:
        return ::rename(temporary.c_str(), path.c_str()) == 0;
    case LYFilePlacement::NewNameOnly:
        return ::link(temporary.c_str(), path.c_str()) == 0;
    }
    return false;
}

// Writes bytes into a new temporary file beside path (".<name>.tmp-XXXXXX",
// created 0600, then given mode) and flushes it to disk. 0, with *temporary
// naming it, or the errno of the step that failed, with nothing left.
int writeTemporary(const std::string &path, const std::string &bytes, mode_t mode, std::string *temporary) {
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    *temporary = LYParentFolder(path) + "/." + name + ".tmp-XXXXXX";
    LYFileDescriptor fd(::mkostemp(temporary->data(), O_CLOEXEC));
    if (fd.get() < 0)
        return errno;
    if ((mode != 0600 && ::fchmod(fd.get(), mode) != 0) || !writeAll(fd.get(), bytes) ||
        ::fsync(fd.get()) != 0 || ::close(fd.release()) != 0) {
        const int error = errno;
        ::unlink(temporary->c_str());
        return error;
    }
    return 0;
}

int exchange(const std::string &temporary, const std::string &path) {
    return ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0 ? 0 : errno;
}

// Puts the temporary file in the place of the file that file opened. The
// exchange takes the name only while it is taken, in one step; afterwards
// the temporary name holds what stood there.
int placeInstead(const std::string &temporary, const LYFileLock &file) {
    const int exchanged = exchange(temporary, file.path());
    if (exchanged == 0) {
        if (file.standsAt(temporary) == 0)
            return 0;
        // Someone else's file took the place since the check: the second
        // exchange puts it back (should its name be gone by then too, it goes
        // with the temporary name).
        exchange(temporary, file.path());
        return ESTALE;
    }
    if (exchanged != EINVAL && exchanged != ENOTSUP)
        return exchanged;
    if (file.error() != 0)
        return file.error();
    if (const int standing = file.standsAt(file.path()); standing != 0)
        return standing;
    return ::rename(temporary.c_str(), file.path().c_str()) == 0 ? 0 : errno;
}

} // namespace

std::string LYParentFolder(const std::string &path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

LYFileBytes LYReadFileBytes(const std::string &path, int extraFlags, int64_t maxBytes,
                            std::optional<uid_t> owner) {
    LYFileDescriptor fd(openForReading(path, extraFlags));
    if (fd.get() < 0)
        return openFailure();
    return readOpenedFile(fd.get(), maxBytes, owner);
}

LYFileBytes LYCheckRegularFile(const std::string &path, int extraFlags, int64_t maxBytes) {
    LYFileDescriptor fd(openForReading(path, extraFlags));
    if (fd.get() < 0)
        return openFailure();
    struct stat info {};
    return checkOpenedFile(fd.get(), maxBytes, std::nullopt, &info);
}

int LYWriteFileBytes(const std::string &path, const std::string &bytes, LYFilePlacement placement,
                     mode_t mode) {
    std::string temporary;
    if (const int error = writeTemporary(path, bytes, mode, &temporary); error != 0)
        return error;
    if (!place(temporary, path, placement)) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return error;
    }
    // After link() the temporary name is a second name of the new file.
    if (placement == LYFilePlacement::NewNameOnly)
        ::unlink(temporary.c_str());
    return 0;
}

int LYRewriteFileBytes(const LYFileLock &file, const std::string &bytes, mode_t mode) {
    if (!file.opened())
        return file.error();
    std::string temporary;
    if (const int error = writeTemporary(file.path(), bytes, mode, &temporary); error != 0)
        return error;
    const int placed = placeInstead(temporary, file);
    // The file that left the name by the exchange, or the new one where it
    // did not take the name (after a rename, nothing is there).
    ::unlink(temporary.c_str());
    return placed;
}

int LYMakeFolders(const std::string &path, std::string *failed) {
    std::vector<std::string> missing;
    struct stat info {};
    for (std::string folder = path; !folder.empty() && ::stat(folder.c_str(), &info) != 0;) {
        missing.push_back(folder);
        const std::string parent = LYParentFolder(folder);
        if (parent == folder)
            break;
        folder = parent;
    }
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
        if (::mkdir(folder->c_str(), 0700) != 0 && errno != EEXIST) {
            *failed = *folder;
            return errno;
        }
    }
    return 0;
}
