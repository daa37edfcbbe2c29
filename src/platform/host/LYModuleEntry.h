#pragma once

#include <string>

// The entry of one of the program's modules (a shared object it loads
// itself: the program, the HTTP client), or null with *cause saying why in
// the interface's language. The module is loaded only once it is known that
// the loader can map it whole: a readable regular file, an ELF shared object
// for this process's machine, whose program headers and segments all lie
// within the file. The loader maps segments without reading them, so one
// beyond the end of a cut-short file would fault (SIGBUS) when first touched,
// and a FIFO in its place would block the loader's open for good. The module
// stays loaded. Without Qt; any thread.
void *LYModuleEntry(const std::string &path, const char *entry, std::string *cause);
