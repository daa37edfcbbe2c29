#pragma once

#include "quicklayout/QLPanel.h"

#include <QJsonObject>
#include <QRectF>
#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QLPreview;

// The sheet that edits one region with its hot key (full), or only the hot key
// of a named place (short). It shows the draft and the stored binding and
// previews the typed geometry live; the controller reads its controls when
// "保存并启用" is pressed and decides. Main thread only.
class QLRegionEditor : public QLPanel {
    Q_OBJECT
  public:
    // draft: the region being edited, or none for the short editor.
    QLRegionEditor(const QString &title, const std::optional<QJsonObject> &draft,
                   const std::optional<QJsonObject> &binding, QWidget *host);

    bool full() const { return nameField_ != nullptr; }

    // Full editor only (null in the short one).
    QLineEdit *nameField() const { return nameField_; }
    QLineEdit *geometryField(int index) const { return geometryFields_.at(size_t(index)); }
    std::array<QString, 4> geometryTexts() const;
    QComboBox *placementPopup() const { return placementPopup_; }
    QCheckBox *scaleCheck() const { return scaleCheck_; }
    QLPreview *preview() const { return preview_; }

    QComboBox *keyPopup() const { return keyPopup_; }
    QCheckBox *modifier(int index) const { return modifiers_.at(size_t(index)); }
    // The selected key's code (none for "不设置") and title.
    std::optional<quint32> selectedKeyCode() const;
    QString selectedKeyTitle() const;
    // The masks of the ticked boxes, ORed.
    quint32 modifierMask() const;

    std::function<void()> onSave;

  private:
    void buildRegionSection(const QJsonObject &draft);
    void buildKeySection(double y0, const std::optional<QJsonObject> &binding);
    // The preview follows the typed geometry while it is valid.
    void updatePreview();

    QRectF screen_;
    QLineEdit *nameField_ = nullptr;
    std::array<QLineEdit *, 4> geometryFields_{};
    QComboBox *placementPopup_ = nullptr;
    QCheckBox *scaleCheck_ = nullptr;
    QLPreview *preview_ = nullptr;
    QComboBox *keyPopup_ = nullptr;
    std::array<QCheckBox *, 4> modifiers_{};
};
