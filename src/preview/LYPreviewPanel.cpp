#include "preview/LYPreviewPanel.h"

#include "platform/OwnWindows.h"
#include "platform/WindowServer.h"
#include "ui/QYOwnWindow.h"
#include "ui/QYVisualEffectView.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

// A window whose value is the one its owner set.
class PanelAccessible : public QAccessibleWidget {
  public:
    explicit PanelAccessible(LYPreviewPanel *panel) : QAccessibleWidget(panel, QAccessible::Window) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value)
            return static_cast<LYPreviewPanel *>(widget())->accessibilityValue();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface *panelAccessible(const QString &, QObject *object) {
    auto *panel = qobject_cast<LYPreviewPanel *>(object);
    return panel ? new PanelAccessible(panel) : nullptr;
}

} // namespace

LYPreviewPanel::LYPreviewPanel(bool acceptsKeyboard) : acceptsKeyboard_(acceptsKeyboard) {
    static const bool installed = [] {
        QAccessible::installFactory(panelAccessible);
        return true;
    }();
    (void)installed;
}

LYPreviewPanel *LYCreatePreviewPanel(bool acceptsKeyboard) {
    auto *panel = QYMakeWindow<LYPreviewPanel>(acceptsKeyboard ? QYWindowKind::KeyPanel : QYWindowKind::Panel,
                                               acceptsKeyboard);
    // Clear: the owner's content, a visual-effect view, gives the background
    // and its rounded shape.
    panel->setAttribute(Qt::WA_TranslucentBackground);
    QYSetWindowCornerRadius(panel, QYVisualEffectView::CornerRadius);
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
