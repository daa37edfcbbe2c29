#pragma once

#include <QtGlobal>
#include <bitset>
#include <initializer_list>

// A set of 16-bit key codes that never allocates: one bit per code. The tap
// callback records and forgets keys in it on every swallowed key.
class LYKeyCodeSet {
  public:
    LYKeyCodeSet() = default;
    LYKeyCodeSet(std::initializer_list<quint16> codes) {
        for (const quint16 code : codes)
            insert(code);
    }

    bool contains(quint16 code) const { return bits_.test(code); }
    // 1 when code was in the set, as std::set answers.
    std::size_t count(quint16 code) const { return contains(code) ? 1 : 0; }
    void insert(quint16 code) {
        if (!contains(code)) {
            bits_.set(code);
            ++size_;
        }
    }
    // 1 when code was removed, 0 when it was not in the set.
    std::size_t erase(quint16 code) {
        if (!contains(code))
            return 0;
        bits_.reset(code);
        --size_;
        return 1;
    }
    bool empty() const { return size_ == 0; }
    void clear() {
        if (size_ > 0)
            bits_.reset();
        size_ = 0;
    }

    bool operator==(const LYKeyCodeSet &other) const { return size_ == other.size_ && bits_ == other.bits_; }

  private:
    std::bitset<65536> bits_;
    std::size_t size_ = 0;
};
