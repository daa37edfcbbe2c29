#pragma once

#include "platform/Pasteboard.h"

// The desktop's clipboard through Qt.
class LYHostPasteboard : public Pasteboard {
  public:
    void clear() override;
    bool setString(const QString &text) override;
};
