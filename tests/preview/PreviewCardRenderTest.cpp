#include "platform/sim/SimApplication.h"
#include "platform/sim/SimWindowPicture.h"
#include "preview/LYBuildPreviewControls.h"
#include "preview/LYPreviewCardsView.h"
#include "preview/PreviewOwnerFake.h"
#include "support/LYGrabFolder.h"
#include "support/LYTestFixture.h"
#include "ui/QYVisualEffectView.h"

#include <QImage>
#include <memory>

namespace {

// Whole cards as a person sees them, written as pictures to look at: the
// window switcher's picker on its HUD backdrop and the Dock preview's cards on
// their popover, dark and light, as the owners put them into their panels.
// The dark picker is also compared with the reference render kept beside this
// test.
class PreviewCardRenderTest : public LYTestFixture {
  protected:
    struct App {
        QString name;
        QColor color;
    };

    // count windows of a few applications; the pictures are what the catalog
    // would capture for a card of that size (the window's shape fitted into it).
    static LYWindowItems windows(int count, QSize capture, const QList<int> &withoutPicture = {}) {
        const App apps[] = {{"备忘录", QColor(236, 190, 60)},
                            {"终端", QColor(60, 60, 66)},
                            {"浏览器", QColor(70, 140, 230)},
                            {"邮件", QColor(90, 170, 110)}};
        const QSizeF frames[] = {{1200, 800}, {800, 500}, {1440, 900}, {900, 900}};
        LYWindowItems items;
        for (int i = 0; i < count; ++i) {
            const App &app = apps[i % 4];
            auto item = previewWindow(QStringLiteral("%1 — 文稿 %2").arg(app.name).arg(i + 1), app.name,
                                      frames[i % 4]);
            item->icon = SimApplication::tileIcon(app.color);
            if (!withoutPicture.contains(i)) {
                const QSize pixels = item->frame.size().scaled(QSizeF(capture), Qt::KeepAspectRatio).toSize();
                item->thumbnail = SimWindowPicture({app.color, item->title, item->frame.size()}, pixels);
            }
            items.append(item);
        }
        return items;
    }

    // The backdrop with the cards view over it, at one device pixel per point.
    QImage render() {
        QImage image(backdrop->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        backdrop->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    void use(bool dark) {
        dark_ = dark;
        owner.settings["dark"] = dark;
    }

    LYPreviewCardsView &makeView(QYMaterial material, QSize size) {
        backdrop = std::make_unique<QYVisualEffectView>(material, dark_);
        backdrop->resize(size);
        view = new LYPreviewCardsView(QRect(QPoint(), size), backdrop.get());
        view->setOwner(&owner);
        view->setShowsFooter(false);
        return *view;
    }

    LYPreviewCardsView &picker(int count, qint64 first) {
        const WindowPickerLayout layout = LYWindowPickerLayoutForItems(count, 120, 1600, 900);
        const qint64 rows = std::max<qint64>((std::min(layout.pageSize, count - first) + 5) / 6, 1);
        const double height = (layout.previewHeight + 48) * double(rows) + 16 * double(rows - 1) + 40 +
                              (count > layout.pageSize ? 42 : 0);
        makeView(QYMaterial::HUDWindow, QSize(int(layout.panelWidth), int(height)));
        view->setWindowPickerStyle(true);
        view->setWindowPickerLayout(layout);
        view->setFirstVisibleIndex(first);
        owner.windows = windows(count, LYWindowPickerCapturePixels(1, layout).toSize(), {3, 6});
        owner.windows[6]->thumbnailUnavailable = true;
        owner.windows[3]->icon = QImage(); // a window whose application has no icon
        LYBuildPreviewControls(view, &owner);
        return *view;
    }

    LYPreviewCardsView &dock(int count) {
        const DockCardLayout layout = LYPreviewLayoutForItems(count, 150, 260, 1400);
        owner.settings["height"] = 150;
        owner.perRow = layout.columns;
        const qint64 rows = (count + layout.columns - 1) / layout.columns;
        makeView(QYMaterial::Popover, QSize(int(layout.panelWidth), int((150 + 64) * double(rows) + 22)));
        owner.windows = windows(count, LYPreviewCapturePixels(150, 1, layout.previewWidth).toSize(), {2});
        owner.windows[1]->minimized = true;
        owner.windows[3]->hidden = true;
        LYBuildPreviewControls(view, &owner);
        return *view;
    }

    void save(const QImage &image, const QString &name) {
        EXPECT_TRUE(image.save(LYGrabFolder(home()) + "/" + name)) << name.toStdString();
    }

    PreviewOwnerFake owner;
    std::unique_ptr<QYVisualEffectView> backdrop;
    LYPreviewCardsView *view = nullptr; // the backdrop's
    bool dark_ = false;
};

// Pixels that differ by more than a little in any channel.
double differingShare(const QImage &actual, const QImage &reference) {
    if (actual.size() != reference.size())
        return 1;
    const QImage a = actual.convertToFormat(QImage::Format_ARGB32);
    const QImage b = reference.convertToFormat(QImage::Format_ARGB32);
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            differing += std::abs(qRed(p) - qRed(q)) > 24 || std::abs(qGreen(p) - qGreen(q)) > 24 ||
                         std::abs(qBlue(p) - qBlue(q)) > 24 || std::abs(qAlpha(p) - qAlpha(q)) > 24;
        }
    return double(differing) / double(a.width() * a.height());
}

TEST_F(PreviewCardRenderTest, PickerOfEightWindowsMatchesTheReference) {
    use(true);
    owner.selection = 2;
    picker(8, 0);
    const QImage image = render();
    save(image, "picker-dark-8.png");
    const QImage reference(":/references/picker-dark-8.png");
    ASSERT_FALSE(reference.isNull());
    // Text antialiasing may differ a little between font versions.
    EXPECT_LT(differingShare(image, reference), 0.01);
}

TEST_F(PreviewCardRenderTest, PickerSecondPageAndDockCards) {
    use(false);
    owner.selection = 18;
    picker(19, 18);
    save(render(), "picker-light-19-page2.png");
    for (bool dark : {false, true}) {
        use(dark);
        owner.selection = 0;
        dock(5);
        save(render(), dark ? "dock-dark-5.png" : "dock-light-5.png");
    }
}

} // namespace
