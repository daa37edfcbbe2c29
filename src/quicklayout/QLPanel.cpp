/*
 * Sets up a fixed-size dialog, modal only when it has a host; reject() skips QDialog's own
 * handling, so the panel stays open.
 */
#include "quicklayout/QLPanel.h"

#include "ui/QYOwnWindow.h"

QLPanel::QLPanel(const QString &title, QSize content, QWidget *host)
    : QDialog(host, Qt::Dialog | Qt::Sheet | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    QYRegisterWindow(this, QYWindowKind::Regular);
    setWindowTitle(title);
    setWindowModality(host ? Qt::WindowModal : Qt::NonModal);
    setFixedSize(content);
}

void QLPanel::reject() {
    if (onCancel)
        onCancel();
}
