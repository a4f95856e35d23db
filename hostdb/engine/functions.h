#pragma once
// Oracle built-in functions as SQLite application-defined functions.
//
// Value conventions inside SQLite:
//   NULL    - NULL (an empty string never appears: every function returns NULL
//             where Oracle's result would be '')
//   INTEGER - whole NUMBER values
//   REAL    - other NUMBER values
//   TEXT    - VARCHAR2/CHAR/CLOB values, and DATE values written
//             "YYYY-MM-DD HH:MM:SS" (exactly this shape, 19 characters)
//   BLOB    - raw values
//
// The translator emits calls to the names listed in functions.cpp
// (ORA_CONCAT, ORA_DIV, ORA_TO_CHAR, ...).
#include <QDateTime>
#include <QString>
#include <QVariantList>

struct sqlite3;

namespace hostdb {

// What the functions need from the session they run in.
class FunctionHost {
public:
    virtual ~FunctionHost() = default;
    virtual QDateTime sysdate() = 0;            // server clock, offset included
    virtual QString user() = 0;                 // database user of the session
    virtual QString nlsNumericCharacters() = 0; // decimal then group character, e.g. ".,"
    virtual QString nlsDateFormat() = 0;        // e.g. "DD/MM/YYYY"
    virtual QString nlsCurrencySymbol() = 0;    // NLS_CURRENCY, what L shows, e.g. "$"
    virtual QString nlsIsoCurrencyTerritory() = 0; // NLS_ISO_CURRENCY, a territory name, e.g. "AMERICA"
    // Declared type of a table column ("NUMBER(6,2)"), empty when unknown.
    virtual QString declaredColumnType(const QString &sqliteTable, const QString &column) = 0;
    virtual qint64 nextval(const QString &sequence) = 0;  // "SCHEMA.NAME", throws DbError
    // Host package function by upper-case full name; throws DbError.
    virtual QVariant callFunction(const QString &name, const QVariantList &args) = 0;
};

void registerOracleFunctions(sqlite3 *db, FunctionHost *host);

// Shared value helpers (also used by the PL/SQL executor and the driver).
bool looksLikeDate(const QString &text);                 // "YYYY-MM-DD HH:MM:SS"
QString dateToText(const QDateTime &dt);                 // to the stored shape
QDateTime textToDate(const QString &text);               // from the stored shape
// Oracle's default number-to-text conversion (TO_CHAR(n) without a format):
// "1", "-12", ".5", "-1.25", 15 significant digits, given decimal character.
QString numberToText(double value, QChar decimal = QLatin1Char('.'));
QString numberToText(qint64 value);

} // namespace hostdb
