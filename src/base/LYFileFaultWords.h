#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

// Why a file could not be used, in the interface's language, without Qt (the
// process entry says it too): UTF-8 texts, which LYJsonFile.h's QString
// forms wrap.

// The cause an errno value stands for (the system's own text, with the
// number, for the rare ones).
std::string LYSystemErrorWords(int code);

// What stands where a regular file was expected (a folder, a FIFO, ...), by
// its file mode.
std::string LYNotRegularWords(mode_t mode);

// "<attempt>“<path>”：<reason>", the path echoed (LYEchoedUtf8).
std::string LYFileErrorWords(std::string_view attempt, std::string_view path, std::string_view reason);
