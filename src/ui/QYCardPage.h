#pragma once

#include <QPointer>
#include <QScrollArea>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QVBoxLayout;
class QYStepSlider;

// A settings page of the workspace window made of rounded cards: a scroll
// view without a background of its own whose document is made anew at every
// rebuild, keeping the scroll position. Each control carries its settings
// path as its object name; checkboxes, pop-ups and sliders report to changed
// (a slider once, when let go). A rebuild may run inside a control's report:
// the replaced document is deleted only after that report has returned.
// Main thread only.
class QYCardPage {
  public:
    using Changed = std::function<void(QObject *control)>;

    explicit QYCardPage(Changed changed);
    ~QYCardPage();
    QYCardPage(const QYCardPage &) = delete;
    QYCardPage &operator=(const QYCardPage &) = delete;

    // Null until makeRoot.
    QScrollArea *root() const { return root_; }
    QScrollArea *makeRoot();
    // A new document whose cards fill adds; nothing before the root exists.
    void rebuild(const std::function<void()> &fill);
    // The control of the shown document whose path is path, or null.
    QWidget *control(const QString &path) const;

    // A card added to the page: the title, then the detail when not empty.
    QWidget *card(const QString &title, const QString &detail);
    // The title at the leading edge and the control at the trailing edge of the card.
    void row(const QString &title, QWidget *control, QWidget *card);
    QCheckBox *toggle(const QString &path, const QString &title, bool on, QWidget *card);
    // In a row; index -1 selects nothing.
    QComboBox *popup(const QString &path, const QString &title, const QStringList &titles, int index,
                     QSize size, QWidget *card);
    // 180 points wide, in a row.
    QYStepSlider *slider(const QString &path, const QString &title, double from, double to, int stepsPerUnit,
                         double value, QWidget *card);
    // A control at its own width at the card's leading edge.
    static void addLeading(QWidget *card, QWidget *control);

  private:
    void retire(QWidget *document);

    Changed changed_;
    QPointer<QScrollArea> root_;
    QVBoxLayout *stack_ = nullptr;
    // Replaced documents whose deferred deletion has not run yet.
    std::vector<QPointer<QWidget>> retired_;
};
