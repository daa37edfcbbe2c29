/*
 * Declares the display interface over a simulated desktop; the object keeps no display state of
 * its own, so several instances over one desktop see the same displays and share its one open
 * transaction.
 */
#pragma once

#include "platform/Displays.h"

class SimDesktop;

// Displays over the simulated desktop.
class SimDisplays : public Displays {
  public:
    explicit SimDisplays(SimDesktop &desktop) : desktop_(desktop) {}

    int activeDisplayList(QList<quint32> *displays) override;
    quint32 mainDisplay() override;
    QString uuid(quint32 display) override;
    QRectF bounds(quint32 display) override;
    double rotation(quint32 display) override;
    bool isInMirrorSet(quint32 display) override;
    quint32 mirrorsDisplay(quint32 display) override;
    QList<LYScreen> screens() override;
    int beginConfiguration(quint64 *transaction) override;
    int configureOrigin(quint64 transaction, quint32 display, qint32 x, qint32 y) override;
    int cancelConfiguration(quint64 transaction) override;
    int completeConfiguration(quint64 transaction, LYDisplayConfigureScope scope) override;

  private:
    // Not owned; the desktop must outlive this object.
    SimDesktop &desktop_;
};
