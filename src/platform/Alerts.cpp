/*
 * Asks a two-button question through runModal; any index but 0 counts as refusal.
 */
#include "platform/Alerts.h"

bool Alerts::confirm(const QString &message, const QString &detail, const QString &confirmButton,
                     const QString &cancelButton) {
    return runModal(LYAlert{message, detail, {confirmButton, cancelButton}}) == 0;
}
