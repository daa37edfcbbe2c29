/*
 * Builds the quick-start window once: a heading, a read-only text view holding the whole guide and
 * a button at the bottom right. The button and Escape both end in closeHelp(), which hides the
 * window and then tells its owner through onClose. present() shows the same window again, with its
 * position and scroll state kept.
 */
#include "app/QYHelpWindow.h"

#include "input/LYKeyNames.h"
#include "platform/InputEvent.h"
#include "ui/QYAction.h"
#include "ui/QYFont.h"
#include "ui/QYLabel.h"
#include "ui/QYPin.h"
#include "ui/QYText.h"
#include "ui/TextArea.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScreen>

QYHelpWindow::QYHelpWindow() : QWidget(nullptr, Qt::Window) {
    setWindowTitle(QStringLiteral("快速上手"));
    resize(640, 650);
    setMinimumSize(520, 460);

    QYPlace(QYText(QStringLiteral("六步用好岚页"), std::nullopt, 23, QFont::DemiBold), this, 24, 22, 480, 34);

    // TextArea() hands the editor back through textView. The empty rectangle is enough because
    // QYPin() places it by its distances from the window's edges: at 640 x 650 the text gets 592 x
    // 508, at the minimum size 472 x 318.
    QPlainTextEdit *textView = nullptr;
    TextArea(this, &textView, QRectF());
    QYPin(textView, this, {.left = 24, .top = 72, .right = 24, .bottom = 70});
    textView->setFrameStyle(QFrame::NoFrame);
    textView->setReadOnly(true);
    textView->setFont(QYSystemFont(14));
    // A 14 x 12 inset: the document's margin gives 12 all round, the view's
    // own margins the two more at the sides, painted in the text background.
    textView->document()->setDocumentMargin(12);
    textView->setContentsMargins(2, 0, 2, 0);
    textView->setBackgroundRole(QPalette::Base);
    textView->setAutoFillBackground(true);
    textView->setAccessibleName(QStringLiteral("岚页快速上手说明"));
    textView->setPlainText(guideText());

    QPushButton *start = QYAction(QStringLiteral("开始使用"), QString(), this, &QYHelpWindow::closeHelp);
    QYPin(start, this, {.right = 24, .bottom = 22, .width = 110, .height = 30});

    // Centres on the area left free by panels. With 1920 x 1040 available at the origin the
    // centres are (959, 519) and (319, 324), so the window moves to (640, 195). Done only here, so
    // a later present() does not undo the user's placement.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// The adjacent literals join into one string, so only \n breaks a line. All seven names go into a
// single arg() call, which replaces %1 to %7 in one pass; their order must match the numbers in
// the text.
QString QYHelpWindow::guideText() {
    return QStringLiteral(
               "1. "
               "切换应用\n应用切换页底部显示应用条组合。按住这组键，再按应用旁的字母或数字；松开取消。列表中"
               "带修饰符"
               "的完整快捷键可直接使用。点击“直达修饰键”可设置或取消直达。修饰键：%1，%2，%3，%4；括号里是 "
               "Linux "
               "键盘上要按的键（Super 左右两个都行）。点按模拟桌面后它接管键盘，Ctrl+Alt+Shift+Esc "
               "交还。\n\n2. "
               "保存并恢复窗口\n先摆好各应用窗口，再到“窗口布局”保存。每种屏幕连接、排列和分辨率对应一套当前"
               "布局；同"
               "一配置再次保存会更新它。每个应用的一条规则适用于其所有普通窗口。查看其他屏幕布局时，“保存本机"
               "窗口”仍"
               "针对本机当前配置；确认窗口会显示目标名称。恢复会移动窗口。\n\n3. "
               "专注当前窗口\n在左侧“专注遮罩”勾选启用，背景自动调暗并跟随焦点窗口。可调整强度、颜色、过渡、"
               "多窗口和"
               "多屏模式，也可排除应用。初次默认关闭；菜单栏可随时暂停。HazeOver "
               "已启用时请先关闭它，避免两层调暗。\n\n4. "
               "切换单个窗口\n左侧“窗口切换”以缩略图显示各个窗口。%5切换全部窗口，%6"
               "切换当前应用窗口；按住修饰键连续选择，松开确认，⇧反向，Esc取消。可设置粘滞、实时预览和窗口动"
               "作。默认"
               "关闭，启用前可检查快捷键冲突；首次使用缩略图需要屏幕录制权限。预览仅在本机临时生成，不保存或"
               "上传；未"
               "授权时仍可使用文字和图标。\n\n5. Dock 预览\n在左侧“Dock "
               "预览”启用后，将指针停在应用图标上查看窗口；点击缩略图切换，也可最小化或关闭指定窗口。可分别设"
               "置悬停"
               "等待、只在多窗口时显示、预览外观、Dock点击及滚动动作。媒体卡依赖播放器提供的信息，音乐或Spoti"
               "fy可选"
               "择允许控制；不会自动申请授权或开始播放。\n\n6. "
               "日常使用\n通用设置可开启显示器变化、唤醒或应用启动后的恢复。首次需在系统设置手动授权辅助功能"
               "。预览可"
               "按 Esc 退出；关闭主窗口后隐藏 Dock 图标，仍在菜单栏运行；打开、最小化或隐藏主窗口时保留 Dock "
               "图标。%7 才退出。\n\nManico 迁移：导入前会备份现有应用设置；导入后建议退出 "
               "Manico。原栖影运行时，岚页暂停自动恢复。布局与快捷键仅保存在本机，布局备份可能包含取样窗口标"
               "题和文档"
               "路径。")
        .arg(LYModifierTitle(LYEventFlagCommand), LYModifierTitle(LYEventFlagOption),
             LYModifierTitle(LYEventFlagControl), LYModifierTitle(LYEventFlagShift),
             LYShortcutName(LYEventFlagCommand, "Tab"), LYShortcutName(LYEventFlagCommand, "`"),
             LYShortcutName(LYEventFlagCommand, "Q"));
}

void QYHelpWindow::present() {
    show();
    raise();
    activateWindow();
}

void QYHelpWindow::closeHelp() {
    hide();
    if (onClose)
        onClose();
}

// Only a bare Escape closes; Shift+Escape, for example, goes on to the base class like other keys.
void QYHelpWindow::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        closeHelp();
    else
        QWidget::keyPressEvent(event);
}
