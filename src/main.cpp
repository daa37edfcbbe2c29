#include "app/LYCommandLine.h"
#include "platform/host/LYHostProcesses.h"
#include "platform/sim/SimSymbolicHotKeys.h"
#include "program.h"
#include "windowswitcher/LYHotkeyGuardian.h"

#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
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

// The program's module: beside the executable in a build, in its library
// folder once installed. Looked up from the executable's own path, as a
// sanitizer's interception of dlopen hides the executable's search path.
void *openProgramModule() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    for (const std::filesystem::path &place : {folder, folder / LY_INSTALLED_MODULE_FOLDER})
        if (void *module = dlopen((place / LYProgramModule).c_str(), RTLD_LAZY | RTLD_LOCAL))
            return module;
    return nullptr;
}

// The application and import modes, from the program's module.
int runProgram(int argc, char **argv, bool import) {
    void *module = openProgramModule();
    auto entry = module ? reinterpret_cast<LYProgramEntry>(dlsym(module, LYProgramEntryName)) : nullptr;
    if (!entry) {
        std::fprintf(stderr, "无法载入岚页的程序模块：%s\n", dlerror());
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
