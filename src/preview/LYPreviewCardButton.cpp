#include "preview/LYPreviewCardButton.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

// A push button whose value says whether its card is the selection.
class CardButtonAccessible : public QAccessibleWidget {
  public:
    explicit CardButtonAccessible(LYPreviewCardButton *button)
        : QAccessibleWidget(button, QAccessible::Button) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value)
            return button()->accessibilityValue();
        return QAccessibleWidget::text(kind);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override {
        if (name == pressAction())
            button()->click();
    }

  private:
    LYPreviewCardButton *button() const { return static_cast<LYPreviewCardButton *>(widget()); }
};

QAccessibleInterface *cardButtonAccessible(const QString &, QObject *object) {
    auto *button = qobject_cast<LYPreviewCardButton *>(object);
    return button ? new CardButtonAccessible(button) : nullptr;
}

} // namespace

LYPreviewCardButton::LYPreviewCardButton(qint64 tag, QWidget *parent) : QAbstractButton(parent), tag_(tag) {
    static const bool installed = [] {
        QAccessible::installFactory(cardButtonAccessible);
        return true;
    }();
    (void)installed;
    setFocusPolicy(Qt::NoFocus);
    // Takes the pointer's moves only to pass them on (a button ignores moves
    // without a press), so hovering over the card reaches the cards view.
    setMouseTracking(true);
}

// The card under it is drawn by the cards view.
void LYPreviewCardButton::paintEvent(QPaintEvent *) {}
