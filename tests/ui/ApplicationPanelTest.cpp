/*
 * Exercises the application chooser at two levels: the static split of a list of bundle paths into
 * one folder's contents, and the widget a user drives. The fixture installs the sample bundles on
 * the simulated desktop, then builds a panel over the same paths, so rows show installed names
 * while results come back as paths. The browsing test is one sequence, in which each step starts
 * from the folder, selection and result the previous one left. The last test builds its own panel
 * for each awkward name and checks what is drawn.
 */
#include "platform/sim/SimBundles.h"
#include "support/LYDrawnText.h"
#include "support/LYForeignNames.h"
#include "support/LYTestFixture.h"
#include "ui/QYApplicationPanel.h"

#include <QComboBox>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Expected contents follow the order of this list, so moving an entry changes the results.
// Helper.app lies inside Alpha Helper.app and comes before it: both lead to the same entry of
// /Applications, which must appear once, in fourth place.
const QStringList kBundles{
    "/Applications/Zed.app",          "/Applications/Utilities/Terminal.app",
    "/Applications/alpha.app",        "/Applications/Alpha Helper.app/Contents/Helper.app",
    "/Applications/Alpha Helper.app", "/System/Applications/System Settings.app",
    "/Applications/Beta.app"};

// A folder is matched by whole path components: "/Appl" yields nothing although "/Applications"
// begins with it, and a trailing slash changes nothing. A bundle counts as a leaf, so asking for
// Zed.app yields an empty list.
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
        // Installed a second time under the same path, so that this bundle's shown name differs
        // from its file name: the list must say 贝塔 while the chosen path still ends in Beta.app.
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
        // value(0) gives null when no row has exactly this text, where indexing an empty list
        // would be out of range.
        return list()->findItems(name, Qt::MatchExactly).value(0);
    }
    // Finds the button by its title, so a changed title makes this return null.
    QPushButton *openButton() const {
        for (QPushButton *button : panel->findChildren<QPushButton *>())
            if (button->text() == "打开")
                return button;
        return nullptr;
    }

    // Destroyed before the base fixture, since members of a derived class go first.
    std::unique_ptr<QYApplicationPanel> panel;
};

// Names as the file manager shows them, in its order; a folder opens, a
// bundle does not; several bundles are chosen together, folders never.
TEST_F(ApplicationPanelUseTest, BrowsesFoldersByNameAndChoosesBundlesWhole) {
    EXPECT_EQ(panel->windowModality(), Qt::ApplicationModal) << "no window to be a sheet of";
    // Case does not count in the order, and the folder Utilities stands among the bundles instead
    // of ahead of them.
    EXPECT_EQ(names(), (QStringList{"alpha", "Alpha Helper", "Utilities", "Zed", "贝塔"}));
    EXPECT_FALSE(openButton()->isEnabled());

    // With a folder as the current row, the open button enters it and does not close the panel.
    list()->setCurrentItem(item("Utilities"));
    openButton()->click();
    EXPECT_EQ(panel->folder(), "/Applications/Utilities");
    EXPECT_EQ(names(), QStringList{"Terminal"});
    QComboBox *location = panel->findChild<QComboBox *>();
    EXPECT_EQ(location->currentText(), "Utilities");
    // The entries run from the current folder up to the root: Utilities, Applications, then "/".
    // Index 1 is therefore the parent.
    ASSERT_EQ(location->count(), 3);
    // Emitted by hand because QComboBox sends activated only for a user's choice, not when code
    // sets the index.
    emit location->activated(1);
    EXPECT_EQ(panel->folder(), "/Applications");
    // A missing leading slash, a doubled one and a trailing one still lead to
    // /System/Applications.
    panel->showFolder("System//Applications/");
    EXPECT_EQ(names(), QStringList{"System Settings"});
    EXPECT_EQ(location->count(), 3) << "up to the root";
    panel->showFolder("/Applications");

    emit list()->itemDoubleClicked(item("Alpha Helper"));
    EXPECT_EQ(panel->folder(), "/Applications") << "a bundle is chosen, not opened";
    EXPECT_EQ(panel->result(), QDialog::Accepted);
    EXPECT_EQ(panel->chosenPaths(), QStringList{"/Applications/Alpha Helper.app"});

    // Clears the Accepted left by the double click, so that the check below can pass only through
    // the second choice.
    panel->setResult(QDialog::Rejected);
    list()->clearSelection();
    for (const char *name : {"Zed", "Utilities", "贝塔"})
        item(QString::fromUtf8(name))->setSelected(true);
    openButton()->click();
    EXPECT_EQ(panel->result(), QDialog::Accepted);
    // Utilities was selected as well but is left out, and its presence does not make the button
    // open the folder.
    EXPECT_EQ(panel->chosenPaths(), (QStringList{"/Applications/Zed.app", "/Applications/Beta.app"}));
}

// Bundle names and paths are other programs': whatever they hold, each row of
// the list and the folder shown above it keep to one line, show control
// characters as the run log writes them and a direction override as what it
// is; the tool tips too. Typing a name's first letters still finds it.
class ApplicationPanelNamesTest : public LYTestFixture {};

TEST_F(ApplicationPanelNamesTest, EachForeignNameShowsOnItsOwnLine) {
    for (const LYForeignName &c : LYForeignNames()) {
        SCOPED_TRACE(c.name.toStdString());
        // The same name serves as a bundle and as a plain folder that holds another bundle, which
        // gives two rows with equal text. Only the bundle is installed, so the folder's text has
        // to come from its path.
        const QString bundle = "/Applications/" + c.name + ".app",
                      inner = "/Applications/" + c.name + "/In.app";
        desktop().bundles().install(bundle, "com.example.named", c.name);
        QYApplicationPanel panel(LYOpenPanel{.directory = "/Applications", .applicationsAsFiles = true},
                                 {bundle, inner});
        auto *list = panel.findChild<QListWidget *>();
        list->resize(400, 200);
        EXPECT_EQ(LYReadLines(LYDrawnText(*list)), QStringList({c.shown, c.shown}))
            << "the bundle and the folder";
        EXPECT_EQ(LYLayoutCharacters(LYDrawnText(*list)), QString());
        for (int row = 0; row < list->count(); ++row)
            EXPECT_EQ(LYLayoutCharacters(list->item(row)->toolTip()), QString());
        // Searches with the start of the shown form, not of the raw name, since that is what a
        // user reads and types.
        list->keyboardSearch(c.shown.left(3));
        EXPECT_NE(list->currentItem(), nullptr) << "typing the first letters finds it";

        // The folder is asked for by its raw name; only the text in the location box is the
        // escaped form.
        panel.showFolder("/Applications/" + c.name);
        auto *location = panel.findChild<QComboBox *>();
        location->resize(400, 30);
        EXPECT_EQ(LYReadLines(LYDrawnText(*location)), QStringList{c.shown});
        EXPECT_EQ(LYLayoutCharacters(LYDrawnText(*location)), QString());
    }
}

} // namespace
