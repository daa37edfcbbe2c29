#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QPushButton;
class QVBoxLayout;
class QYLabel;

// One of the quick layout's two workspace pages: the named places (a row per
// action) or the custom regions (a row per region, with its map, detail,
// summary and delete button, and the button that samples a new one). It
// shows what it is given and reports its buttons; the controller decides.
// The status line starts with the hint and then shows what the controller
// logs. Main thread only.
class QLPageView : public QWidget {
    Q_OBJECT
  public:
    static inline const QString kStatusHint = QStringLiteral("快捷键默认留空，设置成功后立即生效。");

    explicit QLPageView(bool regions);

    struct Row {
        QString id;
        QString title;
        QString detail;
        QString keyText; // the key button's title
        std::optional<QJsonObject> region;
    };

    bool regions() const { return regions_; }
    // The stack the rows are arranged in, from the top.
    QWidget *list() const { return list_; }
    QYLabel *status() const { return status_; }
    // "从现有窗口新建布局…" on the region page; null on the quick page.
    QPushButton *captureButton() const { return capture_; }

    void clearRows();
    void addRow(const Row &row);
    // A line in place of the rows.
    void addHint(const QString &text);

    // The row's key button, its delete button and the capture button.
    std::function<void(const QString &id)> onEdit;
    std::function<void(const QString &id)> onRemove;
    std::function<void()> onCapture;

  private:
    void regionParts(QWidget *card, const Row &row);

    bool regions_;
    QWidget *list_ = nullptr;
    QVBoxLayout *stack_ = nullptr;
    QYLabel *status_ = nullptr;
    QPushButton *capture_ = nullptr;
};

// The summary of a region row: "%.0f × %.0f · %@ · %@" with the size, the
// target display and the scaling.
QString QLRegionSummary(const QJsonObject &region);
