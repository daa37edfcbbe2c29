#pragma once

#include <QColor>
#include <QPalette>
#include <optional>

// The system colours the pages name. They are resolved against a palette each
// time they are used, so a light or dark palette change recolours everything
// drawn with them.
enum class QYColorRole {
    Label,
    ControlText,
    SecondaryLabel,
    TertiaryLabel,
    Text,
    TextBackground,
    WindowBackground,
    ControlBackground,
    Separator,
    Accent,
    UnemphasizedSelectedContentBackground,
    AlternateSelectedControlText,
    SystemBlue,
    SystemGreen,
    SystemOrange,
    SystemRed,
};

// A colour as pages pass it around: either a system role (dynamic) or a fixed
// colour.
class QYColor {
  public:
    QYColor(QYColorRole role) : role_(role) {}
    QYColor(const QColor &fixed) : fixed_(fixed) {}

    QColor resolve(const QPalette &palette) const;

    bool operator==(const QYColor &other) const = default;

  private:
    std::optional<QYColorRole> role_;
    QColor fixed_;
};

// Component-wise blend, alpha included: fraction 0 gives `from`, 1 gives `to`.
QColor QYBlend(const QColor &from, const QColor &to, double fraction);

// Dark when the palette draws light text on a darker window background.
bool QYIsDark(const QPalette &palette);
