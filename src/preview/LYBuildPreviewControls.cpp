/*
 * Replaces the child widgets laid over a cards view with a fresh set. The old children go first,
 * then the view's picker style selects one of two builders; each gets its card rects from the
 * layout functions, puts a button on every card it lays out and hands the rects to the view at the
 * end. Both keep that list indexed by item, so entry 5 belongs to item 5 on whatever page it is.
 * Indexes, texts and positions are fixed at build time, so a changed item list, selection or view
 * size needs another call.
 */
#include "preview/LYBuildPreviewControls.h"

#include "base/QYIsolatedName.h"
#include "preview/LYPreviewCardButton.h"
#include "preview/LYPreviewCardsView.h"
#include "preview/LYPreviewOwner.h"
#include "ui/QYAction.h"
#include "ui/QYText.h"

#include <QPushButton>
#include <algorithm>

namespace {

// Takes every direct child, whatever its type, so a widget parented to the view for another
// purpose would go too. A second call before the deletion finds the same children again, which
// does no harm because deleteLater may be called repeatedly.
void removeControls(LYPreviewCardsView &view) {
    const QList<QWidget *> controls = view.findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *control : controls) {
        control->hide();
        control->deleteLater();
    }
}

LYPreviewCardButton *addCardButton(LYPreviewCardsView &view, LYPreviewOwner &owner, qint64 index,
                                   const QRectF &frame) {
    auto *button = new LYPreviewCardButton(index, &view);
    button->setGeometry(frame.toRect());
    button->setAccessibilityValue(owner.selected() == index ? QStringLiteral("已选择") : QString());
    // The view as context ends the connection when the view goes; the lifetime token covers the
    // owner going first, since target is a plain pointer.
    QObject::connect(button, &QAbstractButton::clicked, &view,
                     [index, target = &owner, alive = owner.lifetime()] {
                         if (!alive.expired())
                             target->clickedWindow(index);
                     });
    button->show();
    return button;
}

void describe(QWidget &button, const QString &toolTip, const QString &label) {
    button.setToolTip(QYPlainToolTip(toolTip));
    button.setAccessibleName(label);
}

// Needs a pageSize above zero, as it divides by it. With 14 items, 6 a page and first at 12, page
// is 2 and pages is 19 / 6 = 3, so only the previous button is enabled.
void addPageButtons(LYPreviewCardsView &view, qint64 first, qint64 count, qint64 pageSize) {
    const qint64 page = first / pageSize;
    const qint64 pages = (count + pageSize - 1) / pageSize;
    const struct {
        qint64 step;
        const char *symbol;
        QString description, toolTip, label;
        double fromRight;
        bool enabled;
    } buttons[] = {
        {-1, "chevron.left", QStringLiteral("上一页"), QStringLiteral("上一页（Page Up）"),
         QStringLiteral("上一页窗口"), 128, page > 0},
        {1, "chevron.right", QStringLiteral("下一页"), QStringLiteral("下一页（Page Down）"),
         QStringLiteral("下一页窗口"), 44, page + 1 < pages},
    };
    for (const auto &spec : buttons) {
        QPushButton *button = QYAction(QString(), QString::fromLatin1(spec.symbol));
        button->setParent(&view);
        // The buttons span 128 to 102 and 44 to 18 from the right edge; the painter's page label
        // fits in the gap between them.
        button->setGeometry(QRectF(view.width() - spec.fromRight, view.height() - 46, 26, 26).toRect());
        button->setAccessibleDescription(spec.description);
        describe(*button, spec.toolTip, spec.label);
        button->setEnabled(spec.enabled);
        button->setFocusPolicy(Qt::NoFocus);
        QObject::connect(button, &QPushButton::clicked, &view,
                         [target = &view, step = spec.step] { target->changePageButton(step); });
        button->show();
    }
}

void buildPickerControls(LYPreviewCardsView &view, LYPreviewOwner &owner) {
    const WindowPickerLayout &layout = view.windowPickerLayout();
    const LYWindowItems &items = owner.items();
    const qint64 count = items.size();
    const qint64 first = std::max<qint64>(view.firstVisibleIndex(), 0);
    const qint64 visible = std::min(layout.pageSize, std::max<qint64>(count - first, 0));
    // Items off the page keep a null rect, so the list still has one entry per item.
    QList<QRectF> rects(count);
    for (qint64 i = 0; i < visible; ++i) {
        const qint64 index = first + i;
        const LYWindowItem &item = *items[index];
        rects[index] = LYWindowPickerCardRect(i, visible, layout);
        LYPreviewCardButton *button = addCardButton(view, owner, index, rects[index]);
        const QString &name = item.title.isEmpty() ? item.appName : item.title;
        const QString state = item.minimized ? QStringLiteral("，已最小化")
                              : item.hidden  ? QStringLiteral("，已隐藏")
                                             : QString();
        // The arguments are filled in together, so a title that contains %2 is not itself
        // expanded.
        describe(*button, QYIsolatedName(name), QStringLiteral("%1，%2%3").arg(name, item.appName, state));
    }
    view.setRects(std::move(rects));
    if (layout.pageSize > 0 && count > layout.pageSize)
        addPageButtons(view, first, count, layout.pageSize);
}

void buildDockControls(LYPreviewCardsView &view, LYPreviewOwner &owner) {
    const double height = owner.config().value(QStringLiteral("height")).toDouble();
    const LYWindowItems &items = owner.items();
    const qint64 count = items.size();
    QList<QRectF> rects;
    rects.reserve(count);
    for (qint64 i = 0; i < count; ++i) {
        const QRectF card = LYDockCardRect(i, count, owner.columns(), view.width(), height);
        // The whole card is stored, header included, though the button covers only the part below
        // it.
        rects.append(card);
        // Below the header: clicks on the icon and title reach the view itself.
        const QRectF body(card.x(), card.y() + 32, card.width(), height + 18);
        LYPreviewCardButton *button = addCardButton(view, owner, i, body);
        describe(
            *button,
            QStringLiteral("%1 · %2").arg(QYIsolatedName(items[i]->appName), QYIsolatedName(items[i]->title)),
            QStringLiteral("%1 · %2").arg(items[i]->appName, items[i]->title));
    }
    view.setRects(std::move(rects));
}

} // namespace

void LYBuildPreviewControls(LYPreviewCardsView *view, LYPreviewOwner *owner) {
    if (!view)
        return;
    removeControls(*view);
    if (!owner) {
        view->setRects({});
        return;
    }
    if (view->windowPickerStyle())
        buildPickerControls(*view, *owner);
    else
        buildDockControls(*view, *owner);
}
