#pragma once

#include <string>
#include <string_view>

// Text from a file, a key, a path or a person set into a message (an alert,
// a run-log line, standard error): the characters that would rewrite the
// message around it are written as escapes, so that it stays one line, reads
// in its own order and shows what is really there. They are the control
// characters (\n, \r, \t, else \u001B, \u0085, ...), the line and paragraph
// separators, and the bidirectional formatting characters (embeddings,
// overrides, isolates and the direction marks), which would show the rest of
// the line mirrored. Bytes that are not UTF-8 are written as \xFF. Everything
// else stays as it is. Without Qt, for the process entry too.
std::string LYEchoedUtf8(std::string_view text);
