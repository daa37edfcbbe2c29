/*
 * Lays out the page as a heading and three cards at fixed coordinates, and keeps the update card
 * in step with the update controller. The constructor builds the cards first and then calls
 * refreshUpdateControls(), which fills in the widgets that buildUpdateCard() left without state.
 * Clicks are passed to the controller, and the controls are then set from what the controller
 * says, not from what was clicked. Copying the address and showing the policy do not involve the
 * controller; they use the platform's pasteboard, bundle and alerts.
 */
#include "app/QYAboutPage.h"

#include "app/LYUpdateController.h"
#include "app/QYAppIconView.h"
#include "app/QYShortVersion.h"
#include "platform/Alerts.h"
#include "platform/Bundle.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "ui/QYAction.h"
#include "ui/QYFont.h"
#include "ui/QYLabel.h"
#include "ui/QYPin.h"
#include "ui/QYSurface.h"
#include "ui/QYText.h"
#include "ui/TextArea.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QStringDecoder>

namespace {

QString versionText() {
    return QStringLiteral("版本 %1").arg(QYShortVersion());
}

} // namespace

QYAboutPage::QYAboutPage(LYUpdateController &updateController, QWidget *parent)
    : QWidget(parent), updateController_(updateController) {
    QYPlace(QYText(QStringLiteral("关于岚页"), std::nullopt, 26, QFont::DemiBold), this, 28, 26, 500, 34);
    QYPlace(QYText(QStringLiteral("应用切换、窗口归位与专注遮罩"), QYColorRole::SecondaryLabel, 13,
                   QFont::Normal),
            this, 29, 68, 520, 22);
    buildProductCard();
    buildUpdateCard();
    buildFeedbackCard();
    // Must follow buildUpdateCard(): it dereferences the button, the checkbox and the labels made
    // there.
    refreshUpdateControls();
}

void QYAboutPage::buildProductCard() {
    // The cards share their left edge and width and are stacked 16 apart: this one ends at 112 +
    // 112 = 224 and the next starts at 240; that one ends at 408 and the last starts at 424. A
    // change of height means moving the cards below.
    auto *card = new QYSurface(QRect(28, 112, 572, 112), this);
    QYPlace(new QYAppIconView, card, 22, 24, 64, 64);
    QYPlace(QYText(QStringLiteral("岚页"), std::nullopt, 21, QFont::DemiBold), card, 102, 25, 245, 28);
    QYPlace(QYText(versionText(), QYColorRole::SecondaryLabel, 13, QFont::Normal), card, 103, 62, 245, 22);
    // The right edge is 427 + 123 = 550, which leaves the same 22 to the card's edge at 572 as the
    // contents have on the left. The buttons of the other cards use the same column.
    QYPlace(QYAction(QStringLiteral("隐私政策"), QStringLiteral("hand.raised"), this,
                     &QYAboutPage::showPrivacyPolicy),
            card, 427, 41, 123, 30);
}

void QYAboutPage::buildUpdateCard() {
    auto *card = new QYSurface(QRect(28, 240, 572, 168), this);
    QYPlace(QYText(QStringLiteral("软件更新"), std::nullopt, 16, QFont::DemiBold), card, 22, 18, 360, 26);
    checkUpdateButton_ = QYAction(QStringLiteral("检查更新…"), QStringLiteral("arrow.triangle.2.circlepath"),
                                  this, &QYAboutPage::checkForUpdates);
    QYPlace(checkUpdateButton_, card, 427, 17, 123, 30);
    updateStatusLabel_ = QYText({}, QYColorRole::SecondaryLabel, 13, QFont::Normal);
    QYPlace(updateStatusLabel_, card, 22, 53, 524, 22);
    automaticUpdateCheckbox_ = new QCheckBox(QStringLiteral("每天自动检查更新"));
    automaticUpdateCheckbox_->setFont(QYSystemFont(13));
    // Uses clicked and not toggled: setChecked() in refreshUpdateControls() emits toggled but
    // never clicked, so showing the controller's state does not write it back to the controller.
    connect(automaticUpdateCheckbox_, &QCheckBox::clicked, this, &QYAboutPage::toggleAutomaticUpdateChecks);
    QYPlace(automaticUpdateCheckbox_, card, 22, 84, 524, 24);
    installNote_ = QYText(QStringLiteral("发现新版本后由你确认安装，布局和快捷键会保留。"),
                          QYColorRole::SecondaryLabel, 12, QFont::Normal);
    QYPlace(installNote_, card, 22, 122, 524, 22);
}

void QYAboutPage::buildFeedbackCard() {
    auto *card = new QYSurface(QRect(28, 424, 572, 164), this);
    QYPlace(QYText(QStringLiteral("意见反馈"), std::nullopt, 16, QFont::DemiBold), card, 22, 19, 360, 26);
    QYPlace(QYText(QStringLiteral("如有问题或建议，欢迎发送邮件至以下邮箱。"), QYColorRole::SecondaryLabel,
                   13, QFont::Normal),
            card, 22, 54, 524, 22);
    QYLabel *address = QYText(feedbackAddress(), std::nullopt, 14, QFont::Medium);
    // Selectable, so that it can be copied by hand when the pasteboard refuses.
    address->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QYPlace(address, card, 22, 90, 374, 28);
    QYPlace(QYAction(QStringLiteral("复制邮箱"), QStringLiteral("doc.on.doc"), this,
                     &QYAboutPage::copyFeedbackEmail),
            card, 427, 89, 123, 30);
    feedbackCopyStatus_ = QYText({}, QYColorRole::SecondaryLabel, 12, QFont::Normal);
    QYPlace(feedbackCopyStatus_, card, 22, 124, 524, 22);
}

QString QYAboutPage::feedbackAddress() {
    // The macro must expand to a string literal, because QStringLiteral builds the string at
    // compile time.
    return QStringLiteral(LY_FEEDBACK_ADDRESS);
}

QString QYAboutPage::privacyPolicyText() {
    const std::optional<QByteArray> bytes =
        LYPlatform().bundle().resource(QStringLiteral("PrivacyPolicy"), QStringLiteral("txt"));
    if (bytes) {
        // Stateless makes a sequence cut off at the end of the data an error instead of keeping it
        // for a following chunk.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // decode() only prepares the conversion; it runs when the result becomes a QString, so
        // hasError() has to be asked after this line.
        const QString decoded = utf8.decode(*bytes);
        if (!utf8.hasError())
            return decoded;
    }
    return QStringLiteral("暂时无法读取隐私政策。");
}

void QYAboutPage::refreshUpdateControls() {
    // The button follows canCheckForUpdates(), which can be false while the updater is available;
    // the checkbox depends on availability alone.
    checkUpdateButton_->setEnabled(updateController_.canCheckForUpdates());
    automaticUpdateCheckbox_->setEnabled(updateController_.available());
    automaticUpdateCheckbox_->setChecked(updateController_.automaticallyChecksForUpdates());
    // Without updates there is nothing to install, so nothing is said of it.
    const bool available = updateController_.available();
    automaticUpdateCheckbox_->setToolTip(available ? QStringLiteral("只检查是否有新版本，安装前仍需你确认。")
                                                   : QString());
    installNote_->setVisible(available);
    const QString &status = updateController_.statusText();
    updateStatusLabel_->setText(status.isEmpty() ? QStringLiteral("此构建未启用在线更新。") : status);
}

void QYAboutPage::checkForUpdates() {
    updateController_.checkForUpdates();
}

void QYAboutPage::toggleAutomaticUpdateChecks() {
    // The box has already flipped when clicked arrives, so isChecked() is the value the user
    // wants. The refresh then reads the controller back: if it ignored the change, the box returns
    // to its former state.
    updateController_.setAutomaticallyChecksForUpdates(automaticUpdateCheckbox_->isChecked());
    refreshUpdateControls();
}

void QYAboutPage::copyFeedbackEmail() {
    copyFeedbackEmailToPasteboard(LYPlatform().pasteboard());
}

bool QYAboutPage::copyFeedbackEmailToPasteboard(Pasteboard &pasteboard) {
    // Clearing comes first, so the earlier contents are gone even when the address is then
    // refused.
    pasteboard.clear();
    const bool copied = pasteboard.setString(feedbackAddress());
    feedbackCopyStatus_->setText(copied ? QStringLiteral("已复制反馈邮箱")
                                        : QStringLiteral("复制失败，可选择邮箱文字手动复制。"));
    return copied;
}

void QYAboutPage::showPrivacyPolicy() {
    // Lives on the stack without a parent and is lent to the alert by pointer, so it must not be
    // used once runModal() has returned.
    QWidget accessory;
    accessory.resize(500, 320);
    QPlainTextEdit *textView = nullptr;
    // Fills in textView, which the lines below dereference.
    TextArea(&accessory, &textView, QRectF(0, 0, 500, 320));
    QYStretch(textView, &accessory, 0, 0, 0, 0);
    textView->setReadOnly(true);
    textView->setFont(QYSystemFont(14));
    textView->document()->setDocumentMargin(12);
    textView->setAccessibleName(QStringLiteral("岚页隐私政策正文"));
    textView->setPlainText(privacyPolicyText());
    LYPlatform().alerts().runModal({.message = QStringLiteral("岚页隐私政策"),
                                    .buttons = {QStringLiteral("关闭")},
                                    .accessoryView = &accessory,
                                    .sheetWindow = window()});
}

void QYAboutPage::clearFeedbackCopyStatus() {
    // The copy status otherwise stays until the next copy replaces it.
    feedbackCopyStatus_->clear();
}
