#include "data/formatsettings.h"

#include <QLocale>
#include <QTime>
#include <cmath>

namespace {

TFormatSettings fromLocale()
{
    TFormatSettings s;
    s.DateSeparator = DateSeparatorOf(QLocale::system().dateFormat(QLocale::ShortFormat));
    s.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    return s;
}

int runLength(const QString &pattern, qsizetype from)
{
    qsizetype i = from;
    while (i < pattern.size() && pattern.at(i).toLower() == pattern.at(from).toLower())
        ++i;
    return int(i - from);
}

} // namespace

QChar DateSeparatorOf(const QString &shortFormat)
{
    // The punctuation between the fields of a numeric short format; a format
    // with spelled-out months or blanks between its fields has none, and the
    // dates keep "/".
    for (const QChar c : shortFormat) {
        if (c.isLetter() || c == QLatin1Char('\''))
            continue;
        return c.isPunct() ? c : QLatin1Char('/');
    }
    return QLatin1Char('/');
}

TFormatSettings &FormatSettings()
{
    static TFormatSettings settings = fromLocale();
    return settings;
}

QString FormatDate(const QString &pattern, const QDate &date)
{
    QString out;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i).toLower();
        const int n = runLength(pattern, i);
        if (c == QLatin1Char('d')) {
            out += n >= 2 ? QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0')) : QString::number(date.day());
        } else if (c == QLatin1Char('m')) {
            out += n >= 2 ? QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0')) : QString::number(date.month());
        } else if (c == QLatin1Char('y')) {
            out += n >= 3 ? QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'))
                          : QStringLiteral("%1").arg(date.year() % 100, 2, 10, QLatin1Char('0'));
        } else if (c == QLatin1Char('/')) {
            out += QString(n, FormatSettings().DateSeparator);
        } else {
            out += pattern.mid(i, n);
        }
        i += n;
    }
    return out;
}

QString DateToStr(const QDate &date)
{
    return FormatDate(FormatSettings().ShortDateFormat, date);
}

int windowedYear(int twoDigitYear, int currentYear)
{
    const int start = currentYear - 50;
    int year = start / 100 * 100 + twoDigitYear;
    if (year < start)
        year += 100;
    return year;
}

namespace {

// The order of day, month and year in the short date format ("dmy" unless it says otherwise).
QString fieldOrder()
{
    QString order;
    for (const QChar c : FormatSettings().ShortDateFormat.toLower()) {
        if ((c == QLatin1Char('d') || c == QLatin1Char('m') || c == QLatin1Char('y')) && !order.contains(c))
            order += c;
    }
    return order.size() == 3 ? order : QStringLiteral("dmy");
}

bool allDigits(const QString &s)
{
    for (const QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return !s.isEmpty();
}

} // namespace

std::optional<QDate> readDate(const QString &text, int currentYear)
{
    const QStringList parts = text.trimmed().split(FormatSettings().DateSeparator);
    if (parts.size() != 3)
        return std::nullopt;
    const QString order = fieldOrder();
    int day = 0, month = 0, year = 0;
    for (int i = 0; i < 3; ++i) {
        const QString &part = parts[i];
        if (!allDigits(part))
            return std::nullopt;
        const int value = part.toInt();
        switch (order.at(i).unicode()) {
        case u'd':
            if (part.size() > 2)
                return std::nullopt;
            day = value;
            break;
        case u'm':
            if (part.size() > 2)
                return std::nullopt;
            month = value;
            break;
        default:
            if (part.size() == 2)
                year = windowedYear(value, currentYear);
            else if (part.size() == 4)
                year = value;
            else
                return std::nullopt;
        }
    }
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<QDateTime> readDateTime(const QString &text, int currentYear)
{
    const QString t = text.trimmed();
    const qsizetype blank = t.indexOf(QLatin1Char(' '));
    const auto date = readDate(blank < 0 ? t : t.left(blank), currentYear);
    if (!date)
        return std::nullopt;
    if (blank < 0)
        return QDateTime(*date, QTime(0, 0));
    const QString timeText = t.mid(blank + 1).trimmed();
    const QStringList parts = timeText.split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    int values[3] = {0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (!allDigits(parts[i]) || parts[i].size() > 2)
            return std::nullopt;
        values[i] = parts[i].toInt();
    }
    const QTime time(values[0], values[1], values[2]);
    if (!time.isValid())
        return std::nullopt;
    return QDateTime(*date, time);
}

std::optional<double> readNumber(const QString &text)
{
    bool ok = false;
    // The locale reading refuses group separators out of place ("1.5" under a
    // "." group separator), so a decimal typed with the wrong separator is
    // never taken for another number.
    const double value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString numberText(double value)
{
    // Plain digits while they stay short; an exponent only for the extremes.
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (text.size() > 24)
        text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    const QString point = QLocale().decimalPoint();
    if (point != QLatin1String("."))
        text.replace(QLatin1Char('.'), point);
    return text;
}
