/*
 * Both requests go through change(), which counts the attempt first and then either fails with the
 * set reason or stores the new status.
 */
#include "platform/sim/SimLoginItem.h"

bool SimLoginItem::registerItem(LYError *error) {
    return change(LYLoginItemStatus::Enabled, error);
}

bool SimLoginItem::unregisterItem(LYError *error) {
    return change(LYLoginItemStatus::NotRegistered, error);
}

bool SimLoginItem::change(LYLoginItemStatus status, LYError *error) {
    ++changeCalls_;
    if (failure_)
        return LYFail(error, QStringLiteral("SimLoginItem"), 1, *failure_);
    status_ = status;
    return true;
}
