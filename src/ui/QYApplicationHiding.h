#pragma once

#include "base/LYNotificationCenter.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class Workspace;

// The program's document windows follow its hidden state, whoever hid it
// (its menu, the Dock preview, a window action): when the workspace reports
// the program hidden, its regular windows on screen are ordered out, and when
// it reports it shown again those come back where they were (or where the
// window server moved them meanwhile, their display gone). Panels stay, so
// an overlay goes on working while the program is hidden; closed and
// minimized windows stay as they are. Main thread only; without a workspace
// it does nothing.
class QYApplicationHiding {
  public:
    QYApplicationHiding();
    ~QYApplicationHiding();
    QYApplicationHiding(const QYApplicationHiding &) = delete;
    QYApplicationHiding &operator=(const QYApplicationHiding &) = delete;

  private:
    void hidden();
    void shown();

    Workspace *workspace_;
    QList<LYNotificationCenter::Token> tokens_;
    QList<QPointer<QWidget>> ordered_; // the windows the last hide ordered out
};
