/*
 * Draws one page of candidates as a rounded dark window and reports clicks, page steps, closing
 * and scrolling through callbacks. render does the whole job: it deletes the old child widgets,
 * sizes the window by the number of entries, lays out the new content, then places and shows the
 * window. Neither the list nor the page number is kept, so a change of either needs another
 * render.
 */
#include "appswitcher/LYAppBarPanel.h"

#include "appswitcher/LYKeyAssignment.h"
#include "base/QYIsolatedName.h"
#include "platform/Displays.h"
#include "platform/EventTap.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "ui/QYAction.h"
#include "ui/QYFont.h"
#include "ui/QYLabel.h"
#include "ui/QYOwnWindow.h"
#include "ui/QYPin.h"
#include "ui/QYText.h"

#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPushButton>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

// Positions are given from the bottom left of the content; Qt counts from the
// top left.
void placeFromBottom(QWidget *view, QWidget *parent, double height, double x, double y, double w, double h) {
    // Qt wants the distance from the top to the view's upper edge: in a panel 199 high, y 16 and h
    // 20 give 199 - 16 - 20 = 163.
    QYPlace(view, parent, x, height - y - h, w, h);
}

QYLabel *centred(QYLabel *label) {
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

LYAppBarPanel::LYAppBarPanel() {
    // Lets the corners outside the rounded shape of paintEvent stay clear.
    setAttribute(Qt::WA_TranslucentBackground);
    // The panel is a dark HUD in light and dark appearance alike: light text.
    QPalette hud = palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        hud.setColor(role, QColor(245, 245, 247));
    hud.setColor(QPalette::PlaceholderText, QColor(245, 245, 247, 150));
    // Its buttons are dark too, or the light titles vanish on the style's light face.
    hud.setColor(QPalette::Button, QColor(72, 72, 76));
    // Qt hands a parent's palette down to its children, so setting it once serves the widgets each
    // render adds.
    setPalette(hud);
    resize(int(Width), int(heightFor(0)));
}

double LYAppBarPanel::heightFor(qsizetype entries) {
    // Adding Columns - 1 rounds up: 11 entries give 20 / 10 = 2 rows and a height of 2 * 91 + 108
    // = 290. An empty page keeps one row, 199 high, which leaves room for its message.
    const qsizetype rows = std::max<qsizetype>(1, (entries + Columns - 1) / Columns);
    return double(rows) * RowHeight + FrameHeight;
}

void LYAppBarPanel::clear() {
    // Direct children only: deleting a widget deletes those below it, so a recursive list would
    // end up holding pointers to widgets already gone.
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        delete child;
}

void LYAppBarPanel::render(const QJsonArray &pageEntries, qint64 page, qint64 pageCount, bool preview,
                           int mode) {
    clear();
    previewMode_ = preview;
    // Outside the preview the window refuses focus, so the application in front keeps the keyboard
    // during a chord. Qt hides a window whose flags change, so the show() below is needed even
    // when the panel was already visible.
    setWindowFlag(Qt::WindowDoesNotAcceptFocus, !preview);
    const double height = heightFor(pageEntries.size());
    resize(int(Width), int(height));

    placeFromBottom(QYText(preview ? QStringLiteral("应用切换 · 外观预览") : QStringLiteral("应用切换"),
                           std::nullopt, 16, QFont::DemiBold),
                    this, height, 24, height - 40, 420, 24);
    if (preview) {
        setWindowTitle(QStringLiteral("应用条预览"));
        setAccessibleName(QStringLiteral("应用条外观预览，按 Escape 关闭"));
        QPushButton *close = QYAction(QStringLiteral("关闭预览"), {});
        connect(close, &QPushButton::clicked, this, [this] {
            if (onClose)
                onClose();
        });
        placeFromBottom(close, this, height, 648, height - 43, 94, 28);
    }
    for (qsizetype i = 0; i < pageEntries.size(); ++i)
        addEntry(pageEntries[i].toObject(), i, mode, height, preview);
    if (pageEntries.isEmpty())
        placeFromBottom(centred(QYText(QStringLiteral("此模式暂无应用，请在设置中添加应用或打开常用应用。"),
                                       std::nullopt, 13, QFont::Normal)),
                        this, height, 24, height / 2 - 8, 712, 24);
    placeFromBottom(QYText(preview ? QStringLiteral("按 Esc 关闭预览 · 此处只展示外观，不切换应用。")
                                   : QStringLiteral("按标注键或点击图标切换 · 松开修饰键取消 · Esc 取消"),
                           QYColorRole::SecondaryLabel, 11, QFont::Normal),
                    this, height, 24, 16, 510, 20);
    if (pageCount >= 2)
        addPageControls(page, pageCount);

    // The number of rows can differ from page to page, so the panel is centred anew on each
    // render.
    placeOnScreen(height);
    show();
    raise();
    if (preview)
        activateWindow();
}

void LYAppBarPanel::addEntry(const QJsonObject &entry, qsizetype index, int mode, double height,
                             bool preview) {
    // The division is done in whole numbers before the cast. Index 13 gives row 1 and column 3; in
    // a panel 290 high that makes baseY 290 - 130 - 91 = 69 and the icon's x 28 + 73 * 3 = 247.
    const double row = double(index / Columns);
    const double column = double(index % Columns);
    const double baseY = height - 130 - 91 * row;
    // Names come from other programs: one line each, kept to themselves.
    const QString name = QYIsolatedName(entry.value(QStringLiteral("name")).toString());
    // The same call with the same index within the page as in the tables of LYAppBarCandidates.
    // Both must agree, or the label would name a key that does not choose this entry.
    const QString key = LYKeyForEntry(entry, index, mode);
    const QString tip = QStringLiteral("%1 · %2").arg(name, key);

    const QPixmap image = QPixmap::fromImage(
        LYPlatform().workspace().iconForFile(entry.value(QStringLiteral("path")).toString()));
    // The preview gets a plain label, so there is nothing to click; only the button of a real
    // chord reports to onClick.
    QWidget *icon;
    if (preview) {
        auto *label = new QLabel;
        label->setPixmap(image.scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        icon = label;
    } else {
        auto *button = new QPushButton;
        button->setFlat(true);
        button->setIcon(image);
        button->setIconSize(QSize(48, 48));
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this, [this, index] {
            if (onClick)
                onClick(index);
        });
        icon = button;
    }
    icon->setObjectName(QStringLiteral("entryIcon"));
    // Qt shows a tooltip that looks like markup as rich text, and the name comes from another
    // program, hence the plain form.
    icon->setToolTip(QYPlainToolTip(tip));
    icon->setAccessibleName(tip);
    placeFromBottom(icon, this, height, 28 + 73 * column, baseY + 25, 48, 48);

    QYLabel *keyLabel = centred(QYText(key, std::nullopt, 11, QFont::DemiBold));
    keyLabel->setFont(QYMonospacedFont(11, QFont::DemiBold));
    keyLabel->setObjectName(QStringLiteral("entryKey"));
    placeFromBottom(keyLabel, this, height, 63 + 73 * column, baseY + 65, 21, 18);

    QYLabel *nameLabel = centred(QYText(name, std::nullopt, 10, QFont::Normal));
    nameLabel->setObjectName(QStringLiteral("entryName"));
    placeFromBottom(nameLabel, this, height, 17 + 73 * column, baseY + 7, 72, 17);
}

void LYAppBarPanel::addPageControls(qint64 page, qint64 pageCount) {
    const double height = this->height();
    QPushButton *previous = QYAction(QStringLiteral("‹"), {});
    // page counts from 0 and the label from 1: page 0 of 3 reads 1 / 3 with the back button off,
    // and page 2 turns the forward button off.
    previous->setEnabled(page > 0);
    connect(previous, &QPushButton::clicked, this, [this] {
        if (onPage)
            onPage(-1);
    });
    placeFromBottom(previous, this, height, 566, 13, 35, 25);
    QYLabel *label = centred(
        QYText(QStringLiteral("%1 / %2").arg(page + 1).arg(pageCount), std::nullopt, 11, QFont::Normal));
    label->setObjectName(QStringLiteral("pageLabel"));
    placeFromBottom(label, this, height, 603, 16, 56, 20);
    QPushButton *next = QYAction(QStringLiteral("›"), {});
    next->setEnabled(page + 1 < pageCount);
    connect(next, &QPushButton::clicked, this, [this] {
        if (onPage)
            onPage(1);
    });
    placeFromBottom(next, this, height, 662, 13, 35, 25);
}

// Centred in the visible frame of the first screen under the pointer, else of
// the main screen. The toolkit's screens use a bottom-left origin, the
// pointer and Qt a top-left one.
void LYAppBarPanel::placeOnScreen(double height) {
    const QList<LYScreen> screens = LYPlatform().displays().screens();
    if (screens.isEmpty())
        return;
    // The first screen serves as the main one, and its height converts between the two origins: at
    // 900 high, a pointer 100 from the top is 800 from the bottom.
    const double mainHeight = screens.first().frame.height();
    QRectF visible = screens.first().visibleFrame;
    if (const std::optional<QPointF> pointer = LYPlatform().eventTap().pointerLocation()) {
        const QPointF location(pointer->x(), mainHeight - pointer->y());
        // Tests the whole frame, so a pointer over the menu bar or the Dock still finds its
        // screen, though the panel is centred in the visible part.
        for (const LYScreen &screen : screens)
            if (screen.frame.contains(location)) {
                visible = screen.visibleFrame;
                break;
            }
    }
    // On a screen smaller than the panel its top left stays on the screen,
    // where the title and the first icons are.
    const double x = std::max(visible.x(), visible.x() + visible.width() / 2 - Width / 2);
    // With y pointing up, bottom() is the upper edge. A panel 290 high on a visible frame from 0
    // to 200 gets min(-45, -90) = -90, so its top sits at 200 and its lower part hangs off the
    // screen.
    const double y = std::min(visible.y() + visible.height() / 2 - height / 2, visible.bottom() - height);
    screenFrame_ = QRectF(x, y, Width, height);
    // Back to a top-left origin: with a main height of 900 and a panel from 350 to 640, Qt's y is
    // 900 - 640 = 260.
    QYSetWindowFrame(this, QRectF(QPointF(int(screenFrame_.x()), int(mainHeight - screenFrame_.bottom())),
                                  QSizeF(size())));
}

// Devices without pixel deltas report eighths of a degree, so a usual wheel notch of 120 becomes
// 15, well above the bar's ScrollThreshold.
void LYAppBarPanel::wheelEvent(QWheelEvent *event) {
    // Qt's positive wheel delta is a scroll up, as the scrolling delta Y is.
    if (onScroll)
        onScroll(event->pixelDelta().isNull() ? event->angleDelta().y() / 8.0 : event->pixelDelta().y());
}

// This fill is the window's whole background; its alpha of 225 out of 255 lets a little of what
// lies behind show through.
void LYAppBarPanel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), CornerRadius, CornerRadius);
    painter.fillPath(path, QColor(30, 30, 34, 225));
}
