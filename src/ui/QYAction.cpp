#include "ui/QYAction.h"

#include "ui/QYFont.h"
#include "ui/QYSymbol.h"

QPushButton *QYAction(const QString &title, const QString &symbolName) {
    auto *button = new QPushButton(title);
    button->setFont(QYSystemFont(13));
    const QIcon symbol = QYSymbolIcon(symbolName);
    if (!symbol.isNull()) {
        button->setIcon(symbol);
        button->setIconSize(QSize(14, 14));
        // The image has no accessibility node of its own here; the button
        // carries its description.
        button->setAccessibleDescription(title);
    }
    return button;
}
