#include "preview/LYPreviewPanel.h"

#include "platform/OwnWindows.h"
#include "platform/WindowServer.h"
#include "ui/QYOwnWindow.h"

LYPreviewPanel *LYCreatePreviewPanel(bool acceptsKeyboard) {
    auto *panel = QYMakeWindow<LYPreviewPanel>(acceptsKeyboard ? QYWindowKind::KeyPanel : QYWindowKind::Panel,
                                               acceptsKeyboard);
    // Clear: the owner's content gives the background and its rounded shape.
    panel->setAttribute(Qt::WA_TranslucentBackground);
    panel->setAttribute(Qt::WA_NoSystemBackground);
    // Stays up while another program is active.
    panel->setAttribute(Qt::WA_MacAlwaysShowToolWindow);
    // Hover reaches the cards without a button held.
    panel->setMouseTracking(true);
    QYSetWindowLevel(panel, LYStatusWindowLevel);
    QYSetCollectionBehavior(panel, LYWindowCollectionCanJoinAllSpaces | LYWindowCollectionIgnoresCycle |
                                       LYWindowCollectionFullScreenAuxiliary);
    return panel;
}
