#pragma once

#include <csignal>
#include <sys/resource.h>

// Makes every file write beyond `bytes` fail with EFBIG for its lifetime: a
// full disk that works for root as well as for other users.
class LYFileSizeLimit {
  public:
    explicit LYFileSizeLimit(rlim_t bytes) {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limited = previous_;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~LYFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    LYFileSizeLimit(const LYFileSizeLimit &) = delete;
    LYFileSizeLimit &operator=(const LYFileSizeLimit &) = delete;

  private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};
