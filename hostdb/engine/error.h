#pragma once
// Database errors raised by the stand-in, in the form a client of the real
// server sees them: "ORA-NNNNN: message".
#include <QString>
#include <stdexcept>

namespace hostdb {

class DbError : public std::runtime_error {
public:
    DbError(int code, const QString &message);
    int code() const { return code_; }
    // Full text, e.g. "ORA-01476: divisor is equal to zero".
    QString text() const { return QString::fromUtf8(what()); }

private:
    int code_;
};

// A construct the stand-in does not implement. Never run with other semantics.
class UnsupportedError : public DbError {
public:
    explicit UnsupportedError(const QString &construct);
};

[[noreturn]] void raise(int code, const QString &message);
[[noreturn]] void unsupported(const QString &construct);

// Codes used across the engine.
enum OraCode {
    ORA_UNIQUE_VIOLATED = 1,
    ORA_INVALID_IDENTIFIER = 904,
    ORA_MISSING_EXPRESSION = 936,
    ORA_TABLE_NOT_FOUND = 942,
    ORA_SQL_NOT_ENDED = 933,
    ORA_INVALID_SQL = 900,
    ORA_INSUFFICIENT_PRIVILEGES = 1031,
    ORA_LOGON_DENIED = 1017,
    ORA_INVALID_NUMBER = 1722,
    ORA_DIVISOR_ZERO = 1476,
    ORA_SINGLE_ROW_SUBQUERY = 1427,
    ORA_NOT_A_VALID_MONTH = 1843,
    ORA_DATE_FORMAT = 1821,
    ORA_INVALID_NUMBER_FORMAT = 1481,
    ORA_SEQUENCE_NOT_EXIST = 2289,
    ORA_ROLE_PASSWORD = 1979,
    ORA_PLSQL_ERROR = 6550,
    ORA_ARGUMENTS = 6553,
    ORA_UNSUPPORTED = 3001,
    ORA_GENERIC = 20000,
};

} // namespace hostdb
