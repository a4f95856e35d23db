/*
 * Joins a query's text and parameters to the connection and runs them. SetSQL reparses the
 * parameters, and both ExecSQL and fetchRows go through ExecuteSQL, so they bind alike.
 */
#include "data/dataset/query.h"

#include "data/dataset/sql.h"

void TQuery::SetSQL(const QString &sql)
{
    sql_ = sql;
    params_.ParseSQL(sql);
}

QSqlDatabase TQuery::Connection() const
{
    return namedConnection(ConnectionName);
}

QSqlQuery ExecuteSQL(const QSqlDatabase &db, const QString &sql, const TParams &params)
{
    SqlBinds binds;
    // Names come from the text, so parameters it does not mention are never sent to the driver.
    for (const QString &name : ParamNamesOf(sql)) {
        const TParam *p = params.FindParam(name);
        binds.append({QLatin1Char(':') + name, p ? BindValue(*p) : QVariant(QMetaType::fromType<QString>())});
    }
    return runStatement(db, sql, binds);
}

int TQuery::ExecSQL()
{
    QSqlQuery query = ExecuteSQL(Connection(), sql_, params_);
    return query.numRowsAffected();
}

TDataSet::TFetched TQuery::fetchRows()
{
    // The first batch now; the query stays open for the rest.
    return readResult(ExecuteSQL(Connection(), sql_, params_), PacketRecords > 0 ? PacketRecords : kFetchBatch);
}
