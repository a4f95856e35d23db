#pragma once
// Oracle NUMBER and DATE values as the engine computes with them, and the
// number and datetime format models used by TO_CHAR, TO_NUMBER and TO_DATE.
#include <QDate>
#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace hostdb {

// A NUMBER: whole values that fit in 64 bits are kept exact, the rest are
// doubles limited to 15 significant decimal digits.
struct OraNumber {
    bool isInt = true;
    qint64 i = 0;
    double d = 0.0;

    static OraNumber fromInt(qint64 v) { return {true, v, 0.0}; }
    // Rounds to 15 significant digits and turns whole values into integers,
    // so that binary noise (0.1 + 0.2) compares like Oracle's decimals.
    // Raises ORA-01426 for infinities.
    static OraNumber fromDouble(double v);
    // Keeps the double as given (a REAL read from SQLite).
    static OraNumber raw(double v) { return {false, 0, v}; }

    double toDouble() const { return isInt ? double(i) : d; }
    bool isZero() const { return isInt ? i == 0 : d == 0.0; }
    bool isNegative() const { return isInt ? i < 0 : d < 0.0; }
};

// The decimal digits of a number: |value| = 0.<digits> x 10^point.
struct DecimalDigits {
    bool negative = false;
    std::string digits; // no leading or trailing zeros; empty for zero
    int point = 0;

    static DecimalDigits of(const OraNumber &n);
    static DecimalDigits of(qint64 v);
    static DecimalDigits of(double v); // 15 significant digits

    bool isZero() const { return digits.empty(); }
    // Half away from zero, at `fraction` digits after the point (may be negative).
    DecimalDigits rounded(int fraction) const;
    DecimalDigits truncated(int fraction) const;
    // Digits left of the point ("" for a zero integer part).
    std::string integerDigits() const;
    // Exactly `count` digits right of the point, zero padded.
    std::string fractionDigits(int count) const;
    OraNumber toNumber() const;
    // Oracle's TO_CHAR(n) without a format: "-.5", "12", "1.25", scientific
    // past 64 characters.
    QString toText(QChar decimal) const;
};

// Characters the number format elements D, G and L produce.
struct NumericChars {
    QChar decimal = QLatin1Char('.');
    QChar group = QLatin1Char(',');
    QString currency;    // L
    QString isoCurrency; // C, e.g. "USD"
};

// ISO currency code of a territory named in NLS_ISO_CURRENCY ("AMERICA" ->
// "USD"); empty for a territory the stand-in does not know.
QString isoCurrencyOf(const QString &territory);

// Implicit text-to-number conversion: optional blanks, sign, digits with the
// given decimal character, optional exponent. nullopt when not a number.
std::optional<OraNumber> parsePlainNumber(const QString &text, QChar decimal);

// TO_CHAR(number, model). Raises ORA-01481 for an invalid model.
QString formatNumber(const OraNumber &value, const QString &model, const NumericChars &chars);
// TO_NUMBER(text, model). Raises ORA-01722 when the text does not fit the model.
OraNumber parseNumber(const QString &text, const QString &model, const NumericChars &chars);

// A DATE: Julian day number and seconds since midnight. Years 1 to 9999.
struct OraDate {
    qint64 julianDay = 0;
    int seconds = 0;

    static std::optional<OraDate> fromStored(const QString &text); // "YYYY-MM-DD HH:MM:SS"
    QString toStored() const;
    // Raises ORA-01841 when the result falls outside years 1..9999.
    static OraDate fromDate(const QDate &date, int seconds = 0);
    static OraDate fromTotalSeconds(qint64 total);

    QDate date() const { return QDate::fromJulianDay(julianDay); }
    qint64 totalSeconds() const { return julianDay * 86400 + seconds; }
};

// The current date, asked for only when a conversion needs its defaults.
using TodayFn = std::function<QDate()>;

// TO_CHAR(date, model). Raises ORA-01821 for an unknown element.
QString formatDate(const OraDate &value, const QString &model);
// TO_DATE(text, model); missing year and month come from today().
OraDate parseDate(const QString &text, const QString &model, const TodayFn &today);
// TRUNC(date, unit) and ROUND(date, unit).
OraDate truncDate(const OraDate &value, const QString &unit);
OraDate roundDate(const OraDate &value, const QString &unit);

} // namespace hostdb
