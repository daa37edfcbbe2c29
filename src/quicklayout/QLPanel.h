#pragma once

#include <QDialog>
#include <functional>

// A titled sheet of the quick layout with a content area of a fixed size,
// window-modal on its host so that it counts as the host's attached sheet
// (without a host it stands alone). It has no close button; Escape asks
// onCancel, and the owner closes it. Main thread only.
class QLPanel : public QDialog {
    Q_OBJECT
  public:
    QLPanel(const QString &title, QSize content, QWidget *host);

    std::function<void()> onCancel;

    // Escape asks to cancel; the owner decides.
    void reject() override;
};
