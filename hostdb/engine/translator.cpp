/*
 * Turns a parsed Oracle statement into SQLite SQL text plus the facts a caller needs to run it:
 * parameter keys, schemas touched, column kinds and whether it writes. Each translate function at
 * the end builds one generator, which walks the syntax tree recursively and returns strings while
 * filling a shared result object. A stack of name scopes follows the nesting of query blocks, and
 * both name resolution and kind inference read it, so a block's FROM must be pushed before its
 * expressions are rendered. Kind inference decides where implicit conversions are written. What
 * SQLite cannot do as Oracle does goes to functions with the ORA_ prefix, and constructs with no
 * translation raise an error.
 */
#include "translator.h"
#include "error.h"
#include "routines.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace hostdb {

// Schema and table are joined into one SQLite name, not a database-qualified one: HR and EMP give
// HR.EMP, which quoteId() later writes as the single identifier "HR.EMP". Anything that looks a
// table up by name must build it the same way.
QString sqliteTableName(const QString &schema, const QString &name)
{
    if (schema.isEmpty())
        return name;
    return schema + u'.' + name;
}

namespace {

// Embedded double quotes are doubled, so A"B becomes "A""B". Quoting also keeps dots, spaces and
// SQLite keywords usable inside a name.
QString quoteId(const QString &id)
{
    QString q = id;
    q.replace(u'"', QLatin1String("\"\""));
    return u'"' + q + u'"';
}

// Embedded single quotes are doubled, so O'Brien becomes 'O''Brien' and the text cannot end the
// literal early.
QString quoteString(const QString &s)
{
    QString q = s;
    q.replace(u'\'', QLatin1String("''"));
    return u'\'' + q + u'\'';
}

// How kindOf() finds the kind of a function's result. Number, Text and Date are fixed; Arg0 and
// Arg1 copy the kind of that argument; ArgsAny takes the first argument whose kind is known;
// Decode looks at the result positions alone.
enum class RK { Unknown, Number, Text, Date, Arg0, Arg1, ArgsAny, Decode };

// One Oracle function: its SQLite name, the accepted argument count and its result rule. A
// windowOnly function is refused without an OVER clause, while an aggregate is accepted with or
// without one.
struct FnInfo {
    const char *sqlite;
    int minArgs;
    int maxArgs; // -1 = any
    RK result;
    bool aggregate = false;
    bool windowOnly = false;
};

// Keys are upper-case Oracle names, and the table is built once on first use. The ORA_ names are
// not SQLite built-ins, so the connection that runs the SQL must have them registered. NVL2 and
// CAST are absent because func() writes them out itself.
const QHash<QString, FnInfo> &functionTable()
{
    static const QHash<QString, FnInfo> t = {
        {QStringLiteral("NVL"), {"ifnull", 2, 2, RK::ArgsAny}},
        {QStringLiteral("COALESCE"), {"coalesce", 2, -1, RK::ArgsAny}},
        {QStringLiteral("NULLIF"), {"nullif", 2, 2, RK::Arg0}},
        {QStringLiteral("DECODE"), {"ORA_DECODE", 3, -1, RK::Decode}},
        {QStringLiteral("SUBSTR"), {"ORA_SUBSTR", 2, 3, RK::Text}},
        {QStringLiteral("INSTR"), {"ORA_INSTR", 2, 4, RK::Number}},
        {QStringLiteral("LENGTH"), {"ORA_LENGTH", 1, 1, RK::Number}},
        {QStringLiteral("UPPER"), {"ORA_UPPER", 1, 1, RK::Text}},
        {QStringLiteral("LOWER"), {"ORA_LOWER", 1, 1, RK::Text}},
        {QStringLiteral("INITCAP"), {"ORA_INITCAP", 1, 1, RK::Text}},
        {QStringLiteral("TRIM"), {"ORA_TRIM", 1, 1, RK::Text}},
        {QStringLiteral("TRIMX"), {"ORA_TRIMX", 3, 3, RK::Text}},
        {QStringLiteral("LTRIM"), {"ORA_LTRIM", 1, 2, RK::Text}},
        {QStringLiteral("RTRIM"), {"ORA_RTRIM", 1, 2, RK::Text}},
        {QStringLiteral("LPAD"), {"ORA_LPAD", 2, 3, RK::Text}},
        {QStringLiteral("RPAD"), {"ORA_RPAD", 2, 3, RK::Text}},
        {QStringLiteral("REPLACE"), {"ORA_REPLACE", 2, 3, RK::Text}},
        {QStringLiteral("TRANSLATE"), {"ORA_TRANSLATE", 3, 3, RK::Text}},
        {QStringLiteral("CONCAT"), {"ORA_CONCAT", 2, 2, RK::Text}},
        {QStringLiteral("TO_CHAR"), {"ORA_TO_CHAR", 1, 3, RK::Text}},
        {QStringLiteral("TO_NUMBER"), {"ORA_TO_NUMBER", 1, 3, RK::Number}},
        {QStringLiteral("TO_DATE"), {"ORA_TO_DATE", 1, 3, RK::Date}},
        {QStringLiteral("TRUNC"), {"ORA_TRUNC", 1, 2, RK::Arg0}},
        {QStringLiteral("ROUND"), {"ORA_ROUND", 1, 2, RK::Arg0}},
        {QStringLiteral("MOD"), {"ORA_MOD", 2, 2, RK::Number}},
        {QStringLiteral("MONTHS_BETWEEN"), {"ORA_MONTHS_BETWEEN", 2, 2, RK::Number}},
        {QStringLiteral("ADD_MONTHS"), {"ORA_ADD_MONTHS", 2, 2, RK::Date}},
        {QStringLiteral("LAST_DAY"), {"ORA_LAST_DAY", 1, 1, RK::Date}},
        {QStringLiteral("ABS"), {"abs", 1, 1, RK::Number}},
        {QStringLiteral("FLOOR"), {"floor", 1, 1, RK::Number}},
        {QStringLiteral("CEIL"), {"ceil", 1, 1, RK::Number}},
        {QStringLiteral("SIGN"), {"sign", 1, 1, RK::Number}},
        {QStringLiteral("POWER"), {"power", 2, 2, RK::Number}},
        {QStringLiteral("SQRT"), {"sqrt", 1, 1, RK::Number}},
        {QStringLiteral("GREATEST"), {"ORA_GREATEST", 1, -1, RK::Arg0}},
        {QStringLiteral("LEAST"), {"ORA_LEAST", 1, -1, RK::Arg0}},
        {QStringLiteral("NEXT_DAY"), {"ORA_NEXT_DAY", 2, 2, RK::Date}},
        {QStringLiteral("CHR"), {"char", 1, 1, RK::Text}},
        {QStringLiteral("ASCII"), {"unicode", 1, 1, RK::Number}},
        {QStringLiteral("COUNT"), {"count", 0, 1, RK::Number, true}},
        {QStringLiteral("SUM"), {"sum", 1, 1, RK::Number, true}},
        {QStringLiteral("AVG"), {"avg", 1, 1, RK::Number, true}},
        {QStringLiteral("MIN"), {"min", 1, 1, RK::Arg0, true}},
        {QStringLiteral("MAX"), {"max", 1, 1, RK::Arg0, true}},
        {QStringLiteral("ROW_NUMBER"), {"row_number", 0, 0, RK::Number, false, true}},
        {QStringLiteral("RANK"), {"rank", 0, 0, RK::Number, false, true}},
        {QStringLiteral("DENSE_RANK"), {"dense_rank", 0, 0, RK::Number, false, true}},
    };
    return t;
}

// The names one query block's FROM makes visible. Gen keeps these on a stack, innermost block
// last.
struct Scope {
    // alias (upper) -> SQLite table name, or empty for a subquery
    QHash<QString, QString> aliases;
    QStringList tables; // SQLite names of plain tables, for unqualified lookups
    // The pointers lead into the syntax tree and are not owned, so the tree must outlive the
    // scope.
    std::vector<std::pair<QString, const Select *>> subqueries; // inline views (alias may be empty)
};

// A column looked up by name: whether something of that name exists, and its kind when known.
struct KindLookup {
    bool found = false;
    bool tableColumn = false; // a table's own column: SQLite converts by its affinity
    std::optional<ColumnKind> kind;
};

// Walks the tree and returns SQL text; the side results collect in tr. One instance serves one
// statement, because parameter numbers and scopes carry over from one call to the next.
class Gen {
public:
    // The context is held by reference and must outlive the generator.
    explicit Gen(const TranslateContext &ctx) : ctx_(ctx) {}

    // Filled while the text is generated, so its fields are complete only after the last select()
    // or expr() call.
    Translation tr;

    // top marks the outermost query, the one whose item names and kinds are reported by position
    // in tr.
    QString select(const Select &s, bool top);
    QString expr(const Expr &e);
    QString tableRef(const TableRef &t);
    // Returns no value when the kind cannot be told; callers then leave the expression
    // unconverted.
    std::optional<ColumnKind> kindOf(const Expr &e);

    // Gives one number per distinct key, so :A, :B, :A become ?1, ?2, ?1 and tr.params holds A, B.
    // The numbers follow the order of generation, which may differ from the order in the final
    // text; that is harmless because each placeholder carries its number.
    QString param(const QString &key)
    {
        int idx = int(tr.params.indexOf(key));
        if (idx < 0) {
            tr.params << key;
            idx = int(tr.params.size()) - 1;
        }
        return QStringLiteral("?%1").arg(idx + 1);
    }
    // Renders a table name and records its schema in tr.schemas, so the caller learns which
    // schemas the statement touches. A name without a schema is accepted just for DUAL.
    QString tableName(const QString &schema, const QString &name)
    {
        if (schema.isEmpty()) {
            if (name == QLatin1String("DUAL"))
                return quoteId(QStringLiteral("DUAL"));
            raise(ORA_TABLE_NOT_FOUND, QStringLiteral("table or view does not exist: %1").arg(name));
        }
        tr.schemas.insert(schema);
        return quoteId(sqliteTableName(schema, name));
    }
    void pushScope(const std::vector<TableRefP> &from);
    void addScope(Scope &sc, const TableRef &t);
    // A stack: block() and others push on entry and pop on exit, and an inline view swaps the
    // whole stack away while it is processed.
    std::vector<Scope> scopes;

    // Kinds of column references, from the tables' declarations and the inline views' items.
    KindLookup columnKind(const QStringList &path);
    // Finds the kind of a named output column of an inline view by looking at the view's own
    // select list.
    KindLookup outputKind(const Select &s, const QString &name);
    KindLookup fromItemKind(const TableRef &t, const QString &name);
    KindLookup tableColumnKind(const QString &sqliteTable, const QString &name)
    {
        // Without the hasColumn callback nothing is found. Without the columnKind callback a
        // column is found but its kind stays unknown, which still ends the caller's search.
        KindLookup r;
        if (!ctx_.hasColumn || !ctx_.hasColumn(sqliteTable, name))
            return r;
        r.found = true;
        r.tableColumn = true;
        if (ctx_.columnKind)
            r.kind = ctx_.columnKind(sqliteTable, name);
        return r;
    }

private:
    const TranslateContext &ctx_;
    QString block(const Select &s, bool top, bool *hasLimit, bool ownOrder = true);
    QString func(const Expr &e);
    QString column(const Expr &e);
    QString orderItems(const std::vector<OrderItem> &items);
    QString scalarSubquery(const Select &s);
    QString comparison(const Expr &e);
    QString convertedFor(const Expr &target, const Expr &value);
    // Searches the enclosing blocks too, so a correlated reference to an outer alias counts as a
    // column rather than a variable.
    bool aliasInScope(const QString &alias) const
    {
        for (const Scope &s : scopes)
            if (s.aliases.contains(alias))
                return true;
        return false;
    }
    // Tells column() whether an unqualified name belongs to a table in any open block. Without the
    // hasColumn callback the answer is no, and the variable callback is then asked about the name.
    bool columnInScope(const QString &col) const
    {
        if (!ctx_.hasColumn)
            return false;
        for (const Scope &s : scopes)
            for (const QString &t : s.tables)
                if (ctx_.hasColumn(t, col))
                    return true;
        return false;
    }
};

// Flattens nested ANDs into their operands in written order: a AND (b OR c) AND d gives a, b OR c,
// d. An OR stays whole, since its parts cannot be moved to an ON clause or a LIMIT one by one.
void collectConjuncts(const Expr *e, std::vector<const Expr *> &out)
{
    if (e->kind == Expr::Binary && e->text == QLatin1String("AND")) {
        collectConjuncts(e->args[0].get(), out);
        collectConjuncts(e->args[1].get(), out);
    } else {
        out.push_back(e);
    }
}

// Columns marked (+) and other columns of one conjunct (not looking into subqueries).
void collectColumns(const Expr *e, std::vector<const Expr *> &marked, std::vector<const Expr *> &plain, bool *badContext, bool underOr)
{
    if (e->kind == Expr::Column) {
        if (e->outerMark) {
            marked.push_back(e);
            if (underOr)
                *badContext = true;
        } else {
            plain.push_back(e);
        }
        return;
    }
    // IN counts like OR because (+) is refused in both. The flag passes down to the operands, so a
    // marked column deep inside an OR is noticed as well.
    const bool orHere = underOr || (e->kind == Expr::Binary && e->text == QLatin1String("OR")) || e->kind == Expr::InList || e->kind == Expr::InSubquery;
    for (const auto &a : e->args)
        collectColumns(a.get(), marked, plain, badContext, orHere);
}

// A quoted "ROWNUM" is an ordinary column name, hence the quotedLast test.
bool isRownum(const Expr &e)
{
    return e.kind == Expr::Column && e.path.size() == 1 && !e.quotedLast && e.path[0] == QLatin1String("ROWNUM");
}

// Follows args alone, so a ROWNUM inside a subquery belongs to that subquery and does not count
// here.
bool containsRownum(const Expr *e)
{
    if (isRownum(*e))
        return true;
    for (const auto &a : e->args)
        if (containsRownum(a.get()))
            return true;
    return false;
}

// A function with OVER is analytic and does not collapse rows, so it is not counted itself, but
// its arguments are still searched: SUM(SUM(x)) OVER () counts because of the inner SUM.
bool containsAggregate(const Expr *e)
{
    if (e->kind == Expr::Func && !e->hasOver) {
        auto it = functionTable().constFind(e->text);
        if (it != functionTable().constEnd() && it->aggregate)
            return true;
    }
    for (const auto &a : e->args)
        if (containsAggregate(a.get()))
            return true;
    return false;
}

// Adds one FROM item to the scope. Both sides of an ANSI join go into the same scope, because
// every table in the join tree is visible to the block.
void Gen::addScope(Scope &sc, const TableRef &t)
{
    if (t.kind == TableRef::Join) {
        addScope(sc, *t.left);
        addScope(sc, *t.right);
        return;
    }
    if (t.kind == TableRef::Table) {
        // The alias maps to the SQLite name, the form that the column callbacks expect. With no
        // alias the bare table name serves as one, so EMP.ID works for HR.EMP.
        const QString sq = t.schema.isEmpty() ? t.name : sqliteTableName(t.schema, t.name);
        sc.aliases.insert(t.alias.isEmpty() ? t.name : t.alias, sq);
        sc.tables << sq;
    } else {
        // The empty value marks the alias as an inline view; columnKind() tests for it and then
        // searches subqueries.
        if (!t.alias.isEmpty())
            sc.aliases.insert(t.alias, QString());
        sc.subqueries.emplace_back(t.alias, t.sub.get());
    }
}

// Every push needs a matching pop_back() once the block is done, or later names would resolve
// against a block that has ended.
void Gen::pushScope(const std::vector<TableRefP> &from)
{
    Scope sc;
    for (const auto &t : from)
        addScope(sc, *t);
    scopes.push_back(sc);
}

QString Gen::tableRef(const TableRef &t)
{
    switch (t.kind) {
    case TableRef::Table: {
        // An alias is written even when the statement has none. The SQLite name is "HR.EMP", so a
        // reference such as EMP.ID would find no match without AS "EMP".
        const QString alias = t.alias.isEmpty() ? t.name : t.alias;
        return tableName(t.schema, t.name) + QStringLiteral(" AS ") + quoteId(alias);
    }
    case TableRef::Subquery: {
        // An inline view sees only its own FROM, never the block it sits in.
        std::vector<Scope> outer;
        outer.swap(scopes);
        QString s;
        // The outer scopes come back on the error path too, so the stack is whole while the
        // exception travels on.
        try {
            s = u'(' + select(*t.sub, false) + u')';
        } catch (...) {
            scopes.swap(outer);
            throw;
        }
        scopes.swap(outer);
        if (!t.alias.isEmpty())
            s += QStringLiteral(" AS ") + quoteId(t.alias);
        return s;
    }
    case TableRef::Join: {
        // Nested joins recurse to the left and right first. The ON condition is rendered with the
        // scopes of the enclosing block, where the tables of both sides are already visible.
        QString s = tableRef(*t.left) + u' ' + t.joinType + QStringLiteral(" JOIN ") + tableRef(*t.right);
        if (t.on)
            s += QStringLiteral(" ON ") + expr(*t.on);
        return s;
    }
    }
    return {};
}

// The NULLS clause is always written out. A nulls value of 1 asks for first and 0 means the
// statement said nothing: plain ASC then becomes NULLS LAST and plain DESC becomes NULLS FIRST.
QString Gen::orderItems(const std::vector<OrderItem> &items)
{
    QStringList parts;
    for (const auto &o : items) {
        QString s = expr(*o.expr);
        if (o.desc)
            s += QStringLiteral(" DESC");
        // Oracle sorts NULL as the largest value; SQLite as the smallest.
        if (o.nulls == 1 || (o.nulls == 0 && o.desc))
            s += QStringLiteral(" NULLS FIRST");
        else
            s += QStringLiteral(" NULLS LAST");
        parts << s;
    }
    return parts.join(QStringLiteral(", "));
}

// Without set operators this is just block(). Otherwise the branches are joined by their operators
// and the ORDER BY, which applies to the combined rows, follows the last one.
QString Gen::select(const Select &s, bool top)
{
    bool limit = false;
    if (s.compound.empty())
        return block(s, top, &limit);
    // Renders one later branch. Such branches are never treated as top, because the result's
    // column names and kinds come from the first branch.
    auto branch = [&](const Select &b, bool first) {
        bool lim = false;
        QString text;
        if (b.compound.empty()) {
            text = block(b, top && first, &lim);
            // SQLite allows ORDER BY and LIMIT only after the last branch of a compound, so a
            // branch with its own is hidden inside a derived table.
            if (lim || !b.orderBy.empty())
                text = QStringLiteral("SELECT * FROM (") + text + u')';
        } else {
            // SQLite runs set operators from left to right and takes no parentheses around a
            // branch. The derived table keeps a nested group together: A MINUS (B UNION C) must
            // not be read as (A MINUS B) UNION C.
            text = QStringLiteral("SELECT * FROM (") + select(b, false) + u')';
        }
        return text;
    };
    // The first branch is this block without its compound parts and ORDER BY.
    QStringList parts;
    {
        bool lim = false;
        // With ownOrder false the block leaves out the ORDER BY, which is stored on this same node
        // but belongs to the whole compound.
        QString text = block(s, top, &lim, /*ownOrder=*/false);
        if (lim)
            text = QStringLiteral("SELECT * FROM (") + text + u')';
        parts << text;
    }
    for (const auto &c : s.compound)
        parts << c.first << branch(*c.second, false);
    QString out = parts.join(u' ');
    if (!s.orderBy.empty())
        out += QStringLiteral(" ORDER BY ") + orderItems(s.orderBy);
    return out;
}

// Wraps a subquery used as a value so that a second row is noticed. For SELECT NAME FROM HR.T the
// result is (SELECT ORA_SCALAR("NAME") FROM (SELECT "NAME" AS "NAME" FROM "HR.T" AS "T")).
QString Gen::scalarSubquery(const Select &s)
{
    const QString inner = select(s, false);
    // An aggregate without GROUP BY gives exactly one row; anything else may give
    // several, which Oracle refuses (ORA-01427) where SQLite would take the first.
    bool oneRow = s.compound.empty() && s.groupBy.empty() && !s.items.empty();
    // The one-row shortcut holds only if all items contain an aggregate; a single plain column or
    // star clears it.
    for (const auto &it : s.items)
        oneRow = oneRow && it.expr->kind != Expr::Star && containsAggregate(it.expr.get());
    if (oneRow || s.items.empty() || s.items[0].expr->kind == Expr::Star)
        return u'(' + inner + u')';
    const SelectItem &first = s.items[0];
    // Must be the same choice of name that block() makes for the item's AS clause, or the outer
    // SELECT would not find the column.
    const QString name = first.alias.isEmpty() ? first.derivedName : first.alias;
    return QStringLiteral("(SELECT ORA_SCALAR(%1) FROM (%2))").arg(quoteId(name), inner);
}

// A bound or literal text meeting a NUMBER or a DATE is converted as Oracle
// converts it implicitly: by the session's NLS_NUMERIC_CHARACTERS and
// NLS_DATE_FORMAT, failing as Oracle fails (ORA-01722, ORA-01843, ...).
// Table columns included: SQLite's affinity would read '5.8' as a number
// whatever the session's decimal character, and never a date.
QString Gen::convertedFor(const Expr &target, const Expr &value)
{
    const QString v = expr(value);
    if (!(value.kind == Expr::Bind || (value.kind == Expr::Literal && value.isString)))
        return v;
    const std::optional<ColumnKind> k = kindOf(target);
    if (k == ColumnKind::Number)
        return QStringLiteral("ORA_TO_NUMBER(%1)").arg(v);
    if (k == ColumnKind::Date)
        return QStringLiteral("ORA_IMPLICIT_DATE(%1)").arg(v);
    return v;
}

// Each side serves as the target for the other, so the order of writing does not matter: SAL > '5'
// and '5' < SAL both wrap the text in ORA_TO_NUMBER.
QString Gen::comparison(const Expr &e)
{
    const QString a = convertedFor(*e.args[1], *e.args[0]);
    const QString b = convertedFor(*e.args[0], *e.args[1]);
    return u'(' + a + u' ' + e.text + u' ' + b + u')';
}

// Renders one SELECT without its set operators. WHERE is sorted first into outer-join conditions,
// ROWNUM limits and plain filters, because the FROM text depends on that sorting. hasLimit is set
// when a LIMIT ends the text, which tells select() to wrap it; with ownOrder false the ORDER BY is
// left to the caller.
QString Gen::block(const Select &s, bool top, bool *hasLimit, bool ownOrder)
{
    pushScope(s.from);

    // Split WHERE into conjuncts: (+) conditions become LEFT JOIN ... ON, ROWNUM limits become LIMIT.
    std::vector<const Expr *> conjuncts;
    if (s.where)
        collectConjuncts(s.where.get(), conjuncts);

    // Maps an alias to its position in FROM. ANSI joins have no entry, since (+) is refused next
    // to them anyway.
    QHash<QString, int> aliasIndex;
    for (int i = 0; i < int(s.from.size()); ++i) {
        const TableRef &t = *s.from[size_t(i)];
        if (t.kind == TableRef::Join)
            continue;
        aliasIndex.insert(t.alias.isEmpty() ? t.name : t.alias, i);
    }

    // These three run parallel to s.from: the ON conditions of each table, the positions of the
    // tables those conditions need, and whether the table is outer-joined at all.
    std::vector<std::vector<const Expr *>> outerConds(s.from.size());
    std::vector<QSet<int>> outerDeps(s.from.size());
    std::vector<bool> isOuter(s.from.size(), false);
    std::vector<const Expr *> filters;
    QString limit;
    for (const Expr *c : conjuncts) {
        std::vector<const Expr *> marked, plain;
        bool bad = false;
        collectColumns(c, marked, plain, &bad, false);
        if (!marked.empty()) {
            if (bad)
                raise(1719, QStringLiteral("outer join operator (+) not allowed in operand of OR or IN"));
            for (const auto &t : s.from)
                if (t->kind == TableRef::Join)
                    raise(25156, QStringLiteral("old style outer join (+) cannot be used with ANSI joins"));
            // Returns the FROM position of a column's table, or -1. For a qualified name the part
            // before the column decides, so HR.EMP.ID looks up EMP.
            auto tableOf = [&](const Expr *col) -> int {
                if (col->path.size() >= 2) {
                    const QString q = col->path[col->path.size() - 2];
                    return aliasIndex.value(q, -1);
                }
                // Unqualified: the one table of this block that has the column.
                int found = -1;
                for (int i = 0; i < int(s.from.size()); ++i) {
                    const TableRef &t = *s.from[size_t(i)];
                    if (t.kind == TableRef::Table && ctx_.hasColumn && ctx_.hasColumn(sqliteTableName(t.schema, t.name), col->path[0])) {
                        if (found >= 0)
                            raise(918, QStringLiteral("column ambiguously defined: %1").arg(col->path[0]));
                        found = i;
                    }
                }
                return found;
            };
            int target = -1;
            // All marked columns of one condition must lie in the same table, which becomes the
            // right side of the LEFT JOIN.
            for (const Expr *m : marked) {
                const int ti = tableOf(m);
                if (ti < 0)
                    unsupported(QStringLiteral("(+) on a column whose table cannot be resolved: %1").arg(m->path.join(u'.')));
                if (target >= 0 && target != ti)
                    raise(1468, QStringLiteral("a predicate may reference only one outer-joined table"));
                target = ti;
            }
            isOuter[size_t(target)] = true;
            // The condition has to go to ON. Left in WHERE it would reject the rows that the LEFT
            // JOIN filled with NULL, and the join would act as an inner one.
            outerConds[size_t(target)].push_back(c);
            // Unmarked columns name the tables that must come earlier in the FROM text. A test
            // against a constant, such as B.KIND(+) = 'X', adds no dependency. An unmarked column
            // that cannot be resolved adds none either.
            for (const Expr *pcol : plain) {
                const int ti = tableOf(pcol);
                if (ti >= 0 && ti != target)
                    outerDeps[size_t(target)].insert(ti);
            }
            continue;
        }
        if (isRownum(*c) || containsRownum(c)) {
            // ROWNUM <op> constant-or-bind, written either way round.
            if (c->kind != Expr::Binary || !(isRownum(*c->args[0]) || isRownum(*c->args[1])))
                unsupported(QStringLiteral("ROWNUM in this predicate"));
            // The operator is mirrored when ROWNUM stands on the right, so 10 >= ROWNUM is handled
            // as ROWNUM <= 10. Equality reads the same both ways.
            QString o = c->text;
            const Expr *other = c->args[1].get();
            if (isRownum(*c->args[1])) {
                other = c->args[0].get();
                if (o == QLatin1String("<"))
                    o = QStringLiteral(">");
                else if (o == QLatin1String(">"))
                    o = QStringLiteral("<");
                else if (o == QLatin1String("<="))
                    o = QStringLiteral(">=");
                else if (o == QLatin1String(">="))
                    o = QStringLiteral("<=");
            }
            // SQLite's LIMIT cannot refer to columns, so the bound must be known before the first
            // row is read.
            if (!(other->kind == Expr::Literal || other->kind == Expr::Bind))
                unsupported(QStringLiteral("ROWNUM compared with an expression"));
            const QString v = u'(' + expr(*other) + u')';
            QString lim;
            // A row gets number n+1 only after n rows passed, so = 1 gives one row and any other
            // equality none. Fractions work: <= 2.5 gives floor 2, and < 2.5 gives ceil 3 minus 1,
            // also 2, while < 3 gives 2. max(0, ...) is needed because SQLite reads a negative
            // LIMIT as no limit. The > forms use that on purpose: > 0 holds for the first row and
            // gives -1, whereas > 1 gives 0.
            if (o == QLatin1String("="))
                lim = QStringLiteral("CASE WHEN %1 = 1 THEN 1 ELSE 0 END").arg(v);
            else if (o == QLatin1String("<="))
                lim = QStringLiteral("max(0, CAST(floor(%1) AS INTEGER))").arg(v);
            else if (o == QLatin1String("<"))
                lim = QStringLiteral("max(0, CAST(ceil(%1) AS INTEGER) - 1)").arg(v);
            else if (o == QLatin1String(">") || o == QLatin1String(">="))
                lim = QStringLiteral("CASE WHEN %1 %2 1 THEN -1 ELSE 0 END").arg(v, o == QLatin1String(">") ? QStringLiteral("<") : QStringLiteral("<="));
            else
                unsupported(QStringLiteral("ROWNUM with operator %1").arg(o));
            if (!limit.isEmpty())
                limit = QStringLiteral("min(%1, %2)").arg(limit, lim);
            else
                limit = lim;
            continue;
        }
        filters.push_back(c);
    }
    // Oracle numbers the rows as they pass WHERE, before grouping, DISTINCT and
    // ORDER BY. With any of those in the block the limit goes on an inner query
    // over the block's FROM, which keeps the FROM item's name for the rest.
    bool limitFirst = false;
    if (!limit.isEmpty()) {
        // An ORDER BY counts only when this block writes it itself. In a compound it belongs to
        // the combined rows and does not change which rows the branch's limit picks.
        bool agg = !s.groupBy.empty() || s.distinct || s.having || (ownOrder && !s.orderBy.empty());
        for (const auto &it : s.items)
            agg = agg || containsAggregate(it.expr.get());
        // The inner query can carry a single alias, so with several FROM items the qualified names
        // in the rest of the block would no longer resolve.
        if (agg) {
            if (s.from.size() != 1 || s.from[0]->kind == TableRef::Join)
                unsupported(QStringLiteral("ROWNUM filter together with DISTINCT, GROUP BY, aggregates or ORDER BY over a join"));
            limitFirst = true;
        }
    }

    QString out = QStringLiteral("SELECT ");
    if (s.distinct)
        out += QStringLiteral("DISTINCT ");
    QStringList items;
    for (const auto &it : s.items) {
        const Expr &e = *it.expr;
        // A star adds no entry to itemKinds or itemNames, so positions there no longer match the
        // result columns; hasStar tells the caller.
        if (e.kind == Expr::Star) {
            if (top)
                tr.hasStar = true;
            if (e.path.isEmpty())
                items << QStringLiteral("*");
            else
                items << quoteId(e.path[0]) + QStringLiteral(".*");
            continue;
        }
        // Each item gets an explicit AS, since SQLite promises a column's name only when one is
        // given.
        const QString name = it.alias.isEmpty() ? it.derivedName : it.alias;
        items << expr(e) + QStringLiteral(" AS ") + quoteId(name);
        // Kinds by name are gathered from blocks at every level, and a later item of the same name
        // replaces the earlier one. The lists by position are kept for the outermost block alone.
        const auto kind = kindOf(e);
        if (kind)
            tr.nameKinds.insert(name, *kind);
        if (top) {
            tr.itemKinds.push_back(kind);
            tr.itemNames << name;
        }
    }
    out += items.join(QStringLiteral(", "));

    // FROM: inner tables in written order, then outer-joined ones after what their conditions name.
    QStringList fromParts;
    // Records which FROM items are already in the text; the loop below ends when all are.
    std::vector<bool> placed(s.from.size(), false);
    for (size_t i = 0; i < s.from.size(); ++i) {
        if (!isOuter[i]) {
            fromParts << tableRef(*s.from[i]);
            placed[i] = true;
        }
    }
    QString from = fromParts.join(QStringLiteral(", "));
    // Each pass adds the outer-joined tables whose dependencies are placed. For FROM A, C, B with
    // C.ID(+) = B.ID and B.ID(+) = A.ID, the first pass must skip C and adds B, and the second
    // adds C.
    for (;;) {
        bool progress = false, pending = false;
        for (size_t i = 0; i < s.from.size(); ++i) {
            if (placed[i])
                continue;
            pending = true;
            bool ready = true;
            for (int d : outerDeps[i])
                ready = ready && placed[size_t(d)];
            if (!ready)
                continue;
            // All (+) conditions on one table go into one ON clause, so together they decide
            // whether a row matches.
            QStringList on;
            for (const Expr *c : outerConds[i])
                on << u'(' + expr(*c) + u')';
            const QString ref = tableRef(*s.from[i]);
            // Happens when every table in FROM is marked, which leaves no left side for the LEFT
            // JOIN.
            if (from.isEmpty())
                unsupported(QStringLiteral("outer join (+) with no inner table"));
            from += QStringLiteral(" LEFT JOIN ") + ref + QStringLiteral(" ON ") + on.join(QStringLiteral(" AND "));
            placed[i] = true;
            progress = true;
        }
        if (!pending)
            break;
        // A full pass that placed nothing means the remaining tables wait for each other, as with
        // A.X(+) = B.X and B.Y(+) = A.Y. Without this check the loop would not end.
        if (!progress)
            raise(1416, QStringLiteral("two tables cannot be outer-joined to each other"));
    }
    QString where;
    if (!filters.empty()) {
        QStringList w;
        // Several filters are each put in parentheses, so an OR inside one does not bind to the
        // AND between them.
        for (const Expr *f : filters)
            w << (filters.size() > 1 ? u'(' + expr(*f) + u')' : expr(*f));
        where = QStringLiteral(" WHERE ") + w.join(QStringLiteral(" AND "));
    }
    // The filters go inside with the limit, because ROWNUM counts the rows that passed them.
    // ROWNUM <= 5 with a GROUP BY on HR.EMP becomes FROM (SELECT * FROM "HR.EMP" AS "EMP" LIMIT 5)
    // AS "EMP" GROUP BY ...
    if (limitFirst) {
        const TableRef &only = *s.from[0];
        const QString alias = only.kind == TableRef::Table && only.alias.isEmpty() ? only.name : only.alias;
        out += QStringLiteral(" FROM (SELECT * FROM ") + from + where + QStringLiteral(" LIMIT ") + limit + u')';
        if (!alias.isEmpty())
            out += QStringLiteral(" AS ") + quoteId(alias);
        // Cleared so that no second LIMIT is written below, where it would cut the grouped or
        // sorted result, and hasLimit stays as it was.
        limit.clear();
    } else {
        out += QStringLiteral(" FROM ") + from + where;
    }
    if (!s.groupBy.empty()) {
        QStringList g;
        for (const auto &e : s.groupBy)
            g << expr(*e);
        out += QStringLiteral(" GROUP BY ") + g.join(QStringLiteral(", "));
    }
    if (s.having)
        out += QStringLiteral(" HAVING ") + expr(*s.having);
    if (ownOrder && !s.orderBy.empty())
        out += QStringLiteral(" ORDER BY ") + orderItems(s.orderBy);
    if (!limit.isEmpty()) {
        out += QStringLiteral(" LIMIT ") + limit;
        *hasLimit = true;
    }
    // Popped last, since HAVING, GROUP BY and ORDER BY still resolve names in this scope. An error
    // leaves it on the stack, which does no harm because the translation is abandoned.
    scopes.pop_back();
    return out;
}

// Resolves a name in a fixed order: pseudo-columns, sequences, package functions, PL/SQL
// variables, then plain columns. What matches none of the first four is written as a quoted
// column, and SQLite reports it if it does not exist.
QString Gen::column(const Expr &e)
{
    const QStringList &p = e.path;
    if (p.size() == 1 && !e.quotedLast) {
        const QString &w = p[0];
        if (w == QLatin1String("SYSDATE") || w == QLatin1String("CURRENT_DATE"))
            return QStringLiteral("ORA_SYSDATE()");
        if (w == QLatin1String("USER"))
            return QStringLiteral("ORA_USER()");
        // Numbers the rows of the select list. ROWNUM conditions in WHERE do not come here, as
        // block() has already turned them into a limit.
        if (w == QLatin1String("ROWNUM"))
            return QStringLiteral("row_number() OVER ()");
        if (w == QLatin1String("SYSTIMESTAMP") || w == QLatin1String("UID"))
            unsupported(w);
    }
    // schema.sequence.NEXTVAL / sequence.NEXTVAL
    if (p.size() >= 2 && (p.last() == QLatin1String("NEXTVAL") || p.last() == QLatin1String("CURRVAL"))) {
        if (p.last() == QLatin1String("CURRVAL"))
            unsupported(QStringLiteral("CURRVAL"));
        // Three parts are required, schema, sequence and NEXTVAL, since a bare sequence name has
        // no schema to be looked up in.
        if (p.size() != 3)
            raise(ORA_SEQUENCE_NOT_EXIST, QStringLiteral("sequence does not exist: %1").arg(p.mid(0, p.size() - 1).join(u'.')));
        // Drawing a number advances the sequence, so even a SELECT that does it counts as writing.
        tr.writes = true;
        tr.schemas.insert(p[0]);
        return QStringLiteral("ORA_NEXTVAL(%1)").arg(quoteString(p[0] + u'.' + p[1]));
    }
    // Package function called without parentheses.
    if (p.size() >= 2) {
        const QString full = p.join(u'.');
        if (const Routine *r = findRoutine(full)) {
            if (!r->isFunction)
                raise(ORA_PLSQL_ERROR, QStringLiteral("PLS-00222: %1 is a procedure, not a function").arg(full));
            // A call without parentheses passes no arguments, so it fits only a function whose
            // parameters are all optional.
            if (r->minArgs > 0)
                raise(ORA_ARGUMENTS, QStringLiteral("wrong number or types of arguments in call to %1").arg(full));
            tr.schemas.insert(p[0]);
            return QStringLiteral("ORA_CALL(%1)").arg(quoteString(full));
        }
    }
    // PL/SQL variables: columns of the statement's tables win, as in Oracle.
    if (ctx_.variable) {
        // A name of two or more parts counts as a column when its first part is a known alias; a
        // single name counts when a visible table has it. Only the rest is offered to the variable
        // callback.
        const bool qualifiedByAlias = p.size() >= 2 && aliasInScope(p[0]);
        const bool isColumn = qualifiedByAlias || (p.size() == 1 && columnInScope(p[0]));
        if (!isColumn) {
            // The $ prefix keeps variable keys apart from client binds, which expr() enters in the
            // same list under their own text.
            if (auto key = ctx_.variable(p))
                return param(u'$' + *key);
        }
    }
    if (p.size() == 1)
        return quoteId(p[0]);
    if (p.size() == 2)
        return quoteId(p[0]) + u'.' + quoteId(p[1]);
    // The schema is dropped because tableRef() names the table by its alias: HR.EMP.ID becomes
    // "EMP"."ID".
    if (p.size() == 3)
        return quoteId(p[1]) + u'.' + quoteId(p[2]);
    raise(ORA_INVALID_IDENTIFIER, QStringLiteral("\"%1\": invalid identifier").arg(p.join(u'.')));
}

// Renders a call, trying in turn analytic functions, dotted package functions, the two special
// forms NVL2 and CAST, and finally the function table.
QString Gen::func(const Expr &e)
{
    const QString &name = e.text;
    if (e.hasOver) {
        auto it = functionTable().constFind(name);
        // Of the table's functions just aggregates and window functions may take OVER; an unknown
        // name ends here as well.
        if (it == functionTable().constEnd() || !(it->aggregate || it->windowOnly))
            unsupported(QStringLiteral("analytic function %1").arg(name));
        QStringList args;
        for (const auto &a : e.args)
            args << expr(*a);
        QString s = QLatin1String(it->sqlite) + u'(' + (e.distinctArg ? QStringLiteral("DISTINCT ") : QString()) + (e.starArg ? QStringLiteral("*") : args.join(QStringLiteral(", "))) + u')';
        QStringList over;
        if (!e.partitionBy.empty()) {
            QStringList pb;
            for (const auto &x : e.partitionBy)
                pb << expr(*x);
            over << QStringLiteral("PARTITION BY ") + pb.join(QStringLiteral(", "));
        }
        if (!e.overOrder.empty())
            over << QStringLiteral("ORDER BY ") + orderItems(e.overOrder);
        return s + QStringLiteral(" OVER (") + over.join(u' ') + u')';
    }
    if (name.contains(u'.')) {
        const Routine *r = findRoutine(name);
        if (!r)
            raise(ORA_INVALID_IDENTIFIER, QStringLiteral("\"%1\": invalid identifier").arg(name));
        if (!r->isFunction)
            raise(ORA_PLSQL_ERROR, QStringLiteral("PLS-00222: %1 is a procedure, not a function").arg(name));
        if (int(e.args.size()) < r->minArgs || int(e.args.size()) > r->maxArgs)
            raise(ORA_ARGUMENTS, QStringLiteral("wrong number or types of arguments in call to %1").arg(name));
        // The first part of the dotted name is the schema; it is recorded like a table's schema so
        // that the call shows up in tr.schemas.
        tr.schemas.insert(name.section(u'.', 0, 0));
        // The routine's name goes first, as text: HR.PKG.F(1) becomes ORA_CALL('HR.PKG.F', 1).
        QStringList args{quoteString(name)};
        for (const auto &a : e.args)
            args << expr(*a);
        return QStringLiteral("ORA_CALL(") + args.join(QStringLiteral(", ")) + u')';
    }
    if (name == QLatin1String("NVL2")) {
        if (e.args.size() != 3)
            raise(909, QStringLiteral("invalid number of arguments for NVL2"));
        // Written as CASE so that just the chosen branch is evaluated.
        return QStringLiteral("CASE WHEN %1 IS NOT NULL THEN %2 ELSE %3 END").arg(expr(*e.args[0]), expr(*e.args[1]), expr(*e.args[2]));
    }
    if (name == QLatin1String("CAST")) {
        // The target type is the text of the second argument, which is not rendered as an
        // expression.
        const QString type = e.args[1]->text.toUpper();
        const QString v = expr(*e.args[0]);
        if (type.startsWith(QLatin1String("NUMBER")) || type == QLatin1String("INTEGER") || type == QLatin1String("INT"))
            return QStringLiteral("ORA_TO_NUMBER(%1)").arg(v);
        if (type.startsWith(QLatin1String("VARCHAR")) || type.startsWith(QLatin1String("CHAR")))
            return QStringLiteral("ORA_TO_CHAR(%1)").arg(v);
        if (type == QLatin1String("DATE"))
            return QStringLiteral("ORA_TO_DATE(%1)").arg(v);
        unsupported(QStringLiteral("CAST to %1").arg(type));
    }
    auto it = functionTable().constFind(name);
    if (it == functionTable().constEnd())
        raise(ORA_INVALID_IDENTIFIER, QStringLiteral("\"%1\": invalid identifier (function unknown to the stand-in database)").arg(name));
    // Reached only without OVER, since calls with it have returned above.
    if (it->windowOnly)
        raise(30484, QStringLiteral("missing window specification for %1").arg(name));
    const int n = e.starArg ? 0 : int(e.args.size());
    // The table allows COUNT no arguments for the sake of COUNT(*), so an empty COUNT() has to be
    // refused separately.
    if (name == QLatin1String("COUNT") && !e.starArg && n != 1)
        raise(909, QStringLiteral("invalid number of arguments"));
    // A maxArgs of -1 sets no upper limit, and COUNT(*) is exempt because it has no argument list
    // to count.
    if (!(name == QLatin1String("COUNT") && e.starArg) && (n < it->minArgs || (it->maxArgs >= 0 && n > it->maxArgs)))
        raise(909, QStringLiteral("invalid number of arguments for %1").arg(name));
    QStringList args;
    for (const auto &a : e.args)
        args << expr(*a);
    return QLatin1String(it->sqlite) + u'(' + (e.distinctArg ? QStringLiteral("DISTINCT ") : QString()) + (e.starArg ? QStringLiteral("*") : args.join(QStringLiteral(", "))) + u')';
}

// Renders one expression node, recursing into its operands. Compound results are mostly put in
// parentheses or in a function call, so the caller need not think about operator precedence.
QString Gen::expr(const Expr &e)
{
    switch (e.kind) {
    case Expr::Literal:
        if (e.isString)
            return quoteString(e.text);
        {
            // Adds the leading zero: .5 becomes 0.5, and -.5 becomes -0.5 by inserting after the
            // sign.
            QString t = e.text;
            if (t.startsWith(u'.'))
                t.prepend(u'0');
            else if (t.startsWith(QLatin1String("-.")))
                t.insert(1, u'0');
            return t;
        }
    case Expr::Null:
        return QStringLiteral("NULL");
    case Expr::Column:
        return column(e);
    case Expr::Bind:
        return param(e.text);
    case Expr::Star:
        unsupported(QStringLiteral("* in an expression"));
    case Expr::Attribute: {
        // An attribute is looked up as a single name holding the percent sign, for example
        // C%FOUND, and passed as a parameter like any variable. Outside PL/SQL there is no
        // callback and the error follows.
        if (ctx_.variable) {
            if (auto key = ctx_.variable(QStringList{e.path[0] + u'%' + e.text}))
                return param(u'$' + *key);
        }
        raise(ORA_PLSQL_ERROR, QStringLiteral("PLS-00201: identifier '%1%%2' must be declared").arg(e.path[0], e.text));
    }
    case Expr::Unary:
        if (e.text == QLatin1String("NOT"))
            return QStringLiteral("NOT (") + expr(*e.args[0]) + u')';
        return QStringLiteral("ORA_NEG(") + expr(*e.args[0]) + u')';
    case Expr::Binary: {
        const QString &o = e.text;
        static const QSet<QString> comparisons = {QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("<"),
                                                  QStringLiteral(">"), QStringLiteral("<="), QStringLiteral(">=")};
        if (comparisons.contains(o))
            return comparison(e);
        // Chains are written flat: SQLite's parser takes only a few dozen
        // nested calls or parentheses.
        if (o == QLatin1String("AND") || o == QLatin1String("OR")) {
            // A chain of the same operator leans to the left, so the walk goes down args[0] and
            // collects the right operands. For a OR b OR c it gathers c, b, a, and the reverse
            // iteration restores the written order.
            std::vector<const Expr *> operands;
            const Expr *x = &e;
            for (; x->kind == Expr::Binary && x->text == o; x = x->args[0].get())
                operands.push_back(x->args[1].get());
            operands.push_back(x);
            QStringList parts;
            for (auto it = operands.rbegin(); it != operands.rend(); ++it)
                parts << u'(' + expr(**it) + u')';
            return u'(' + parts.join(u' ' + o + u' ') + u')';
        }
        static const QSet<QString> arithmetic = {QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("*"),
                                                 QStringLiteral("/"), QStringLiteral("||")};
        // Applies when the left operand is arithmetic too, which means at least two steps. A
        // single operation uses the two-argument functions further down.
        if (arithmetic.contains(o) && e.args[0]->kind == Expr::Binary && arithmetic.contains(e.args[0]->text)) {
            // ((a + b) * c) || d ... as ORA_CHAIN('+*|', a, b, c, d), evaluated left to right.
            std::vector<const Expr *> operands;
            QString ops;
            const Expr *x = &e;
            // The walk starts at the last operator. For (a + b) * c it meets * with c, then + with
            // b, then ends at a; prepending gives "+*" and the reversal gives a, b, c. Operator ||
            // is stored as one character so that ops has exactly one per step.
            for (; x->kind == Expr::Binary && arithmetic.contains(x->text); x = x->args[0].get()) {
                operands.push_back(x->args[1].get());
                ops.prepend(x->text == QLatin1String("||") ? QLatin1Char('|') : x->text[0]);
            }
            operands.push_back(x);
            std::reverse(operands.begin(), operands.end());
            // SQLite takes at most 127 arguments: a long chain goes in links of 100 steps.
            constexpr int kLink = 100;
            QString current = expr(*operands[0]);
            // Each link takes the previous link's whole text as its first operand. With 250 steps
            // there are links of 100, 100 and 50; a full one has 102 arguments: the operators, the
            // running value and 100 operands.
            for (int from = 0; from < ops.size(); from += kLink) {
                const int steps = std::min<int>(kLink, int(ops.size()) - from);
                QStringList parts{quoteString(ops.mid(from, steps)), current};
                // Operand 0 is the starting value, so step n uses operand n + 1. The second link
                // therefore begins with operand 101.
                for (int k = 0; k < steps; ++k)
                    parts << expr(*operands[size_t(from + k + 1)]);
                current = QStringLiteral("ORA_CHAIN(") + parts.join(QStringLiteral(", ")) + u')';
            }
            return current;
        }
        const QString a = expr(*e.args[0]);
        const QString b = expr(*e.args[1]);
        if (o == QLatin1String("AND") || o == QLatin1String("OR"))
            return u'(' + a + u' ' + o + u' ' + b + u')';
        if (o == QLatin1String("||"))
            return QStringLiteral("ORA_CONCAT(%1, %2)").arg(a, b);
        if (o == QLatin1String("+"))
            return QStringLiteral("ORA_ADD(%1, %2)").arg(a, b);
        if (o == QLatin1String("-"))
            return QStringLiteral("ORA_SUB(%1, %2)").arg(a, b);
        if (o == QLatin1String("*"))
            return QStringLiteral("ORA_MUL(%1, %2)").arg(a, b);
        if (o == QLatin1String("/"))
            return QStringLiteral("ORA_DIV(%1, %2)").arg(a, b);
        return u'(' + a + u' ' + o + u' ' + b + u')';
    }
    case Expr::Func:
        return func(e);
    case Expr::Case: {
        QString s = QStringLiteral("CASE");
        size_t i = 0;
        if (e.caseOperand)
            s += u' ' + expr(*e.args[i++]);
        // args holds the optional operand, then WHEN and THEN in pairs, then the optional ELSE.
        // For CASE x WHEN 1 THEN 'a' ELSE 'b' END there are four entries; pairsEnd is 3, so the
        // one pair is read at 1 and 2 and the last entry is left for ELSE.
        const size_t pairsEnd = e.hasElse ? e.args.size() - 1 : e.args.size();
        for (; i + 1 < pairsEnd + 1 && i < pairsEnd; i += 2)
            s += QStringLiteral(" WHEN ") + expr(*e.args[i]) + QStringLiteral(" THEN ") + expr(*e.args[i + 1]);
        if (e.hasElse)
            s += QStringLiteral(" ELSE ") + expr(*e.args.back());
        return s + QStringLiteral(" END");
    }
    case Expr::Subquery:
        return scalarSubquery(*e.sub);
    // args[0] is the tested value and the list starts at index 1.
    case Expr::InList: {
        QStringList items;
        for (size_t i = 1; i < e.args.size(); ++i)
            items << expr(*e.args[i]);
        return u'(' + expr(*e.args[0]) + (e.negated ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN (")) + items.join(QStringLiteral(", ")) + QStringLiteral("))");
    }
    // The subquery is rendered with the current scopes still open, so it may refer to columns of
    // the enclosing block.
    case Expr::InSubquery:
        return u'(' + expr(*e.args[0]) + (e.negated ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN (")) + select(*e.sub, false) + QStringLiteral("))");
    // Both bounds are converted to the kind of the tested value, in the same way as the sides of a
    // comparison.
    case Expr::Between:
        return u'(' + expr(*e.args[0]) + (e.negated ? QStringLiteral(" NOT BETWEEN ") : QStringLiteral(" BETWEEN "))
               + convertedFor(*e.args[0], *e.args[1]) + QStringLiteral(" AND ") + convertedFor(*e.args[0], *e.args[2]) + u')';
    // A third argument is present only when the pattern has an ESCAPE character.
    case Expr::Like: {
        QString s = u'(' + expr(*e.args[0]) + (e.negated ? QStringLiteral(" NOT LIKE ") : QStringLiteral(" LIKE ")) + expr(*e.args[1]);
        if (e.args.size() > 2)
            s += QStringLiteral(" ESCAPE ") + expr(*e.args[2]);
        return s + u')';
    }
    case Expr::IsNull:
        return u'(' + expr(*e.args[0]) + (e.negated ? QStringLiteral(" IS NOT NULL)") : QStringLiteral(" IS NULL)"));
    case Expr::Exists:
        return (e.negated ? QStringLiteral("NOT EXISTS (") : QStringLiteral("EXISTS (")) + select(*e.sub, false) + u')';
    case Expr::Tuple: {
        QStringList items;
        for (const auto &a : e.args)
            items << expr(*a);
        return u'(' + items.join(QStringLiteral(", ")) + u')';
    }
    }
    return {};
}

// Infers the Oracle kind from the tree alone, without running anything. It drives the implicit
// conversions and the kinds reported for result columns, and its rules have to agree with what
// expr() writes for the same node.
std::optional<ColumnKind> Gen::kindOf(const Expr &e)
{
    switch (e.kind) {
    case Expr::Literal:
        return e.isString ? ColumnKind::Text : ColumnKind::Number;
    case Expr::Column:
        if (e.path.size() == 1 && (e.path[0] == QLatin1String("SYSDATE") || e.path[0] == QLatin1String("CURRENT_DATE")))
            return ColumnKind::Date;
        if (e.path.size() == 1 && e.path[0] == QLatin1String("USER"))
            return ColumnKind::Text;
        if (e.path.size() == 1 && e.path[0] == QLatin1String("ROWNUM"))
            return ColumnKind::Number;
        if (e.path.size() >= 2 && e.path.last() == QLatin1String("NEXTVAL"))
            return ColumnKind::Number;
        // Package functions without parentheses are tried before columns, the same order that
        // column() follows.
        if (const Routine *r = findRoutine(e.path.join(u'.')))
            return r->resultKind;
        return columnKind(e.path).kind;
    case Expr::Unary:
        return e.text == QLatin1String("NOT") ? std::optional<ColumnKind>() : kindOf(*e.args[0]);
    case Expr::Binary: {
        const QString &o = e.text;
        if (o == QLatin1String("||"))
            return ColumnKind::Text;
        // Date minus date is a number of days, and a date with a number added or taken away stays
        // a date. All else counts as a number, even when the operand kinds are unknown, as with a
        // bind.
        if (o == QLatin1String("+") || o == QLatin1String("-")) {
            const auto a = kindOf(*e.args[0]);
            const auto b = kindOf(*e.args[1]);
            if (a == ColumnKind::Date && b == ColumnKind::Date)
                return ColumnKind::Number;
            if (a == ColumnKind::Date || b == ColumnKind::Date)
                return ColumnKind::Date;
            return ColumnKind::Number;
        }
        if (o == QLatin1String("*") || o == QLatin1String("/"))
            return ColumnKind::Number;
        return std::nullopt;
    }
    case Expr::Func: {
        if (e.text.contains(u'.')) {
            if (const Routine *r = findRoutine(e.text))
                return r->resultKind;
            return std::nullopt;
        }
        // The result comes from the second or third argument, and the second one stands for both.
        if (e.text == QLatin1String("NVL2"))
            return e.args.size() > 1 ? kindOf(*e.args[1]) : std::nullopt;
        if (e.text == QLatin1String("CAST")) {
            const QString type = e.args[1]->text.toUpper();
            if (type == QLatin1String("DATE"))
                return ColumnKind::Date;
            // Types other than text and DATE count as numbers here; func() raises an error for
            // those it cannot convert.
            return type.startsWith(QLatin1String("VARCHAR")) || type.startsWith(QLatin1String("CHAR")) ? ColumnKind::Text : ColumnKind::Number;
        }
        auto it = functionTable().constFind(e.text);
        if (it == functionTable().constEnd())
            return std::nullopt;
        switch (it->result) {
        case RK::Number:
            return ColumnKind::Number;
        case RK::Text:
            return ColumnKind::Text;
        case RK::Date:
            return ColumnKind::Date;
        case RK::Arg0:
            return e.args.empty() ? std::nullopt : kindOf(*e.args[0]);
        case RK::Arg1:
            return e.args.size() < 2 ? std::nullopt : kindOf(*e.args[1]);
        case RK::ArgsAny:
            for (const auto &a : e.args)
                if (auto k = kindOf(*a))
                    return k;
            return std::nullopt;
        case RK::Decode:
            // Results sit at the even positions from 2 on. DECODE(e, 1, 'a', 2, 'b', 'c') has six
            // arguments with results at 2 and 4, and the even count shows that the last one is a
            // default. Five arguments would mean no default.
            for (size_t i = 2; i < e.args.size(); i += 2)
                if (auto k = kindOf(*e.args[i]))
                    return k;
            if (e.args.size() % 2 == 0)
                return kindOf(*e.args.back());
            return std::nullopt;
        case RK::Unknown:
            return std::nullopt;
        }
        return std::nullopt;
    }
    case Expr::Case: {
        // The first THEN is at index 2 after an operand and at index 1 without one; each further
        // one follows two places on. The first branch of known kind decides, so a leading NULL
        // does not hide the kind of the others.
        size_t i = e.caseOperand ? 2 : 1;
        for (; i < e.args.size(); i += 2)
            if (auto k = kindOf(*e.args[i]))
                return k;
        if (e.hasElse)
            return kindOf(*e.args.back());
        return std::nullopt;
    }
    case Expr::Subquery: {
        if (e.sub->items.empty() || e.sub->items[0].expr->kind == Expr::Star)
            return std::nullopt;
        // The subquery's scope is added on top of the open ones, unlike an inline view's, so
        // correlated columns still resolve.
        pushScope(e.sub->from);
        const auto k = kindOf(*e.sub->items[0].expr);
        scopes.pop_back();
        return k;
    }
    default:
        return std::nullopt;
    }
}

KindLookup Gen::columnKind(const QStringList &p)
{
    // With a schema given, the table is asked directly and need not be in scope.
    if (p.size() == 3)
        return tableColumnKind(sqliteTableName(p[0], p[1]), p[2]);
    if (p.size() != 1 && p.size() != 2)
        return {};
    // Innermost scope first, as names resolve. Looking into an inline view pushes
    // scopes, so each level is copied before it is searched.
    for (size_t level = scopes.size(); level-- > 0;) {
        const Scope sc = scopes[level];
        // The first scope that knows the alias decides. An inner alias hides an outer one of the
        // same name, even if its table lacks the column.
        if (p.size() == 2) {
            const auto it = sc.aliases.constFind(p[0]);
            if (it == sc.aliases.constEnd())
                continue;
            if (!it->isEmpty())
                return tableColumnKind(*it, p[1]);
            for (const auto &sub : sc.subqueries)
                if (sub.first == p[0])
                    return outputKind(*sub.second, p[1]);
            return {};
        }
        // For an unqualified name the block's tables come before its inline views. If neither has
        // it, the search moves on to the enclosing block.
        for (const QString &t : sc.tables) {
            const KindLookup r = tableColumnKind(t, p[0]);
            if (r.found)
                return r;
        }
        for (const auto &sub : sc.subqueries) {
            const KindLookup r = outputKind(*sub.second, p[0]);
            if (r.found)
                return r;
        }
    }
    return {};
}

KindLookup Gen::outputKind(const Select &s, const QString &name)
{
    // A compound query takes its column names from the first branch. The
    // view's items are looked up in its own FROM alone: the enclosing block,
    // which holds the view, is not visible from inside it.
    std::vector<Scope> outer;
    outer.swap(scopes);
    // Puts the caller's scopes back on every way out, including an exception. It runs after the
    // pop_back() at the end, so the view's own scope is gone by then.
    struct Restore {
        std::vector<Scope> &scopes, &outer;
        ~Restore() { scopes.swap(outer); }
    } restore{scopes, outer};
    pushScope(s.from);
    KindLookup r;
    for (const SelectItem &item : s.items) {
        // A star is followed into the FROM items. A qualified one such as T.* searches just the
        // item with that alias, where a table without an alias answers to its own name.
        if (item.expr->kind == Expr::Star) {
            for (const auto &t : s.from) {
                if (!item.expr->path.isEmpty()) {
                    const QString alias = t->kind == TableRef::Table && t->alias.isEmpty() ? t->name : t->alias;
                    if (alias != item.expr->path[0])
                        continue;
                }
                r = fromItemKind(*t, name);
                if (r.found)
                    break;
            }
        } else if ((item.alias.isEmpty() ? item.derivedName : item.alias) == name) {
            // Found is set even if the kind is unknown, so that no other item or outer scope is
            // taken in its place.
            r.found = true;
            r.kind = kindOf(*item.expr);
        }
        if (r.found)
            break;
    }
    scopes.pop_back();
    return r;
}

// Looks a column up in one FROM item; in a join the left side is asked first.
KindLookup Gen::fromItemKind(const TableRef &t, const QString &name)
{
    switch (t.kind) {
    case TableRef::Table:
        return tableColumnKind(t.schema.isEmpty() ? t.name : sqliteTableName(t.schema, t.name), name);
    case TableRef::Subquery:
        return outputKind(*t.sub, name);
    case TableRef::Join: {
        const KindLookup l = fromItemKind(*t.left, name);
        return l.found ? l : fromItemKind(*t.right, name);
    }
    }
    return {};
}

} // namespace

// The select() call must finish before the result is taken, as it fills the parameters and kinds
// too. std::move is needed because a returned member is not moved by itself.
Translation translateQuery(const Select &select, const TranslateContext &ctx)
{
    Gen g(ctx);
    g.tr.sql = g.select(select, true);
    g.tr.isQuery = true;
    return std::move(g.tr);
}

// Evaluates expressions with no table, as one SELECT with one column for each. No scope is open,
// so plain names go to the variable callback. A condition comes back as 1 or 0, and one that is
// NULL gives 0.
Translation translateExpressions(const std::vector<const Expr *> &exprs, bool asCondition, const TranslateContext &ctx)
{
    Gen g(ctx);
    QStringList parts;
    for (const Expr *e : exprs) {
        if (asCondition)
            parts << QStringLiteral("CASE WHEN %1 THEN 1 ELSE 0 END").arg(g.expr(*e));
        else
            parts << g.expr(*e);
        if (auto k = g.kindOf(*e))
            g.tr.itemKinds.push_back(k);
        else
            g.tr.itemKinds.push_back(std::nullopt);
    }
    g.tr.sql = QStringLiteral("SELECT ") + parts.join(QStringLiteral(", "));
    g.tr.isQuery = true;
    return std::move(g.tr);
}

// Handles INSERT, UPDATE and DELETE. The target table is the outermost scope, so in SET and WHERE
// its columns win over PL/SQL variables of the same name.
Translation translateDml(const Statement &st, const TranslateContext &ctx)
{
    Gen g(ctx);
    g.tr.writes = true;
    const QString table = g.tableName(st.schema, st.name);
    const QString alias = st.alias.isEmpty() ? st.name : st.alias;
    Scope sc;
    sc.aliases.insert(alias, sqliteTableName(st.schema, st.name));
    sc.tables << sqliteTableName(st.schema, st.name);
    g.scopes.push_back(sc);
    // Every value written goes through ORA_STORE, which checks it against the
    // column's declared size and rounds it to the column's scale, as Oracle does.
    const QString target = sqliteTableName(st.schema, st.name);
    // The column list is empty when the callback is missing or knows no columns. Names are then
    // not checked and values are written without ORA_STORE.
    const QStringList known = ctx.tableColumns ? ctx.tableColumns(target) : QStringList();
    auto stored = [&](const QString &value, const QString &column) {
        if (known.isEmpty())
            return value;
        return QStringLiteral("ORA_STORE(%1, %2, %3)").arg(value, quoteString(target), quoteString(column));
    };
    // Reports an unknown column before any SQL is built for it.
    auto checkColumn = [&](const QString &column) {
        if (!known.isEmpty() && !known.contains(column))
            raise(ORA_INVALID_IDENTIFIER, QStringLiteral("\"%1\": invalid identifier").arg(column));
    };
    switch (st.kind) {
    case Statement::Insert: {
        QString s = QStringLiteral("INSERT INTO ") + table;
        // An INSERT without a column list gets all known columns, so each value can be paired with
        // the column it is stored in.
        const QStringList columns = st.columns.isEmpty() ? known : st.columns;
        for (const QString &c : columns)
            checkColumn(c);
        if (!columns.isEmpty()) {
            QStringList cols;
            for (const auto &c : columns)
                cols << quoteId(c);
            s += QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + u')';
        }
        // A name in VALUES that equals a column of the target is therefore free to resolve as a
        // PL/SQL variable.
        g.scopes.pop_back(); // the target is not visible to VALUES or the SELECT
        if (st.select) {
            const QString source = g.select(*st.select, false);
            if (known.isEmpty()) {
                s += u' ' + source;
            } else {
                // The query's columns by position, each stored into its target column.
                QStringList names, vals;
                // The source columns are renamed "1", "2" and so on, which avoids trouble with
                // duplicate or missing names in the query.
                for (int i = 0; i < columns.size(); ++i) {
                    names << quoteId(QString::number(i + 1));
                    vals << stored(QStringLiteral("\"ORA$SOURCE\".") + quoteId(QString::number(i + 1)), columns[i]);
                }
                // INSERT INTO HR.T (A) SELECT ... becomes WITH "ORA$SOURCE" ("1") AS (SELECT ...)
                // INSERT INTO "HR.T" ("A") SELECT ORA_STORE("ORA$SOURCE"."1", 'HR.T', 'A') FROM
                // "ORA$SOURCE". All four texts go into one arg() call, because chained calls would
                // also replace a %1 that happens to stand inside the query.
                s = QStringLiteral("WITH \"ORA$SOURCE\" (%1) AS (%2) %3 SELECT %4 FROM \"ORA$SOURCE\"")
                        .arg(names.join(QStringLiteral(", ")), source, s, vals.join(QStringLiteral(", ")));
            }
        } else {
            // Counts are compared before the loop below, which reads columns by the index of the
            // value.
            if (!columns.isEmpty() && columns.size() != qsizetype(st.values.size()))
                raise(columns.size() > qsizetype(st.values.size()) ? 947 : 913,
                      columns.size() > qsizetype(st.values.size()) ? QStringLiteral("not enough values") : QStringLiteral("too many values"));
            QStringList vals;
            for (size_t i = 0; i < st.values.size(); ++i)
                vals << (columns.isEmpty() ? g.expr(*st.values[i]) : stored(g.expr(*st.values[i]), columns[qsizetype(i)]));
            s += QStringLiteral(" VALUES (") + vals.join(QStringLiteral(", ")) + u')';
        }
        g.tr.sql = s;
        break;
    }
    case Statement::Update: {
        QString s = QStringLiteral("UPDATE ") + table + QStringLiteral(" AS ") + quoteId(alias) + QStringLiteral(" SET ");
        QStringList sets;
        for (const auto &a : st.set) {
            // A qualified column must use the target's alias, or its table name when it has none.
            if (a.column.size() > 1 && a.column[0] != alias)
                raise(ORA_INVALID_IDENTIFIER, QStringLiteral("\"%1\": invalid identifier").arg(a.column.join(u'.')));
            checkColumn(a.column.last());
            // The qualifier is dropped because SQLite takes bare column names on the left side of
            // SET.
            sets << quoteId(a.column.last()) + QStringLiteral(" = ") + stored(g.expr(*a.value), a.column.last());
        }
        s += sets.join(QStringLiteral(", "));
        if (st.where)
            s += QStringLiteral(" WHERE ") + g.expr(*st.where);
        g.tr.sql = s;
        break;
    }
    case Statement::Delete: {
        QString s = QStringLiteral("DELETE FROM ") + table + QStringLiteral(" AS ") + quoteId(alias);
        if (st.where)
            s += QStringLiteral(" WHERE ") + g.expr(*st.where);
        g.tr.sql = s;
        break;
    }
    default:
        raise(ORA_INVALID_SQL, QStringLiteral("not a DML statement"));
    }
    return std::move(g.tr);
}

// Translates CREATE TABLE, VIEW and INDEX and DROP. No values can be bound in stored definitions,
// so views and indexes that produced a parameter are refused.
Translation translateDdl(const Statement &st, const TranslateContext &ctx)
{
    Gen g(ctx);
    g.tr.writes = true;
    switch (st.kind) {
    case Statement::CreateTable: {
        QStringList parts;
        // Starts with the table-level key; columns marked as primary key are added to it, and one
        // PRIMARY KEY clause is written for all.
        QStringList pk = st.primaryKey;
        for (const auto &c : st.columnDefs) {
            QString d = quoteId(c.name) + u' ' + c.type;
            // NOT NULL is written for key columns as well, because SQLite otherwise accepts NULL
            // in most primary keys, which Oracle does not.
            if (c.notNull || c.primaryKey)
                d += QStringLiteral(" NOT NULL");
            if (c.defaultValue) {
                if (c.defaultValue->kind == Expr::Literal || c.defaultValue->kind == Expr::Null)
                    d += QStringLiteral(" DEFAULT ") + g.expr(*c.defaultValue);
                else
                    unsupported(QStringLiteral("DEFAULT with an expression"));
            }
            if (c.primaryKey)
                pk << c.name;
            parts << d;
        }
        auto cols = [](const QStringList &names) {
            QStringList q;
            for (const auto &n : names)
                q << quoteId(n);
            return q.join(QStringLiteral(", "));
        };
        if (!pk.isEmpty())
            parts << QStringLiteral("PRIMARY KEY (") + cols(pk) + u')';
        for (const auto &u : st.uniqueKeys)
            parts << QStringLiteral("UNIQUE (") + cols(u) + u')';
        g.tr.sql = QStringLiteral("CREATE TABLE ") + g.tableName(st.schema, st.name) + QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + u')';
        break;
    }
    case Statement::CreateView: {
        QString s = QStringLiteral("CREATE VIEW ") + g.tableName(st.schema, st.name);
        if (!st.columns.isEmpty()) {
            QStringList q;
            for (const auto &n : st.columns)
                q << quoteId(n);
            s += QStringLiteral(" (") + q.join(QStringLiteral(", ")) + u')';
        }
        s += QStringLiteral(" AS ") + g.select(*st.select, true);
        // Can be tested only after select() has run, since that is what registers parameters.
        // PL/SQL variables end up in the same list and are refused too.
        if (!g.tr.params.isEmpty())
            raise(1027, QStringLiteral("bind variables not allowed for data definition operations"));
        g.tr.sql = s;
        break;
    }
    case Statement::CreateIndex: {
        QStringList q;
        // An empty name in st.columns stands for an expression, and the expressions are kept in
        // order in st.values. For (A, UPPER(B), C) the names are A, empty, C, and the counter
        // takes values[0] for the second.
        size_t expression = 0;
        for (const auto &n : st.columns)
            q << (n.isEmpty() ? g.expr(*st.values.at(expression++)) : quoteId(n));
        if (!g.tr.params.isEmpty())
            raise(1027, QStringLiteral("bind variables not allowed for data definition operations"));
        // Here st.alias holds the index name and st.name the table. The index name gets the schema
        // prefix like a table, so two schemas can each have an index of the same name.
        g.tr.sql = QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                       .arg(st.unique ? QStringLiteral("UNIQUE ") : QString(), quoteId(sqliteTableName(st.schema, st.alias)),
                            g.tableName(st.schema, st.name), q.join(QStringLiteral(", ")));
        break;
    }
    case Statement::Drop:
        // DROP INDEX builds its name exactly as CREATE INDEX does; the other kinds are named
        // through tableName().
        g.tr.sql = QStringLiteral("DROP %1 %2").arg(st.objectKind, st.objectKind == QLatin1String("INDEX") ? quoteId(sqliteTableName(st.schema, st.name)) : g.tableName(st.schema, st.name));
        break;
    default:
        raise(ORA_INVALID_SQL, QStringLiteral("not a DDL statement"));
    }
    return std::move(g.tr);
}

} // namespace hostdb
