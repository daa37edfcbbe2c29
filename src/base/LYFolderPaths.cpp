/*
 * Works out where the program's data, configuration and state folders lie, from the XDG variables
 * or else from defaults below the home folder. It handles paths as text only: no folder is created
 * or checked for existence, and symbolic links are not resolved.
 */
#include "base/LYFolderPaths.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char LYProgramFolderName[] = "/岚页";

// The entry belongs to the C library and a later lookup may overwrite it, so the folder is copied
// into a string at once.
std::string accountHome() {
    const passwd *entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir && entry->pw_dir[0] ? entry->pw_dir : "/";
}

} // namespace

std::string LYCleanPath(const std::string &path) {
    if (path.empty())
        return path;
    const bool absolute = path[0] == '/';
    std::vector<std::string> parts;
    for (size_t start = 0; start <= path.size();) {
        // Without a further slash, find gives npos and min cuts it to the size; start then passes
        // the end and the loop stops.
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        // A ".." removes the name before it, but stays when there is none to remove: "a/../../b"
        // becomes "../b".
        if (part == ".." && !parts.empty() && parts.back() != "..")
            parts.pop_back();
        else
            parts.push_back(part);
    }
    std::string clean = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i)
        clean += (i > 0 ? "/" : "") + parts[i];
    return clean.empty() ? "." : clean;
}

std::string LYHomeFolderPath() {
    const char *home = std::getenv("HOME");
    return LYCleanPath(home && home[0] ? home : accountHome());
}

std::string LYEnvironmentFolderPath(const char *variable, const char *fallbackBelowHome) {
    // An unset or empty variable takes the fallback too.
    const char *value = std::getenv(variable);
    // XDG says relative values are invalid and must be ignored.
    if (value && value[0] == '/')
        return LYCleanPath(value);
    return LYHomeFolderPath() + "/" + fallbackBelowHome;
}

std::string LYDataFolderPath() {
    return LYEnvironmentFolderPath("XDG_DATA_HOME", ".local/share") + LYProgramFolderName;
}

std::string LYConfigFolderPath() {
    return LYEnvironmentFolderPath("XDG_CONFIG_HOME", ".config") + LYProgramFolderName;
}

std::string LYStateFolderPath() {
    return LYEnvironmentFolderPath("XDG_STATE_HOME", ".local/state") + LYProgramFolderName;
}
