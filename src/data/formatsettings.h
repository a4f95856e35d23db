#pragma once
// How the module shows and reads dates and numbers. The short date format is
// made "dd/mm/yyyy" when the module loads; in a pattern "/" stands for the
// locale's date separator. Numbers follow the workstation's locale (QLocale()).
#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

struct TFormatSettings {
    QString ShortDateFormat;
    QChar DateSeparator;
};

// The module-wide settings: the locale's date separator, the short format set at load.
TFormatSettings &FormatSettings();

// The date separator of a locale's short date format.
QChar DateSeparatorOf(const QString &shortFormat);

// A date in a pattern of d, dd, m, mm, yy, yyyy and "/"; other characters
// are copied.
QString FormatDate(const QString &pattern, const QDate &date);
// A date in the short date format.
QString DateToStr(const QDate &date);

// A date as an operator types it: the day, month and year of the short date
// format in its order, parted by the date separator, day and month of one or
// two digits, the year of two (within fifty years of currentYear either way)
// or four. Blanks around are ignored; anything else gives nullopt.
std::optional<QDate> readDate(const QString &text, int currentYear = QDate::currentDate().year());
// A date as above, optionally followed by a blank and a time "h:mm" or "h:mm:ss".
std::optional<QDateTime> readDateTime(const QString &text, int currentYear = QDate::currentDate().year());
// A two-digit year in the window [currentYear - 50, currentYear + 49].
int windowedYear(int twoDigitYear, int currentYear);

// A number in the workstation's format: its decimal separator, group
// separators only where they belong, an optional exponent. Blanks around are
// ignored. Anything else, and values no double holds, give nullopt.
std::optional<double> readNumber(const QString &text);
// The shortest text readNumber reads back as exactly value, with the
// workstation's decimal separator and no group separators.
QString numberText(double value);
