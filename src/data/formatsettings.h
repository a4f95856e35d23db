#pragma once
// How the module shows dates. The short date format is made "dd/mm/yyyy" when
// the module loads; in a pattern "/" stands for the locale's date separator.
#include <QChar>
#include <QDate>
#include <QString>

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
