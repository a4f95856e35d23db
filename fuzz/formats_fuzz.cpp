// The number and date format models: TO_CHAR, TO_NUMBER and TO_DATE with any
// value and model text, and TRUNC/ROUND of dates by any unit. Input: one
// selector byte, then the value and the model separated by a zero byte.
#include "hostdb/engine/error.h"
#include "hostdb/engine/oraformat.h"

#include <QDate>

#include <cstdint>

using namespace hostdb;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t selector = data[0];
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const qsizetype split = rest.indexOf('\0');
    const QString value = QString::fromUtf8(split < 0 ? rest : rest.left(split));
    const QString model = split < 0 ? QString() : QString::fromUtf8(rest.mid(split + 1));
    NumericChars chars;
    if (selector & 0x80) {
        chars.decimal = QLatin1Char(',');
        chars.group = QLatin1Char('.');
    }
    chars.currency = QStringLiteral("R$");
    chars.isoCurrency = QStringLiteral("BRL");
    const TodayFn today = [] { return QDate(2024, 3, 5); };
    try {
        switch (selector % 6) {
        case 0:
            if (const auto n = parsePlainNumber(value, chars.decimal))
                (void)formatNumber(*n, model, chars);
            break;
        case 1:
            (void)parseNumber(value, model, chars);
            break;
        case 2:
            (void)formatDate(parseDate(value, QStringLiteral("DD/MM/YYYY HH24:MI:SS"), today), model);
            break;
        case 3:
            (void)parseDate(value, model, today);
            break;
        case 4:
            (void)truncDate(parseDate(value, QStringLiteral("YYYY-MM-DD HH24:MI:SS"), today), model);
            break;
        case 5:
            (void)roundDate(parseDate(value, QStringLiteral("YYYY-MM-DD HH24:MI:SS"), today), model);
            break;
        }
    } catch (const DbError &) {
    }
    return 0;
}
