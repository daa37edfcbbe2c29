#include "platform/sim/SimBundles.h"
#include "support/LYTestFixture.h"
#include "ui/QYApplicationPanel.h"

#include <QComboBox>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QStringList kBundles{
    "/Applications/Zed.app",          "/Applications/Utilities/Terminal.app",
    "/Applications/alpha.app",        "/Applications/Alpha Helper.app/Contents/Helper.app",
    "/Applications/Alpha Helper.app", "/System/Applications/System Settings.app",
    "/Applications/Beta.app"};

TEST(ApplicationPanelTest, AFolderHoldsItsBundlesAndTheFoldersThatLeadToMore) {
    const struct {
        QString folder;
        QStringList contents;
    } cases[] = {
        {"/", {"/Applications", "/System"}},
        {"/Applications",
         {"/Applications/Zed.app", "/Applications/Utilities", "/Applications/alpha.app",
          "/Applications/Alpha Helper.app", "/Applications/Beta.app"}},
        {"/Applications/",
         {"/Applications/Zed.app", "/Applications/Utilities", "/Applications/alpha.app",
          "/Applications/Alpha Helper.app", "/Applications/Beta.app"}},
        {"/System", {"/System/Applications"}},
        {"/Applications/Utilities", {"/Applications/Utilities/Terminal.app"}},
        {"/Applications/Zed.app", {}},
        {"/Library", {}},
        {"/Appl", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        EXPECT_EQ(QYApplicationPanel::contents(kBundles, c.folder), c.contents);
    }
}

class ApplicationPanelUseTest : public LYTestFixture {
  protected:
    ApplicationPanelUseTest() {
        for (const QString &path : kBundles)
            desktop().bundles().install(path, "com.example." + path.section('/', -1),
                                        QFileInfo(path).completeBaseName());
        desktop().bundles().install("/Applications/Beta.app", "com.example.beta", "贝塔");
        panel = std::make_unique<QYApplicationPanel>(LYOpenPanel{.message = "选择应用",
                                                                 .directory = "/Applications",
                                                                 .allowsMultipleSelection = true,
                                                                 .applicationsAsFiles = true},
                                                     kBundles);
    }
    QStringList names() const {
        QStringList texts;
        for (int row = 0; row < list()->count(); ++row)
            texts << list()->item(row)->text();
        return texts;
    }
    QListWidget *list() const { return panel->findChild<QListWidget *>(); }
    QListWidgetItem *item(const QString &name) const {
        return list()->findItems(name, Qt::MatchExactly).value(0);
    }
    QPushButton *openButton() const {
        for (QPushButton *button : panel->findChildren<QPushButton *>())
            if (button->text() == "打开")
                return button;
        return nullptr;
    }

    std::unique_ptr<QYApplicationPanel> panel;
};

// Names as the file manager shows them, in its order; a folder opens, a
// bundle does not; several bundles are chosen together, folders never.
TEST_F(ApplicationPanelUseTest, BrowsesFoldersByNameAndChoosesBundlesWhole) {
    EXPECT_EQ(panel->windowModality(), Qt::ApplicationModal) << "no window to be a sheet of";
    EXPECT_EQ(names(), (QStringList{"alpha", "Alpha Helper", "Utilities", "Zed", "贝塔"}));
    EXPECT_FALSE(openButton()->isEnabled());

    list()->setCurrentItem(item("Utilities"));
    openButton()->click();
    EXPECT_EQ(panel->folder(), "/Applications/Utilities");
    EXPECT_EQ(names(), QStringList{"Terminal"});
    QComboBox *location = panel->findChild<QComboBox *>();
    EXPECT_EQ(location->currentText(), "Utilities");
    ASSERT_EQ(location->count(), 3);
    emit location->activated(1);
    EXPECT_EQ(panel->folder(), "/Applications");
    panel->showFolder("System//Applications/");
    EXPECT_EQ(names(), QStringList{"System Settings"});
    EXPECT_EQ(location->count(), 3) << "up to the root";
    panel->showFolder("/Applications");

    emit list()->itemDoubleClicked(item("Alpha Helper"));
    EXPECT_EQ(panel->folder(), "/Applications") << "a bundle is chosen, not opened";
    EXPECT_EQ(panel->result(), QDialog::Accepted);
    EXPECT_EQ(panel->chosenPaths(), QStringList{"/Applications/Alpha Helper.app"});

    panel->setResult(QDialog::Rejected);
    list()->clearSelection();
    for (const char *name : {"Zed", "Utilities", "贝塔"})
        item(QString::fromUtf8(name))->setSelected(true);
    openButton()->click();
    EXPECT_EQ(panel->result(), QDialog::Accepted);
    EXPECT_EQ(panel->chosenPaths(), (QStringList{"/Applications/Zed.app", "/Applications/Beta.app"}));
}

} // namespace
