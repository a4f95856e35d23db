#include "error.h"

namespace hostdb {

static QString format(int code, const QString &message)
{
    return QStringLiteral("ORA-%1: %2").arg(code, 5, 10, QLatin1Char('0')).arg(message);
}

DbError::DbError(int code, const QString &message)
    : std::runtime_error(format(code, message).toStdString()), code_(code)
{
}

UnsupportedError::UnsupportedError(const QString &construct)
    : DbError(ORA_UNSUPPORTED, QStringLiteral("unimplemented feature in the stand-in database: %1").arg(construct))
{
}

void raise(int code, const QString &message) { throw DbError(code, message); }
void unsupported(const QString &construct) { throw UnsupportedError(construct); }

} // namespace hostdb
