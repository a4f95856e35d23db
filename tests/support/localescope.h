#pragma once
// The workstation's locale for the length of a scope.
#include "data/formatsettings.h"

#include <QLocale>

namespace datatest {

class LocaleScope {
public:
    explicit LocaleScope(const QLocale &locale, QChar dateSeparator = QLatin1Char('/'))
        : savedSettings_(FormatSettings())
    {
        QLocale::setDefault(locale);
        FormatSettings().DateSeparator = dateSeparator;
    }
    ~LocaleScope()
    {
        QLocale::setDefault(saved_);
        FormatSettings() = savedSettings_;
    }
    LocaleScope(const LocaleScope &) = delete;
    LocaleScope &operator=(const LocaleScope &) = delete;

    static QLocale brazil() { return QLocale(QLocale::Portuguese, QLocale::Brazil); }

private:
    QLocale saved_;
    TFormatSettings savedSettings_;
};

} // namespace datatest
