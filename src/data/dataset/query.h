#pragma once
// A statement with named parameters on one of the module's connections
// (DBXConnection unless told otherwise). Opened, it is a data set over its
// rows (editable in memory, never written back); ExecSQL runs statements
// and PL/SQL blocks that return no rows.
#include "data/dataset/dataset.h"
#include "data/dataset/params.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

class TQuery : public TDataSet {
public:
    explicit TQuery(const QString &name = QString()) : TDataSet(name) {}

    const QString &SQL() const { return sql_; }
    // Replaces the text; the parameter list follows it, keeping the values
    // of names still used.
    void SetSQL(const QString &sql);
    TParams &Params() { return params_; }
    const TParams &Params() const { return params_; }
    TParam &ParamByName(const QString &name) { return params_.ParamByName(name); }
    TParam *FindParam(const QString &name) { return params_.FindParam(name); }

    // Empty: the session's DBXConnection.
    QString ConnectionName;
    QSqlDatabase Connection() const;

    // Runs a statement that returns no rows; returns the rows affected.
    // Throws EDatabaseError with the database's message.
    int ExecSQL();

protected:
    TFetched fetchRows() override;

private:
    QString sql_;
    TParams params_;
};

// Prepares sql on db, binds every parameter the text uses (a parameter
// never given a value binds as Null) and runs it. Throws EDatabaseError with
// the database's message.
QSqlQuery ExecuteSQL(const QSqlDatabase &db, const QString &sql, const TParams &params);
