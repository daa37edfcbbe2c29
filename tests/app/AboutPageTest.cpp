/*
 * Checks the about page against simulated updates, pasteboard, bundle and alerts. Most tests first
 * set up what the bundle holds, then call open() to build a fresh controller and page, act on the
 * page's controls, and read back its labels or the simulated service. The privacy tests go through
 * the alert hook, because the sheet's content is handed over there.
 */
#include "app/LYUpdateController.h"
#include "app/QYAboutPage.h"
#include "app/UpdateFixture.h"
#include "platform/sim/SimAlerts.h"
#include "support/LYGrabFolder.h"
#include "ui/QYLabel.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Needs the whole text of a label to be equal, and counts hidden labels too.
bool showsText(const QWidget &page, const QString &text) {
    for (const QYLabel *label : page.findChildren<QYLabel *>())
        if (label->text() == text)
            return true;
    return false;
}

// Whether the page says anything about installing updates, on a label it
// shows or in the automatic check's tool tip.
bool mentionsInstalling(const QWidget &page, const QCheckBox &automatic) {
    const QString installing = QStringLiteral("安装");
    for (const QYLabel *label : page.findChildren<QYLabel *>())
        if (label->isVisibleTo(&page) && label->text().contains(installing))
            return true;
    return automatic.toolTip().contains(installing);
}

} // namespace

// The page wired to a started controller as the delegate wires them: every
// change the controller reports refreshes the controls.
class AboutPageTest : public UpdateFixture {
  protected:
    void open() {
        // The page holds on to the controller it was built with, so it has to go before that
        // controller is replaced. This matters when a test opens more than once.
        page.reset();
        controller = std::make_unique<LYUpdateController>(true);
        controller->start();
        page = std::make_unique<QYAboutPage>(*controller);
        // Set only once the page exists, because the callback dereferences it.
        controller->onChange = [this] { page->refreshUpdateControls(); };
    }
    QString status() const { return page->updateStatusLabel()->text(); }

    // Declared before the page so that it is destroyed after it.
    std::unique_ptr<LYUpdateController> controller;
    std::unique_ptr<QYAboutPage> page;
};

TEST_F(AboutPageTest, ABuildWithoutUpdatesShowsWhyAndDisablesTheControls) {
    QVariantMap information = safeInformation();
    // Taking out the feed URL is what makes this build one without updates; it happens before
    // open() so that the new controller starts with it gone.
    information.remove(LYUpdateFeedURLKey);
    bundle.setInfoDictionary(information);
    open();
    EXPECT_EQ(status(), QStringLiteral("更新服务尚未配置，请稍后再试。"));
    EXPECT_FALSE(page->checkUpdateButton()->isEnabled());
    EXPECT_FALSE(page->automaticUpdateCheckbox()->isEnabled());

    // An empty status makes the page fall back to its own sentence about the build, which differs
    // from the controller's reason above.
    controller->setUpdateStatus(QString());
    EXPECT_EQ(status(), QStringLiteral("此构建未启用在线更新。")) << "no status text";
    EXPECT_FALSE(mentionsInstalling(*page, *page->automaticUpdateCheckbox())) << "nothing to install";
}

TEST_F(AboutPageTest, UpdateControlsFollowTheController) {
    open();
    EXPECT_EQ(status(), QStringLiteral("尚未检查更新"));
    EXPECT_TRUE(page->checkUpdateButton()->isEnabled());
    EXPECT_TRUE(page->automaticUpdateCheckbox()->isEnabled());
    EXPECT_FALSE(page->automaticUpdateCheckbox()->isChecked());
    EXPECT_TRUE(mentionsInstalling(*page, *page->automaticUpdateCheckbox()));

    // The click has to reach the updater as a user check, and the new status has to come back to
    // the label through onChange.
    page->checkUpdateButton()->click();
    EXPECT_EQ(status(), QStringLiteral("正在检查更新…"));
    EXPECT_EQ(updates.updater()->userChecks(), 1);

    // No explicit refresh follows: the button must go grey just from the change the updater
    // reports.
    updates.updater()->setCanCheck(false);
    EXPECT_FALSE(page->checkUpdateButton()->isEnabled());

    updates.setAutomaticallyChecks(true); // switched on elsewhere
    EXPECT_TRUE(page->automaticUpdateCheckbox()->isChecked());
    // The box was checked a moment ago, so this click clears it, and the service's setting must
    // follow.
    page->automaticUpdateCheckbox()->click();
    EXPECT_FALSE(updates.automaticallyChecks());
    EXPECT_FALSE(page->automaticUpdateCheckbox()->isChecked());
}

TEST_F(AboutPageTest, ShowsTheVersionOrUnknown) {
    open();
    EXPECT_TRUE(showsText(*page, QStringLiteral("版本 1.4.2")));

    // Three values that give no usable version: none at all, an empty string, and a number where
    // text is expected.
    for (const QVariant &version : {QVariant(), QVariant(QString()), QVariant(142)}) {
        QVariantMap information = safeInformation();
        information[LYBundleShortVersionKey] = version;
        // The assignment above has already created the key, even for an invalid value, so it is
        // removed again to test real absence.
        if (!version.isValid())
            information.remove(LYBundleShortVersionKey);
        bundle.setInfoDictionary(information);
        // The page is rebuilt for each value, so no label from the pass before can satisfy the
        // check.
        open();
        EXPECT_TRUE(showsText(*page, QStringLiteral("版本 未知"))) << version.typeName();
    }
}

TEST_F(AboutPageTest, CopiesTheFeedbackAddressAndSaysWhetherItWorked) {
    open();
    // Text placed beforehand shows that the copy replaces what was there.
    pasteboard.setString(QStringLiteral("earlier text"));
    EXPECT_TRUE(page->copyFeedbackEmailToPasteboard(pasteboard));
    EXPECT_EQ(pasteboard.string(), QYAboutPage::feedbackAddress());
    EXPECT_EQ(page->feedbackCopyStatus()->text(), QStringLiteral("已复制反馈邮箱"));

    page->clearFeedbackCopyStatus(); // left the page and came back
    EXPECT_EQ(page->feedbackCopyStatus()->text(), QString());

    pasteboard.refuseWrites(true);
    EXPECT_FALSE(page->copyFeedbackEmailToPasteboard(pasteboard));
    EXPECT_EQ(page->feedbackCopyStatus()->text(), QStringLiteral("复制失败，可选择邮箱文字手动复制。"));
    EXPECT_EQ(pasteboard.string(), std::nullopt) << "cleared before the refused write";
    // The failure message tells the user to copy by hand, which works only while the address
    // itself is on the page.
    EXPECT_TRUE(showsText(*page, QYAboutPage::feedbackAddress()));
}

// The bytes must be valid UTF-8 as a whole. One bad sequence gives the fallback sentence, not a
// text with replacement characters.
TEST_F(AboutPageTest, PrivacyPolicyReadsTheResourceAsUtf8) {
    const QString policy = QStringLiteral("岚页只在本机保存设置。\n不发送任何数据。");
    struct Case {
        const char *name;
        std::optional<QByteArray> bytes;
        QString shown;
    };
    const QString unreadable = QStringLiteral("暂时无法读取隐私政策。");
    // The third case is one whole character followed by 0xFF, a byte UTF-8 never uses. In the
    // last, each leading character takes three bytes, so four bytes end one byte into the second.
    for (const Case &c : std::vector<Case>{{"present", policy.toUtf8(), policy},
                                           {"missing", std::nullopt, unreadable},
                                           {"not UTF-8", QByteArray("\xe5\xb2\x9a\xff policy"), unreadable},
                                           {"cut inside a character", policy.toUtf8().left(4), unreadable}}) {
        bundle.setResource(QStringLiteral("PrivacyPolicy"), QStringLiteral("txt"), c.bytes);
        EXPECT_EQ(QYAboutPage::privacyPolicyText(), c.shown) << c.name;
    }
}

TEST_F(AboutPageTest, PrivacyPolicyIsAReadOnlyTextInASheet) {
    bundle.setResource(QStringLiteral("PrivacyPolicy"), QStringLiteral("txt"),
                       QByteArray("不发送任何数据。"));
    open();
    QWidget workspace;
    // The alert is expected as a sheet on the window that contains the page, so the page needs a
    // parent for this test.
    page->setParent(&workspace);
    QString seenText;
    bool readOnly = false;
    QSize seenSize;
    // The accessory is examined while the alert is being shown, and what is needed later is copied
    // out. The ASSERT inside leaves only this callback, so the checks after the call still run.
    desktop().alerts().onShowAlert = [&](const LYAlert &alert) {
        auto *text = alert.accessoryView->findChild<QPlainTextEdit *>();
        ASSERT_NE(text, nullptr);
        seenText = text->toPlainText();
        readOnly = text->isReadOnly();
        seenSize = alert.accessoryView->size();
        EXPECT_EQ(text->accessibleName(), QStringLiteral("岚页隐私政策正文"));
        EXPECT_EQ(text->size(), seenSize) << "the text fills the accessory";
    };

    page->showPrivacyPolicy();
    // A widget deletes its children, and the fixture's unique_ptr owns the page. Left attached,
    // the page would be deleted twice once workspace goes out of scope.
    page->setParent(nullptr);
    const QList<LYAlert> shown = desktop().alerts().shownAlerts();
    // Exactly one alert also guards the index into the list below.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].message, QStringLiteral("岚页隐私政策"));
    EXPECT_EQ(shown[0].buttons, QStringList{QStringLiteral("关闭")});
    EXPECT_EQ(shown[0].sheetWindow, &workspace);
    EXPECT_EQ(seenText, QStringLiteral("不发送任何数据。"));
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(seenSize, QSize(500, 320));
}

// Writes the page after a check started, and the privacy sheet's text, to the
// grab folder for a look.
TEST_F(AboutPageTest, GrabOfThePageAndThePrivacyText) {
    bundle.setResource(QStringLiteral("PrivacyPolicy"), QStringLiteral("txt"),
                       QStringLiteral("岚页只在本机保存设置。\n不发送任何数据。").toUtf8());
    open();
    page->checkUpdateButton()->click();
    page->resize(963, 820);
    const QString folder = LYGrabFolder(home());
    EXPECT_TRUE(page->grab().save(folder + "/about-page.png"));
    // Installed only after the page has been grabbed; the picture of the accessory is taken while
    // the alert is up.
    desktop().alerts().onShowAlert = [&](const LYAlert &alert) {
        EXPECT_TRUE(alert.accessoryView->grab().save(folder + "/about-privacy.png"));
    };
    page->showPrivacyPolicy();
    // Showing the policy must leave the status of the running check alone.
    EXPECT_EQ(status(), QStringLiteral("正在检查更新…"));
}
