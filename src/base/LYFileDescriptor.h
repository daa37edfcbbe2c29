#pragma once

#include <unistd.h>
#include <utility>

// Closes a descriptor on every path out of a function. Without Qt.
class LYFileDescriptor {
  public:
    explicit LYFileDescriptor(int fd) : fd_(fd) {}
    ~LYFileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    LYFileDescriptor(const LYFileDescriptor &) = delete;
    LYFileDescriptor &operator=(const LYFileDescriptor &) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};
