#pragma once

#include "platform/LYAXElement.h"

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <utility>
#include <vector>

// The frames windows had before the quick layout last changed them, so that
// "previous" can go back, and applying "previous" remembers the frame it left.
// One entry per window, oldest first, at most 100: another application's
// window by process and Accessibility element (its entry stays until pushed
// out), one of the program's own windows held weakly, so a closed window has
// no entry. Main thread only.
class QLPreviousStack {
  public:
    static constexpr std::size_t kCapacity = 100;

    std::optional<QRectF> frameOf(qint32 pid, const LYAXElement &window) const;
    std::optional<QRectF> frameOf(const QWidget *window) const;
    // Another application's windows with a remembered frame, for the worker.
    std::vector<std::pair<LYAXElement, QRectF>> framesOf(qint32 pid) const;

    // Replaces the window's entry with a newest one holding before.
    void remember(qint32 pid, const LYAXElement &window, const QRectF &before);
    void remember(qint32 pid, QWidget *window, const QRectF &before);

    std::size_t size() const;

  private:
    struct Entry {
        qint32 pid = 0;
        LYAXElement element;
        bool local = false;
        QPointer<QWidget> localWindow;
        QRectF rect;
    };

    void push(Entry entry);

    std::vector<Entry> entries_;
};
