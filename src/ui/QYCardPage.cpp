/*
 * Builds a scrollable settings page whose whole content is replaced on each rebuild. makeRoot has
 * to run first; rebuild then points stack_ at a new document's layout and calls fill, which adds
 * cards and puts controls into them. The controls made here hand themselves to changed_ when used.
 * The replaced document waits in retired_ for its deferred deletion.
 */
#include "ui/QYCardPage.h"

#include "ui/QYFont.h"
#include "ui/QYLabel.h"
#include "ui/QYStepSlider.h"
#include "ui/QYSurface.h"
#include "ui/QYText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

QYCardPage::QYCardPage(Changed changed) : changed_(std::move(changed)) {}

// The views report to the page's owner: they go with the page.
QYCardPage::~QYCardPage() {
    // This also deletes the shown document. Retired documents were taken out of the scroll area
    // and have no parent, so the loop deletes them; those already gone read as null.
    delete root_;
    for (const QPointer<QWidget> &document : retired_)
        delete document;
}

QScrollArea *QYCardPage::makeRoot() {
    if (root_)
        return root_;
    root_ = new QScrollArea;
    root_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    root_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    root_->setFrameShape(QFrame::NoFrame);
    root_->setWidgetResizable(true);
    root_->viewport()->setAutoFillBackground(false);
    return root_;
}

void QYCardPage::rebuild(const std::function<void()> &fill) {
    if (!root_)
        return;
    const int scroll = root_->verticalScrollBar()->value();
    auto *document = new QWidget;
    document->setAutoFillBackground(false);
    stack_ = new QVBoxLayout(document);
    stack_->setSpacing(18);
    stack_->setContentsMargins(24, 24, 24, 24);
    fill();
    stack_->addStretch(1);
    // setWidget deletes the widget it replaces, so the old document is taken out first and its
    // deletion left to retire.
    retire(root_->takeWidget());
    root_->setWidget(document);
    document->adjustSize();
    // The scroll bar would clamp the old position to a range not yet updated for the new document,
    // so the maximum is set first. With a document 900 high and a viewport of 600 the maximum is
    // 300: a position of 250 is kept, one of 400 becomes 300.
    root_->verticalScrollBar()->setMaximum(std::max(0, document->height() - root_->viewport()->height()));
    root_->verticalScrollBar()->setValue(scroll);
}

// A control may still be inside its own signal (a pop-up emits activated, then
// textActivated): its document goes once control is back in the event loop,
// or with the page.
void QYCardPage::retire(QWidget *document) {
    // Drops the pointers to documents already deleted, so the list does not grow with every
    // rebuild.
    std::erase_if(retired_, [](const QPointer<QWidget> &old) { return old.isNull(); });
    if (!document)
        return;
    document->hide();
    document->deleteLater();
    retired_.emplace_back(document);
}

QWidget *QYCardPage::control(const QString &path) const {
    // Retired documents are no longer below root_, so an old control with the same path is not
    // found.
    return root_ && root_->widget() ? root_->widget()->findChild<QWidget *>(path) : nullptr;
}

QWidget *QYCardPage::card(const QString &title, const QString &detail) {
    auto *card = new QYSurface;
    card->setCornerRadius(14);
    card->setFillColor(QYColorRole::ControlBackground);
    auto *stack = new QVBoxLayout(card);
    stack->setSpacing(12);
    stack->setContentsMargins(20, 18, 20, 18);
    stack->addWidget(QYText(title, QYColorRole::Label, 16, QFont::DemiBold));
    if (!detail.isEmpty()) {
        QYLabel *label = QYText(detail, QYColorRole::SecondaryLabel, 12, QFont::Normal);
        label->setWordWrap(true);
        stack->addWidget(label);
    }
    // stack_ is null before the first rebuild, and once fill has returned the closing stretch is
    // in place, so cards belong inside fill.
    stack_->addWidget(card);
    return card;
}

void QYCardPage::row(const QString &title, QWidget *control, QWidget *card) {
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(14);
    line->addWidget(QYText(title, QYColorRole::Label, 13, QFont::Normal));
    line->addStretch(1);
    line->addWidget(control);
    card->layout()->addWidget(row);
}

QCheckBox *QYCardPage::toggle(const QString &path, const QString &title, bool on, QWidget *card) {
    auto *box = new QCheckBox(title);
    box->setFont(QYSystemFont(13));
    box->setObjectName(path);
    box->setChecked(on);
    // clicked, unlike toggled, is not emitted by setChecked, so setting the box from code reports
    // nothing.
    QObject::connect(box, &QCheckBox::clicked, box, [this, box] { changed_(box); });
    card->layout()->addWidget(box);
    return box;
}

QComboBox *QYCardPage::popup(const QString &path, const QString &title, const QStringList &titles, int index,
                             QSize size, QWidget *card) {
    auto *box = new QComboBox;
    box->setFont(QYSystemFont(13));
    box->setFixedSize(size);
    box->setObjectName(path);
    box->addItems(titles);
    box->setCurrentIndex(index);
    // activated comes from the user's choice only; setCurrentIndex does not emit it.
    QObject::connect(box, &QComboBox::activated, box, [this, box] { changed_(box); });
    row(title, box, card);
    return box;
}

QYStepSlider *QYCardPage::slider(const QString &path, const QString &title, double from, double to,
                                 int stepsPerUnit, double value, QWidget *card) {
    auto *slider = new QYStepSlider(from, to, stepsPerUnit, value);
    slider->setFixedWidth(180);
    slider->setObjectName(path);
    // Connected after construction, so the initial value is not reported.
    QObject::connect(slider, &QSlider::valueChanged, slider, [this, slider] { changed_(slider); });
    row(title, slider, card);
    return slider;
}

void QYCardPage::addLeading(QWidget *card, QWidget *control) {
    // The cast relies on the card coming from card(), which gives it a QVBoxLayout. The alignment
    // keeps the control from being stretched to the card's width.
    static_cast<QVBoxLayout *>(card->layout())->addWidget(control, 0, Qt::AlignLeft);
}
