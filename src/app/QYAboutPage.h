#pragma once

#include <QWidget>

class LYUpdateController;
class Pasteboard;
class QCheckBox;
class QPushButton;
class QYLabel;

// The workspace's "关于岚页" page: name and version, the privacy policy, the
// software-update controls that mirror the update controller, and the
// feedback address with a copy button. Main thread only.
class QYAboutPage : public QWidget {
    Q_OBJECT
  public:
    explicit QYAboutPage(LYUpdateController &updateController, QWidget *parent = nullptr);

    // The feedback e-mail address, a build setting.
    static QString feedbackAddress();
    // The privacy policy resource as UTF-8, or the text saying it cannot be read.
    static QString privacyPolicyText();

    // Copies the controller's state into the update controls; the controller's
    // change callback calls it.
    void refreshUpdateControls();
    void checkForUpdates();
    void toggleAutomaticUpdateChecks();
    void copyFeedbackEmail();
    // Whether the pasteboard took the address; the copy status says so.
    bool copyFeedbackEmailToPasteboard(Pasteboard &pasteboard);
    // The policy in an alert attached to this page's window.
    void showPrivacyPolicy();
    // The workspace calls this when the page is entered from another page.
    void clearFeedbackCopyStatus();

    QPushButton *checkUpdateButton() const { return checkUpdateButton_; }
    QCheckBox *automaticUpdateCheckbox() const { return automaticUpdateCheckbox_; }
    QYLabel *updateStatusLabel() const { return updateStatusLabel_; }
    QYLabel *feedbackCopyStatus() const { return feedbackCopyStatus_; }

  private:
    void buildProductCard();
    void buildUpdateCard();
    void buildFeedbackCard();

    LYUpdateController &updateController_;
    QPushButton *checkUpdateButton_ = nullptr;
    QCheckBox *automaticUpdateCheckbox_ = nullptr;
    QYLabel *updateStatusLabel_ = nullptr;
    QYLabel *installNote_ = nullptr; // shown only where updates can be installed
    QYLabel *feedbackCopyStatus_ = nullptr;
};
