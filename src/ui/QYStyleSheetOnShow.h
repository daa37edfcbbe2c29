#pragma once

class QString;
class QWidget;

// Gives widget the style sheet when it is first shown, not now. A style sheet
// restyles the widget and everything under it, which a widget that most runs
// never show need not pay for at start-up; what shows looks the same.
void QYStyleSheetOnShow(QWidget *widget, const QString &styleSheet);
