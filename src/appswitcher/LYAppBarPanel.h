#pragma once

#include <QJsonArray>
#include <QRectF>
#include <QWidget>
#include <functional>

// The app bar's panel: a borderless, non-activating floating panel at the
// status level on every Space, 760 points wide, one row of 91 points per ten
// entries. Only in the preview may it take the keyboard. Built anew on each
// render; the app bar decides what it shows.
class LYAppBarPanel : public QWidget {
    Q_OBJECT
  public:
    static constexpr double Width = 760;
    static constexpr int Columns = 10;
    static constexpr double RowHeight = 91;
    static constexpr double FrameHeight = 108;
    static constexpr int WindowLevel = 25;
    static constexpr double CornerRadius = 20;

    LYAppBarPanel();

    // Height for a page of n entries.
    static double heightFor(qsizetype entries);

    // Shows the page's entries (keys as the mode gives them), the page
    // controls when there is more than one page, and brings the panel to the
    // front; the preview also makes it key.
    void render(const QJsonArray &pageEntries, qint64 page, qint64 pageCount, bool preview, int mode);

    bool previewMode() const { return previewMode_; }
    // The panel's frame in screen coordinates (origin bottom left, y up).
    QRectF screenFrame() const { return screenFrame_; }

    std::function<void(qsizetype tag)> onClick;
    std::function<void(qint64 step)> onPage;
    std::function<void()> onClose;
    std::function<void(double deltaY)> onScroll;

  protected:
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

  private:
    void clear();
    void addEntry(const QJsonObject &entry, qsizetype index, int mode, double height, bool preview);
    void addPageControls(qint64 page, qint64 pageCount);
    void placeOnScreen(double height);

    bool previewMode_ = false;
    QRectF screenFrame_;
};
