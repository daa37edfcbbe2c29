#include "platform/host/LYModuleEntry.h"

#include "base/LYFileDescriptor.h"
#include "base/LYFileFaultWords.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <vector>

// This object's own ELF header, which the linker places at its start: the
// machine a module must be built for.
extern "C" [[gnu::visibility("hidden")]] const ElfW(Ehdr) __ehdr_start;

namespace {

using Header = ElfW(Ehdr);
using ProgramHeader = ElfW(Phdr);

bool readAt(int fd, void *into, size_t size, uint64_t offset) {
    auto *bytes = static_cast<char *>(into);
    while (size > 0) {
        const ssize_t got = ::pread(fd, bytes, size, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0)
            errno = EIO; // cut short since it was measured
        if (got <= 0)
            return false;
        bytes += got, size -= size_t(got), offset += uint64_t(got);
    }
    return true;
}

std::string cutShort(uint64_t needed, uint64_t size) {
    return "文件不完整：应至少有 " + std::to_string(needed) + " 字节，只有 " + std::to_string(size) + " 字节";
}

// Empty when the loader can map the opened module of size bytes whole; else why not.
std::string mappingFault(int fd, uint64_t size) {
    if (size == 0)
        return "文件是空的";
    Header header{};
    const size_t start = size_t(std::min<uint64_t>(size, sizeof header));
    if (!readAt(fd, &header, start, 0))
        return LYSystemErrorWords(errno);
    if (start < SELFMAG || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return "不是 ELF 格式的程序模块";
    if (start < sizeof header)
        return cutShort(sizeof header, size);
    if (header.e_ident[EI_CLASS] != __ehdr_start.e_ident[EI_CLASS] ||
        header.e_ident[EI_DATA] != __ehdr_start.e_ident[EI_DATA] ||
        header.e_machine != __ehdr_start.e_machine)
        return "是为另一种处理器构建的，不能在本机载入";
    if (header.e_type != ET_DYN)
        return "不是共享库";
    if (header.e_phentsize != sizeof(ProgramHeader) || header.e_phnum == 0)
        return "程序头已损坏";
    const uint64_t tableSize = uint64_t(header.e_phnum) * sizeof(ProgramHeader);
    if (header.e_phoff > UINT64_MAX - tableSize)
        return "程序头已损坏";
    if (header.e_phoff + tableSize > size)
        return cutShort(header.e_phoff + tableSize, size);
    std::vector<ProgramHeader> segments(header.e_phnum);
    if (!readAt(fd, segments.data(), tableSize, header.e_phoff))
        return LYSystemErrorWords(errno);
    uint64_t needed = 0;
    for (const ProgramHeader &segment : segments) {
        if (segment.p_filesz > UINT64_MAX - segment.p_offset)
            return "程序头已损坏";
        needed = std::max<uint64_t>(needed, segment.p_offset + segment.p_filesz);
    }
    return needed > size ? cutShort(needed, size) : std::string();
}

// Empty when the module at path can be loaded safely; else why not.
std::string moduleFault(const std::string &path) {
    // Without waiting: a FIFO opens at once and is then refused as not a file.
    const LYFileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0)
        return LYSystemErrorWords(errno);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return LYSystemErrorWords(errno);
    if (!S_ISREG(info.st_mode))
        return LYNotRegularWords(info.st_mode);
    return mappingFault(fd.get(), uint64_t(info.st_size));
}

} // namespace

void *LYModuleEntry(const std::string &path, const char *entry, std::string *cause) {
    if (*cause = moduleFault(path); !cause->empty())
        return nullptr;
    void *module = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!module) {
        *cause = std::string("载入失败：") + ::dlerror();
        return nullptr;
    }
    void *address = ::dlsym(module, entry);
    if (!address)
        *cause = std::string("其中没有入口 ") + entry;
    return address;
}
