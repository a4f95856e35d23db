#include "data/dataset/query.h"

#include "data/errors.h"
#include "data/globallibrary.h"

#include <QSqlError>

void TQuery::SetSQL(const QString &sql)
{
    sql_ = sql;
    params_.ParseSQL(sql);
}

QSqlDatabase TQuery::Connection() const
{
    return QSqlDatabase::database(ConnectionName.isEmpty() ? QLatin1String(TGlobal_Library::kConnectionName)
                                                            : ConnectionName,
                                  false);
}

QSqlQuery ExecuteSQL(const QSqlDatabase &db, const QString &sql, const TParams &params)
{
    if (!db.isOpen())
        throw EDatabaseError(QStringLiteral("Connection '%1' is not open").arg(db.connectionName()));
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw EDatabaseError(DatabaseErrorText(query.lastError()));
    for (const QString &name : ParamNamesOf(sql)) {
        const TParam *p = params.FindParam(name);
        query.bindValue(QLatin1Char(':') + name, p ? BindValue(*p) : QVariant(QMetaType::fromType<QString>()));
    }
    if (!query.exec())
        throw EDatabaseError(DatabaseErrorText(query.lastError()));
    return query;
}

int TQuery::ExecSQL()
{
    QSqlQuery query = ExecuteSQL(Connection(), sql_, params_);
    return query.numRowsAffected();
}

TDataSet::TFetched TQuery::fetchRows()
{
    // The first batch now; the query stays open for the rest.
    return readResult(ExecuteSQL(Connection(), sql_, params_), kFetchBatch);
}
