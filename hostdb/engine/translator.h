#pragma once
// Oracle statement text -> SQLite statement text.
#include "ast.h"
#include "session.h"

#include <QHash>
#include <QSet>
#include <functional>
#include <optional>

namespace hostdb {

// Table names in SQLite: "SCHEMA.TABLE" as one quoted identifier.
QString sqliteTableName(const QString &schema, const QString &name);

struct Translation {
    QString sql;                   // SQLite text; parameters are ?1, ?2, ...
    QStringList params;            // parameter i+1 -> Oracle bind name, or "$" + PL/SQL variable key
    QSet<QString> schemas;         // schemas the statement touches
    bool writes = false;           // changes data (DML, NEXTVAL)
    bool isQuery = false;
    // Result column kinds known from the statement itself (expressions).
    std::vector<std::optional<ColumnKind>> itemKinds; // per top-level item, when no * is present
    bool hasStar = false;
    QHash<QString, ColumnKind> nameKinds; // alias -> kind, from every query block
    QStringList itemNames;                // top-level names, when no * is present
};

// What the generator needs to know about the database and the PL/SQL scope.
struct TranslateContext {
    // Does the SQLite table have this column? (for unqualified names)
    std::function<bool(const QString &sqliteTable, const QString &column)> hasColumn;
    // The declared kind of a table column, so expressions over columns report
    // their type even when no row comes back.
    std::function<std::optional<ColumnKind>(const QString &sqliteTable, const QString &column)> columnKind;
    // The columns of a SQLite table in declared order; empty for an unknown table.
    std::function<QStringList(const QString &sqliteTable)> tableColumns;
    // PL/SQL: is this path a variable? Returns its key ("V_X.FIELD", "SQL%FOUND").
    std::function<std::optional<QString>(const QStringList &path)> variable;
};

Translation translateQuery(const Select &select, const TranslateContext &ctx);
Translation translateDml(const Statement &st, const TranslateContext &ctx);
// A standalone expression, evaluated as "SELECT <expr>" (PL/SQL conditions and arguments).
Translation translateExpressions(const std::vector<const Expr *> &exprs, bool asCondition, const TranslateContext &ctx);
Translation translateDdl(const Statement &st, const TranslateContext &ctx);

} // namespace hostdb
