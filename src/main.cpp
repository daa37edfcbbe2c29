#include "app/LYCommandLine.h"
#include "base/LYEchoedUtf8.h"
#include "base/LYFileFaultWords.h"
#include "platform/host/LYHostProcesses.h"
#include "platform/host/LYModuleEntry.h"
#include "platform/sim/SimSymbolicHotKeys.h"
#include "program.h"
#include "windowswitcher/LYHotkeyGuardian.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// The guardian needs only its two files, the process services and the
// symbolic hot keys, which the simulated desktop keeps in a file shared with
// the program that started it. None of it uses Qt, so this process maps no
// Qt library.
int runGuardian(const LYLaunch &launch) {
    LYHostProcesses processes;
    SimSymbolicHotKeys symbolicHotKeys;
    return LYHotkeyGuardian(launch.leasePath, launch.ownerPID, processes, symbolicHotKeys);
}

// The program's entry, from its module: beside the executable in a build, in
// its library folder once installed. Looked up from the executable's own
// path, as a sanitizer's interception of dlopen hides the executable's search
// path. Whatever lies beside the executable is the module, so a damaged one
// there is reported, never passed over for another.
LYProgramEntry programEntry(std::string *failure) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    const std::filesystem::path beside = folder / LYProgramModule;
    const std::filesystem::path installed =
        (folder / LY_INSTALLED_MODULE_FOLDER / LYProgramModule).lexically_normal();
    const auto present = [](const std::filesystem::path &path) {
        std::error_code unknown;
        return std::filesystem::symlink_status(path, unknown).type() != std::filesystem::file_type::not_found;
    };
    if (!present(beside) && !present(installed)) {
        *failure = "找不到岚页的程序模块：“" + LYEchoedUtf8(beside.native()) + "”和“" +
                   LYEchoedUtf8(installed.native()) + "”都不存在";
        return nullptr;
    }
    const std::string path = (present(beside) ? beside : installed).native();
    std::string cause;
    if (void *entry = LYModuleEntry(path, LYProgramEntryName, &cause))
        return reinterpret_cast<LYProgramEntry>(entry);
    *failure = LYFileErrorWords("无法载入岚页的程序模块", path, cause);
    return nullptr;
}

// The application and import modes, from the program's module.
int runProgram(int argc, char **argv, bool import) {
    std::string failure;
    const LYProgramEntry entry = programEntry(&failure);
    if (!entry) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        return 1;
    }
    return entry(argc, argv, import);
}

} // namespace

int main(int argc, char **argv) {
    const LYLaunch launch = LYReadCommandLine(argc, argv);
    switch (launch.mode) {
    case LYLaunchMode::Guardian:
        return runGuardian(launch);
    case LYLaunchMode::Import:
        return runProgram(argc, argv, true);
    case LYLaunchMode::Refusal:
        std::fputs("此构建不支持该命令行参数。\n", stderr);
        return 64;
    case LYLaunchMode::Application:
        break;
    }
    return runProgram(argc, argv, false);
}
