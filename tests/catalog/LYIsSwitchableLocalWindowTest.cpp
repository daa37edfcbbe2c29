/*
 * Builds windows that differ from a plain regular one in a single respect and checks which of them
 * LYIsSwitchableLocalWindow accepts. Being on all spaces does no harm, while a panel, a raised
 * level, a missing title bar, a child widget and null are refused.
 */
#include "catalog/LYIsSwitchableLocalWindow.h"
#include "platform/OwnWindows.h"
#include "support/LYTestFixture.h"
#include "ui/QYOwnWindow.h"

#include <QWidget>
#include <memory>

namespace {

using SwitchableLocalWindowTest = LYTestFixture;

TEST_F(SwitchableLocalWindowTest, OnlyTitledRegularWindowsAtLevelZeroCount) {
    std::unique_ptr<QWidget> regular(QYMakeWindow<QWidget>(QYWindowKind::Regular));
    std::unique_ptr<QWidget> panel(QYMakeWindow<QWidget>(QYWindowKind::Panel));
    std::unique_ptr<QWidget> raised(QYMakeWindow<QWidget>(QYWindowKind::Regular));
    QYSetWindowLevel(raised.get(), 25);
    std::unique_ptr<QWidget> untitled(QYMakeWindow<QWidget>(QYWindowKind::Regular));
    // setWindowFlags replaces the whole set of flags, so the window loses its title bar.
    untitled->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    std::unique_ptr<QWidget> transient(QYMakeWindow<QWidget>(QYWindowKind::Regular));
    QYSetCollectionBehavior(transient.get(),
                            LYWindowCollectionIgnoresCycle | LYWindowCollectionCanJoinAllSpaces);
    std::unique_ptr<QWidget> everywhere(QYMakeWindow<QWidget>(QYWindowKind::Regular));
    // Differs from transient only in lacking IgnoresCycle, so that flag alone excludes a window.
    QYSetCollectionBehavior(everywhere.get(), LYWindowCollectionCanJoinAllSpaces);
    // Declared after regular, so it is destroyed first; a parent going first would delete this
    // stack object.
    QWidget child(regular.get());

    EXPECT_TRUE(LYIsSwitchableLocalWindow(regular.get()));
    EXPECT_FALSE(LYIsSwitchableLocalWindow(panel.get()));
    EXPECT_FALSE(LYIsSwitchableLocalWindow(raised.get()));
    EXPECT_FALSE(LYIsSwitchableLocalWindow(untitled.get()));
    EXPECT_FALSE(LYIsSwitchableLocalWindow(transient.get()));
    EXPECT_TRUE(LYIsSwitchableLocalWindow(everywhere.get()));
    EXPECT_FALSE(LYIsSwitchableLocalWindow(&child));
    EXPECT_FALSE(LYIsSwitchableLocalWindow(nullptr));
}

} // namespace
