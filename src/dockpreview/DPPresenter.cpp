/*
 * Builds, places, hides and freezes the one panel that shows the Dock preview. render fills the
 * panel and ends in position, which computes the frame, brings the window up and reports through
 * onPlaced; orderOut empties and hides it but keeps the panel object for the next render. picker_
 * is the current cards view, null while the media card or nothing is shown, so freeze, redrawCards
 * and revealCards test it. freeze swaps the owner behind that view, and the next render or
 * orderOut drops the frozen copy.
 */
#include "dockpreview/DPPresenter.h"

#include "dockpreview/DPFrozenOwner.h"
#include "dockpreview/DPPlacement.h"
#include "platform/Displays.h"
#include "platform/OwnWindows.h"
#include "platform/Platform.h"
#include "platform/WindowServer.h"
#include "preview/LYBuildPreviewControls.h"
#include "preview/LYPreviewCardsView.h"
#include "preview/LYPreviewOwner.h"
#include "preview/LYPreviewPanel.h"
#include "ui/QYFont.h"
#include "ui/QYOwnWindow.h"
#include "ui/QYVisualEffectView.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// The content of a hidden panel.
void emptyContent(QWidget *panel) {
    // Deletion waits for the event loop, so the old children still exist when this returns and
    // callers must reset picker_ themselves.
    for (QWidget *child : panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->deleteLater();
}

void disableControls(QWidget *view) {
    for (QAbstractButton *control : view->findChildren<QAbstractButton *>())
        control->setEnabled(false);
}

} // namespace

DPPresenter::DPPresenter(LYPreviewOwner &owner) : owner_(owner) {}

// Defined here because the header only forward-declares the panel and frozen owner types, and
// unique_ptr needs them complete to delete them.
DPPresenter::~DPPresenter() = default;

qint64 DPPresenter::render(const Content &content) {
    const QList<LYScreen> screens = LYPlatform().displays().screens();
    const std::optional<LYScreen> screen = DPPreviewScreen(content.target, screens);
    const double height = content.config.value("height").toDouble();
    const DPBody body = content.media ? DPMediaBody(content.count, height, screen)
                                      : DPWindowBody(content.count, height, screen);
    if (!panel_)
        panel_.reset(LYCreatePreviewPanel(false));

    emptyContent(panel_.get());
    auto *effect =
        new QYVisualEffectView(QYMaterial::Popover, content.config.value("dark").toBool(), panel_.get());
    effect->setGeometry(QRect(QPoint(0, 0), body.size.toSize()));
    if (content.media) {
        picker_ = nullptr;
        LYBuildMediaCard(effect, *content.media, {content.target.pid, content.target.appName},
                         content.onMediaCommand);
    } else {
        auto *scroll = new QScrollArea(effect);
        scroll->setGeometry(effect->rect());
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll->setStyleSheet(
            QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        // More rows than fit scroll inside the panel.
        picker_ = new LYPreviewCardsView(QRect(0, 0, int(body.size.width()), int(body.documentHeight)));
        picker_->setOwner(&owner_);
        picker_->setShowsFooter(false);
        scroll->setWidget(picker_);
        LYBuildPreviewControls(picker_, &owner_);
    }
    // A child added to a panel already on screen stays hidden until it is shown explicitly.
    effect->show();
    // position reads this size, so it must be set before the call below.
    desiredBodySize_ = body.size;
    // The frozen picture ends here.
    frozenOwner_.reset();
    position(content.target);
    return body.columns;
}

void DPPresenter::position(const LYDockTarget &target) {
    if (!panel_)
        return;
    const QList<LYScreen> screens = LYPlatform().displays().screens();
    const std::optional<LYScreen> screen = DPPreviewScreen(target, screens);
    // With no screen the visible frame is empty, and the clamping in DPPanelFrame puts the panel
    // at 12, 12.
    const QRectF visible = screen ? LYTopLeftFrame(screen->visibleFrame, screens) : QRectF();
    const double nameWidth = QFontMetricsF(QYSystemFont(13)).horizontalAdvance(target.appName);
    panelCG_ = DPPanelFrame(target.edge, target.frame, desiredBodySize_, visible,
                            DPPanelGap(target.edge, nameWidth));
    const QString title = QStringLiteral("Dock预览 · %1").arg(target.appName);
    panel_->setWindowTitle(title);
    panel_->setAccessibleName(title);
    QYSetWindowLevel(panel_.get(), LYStatusWindowLevel);
    QYSetWindowFrame(panel_.get(), panelCG_);
    // show does not raise a window that is already visible, so that one is ordered to the front by
    // its window number.
    if (!panel_->isVisible())
        panel_->show();
    else
        LYPlatform().ownWindows().orderFront(QYOwnWindowNumber(panel_.get()));
    if (onPlaced)
        onPlaced(panelCG_, windowNumber());
}

void DPPresenter::orderOut() {
    if (!panel_)
        return;
    // panelCG_ keeps the last frame after hiding; panelVisible tells the two states apart.
    panel_->hide();
    emptyContent(panel_.get());
    picker_ = nullptr;
    frozenOwner_.reset();
    if (onPlaced)
        onPlaced({}, 0);
}

void DPPresenter::freeze(const QJsonObject &config, qint64 columns, qint64 selected) {
    if (!panel_)
        return;
    // Runs on each call, since redrawCards may have built new controls after an earlier freeze.
    disableControls(panel_.get());
    // A second freeze keeps the first copy. With the media card up there are no cards to copy, and
    // frozen() stays false.
    if (frozenOwner_ || !picker_)
        return;
    frozenOwner_ = std::make_unique<DPFrozenOwner>(config, owner_.items(), columns, selected);
    picker_->setOwner(frozenOwner_.get());
}

void DPPresenter::redrawCards() {
    if (!picker_)
        return;
    // The view's own owner is used, not owner_, so frozen cards get controls for the copy.
    LYBuildPreviewControls(picker_, picker_->owner());
    picker_->update();
}

void DPPresenter::revealCards(const QRectF &rect) {
    if (!picker_)
        return;
    // The view sits in the scroll area's viewport, hence two parents up. ensureVisible takes a
    // point and margins: x from 100 to 300 becomes 200 with 100 either side.
    if (auto *scroll = qobject_cast<QScrollArea *>(
            picker_->parentWidget() ? picker_->parentWidget()->parentWidget() : nullptr))
        scroll->ensureVisible(int(rect.center().x()), int(rect.center().y()), int(rect.width() / 2),
                              int(rect.height() / 2));
}

bool DPPresenter::panelVisible() const {
    return panel_ && panel_->isVisible();
}

quint32 DPPresenter::windowNumber() const {
    return panel_ ? QYOwnWindowNumber(panel_.get()) : 0;
}

int DPPresenter::level() const {
    return panel_ ? QYWindowLevel(panel_.get()) : LYStatusWindowLevel;
}
