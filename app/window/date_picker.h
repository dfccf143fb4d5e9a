#pragma once

#include <QLocale>

class QDateEdit;
class QWidget;

// The date picker with its drop-down calendar, in the locale's short date with a four-digit
// year, over the dates a run can take. Tab leaves it at once; Left and Right go from field to
// field, Up and Down change one; F4 and Alt+Down open the calendar; "2024/03/15" can be typed as
// people write it.
QDateEdit* MakeDatePicker(const QLocale& locale, QWidget* parent);
