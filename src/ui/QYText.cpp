#include "ui/QYText.h"

#include "ui/QYFont.h"
#include "ui/QYLabel.h"

#include <QTextDocument>

QYLabel *QYText(const QString &text, std::optional<QYColor> color, double fontSize, QFont::Weight weight) {
    auto *label = new QYLabel(text.isNull() ? QStringLiteral("") : text);
    label->setFont(QYSystemFont(fontSize, weight));
    label->setTextColor(color.value_or(QYColorRole::Label));
    return label;
}

QString QYPlainToolTip(const QString &text) {
    return Qt::mightBeRichText(text) ? QStringLiteral("<span>%1</span>").arg(text.toHtmlEscaped()) : text;
}
