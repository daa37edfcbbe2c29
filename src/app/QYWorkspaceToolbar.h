#pragma once

#include "app/QYMenuCommands.h"

#include <QStringList>

class QAbstractButton;

// One toolbar item: its label, tooltip and the button that stands for it.
struct QYToolbarItem {
    QString identifier;
    QString label;
    QString toolTip;
    QAbstractButton *button = nullptr; // owned by the caller
};

// The items of the workspace window's toolbar. Qt windows here carry no
// toolbar; the one item that survives is the "save" item's button, which the
// layouts page shows (its title and tooltip follow the selection there).
class QYWorkspaceToolbar {
  public:
    static inline const QString kIdentifier = QStringLiteral("WindowLayouts");
    static inline const QString kFlexibleSpace = QStringLiteral("NSToolbarFlexibleSpaceItem");

    static QStringList allowedItemIdentifiers();
    static QStringList defaultItemIdentifiers();
    static QYToolbarItem itemForItemIdentifier(const QString &identifier, const QYMenuCommands &commands);
};
