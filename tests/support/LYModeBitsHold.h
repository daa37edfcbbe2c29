#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

// Root passes a folder's or file's mode bits by its capabilities; for its
// lifetime the calling thread (the manual dispatch engine runs everything on
// it) keeps to them as any other user does, so a read-only folder refuses
// root's writes too. Capabilities belong to each thread, and only the
// effective set shrinks: the destructor takes them back.
class LYModeBitsHold {
  public:
    LYModeBitsHold() {
        if (::syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct held[2] = {saved_[0], saved_[1]};
        held[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        dropped_ = ::syscall(SYS_capset, &header_, held) == 0;
    }
    ~LYModeBitsHold() {
        if (dropped_)
            ::syscall(SYS_capset, &header_, saved_);
    }
    LYModeBitsHold(const LYModeBitsHold &) = delete;
    LYModeBitsHold &operator=(const LYModeBitsHold &) = delete;

  private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool dropped_ = false;
};
