#include "data/formatsettings.h"

#include <QLocale>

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
