#include "platform/host/LYHostBundle.h"
#include "app/LYUpdateController.h"
#include "platform/host/LYHostPasteboard.h"

#include <QStringDecoder>
#include <gtest/gtest.h>

// The information list and resources shipped with the program.
TEST(LYHostBundleTest, ShipsAVersionAndAReadablePrivacyPolicy) {
    LYHostBundle bundle;
    const QVariantMap information = bundle.infoDictionary();
    EXPECT_FALSE(information.value(LYBundleShortVersionKey).toString().isEmpty());
    // The information list configures no update feed: were updates wanted, the
    // controller would say so and never ask the framework.
    EXPECT_EQ(LYUpdateConfigurationIssue(information, true),
              QStringLiteral("更新服务尚未配置，请稍后再试。"));

    const std::optional<QByteArray> policy =
        bundle.resource(QStringLiteral("PrivacyPolicy"), QStringLiteral("txt"));
    ASSERT_TRUE(policy.has_value());
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(*policy);
    EXPECT_FALSE(utf8.hasError());
    EXPECT_TRUE(text.startsWith(QStringLiteral("岚页隐私政策")));
    EXPECT_FALSE(text.contains(QStringLiteral("登录 Mac 时"))) << "the setting as this build names it";

    EXPECT_EQ(bundle.resource(QStringLiteral("PrivacyPolicy"), QStringLiteral("rtf")), std::nullopt);
}

TEST(LYHostBundleTest, PasteboardTakesPlainText) {
    LYHostPasteboard pasteboard;
    pasteboard.clear();
    EXPECT_TRUE(pasteboard.setString(QStringLiteral("feedback@lanye.example.com")));
}
