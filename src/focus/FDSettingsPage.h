#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class LYFocusStore;
class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class QYStepSlider;

// Page 2 of the workspace window: every setting of "focus.json" except the
// schema version and the corner radius, written at once through the store.
// A control writes only what it changed: the others keep the stored values
// exactly (the sliders hold the stored number until their knob moves, the
// colour its stored components until a colour is picked), so a stored
// 0.20095703125 survives any other control. A refused commit puts the
// controls back and shows the store's text. Built once; main thread only.
class FDSettingsPage {
  public:
    FDSettingsPage(LYFocusStore &store, std::function<QString()> statusSummary);
    ~FDSettingsPage();
    FDSettingsPage(const FDSettingsPage &) = delete;
    FDSettingsPage &operator=(const FDSettingsPage &) = delete;

    // The page for the workspace window, built on the first call.
    QWidget *embeddedViewForWindow(QWidget *host);
    QWidget *root() const { return root_; }
    QWidget *host() const { return host_; }

    void syncControls();
    // The status line, while the page exists.
    void showStatus(const QString &text);
    QJsonObject configurationFromControls() const;
    // The check box, sliders, colour and the multi and screen pop-ups.
    void controlChanged(QObject *sender);
    void effectChanged();
    void speedChanged();
    void saveExclusions();
    // Adds the applications chosen in an open panel to the stored list.
    void addExcludedApp();
    void importButton();
    // The workspace window while it shows, so alerts and panels become its
    // sheets; none gives modal ones.
    QWidget *sheetWindow() const;

    // The controls, for the tests.
    QCheckBox *enabledButton = nullptr;
    QYStepSlider *intensitySlider = nullptr, *animationSlider = nullptr;
    QLabel *statusLabel = nullptr, *intensityLabel = nullptr, *animationLabel = nullptr;
    QComboBox *effectPopup = nullptr, *speedPopup = nullptr, *multiPopup = nullptr, *screenPopup = nullptr;
    QPushButton *colorWell = nullptr;
    QPlainTextEdit *exclusionsEditor = nullptr;

  private:
    QWidget *build();
    void commit(const QJsonObject &settings);
    void setDuration(double seconds);
    void pickColor();

    LYFocusStore &store_;
    std::function<QString()> statusSummary_;
    QPointer<QWidget> root_;
    QPointer<QWidget> host_;
    // In memory only: the last positive duration seen, and whether the user
    // chose a custom duration in this run.
    double lastSmoothAnimation_ = 0;
    bool customTimingSelected_ = false;
    // The colour shown: the stored components until the user picks one.
    QJsonValue color_;
};
