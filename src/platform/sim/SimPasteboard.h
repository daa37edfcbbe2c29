#pragma once

#include "platform/Pasteboard.h"

#include <optional>

// A pasteboard that keeps its text in memory and can be told to refuse writes.
class SimPasteboard : public Pasteboard {
  public:
    void refuseWrites(bool refuse) { refusing_ = refuse; }
    // The text on the pasteboard; empty when it holds nothing.
    std::optional<QString> string() const { return text_; }

    void clear() override { text_.reset(); }
    bool setString(const QString &text) override;

  private:
    std::optional<QString> text_;
    bool refusing_ = false;
};
