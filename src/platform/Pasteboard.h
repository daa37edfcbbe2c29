#pragma once

#include <QString>

// The general pasteboard (the clipboard). Main thread only.
class Pasteboard {
  public:
    virtual ~Pasteboard() = default;

    // Removes whatever the pasteboard holds.
    virtual void clear() = 0;
    // Puts the text on the pasteboard as plain text; false when it was refused.
    virtual bool setString(const QString &text) = 0;
};
