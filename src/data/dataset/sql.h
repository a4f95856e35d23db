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

// Values bound by name (":NAME"), in order.
using SqlBinds = QList<std::pair<QString, QVariant>>;

// Prepares sql on db, binds the values and runs it, forward only. Throws
// EDatabaseError worded by DatabaseErrorText, or noOpenConnectionText() when
// the connection is not open.
QSqlQuery runStatement(const QSqlDatabase &db, const QString &sql, const SqlBinds &binds = {});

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
