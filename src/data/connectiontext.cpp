#include "connectiontext.h"

TConnectionText::TConnectionText(const QString &text)
{
    const auto addLine = [this](const QString &line) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0)
            lines_.append({line.left(eq), line.mid(eq + 1)});
    };
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        addLine(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        addLine(text.mid(start));
}

QString TConnectionText::Value(const QString &name) const
{
    for (const auto &[n, v] : lines_) {
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    }
    return QString();
}
