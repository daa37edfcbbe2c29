#pragma once

#include "base/LYError.h"
#include "base/LYNotificationCenter.h"
#include "catalog/LYWindowItem.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class LYRegionMapView;
class LYWindowCatalog;
class QLPanel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QYLabel;

// The sheet in which the user picks another application's window of the
// current Space whose position and size become a custom region: the
// qualifying windows, a search over application names and titles, and the
// selected window on a map of its display with its size, position and share
// of the display. It has its own window catalog. It never closes itself: the
// owner closes it with cancel after a usable pick or a cancel.
//
// Main thread only; the scan runs on the catalog's queue. A report is used
// only while the generation it started under holds (every refresh and cancel
// raise it) and the sheet is still attached; a scan the catalog drops on a
// Space change never reports, so that change ends the reading state itself.
class LYRegionTemplatePicker : public QObject {
    Q_OBJECT
  public:
    LYRegionTemplatePicker();
    // Cancels the catalog's pending work.
    ~LYRegionTemplatePicker() override;

    // Set by the owner; empty ones are absent.
    std::function<void(const LYWindowItemRef &item)> onChoose;
    std::function<void()> onCancel;

    // Whether a window of the scan may serve as a template: another process's,
    // application not hidden, not minimized or in full screen, with an
    // Accessibility element, at least 80 × 60.
    static bool qualifies(const LYWindowItem &item, qint32 ownPID);

    // Builds the sheet on the window, presents it and starts the first scan.
    void presentForWindow(QWidget *window);
    // Rescans the current Space.
    void refresh();
    // The qualifying windows whose application name or title holds the
    // search text (case-insensitively, trimmed; all for none), keeping the
    // selected window selected while it is listed, else the first.
    void filter();
    // The selected row's window, or null.
    LYWindowItemRef selected() const;
    // The preview and the description of the selection.
    void updateSelection();
    // "使用此位置和大小", Return, a double click.
    void useSelection();
    // "取消", Escape.
    void cancelAction();
    // Closes the sheet; a scan still running is ignored when it reports.
    void cancel();

    QLPanel *panel() const;
    bool reading() const { return reading_; }
    const LYWindowItems &items() const { return items_; }
    const LYWindowItems &filtered() const { return filtered_; }
    QTableWidget *table() const { return table_; }
    QLineEdit *search() const { return search_; }
    LYRegionMapView *map() const { return map_; }
    QYLabel *titleLabel() const { return titleLabel_; }
    QYLabel *screenLabel() const { return screenLabel_; }
    QYLabel *sizeLabel() const { return sizeLabel_; }
    QYLabel *positionLabel() const { return positionLabel_; }
    QYLabel *ratioLabel() const { return ratioLabel_; }
    QYLabel *status() const { return status_; }
    QPushButton *chooseButton() const { return choose_; }
    QPushButton *refreshButton() const { return refreshButton_; }

  private:
    void buildPanel(QWidget *window);
    QWidget *rowCell(const LYWindowItem &item) const;
    void listed(const LYWindowItems &items, const std::optional<LYError> &error);
    void spaceChanged();
    bool attached() const;

    QPointer<QWidget> host_;
    std::unique_ptr<LYWindowCatalog> catalog_;
    QPointer<QLPanel> panel_;
    LYWindowItems items_;
    LYWindowItems filtered_;
    quint64 generation_ = 0;
    bool reading_ = false;
    LYNotificationCenter::Token spaceObserver_ = 0;

    QTableWidget *table_ = nullptr;
    QLineEdit *search_ = nullptr;
    LYRegionMapView *map_ = nullptr;
    QYLabel *titleLabel_ = nullptr;
    QYLabel *screenLabel_ = nullptr;
    QYLabel *sizeLabel_ = nullptr;
    QYLabel *positionLabel_ = nullptr;
    QYLabel *ratioLabel_ = nullptr;
    QYLabel *status_ = nullptr;
    QPushButton *choose_ = nullptr;
    QPushButton *refreshButton_ = nullptr;
};
