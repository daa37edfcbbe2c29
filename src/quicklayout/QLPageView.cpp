/*
 * Builds a page with a heading, a scrolling list of cards and a status line, plus a capture button
 * on the region page. The owner fills the list through clearRows, addRow and addHint, and clicks
 * come back through the callbacks with the row's id. Callbacks are looked up at the click, so they
 * may be set after construction and may stay empty.
 */
#include "quicklayout/QLPageView.h"

#include "base/LYNumberText.h"
#include "quicklayout/LYRegionMapView.h"
#include "quicklayout/QLGeometry.h"
#include "ui/QYAction.h"
#include "ui/QYLabel.h"
#include "ui/QYPin.h"
#include "ui/QYSurface.h"
#include "ui/QYText.h"

#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Right edge of the key buttons, and their width unless a key's name needs more.
constexpr double kKeyRight = 14;
constexpr double kKeyWidth = 178;

QYLabel *secondary(const QString &text, double size) {
    return QYText(text, QYColorRole::SecondaryLabel, size, QFont::Normal);
}

// A label that gives way first when its row runs short of room.
QYLabel *yielding(QYLabel *label) {
    // Ignored drops the text's size hint from the layout, so a long text cannot force its row
    // wider.
    QSizePolicy policy = label->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    label->setSizePolicy(policy);
    return label;
}

} // namespace

QString QLRegionSummary(const QJsonObject &region) {
    const QRectF rect = QLReadRect(region.value("rect").toObject());
    // Any placement other than "original", a missing one included, counts as the current display.
    // A fixed 800 by 600 region without placement reads "800 × 600 · 当前显示器 · 固定尺寸".
    const bool original = region.value("placement").toString() == QLatin1String("original");
    return QStringLiteral("%1 × %2 · %3 · %4")
        .arg(LYFormatFixed(rect.width(), 0), LYFormatFixed(rect.height(), 0),
             original ? QStringLiteral("模板显示器") : QStringLiteral("当前显示器"),
             QLRegionScales(region) ? QStringLiteral("按比例适配") : QStringLiteral("固定尺寸"));
}

QLPageView::QLPageView(bool regions) : regions_(regions) {
    QYPlace(QYText(regions ? QStringLiteral("自定义布局") : QStringLiteral("快捷布局"), std::nullopt, 26,
                   QFont::DemiBold),
            this, 28, 16, 650, 36);
    QYPlace(secondary(regions ? QStringLiteral(
                                    "从窗口取样为通用模式；按快捷键，把当前活动窗口放到保存的位置和大小。")
                              : QStringLiteral("为常用位置设置快捷键；操作当前活动窗口，预留菜单栏与 Dock。"),
                      12),
            this, 29, 61, 730, 24);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Makes the list follow the viewport's width, which is needed because the horizontal scroll
    // bar is off.
    scroll->setWidgetResizable(true);
    // No background of its own: the page shows through.
    scroll->viewport()->setAutoFillBackground(false);
    list_ = new QWidget;
    list_->setAutoFillBackground(false);
    stack_ = new QVBoxLayout(list_);
    stack_->setSpacing(8);
    stack_->setContentsMargins(3, 3, 3, 12);
    // Keeps a few cards together at the top instead of spreading them over the height.
    stack_->setAlignment(Qt::AlignTop);
    scroll->setWidget(list_);
    // The list starts lower on the region page to clear the capture button, which takes up 103 to
    // 135. The 74 below leaves room for the status line, whose top is 19 + 38 = 57 above the
    // bottom edge.
    QYStretch(scroll, this, 25, regions ? 144 : 103, 25, 74);

    status_ = yielding(secondary(kStatusHint, 11));
    status_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QYPin(status_, this, {.left = 29, .right = 29, .bottom = 19, .height = 38});

    if (regions) {
        capture_ = QYAction(QStringLiteral("从现有窗口新建布局…"), QStringLiteral("plus"));
        connect(capture_, &QPushButton::clicked, this, [this] {
            if (onCapture)
                onCapture();
        });
        QYPlace(capture_, this, 28, 103, 230, 32);
    }
}

void QLPageView::clearRows() {
    // takeAt hands over only the layout item, so the widget has to be deleted as well. Both go at
    // once, hints included, and pointers to widgets of earlier rows are invalid afterwards.
    while (QLayoutItem *item = stack_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void QLPageView::addHint(const QString &text) {
    stack_->addWidget(secondary(text, 13));
}

void QLPageView::addRow(const Row &row) {
    auto *card = new QYSurface;
    card->setCornerRadius(10);
    card->setFixedHeight(row.region ? 112 : 62);
    stack_->addWidget(card);

    QPushButton *key = QYAction(row.keyText, QStringLiteral("keyboard"));
    // The delete button of a region row gets the same object name, so the name alone does not tell
    // the two apart.
    key->setObjectName(row.id);
    // The id is captured by value because row is only a reference and may be gone by the time of
    // the click.
    connect(key, &QPushButton::clicked, this, [this, id = row.id] {
        if (onEdit)
            onEdit(id);
    });
    // A name with the keys to press here can outgrow the width: the button grows leftwards.
    const double keyWidth = std::max(kKeyWidth, double(key->sizeHint().width()));
    QYPin(key, card, {.top = 15, .right = kKeyRight, .width = keyWidth, .height = 30});

    QYLabel *title = yielding(QYText(row.title, std::nullopt, 13, QFont::Medium));
    title->setToolTip(QYPlainToolTip(row.title));
    // A region's title starts to the right of the map, which ends at 15 + 94 = 109.
    const double leading = row.region ? 124 : 18;
    // The right inset follows the button's actual width: 14 + 178 + 12 = 204 normally, 246 when
    // the button needs 220.
    QYPin(title, card, {.left = leading, .top = 20, .right = kKeyRight + keyWidth + 12, .height = 22});
    if (row.region)
        regionParts(card, row);
}

// Needs row.region to be set, as it is dereferenced without a test; addRow calls it only then.
void QLPageView::regionParts(QWidget *card, const Row &row) {
    auto *map = new QLPreview;
    map->setScreen(QLReadRect(row.region->value("screen").toObject()));
    map->setTarget(QLReadRect(row.region->value("rect").toObject()));
    QYPlace(map, card, 15, 13, 94, 76);

    QYLabel *detail = yielding(secondary(row.detail, 11));
    detail->setToolTip(QYPlainToolTip(row.detail));
    // Sits 4 points below the title, which spans 20 to 42 in the card.
    QYPin(detail, card, {.left = 124, .top = 20 + 22 + 4, .right = 210, .height = 19});

    QPushButton *remove = QYAction(QStringLiteral("删除"), QStringLiteral("trash"));
    remove->setObjectName(row.id);
    connect(remove, &QPushButton::clicked, this, [this, id = row.id] {
        if (onRemove)
            onRemove(id);
    });
    // Top 58 is 13 points below the key button, and both share the right edge.
    QYPin(remove, card, {.top = 15 + 30 + 13, .right = kKeyRight, .width = 82, .height = 28});

    QYPlace(secondary(QLRegionSummary(*row.region), 11), card, 124, 77, 430, 20);
}
