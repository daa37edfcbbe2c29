#include "platform/host/http/LYHostHttpClient.h"

// The HTTP client's module, loaded by LYHostHttpModule, exports its
// entry alone.
extern "C" [[gnu::visibility("default")]] HttpClient *LYMakeHttpClient() {
    return new LYHostHttpClient;
}
