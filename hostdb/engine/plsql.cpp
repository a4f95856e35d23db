// Anonymous PL/SQL blocks: run statement by statement on the session's
// connection. Work done before a COMMIT inside the block stays written when a
// later statement fails; the rest of the block's work is undone.
#include "error.h"
#include "routines.h"
#include "sessionprivate.h"

#include <cmath>

namespace hostdb {

namespace {

struct Cursor {
    const Statement::Decl *decl = nullptr;
    bool isOpen = false;
    Result rows;
    size_t pos = 0;
    qint64 rowcount = 0;
    QVariant found; // NULL until the first FETCH
};

struct Variable {
    bool isRecord = false;
    QString cursor;                  // RowType: shape source
    QVariant value;                  // Scalar
    QHash<QString, QVariant> fields; // Record
};

class Runner {
public:
    Runner(SessionPrivate &d, const Statement &block, const QStringList &bindOrder, const Binds &binds)
        : d_(d), block_(block), bindOrder_(bindOrder), binds_(binds)
    {
    }

    void run();

private:
    SessionPrivate &d_;
    const Statement &block_;
    const QStringList &bindOrder_;
    const Binds &binds_;
    QHash<QString, Variable> vars_;
    QHash<QString, Cursor> cursors_;
    QVariant sqlFound;   // NULL before the first DML
    qint64 sqlRowcount = 0;
    bool ownTx_ = false;

    std::optional<QString> resolve(const QStringList &path) const
    {
        if (path.size() == 1 && path[0].contains(u'%')) {
            const QString c = path[0].section(u'%', 0, 0);
            if (c == QLatin1String("SQL") || cursors_.contains(c))
                return path[0];
            return std::nullopt;
        }
        auto it = vars_.constFind(path[0]);
        if (it == vars_.constEnd())
            return std::nullopt;
        if (it->isRecord && path.size() == 2)
            return path[0] + u'.' + path[1];
        if (!it->isRecord && path.size() == 1)
            return path[0];
        return std::nullopt;
    }

    QVariant value(const QString &key) const
    {
        if (key.contains(u'%')) {
            const QString c = key.section(u'%', 0, 0);
            const QString attr = key.section(u'%', 1);
            if (c == QLatin1String("SQL")) {
                if (attr == QLatin1String("FOUND"))
                    return sqlFound;
                if (attr == QLatin1String("NOTFOUND"))
                    return sqlFound.isValid() ? QVariant(sqlFound.toInt() ? 0 : 1) : QVariant();
                if (attr == QLatin1String("ROWCOUNT"))
                    return QVariant(sqlRowcount);
                return QVariant(0); // SQL%ISOPEN is always false
            }
            const Cursor &cur = cursors_[c];
            if (attr == QLatin1String("ISOPEN"))
                return QVariant(cur.isOpen ? 1 : 0);
            if (!cur.isOpen)
                raise(1001, QStringLiteral("invalid cursor %1").arg(c));
            if (attr == QLatin1String("FOUND"))
                return cur.found;
            if (attr == QLatin1String("NOTFOUND"))
                return cur.found.isValid() ? QVariant(cur.found.toInt() ? 0 : 1) : QVariant();
            return QVariant(cur.rowcount);
        }
        const QString name = key.section(u'.', 0, 0);
        const Variable &v = vars_[name];
        if (v.isRecord) {
            const QString field = key.section(u'.', 1);
            auto f = v.fields.constFind(field);
            if (f == v.fields.constEnd())
                raise(ORA_PLSQL_ERROR, QStringLiteral("PLS-00302: component '%1' must be declared").arg(field));
            return *f;
        }
        return v.value;
    }

    TranslateContext ctx()
    {
        return d_.context([this](const QStringList &p) { return resolve(p); });
    }
    VariableValues values()
    {
        return [this](const QString &key) { return value(key); };
    }

    QVariantList evaluate(const std::vector<const Expr *> &exprs, bool asCondition)
    {
        if (exprs.empty())
            return {};
        const Translation tr = translateExpressions(exprs, asCondition, ctx());
        const Result r = d_.run(tr, bindOrder_, binds_, values());
        return r.rows.empty() ? QVariantList() : r.rows[0];
    }

    void assign(const QStringList &target, const QVariant &v)
    {
        auto it = vars_.find(target[0]);
        if (it == vars_.end())
            raise(ORA_PLSQL_ERROR, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(target.join(u'.')));
        if (it->isRecord) {
            if (target.size() != 2)
                raise(ORA_PLSQL_ERROR, QStringLiteral("PLS-00382: expression is of wrong type for '%1'").arg(target.join(u'.')));
            it->fields.insert(target[1], v);
        } else {
            it->value = v;
        }
    }

    void declare();
    void statements(const std::vector<PlStmtP> &list);
    void statement(const PlStmt &s);
    void commitInside();
};

void Runner::declare()
{
    for (const auto &dcl : block_.decls) {
        if (vars_.contains(dcl.name) || cursors_.contains(dcl.name))
            raise(ORA_PLSQL_ERROR, QStringLiteral("PLS-00371: at most one declaration for '%1' is permitted").arg(dcl.name));
        switch (dcl.kind) {
        case Statement::Decl::Cursor: {
            Cursor c;
            c.decl = &dcl;
            cursors_.insert(dcl.name, c);
            break;
        }
        case Statement::Decl::RowType: {
            auto cit = cursors_.constFind(dcl.cursorOf);
            if (cit == cursors_.constEnd())
                raise(ORA_PLSQL_ERROR, QStringLiteral("PLS-00310: with %%ROWTYPE attribute, '%1' must name a cursor").arg(dcl.cursorOf));
            Variable v;
            v.isRecord = true;
            v.cursor = dcl.cursorOf;
            for (const auto &item : cit->decl->query->items) {
                if (item.expr->kind == Expr::Star)
                    continue; // fields of * become known at the first fetch
                v.fields.insert(item.alias.isEmpty() ? item.derivedName : item.alias, QVariant());
            }
            vars_.insert(dcl.name, v);
            break;
        }
        case Statement::Decl::Scalar: {
            Variable v;
            vars_.insert(dcl.name, v);
            if (dcl.init)
                vars_[dcl.name].value = evaluate({dcl.init.get()}, false).value(0);
            break;
        }
        }
    }
}

void Runner::commitInside()
{
    if (d_.sqliteInTransaction())
        d_.exec("COMMIT");
    d_.exec("BEGIN IMMEDIATE");
    d_.exec("SAVEPOINT plsql_block");
}

void Runner::statements(const std::vector<PlStmtP> &list)
{
    for (const auto &s : list)
        statement(*s);
}

void Runner::statement(const PlStmt &s)
{
    switch (s.kind) {
    case PlStmt::Null:
        return;
    case PlStmt::Commit:
        commitInside();
        return;
    case PlStmt::Rollback:
        if (d_.sqliteInTransaction())
            d_.exec("ROLLBACK");
        d_.exec("BEGIN IMMEDIATE");
        d_.exec("SAVEPOINT plsql_block");
        return;
    case PlStmt::Sql: {
        const Statement &st = *s.sql;
        if (st.kind == Statement::Query) {
            const Translation tr = translateQuery(*st.select, ctx());
            const Result r = d_.run(tr, bindOrder_, binds_, values());
            if (r.rows.empty())
                raise(1403, QStringLiteral("no data found"));
            if (r.rows.size() > 1)
                raise(1422, QStringLiteral("exact fetch returns more than requested number of rows"));
            const auto &into = st.select->into;
            if (into.size() != size_t(r.columns.size()))
                raise(ORA_PLSQL_ERROR, QStringLiteral("PLS-00394: wrong number of values in the INTO list of a SELECT statement"));
            for (size_t i = 0; i < into.size(); ++i)
                assign(into[i], r.rows[0][int(i)]);
            sqlFound = 1;
            sqlRowcount = 1;
            return;
        }
        const Translation tr = translateDml(st, ctx());
        const Result r = d_.run(tr, bindOrder_, binds_, values());
        sqlRowcount = r.rowsAffected;
        sqlFound = r.rowsAffected > 0 ? 1 : 0;
        return;
    }
    case PlStmt::Call: {
        const Routine *r = findRoutine(s.name);
        if (!r)
            raise(ORA_PLSQL_ERROR, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(s.name));
        if (r->isFunction)
            raise(ORA_PLSQL_ERROR, QStringLiteral("PLS-00221: '%1' is not a procedure or is undefined").arg(s.name));
        if (int(s.args.size()) < r->minArgs || int(s.args.size()) > r->maxArgs)
            raise(ORA_PLSQL_ERROR, QStringLiteral("PLS-00306: wrong number or types of arguments in call to '%1'").arg(s.name));
        d_.checkAccess({s.name.section(u'.', 0, 0)});
        std::vector<const Expr *> args;
        for (const auto &a : s.args)
            args.push_back(a.get());
        const QVariantList values = evaluate(args, false);
        r->body(*d_.q, values);
        return;
    }
    case PlStmt::RaiseError: {
        if (s.args.size() < 2)
            raise(ORA_PLSQL_ERROR, QStringLiteral("PLS-00306: wrong number or types of arguments in call to 'RAISE_APPLICATION_ERROR'"));
        const QVariantList v = evaluate({s.args[0].get(), s.args[1].get()}, false);
        // The number is rounded to a whole number first, as PL/SQL's
        // BINARY_INTEGER parameter does; only -20999..-20000 are the application's.
        bool isNumber = false;
        const double given = v.value(0).toDouble(&isNumber);
        const double code = std::round(given);
        if (!isNumber || !std::isfinite(code) || code > -20000 || code < -20999)
            raise(21000, QStringLiteral("error number argument to raise_application_error of %1 is out of range")
                             .arg(v.value(0).isValid() ? v.value(0).toString() : QStringLiteral("NULL")));
        throw DbError(-int(code), v.value(1).toString());
    }
    case PlStmt::Assign: {
        auto rec = vars_.find(s.target[0]);
        if (s.target.size() == 1 && rec != vars_.end() && rec->isRecord) {
            // Only NULL can be assigned to a whole record: every field becomes NULL.
            const QVariant v = evaluate({s.args[0].get()}, false).value(0);
            if (v.isValid())
                raise(ORA_PLSQL_ERROR, QStringLiteral("PLS-00382: expression is of wrong type for record '%1'").arg(s.target[0]));
            for (auto f = rec->fields.begin(); f != rec->fields.end(); ++f)
                *f = QVariant();
            return;
        }
        if (!resolve(s.target))
            raise(ORA_PLSQL_ERROR, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(s.target.join(u'.')));
        assign(s.target, evaluate({s.args[0].get()}, false).value(0));
        return;
    }
    case PlStmt::If: {
        for (size_t i = 0; i < s.conditions.size(); ++i) {
            if (evaluate({s.conditions[i].get()}, true).value(0).toInt() == 1) {
                statements(s.branches[i]);
                return;
            }
        }
        if (s.branches.size() > s.conditions.size())
            statements(s.branches.back());
        return;
    }
    case PlStmt::Open: {
        auto it = cursors_.find(s.name);
        if (it == cursors_.end())
            raise(ORA_PLSQL_ERROR, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(s.name));
        if (it->isOpen)
            raise(6511, QStringLiteral("PL/SQL: cursor already open"));
        const Translation tr = translateQuery(*it->decl->query, ctx());
        Result rows = d_.run(tr, bindOrder_, binds_, values());
        it = cursors_.find(s.name);
        it->rows = std::move(rows);
        it->pos = 0;
        it->rowcount = 0;
        it->found = QVariant();
        it->isOpen = true;
        return;
    }
    case PlStmt::Fetch: {
        auto it = cursors_.find(s.name);
        if (it == cursors_.end())
            raise(ORA_PLSQL_ERROR, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(s.name));
        if (!it->isOpen)
            raise(1001, QStringLiteral("invalid cursor"));
        if (it->pos >= it->rows.rows.size()) {
            it->found = 0; // the targets keep their values
            return;
        }
        const QVariantList &row = it->rows.rows[it->pos++];
        it->rowcount++;
        it->found = 1;
        const auto &cols = it->rows.columns;
        if (s.into.size() == 1 && vars_.contains(s.into[0][0]) && vars_[s.into[0][0]].isRecord && s.into[0].size() == 1) {
            Variable &rec = vars_[s.into[0][0]];
            for (size_t c = 0; c < cols.size(); ++c)
                rec.fields.insert(cols[c].name.toUpper(), row[int(c)]);
            return;
        }
        if (s.into.size() != cols.size())
            raise(ORA_PLSQL_ERROR, QStringLiteral("PLS-00394: wrong number of values in the INTO list of a FETCH statement"));
        for (size_t c = 0; c < cols.size(); ++c)
            assign(s.into[c], row[int(c)]);
        return;
    }
    case PlStmt::Close: {
        auto it = cursors_.find(s.name);
        if (it == cursors_.end())
            raise(ORA_PLSQL_ERROR, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(s.name));
        if (!it->isOpen)
            raise(1001, QStringLiteral("invalid cursor"));
        it->isOpen = false;
        it->rows = Result();
        return;
    }
    }
}

void Runner::run()
{
    // The block is one unit: without an explicit transaction it takes the
    // write lock for its whole run; inside one it can be undone to its start.
    ownTx_ = !d_.explicitTx;
    if (ownTx_) {
        if (!d_.sqliteInTransaction())
            d_.exec("BEGIN IMMEDIATE");
    } else {
        d_.ensureTransaction();
    }
    d_.exec("SAVEPOINT plsql_block");
    try {
        declare();
        statements(block_.body);
        if (d_.sqliteInTransaction())
            d_.exec("RELEASE plsql_block");
        if (ownTx_ && d_.sqliteInTransaction())
            d_.exec("COMMIT");
    } catch (...) {
        if (d_.sqliteInTransaction()) {
            sqlite3_exec(d_.db, "ROLLBACK TO plsql_block", nullptr, nullptr, nullptr);
            sqlite3_exec(d_.db, "RELEASE plsql_block", nullptr, nullptr, nullptr);
            if (ownTx_)
                sqlite3_exec(d_.db, "COMMIT", nullptr, nullptr, nullptr);
        }
        throw;
    }
}

} // namespace

Result SessionPrivate::runBlock(const Statement &block, const QStringList &bindOrder, const Binds &binds)
{
    Runner r(*this, block, bindOrder, binds);
    r.run();
    return {};
}

} // namespace hostdb
