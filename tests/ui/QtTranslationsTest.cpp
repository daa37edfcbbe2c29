/*
 * Installs the translator that QYQtTranslations returns and checks that Qt's own button and file
 * chooser texts come out translated.
 */
#include "ui/QYQtTranslations.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Qt's own dialogs speak Chinese from Qt's translations, never from ours.
TEST(QtTranslationsTest, StandardButtonsAndTheFileChooserSpeakChinese) {
    const std::unique_ptr<QTranslator> translations = QYQtTranslations();
    ASSERT_NE(translations, nullptr) << "qt6-translations-l10n is missing (scripts/setup installs it)";
    ASSERT_TRUE(QCoreApplication::installTranslator(translations.get()));
    QDialogButtonBox buttons(QDialogButtonBox::Open | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), "取消");
    EXPECT_EQ(buttons.button(QDialogButtonBox::Open)->text(), "打开");
    // A text without a translation comes back unchanged, so any difference means one was found.
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "File &name:"), "File &name:");
    // Installing does not hand over ownership; the translator still dies with this test.
    QCoreApplication::removeTranslator(translations.get());
}

} // namespace
