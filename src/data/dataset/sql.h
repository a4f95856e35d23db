#pragma once
// The one way the module runs a statement and words what the database
// refused: queries, providers, the helper routines and the session set-up
// all come through here.
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <utility>

class QSqlError;

// The session's connection, on which every statement runs unless told otherwise.
inline constexpr char kDBXConnectionName[] = "DBXConnection";

// The connection of that name, DBXConnection when empty; never opens it.
QSqlDatabase namedConnection(const QString &name = QString());

// Values bound by name (":NAME" or "NAME"), in order. Names compare without
// regard to letter case, as the server's do.
using SqlBinds = QList<std::pair<QString, QVariant>>;

// Prepares sql on db, binds the values and runs it, forward only, numbers
// read as doubles (Qt's LowPrecisionDouble, stated rather than inherited).
// Throws EDatabaseError worded by DatabaseErrorText, or noOpenConnectionText()
// when the connection is not open.
//
// The text the server gets is sql bound the way both Oracle drivers take it:
// - every spelling of a bound name in the text gets the value (Qt matches
//   spellings exactly; an unmatched one would silently be NULL);
// - a PL/SQL block that uses a name more than once gets one placeholder per
//   occurrence (Oracle counts a block's names once each, Qt and the OCI
//   driver bind every occurrence by position);
// - a date is sent as text and made a DATE by the server,
//   TO_DATE(:X, 'YYYY-MM-DD HH24:MI:SS'): exact whatever the workstation's
//   and the session's time zones, and the DATE column keeps its index.
// Unbound placeholders are bound NULL, as text.
QSqlQuery runStatement(const QSqlDatabase &db, const QString &sql, const SqlBinds &binds = {});

// The statement text and its values as runStatement hands them to the driver.
struct BoundStatement {
    QString text;
    SqlBinds binds; // exact spellings of the text, each once
};
BoundStatement bindStatement(const QString &sql, const SqlBinds &binds);

// Moves to the query's next row; false after the last. Throws EDatabaseError
// when the server failed producing the row: a fetch error only shows there.
bool nextRow(QSqlQuery &query);

// The database's own message of a failure, as the operator is shown it. A
// failure with no text at all is one Qt refused before reaching the database,
// for want of an open connection, and reads as noOpenConnectionText().
QString DatabaseErrorText(const QSqlError &e);

// What every statement that finds no open connection fails with.
QString noOpenConnectionText();
// db itself when it is open; throws EDatabaseError(noOpenConnectionText()) otherwise.
const QSqlDatabase &requireOpen(const QSqlDatabase &db);

// A plain identifier, optionally SCHEMA.NAME: letters, digits, "_", "$", "#".
// Names that go into a statement's text must be.
bool IsPlainIdentifier(const QString &name, bool allowSchema);
