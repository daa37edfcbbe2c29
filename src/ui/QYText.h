#pragma once

#include "ui/QYColor.h"

#include <QFont>
#include <optional>

class QYLabel;

// A non-editable, non-selectable single-line label without background: the
// text (empty for none) in the system font at the size and weight, in the
// colour (the label colour for none), truncated at the tail. The caller
// places it.
QYLabel *QYText(const QString &text, std::optional<QYColor> color, double fontSize, QFont::Weight weight);

// A tool tip that shows the text as it is: tool tips read text that looks
// like markup as rich text, and titles of other programs are plain.
QString QYPlainToolTip(const QString &text);
