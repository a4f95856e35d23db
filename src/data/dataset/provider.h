#pragma once
// The provider: fills a client data set from its query and writes the data
// set's change log back into one table, row by row, with bound parameters.
#include "data/dataset/query.h"
#include "data/errors.h"

#include <QList>
#include <QString>
#include <QVariant>

class TField;

enum class TUpdateKind { ukModify, ukInsert, ukDelete };

// Which fields the WHERE of update and delete statements compares: every
// field flagged used-to-locate, the key and the changed ones, or the key
// fields alone.
enum class TUpdateMode { upWhereAll, upWhereChanged, upWhereKeyOnly };

// A row the database refused, or an update or delete that found no row.
class EUpdateError : public EDatabaseError {
public:
    EUpdateError(const QString &message, const QString &context = QString())
        : EDatabaseError(message), context_(context)
    {
    }
    // The statement's role, for the operator ("UPDATE VORPA.X"); may be empty.
    const QString &Context() const { return context_; }

private:
    QString context_;
};

// One row of the change log as the resolver writes it: fields, values before
// and after the change (by field index).
struct TDeltaRow {
    TUpdateKind Kind = TUpdateKind::ukModify;
    QList<TField *> Fields;
    QList<QVariant> OldValues;
    QList<QVariant> NewValues;
};

// A statement the resolver would run: text and bound values in order of the
// parameter names P1, P2, ...
struct TResolverStatement {
    QString SQL;
    QList<QVariant> Values;
    bool Empty() const { return SQL.isEmpty(); }
};

class TDataSetProvider {
public:
    explicit TDataSetProvider(TQuery *query, const QString &name = QString()) : query_(query), name_(name) {}

    const QString &Name() const { return name_; }
    TQuery *DataSet() const { return query_; }

    TUpdateMode UpdateMode = TUpdateMode::upWhereAll;
    // The table changes are written to; empty: the first table named in the
    // query's FROM.
    QString UpdateTableName;
    QString TableName() const;

    // The statement for one row: an UPDATE writes only the fields the row
    // changes (none changed: an empty statement), an INSERT the non-null
    // fields, both only fields flagged written-on-update.
    TResolverStatement StatementFor(const TDeltaRow &row, TUpdateMode mode) const;
    // Writes one row. Throws EUpdateError when the database refuses it or when
    // an update or delete finds no row.
    void ApplyRow(const TDeltaRow &row, TUpdateMode mode) const;
    // The table's row now, found by the key fields (by the located fields
    // when there is no key) with the row's original values: per field its
    // value, Unassigned for fields not written to the table. Empty when the
    // row is gone or cannot be read.
    QList<QVariant> CurrentRow(const TDeltaRow &row) const;

private:
    TQuery *query_;
    QString name_;
};

// The first table after the outermost FROM of a query ("SCHEMA.TABLE" or
// "TABLE"), empty when there is none.
QString FirstTableOf(const QString &sql);
