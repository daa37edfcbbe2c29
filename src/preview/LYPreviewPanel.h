#pragma once

#include <QString>
#include <QWidget>

// The floating panel that holds the window cards of the window switcher and
// the Dock preview: borderless, not opaque (its owner's content draws the
// background), above regular windows at the status level, in every Space and
// over full-screen windows, left out of the window cycle, never the main
// window. Its owner sets the content, title, frame, accessible name and value.
class LYPreviewPanel : public QWidget {
    Q_OBJECT
  public:
    // Use LYCreatePreviewPanel, which registers the panel with the program's windows.
    explicit LYPreviewPanel(bool acceptsKeyboard);

    bool acceptsKeyboard() const { return acceptsKeyboard_; }
    // Whether the panel may become the key window: only when it accepts the
    // keyboard, and even then without activating the program.
    bool canBecomeKeyWindow() const { return acceptsKeyboard_; }
    bool canBecomeMainWindow() const { return false; }
    // What screen readers read as the panel's value (the window switcher's
    // position and selected window), as plain text.
    const QString &accessibilityValue() const { return accessibilityValue_; }
    void setAccessibilityValue(const QString &value) { accessibilityValue_ = value; }

  private:
    const bool acceptsKeyboard_;
    QString accessibilityValue_;
};

// A new panel, hidden, registered as one of the program's windows. The window
// switcher asks for the keyboard (it makes the panel key while it cycles); the
// Dock preview does not. The caller owns the panel.
LYPreviewPanel *LYCreatePreviewPanel(bool acceptsKeyboard);
