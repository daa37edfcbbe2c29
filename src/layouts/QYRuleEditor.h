#pragma once

#include <QDialog>
#include <QJsonObject>
#include <QPointer>
#include <array>
#include <functional>

class QLineEdit;
class QYLabel;

// The sheet that edits one application rule: its note and the frame it puts
// the application's windows at. It only shows and collects; the profile
// manager decides and writes. Return saves, Escape cancels, and it has no
// close button: it ends through one of the two.
class QYRuleEditor : public QDialog {
    Q_OBJECT
  public:
    QYRuleEditor(const QJsonObject &rule, QWidget *parent);

    QLineEdit *nameField() const { return nameField_; }
    // x, y, width, height in this order.
    QLineEdit *frameField(int index) const { return frameFields_.at(index); }
    QYLabel *previewLabel() const { return previewLabel_; }

    std::function<void()> onSave;
    std::function<void()> onCancel;

    // Escape and the window system's close ask to cancel; the manager closes.
    void reject() override;

  private:
    QLineEdit *field(const QString &value, double x, double y, double width, double height, QWidget *parent);

    QLineEdit *nameField_ = nullptr;
    std::array<QLineEdit *, 4> frameFields_{};
    QYLabel *previewLabel_ = nullptr;
};
