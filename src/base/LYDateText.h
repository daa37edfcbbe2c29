#pragma once

#include <QString>

// How much of a date or a time a text shows; None leaves that half out.
enum class LYDateStyle { None, Short, Medium, Long, Full };

// A wall-clock time (seconds since 1970) as the interface's language,
// Chinese, writes it in the process time zone, with the given date and time
// styles. Empty when ICU gives no format. Any thread.
QString LYDateText(double wallTime, LYDateStyle dateStyle, LYDateStyle timeStyle);
