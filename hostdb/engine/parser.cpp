/*
 * Turns the text of one SQL statement or PL/SQL block into a Statement tree by recursive descent
 * over a token list. parseStatement() builds a Parser, which tokenizes the text in its
 * constructor, and statement() picks the grammar method from the first words. Expressions pass
 * through a ladder of methods, from OR down to single operands, and queries, DML, DDL and PL/SQL
 * all draw on that ladder and on select(). Some spellings are rewritten on the way, such as MINUS
 * to EXCEPT and DATE literals to TO_DATE calls. Syntax that is recognised but not handled is
 * refused through unsupported(), and other errors are raised as exceptions, so no partial tree is
 * returned.
 */
#include "parser.h"
#include "error.h"

#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <cstdlib>

namespace hostdb {

namespace {

// The limit itself is still allowed: deeper() refuses only when the count goes past it, so level
// 500 parses and level 501 raises.
constexpr int kMaxNesting = 500;

// Words that end an expression or cannot be an unquoted alias.
const QSet<QString> &reserved()
{
    // Adding a word here has two effects: isName() stops taking it as an alias, and primary()
    // stops taking it as the start of an operand. OVER, WITHIN and KEEP are not listed, so
    // functionCall() has to look for them itself before a caller tries an alias.
    static const QSet<QString> words = {
        QStringLiteral("FROM"), QStringLiteral("WHERE"), QStringLiteral("GROUP"), QStringLiteral("HAVING"),
        QStringLiteral("ORDER"), QStringLiteral("UNION"), QStringLiteral("MINUS"), QStringLiteral("INTERSECT"),
        QStringLiteral("INTO"), QStringLiteral("AND"), QStringLiteral("OR"), QStringLiteral("THEN"),
        QStringLiteral("ELSE"), QStringLiteral("END"), QStringLiteral("WHEN"), QStringLiteral("ON"),
        QStringLiteral("JOIN"), QStringLiteral("LEFT"), QStringLiteral("RIGHT"), QStringLiteral("INNER"),
        QStringLiteral("FULL"), QStringLiteral("CROSS"), QStringLiteral("CONNECT"), QStringLiteral("START"),
        QStringLiteral("FOR"), QStringLiteral("ASC"), QStringLiteral("DESC"), QStringLiteral("IS"),
        QStringLiteral("NOT"), QStringLiteral("LIKE"), QStringLiteral("IN"), QStringLiteral("BETWEEN"),
        QStringLiteral("ESCAPE"), QStringLiteral("SET"), QStringLiteral("VALUES"), QStringLiteral("USING"),
        QStringLiteral("SELECT"), QStringLiteral("DISTINCT"), QStringLiteral("NULL"), QStringLiteral("AS"),
        QStringLiteral("BY"), QStringLiteral("WITH"), QStringLiteral("OUTER"), QStringLiteral("NATURAL"),
        QStringLiteral("FETCH"), QStringLiteral("OFFSET"), QStringLiteral("RETURNING"), QStringLiteral("LOOP"),
        QStringLiteral("ELSIF"), QStringLiteral("EXCEPTION"), QStringLiteral("CASE"), QStringLiteral("PRIOR"),
        QStringLiteral("MODEL"), QStringLiteral("PIVOT"), QStringLiteral("UNPIVOT"), QStringLiteral("SAMPLE"),
        QStringLiteral("PARTITION"), QStringLiteral("NULLS"),
    };
    return words;
}

// Every grammar method starts at the current token and leaves p_ on the first token it did not
// use. p_ only moves forward: there is no backtracking, so a choice between two forms has to be
// made with peek() before anything is consumed.
class Parser {
public:
    // The text is held by reference and token positions index into it, so the caller's string must
    // outlive the Parser.
    explicit Parser(const QString &text) : text_(text), toks_(tokenize(text)) {}

    StatementP statement();

private:
    const QString &text_;
    // Not changed after construction, so references returned by cur() and peek() stay valid while
    // p_ advances. The list must finish with an End token, because cur() does no bounds check and
    // loops stop on atEnd().
    std::vector<Token> toks_;
    size_t p_ = 0;
    // Set by block() and never cleared, as one Parser reads one statement. It enables SELECT ...
    // INTO and cursor attributes such as c%FOUND.
    bool plsql_ = false;
    // Levels currently held by live Nest objects; it falls again as the methods return.
    int depth_ = 0;

    // Every nested expression, subquery, operator in a chain and PL/SQL
    // statement costs a level of recursion later on (translation, evaluation,
    // destruction); refusing deep statements here keeps the caller's stack safe.
    void deeper(int levels = 1)
    {
        // The count stays raised when the limit is hit. That has no effect, because no method of
        // Parser catches the exception and the object is given up.
        depth_ += levels;
        if (depth_ > kMaxNesting)
            unsupported(QStringLiteral("statement nested deeper than %1 levels (parentheses, operators, subqueries or blocks)").arg(kMaxNesting));
    }
    // Holds levels for the lifetime of a grammar method and gives them back on return. Methods
    // that always recurse start at 1. Operator chains start at 0 and call more() for each
    // operator, since a chain builds a tree that leans left and grows one level per operator: a +
    // b + c costs two levels, a lone operand none.
    struct Nest {
        Parser &p;
        int levels;
        explicit Nest(Parser &parser, int initial = 1) : p(parser), levels(initial) { p.deeper(initial); }
        ~Nest() { p.depth_ -= levels; }
        void more() { p.deeper(); ++levels; }
    };

    const Token &cur() const { return toks_[p_]; }
    // Looking past the end yields the last token again, so tests such as peek(2) need no length
    // check near the end of the statement.
    const Token &peek(int k = 1) const { return toks_[std::min(p_ + k, toks_.size() - 1)]; }
    bool atEnd() const { return cur().kind == Tok::End; }
    bool is(const char *w) const { return cur().is(w); }
    bool op(const char *o) const { return cur().op(o); }
    bool accept(const char *w)
    {
        if (is(w)) {
            ++p_;
            return true;
        }
        return false;
    }
    bool acceptOp(const char *o)
    {
        if (op(o)) {
            ++p_;
            return true;
        }
        return false;
    }
    [[noreturn]] void fail(const QString &what) const
    {
        // pos and end delimit the token in the source text, so the message quotes what the user
        // typed rather than the token's own text. Positions are reported from 1.
        const Token &t = cur();
        const QString near = t.kind == Tok::End ? QStringLiteral("end of statement") : QStringLiteral("\"%1\"").arg(text_.mid(t.pos, t.end - t.pos));
        raise(ORA_INVALID_SQL, QStringLiteral("syntax error near %1 (position %2): %3").arg(near).arg(t.pos + 1).arg(what));
    }
    void expect(const char *w)
    {
        if (!accept(w))
            fail(QStringLiteral("%1 expected").arg(QLatin1String(w)));
    }
    void expectOp(const char *o)
    {
        if (!acceptOp(o))
            fail(QStringLiteral("\"%1\" expected").arg(QLatin1String(o)));
    }
    bool isName() const
    {
        // Decides whether an optional name, usually an alias, is present. Quoting lifts the
        // reserved-word check, so "ORDER" in double quotes is a name while bare ORDER starts a
        // clause.
        return cur().kind == Tok::QuotedIdent || (cur().kind == Tok::Ident && !reserved().contains(cur().text));
    }
    QString name(bool *quoted = nullptr)
    {
        // Unlike isName() this also takes reserved words, so it suits places where the grammar
        // demands a name. Where the name is optional, call isName() first, or the next keyword
        // will be swallowed.
        if (cur().kind == Tok::QuotedIdent || cur().kind == Tok::Ident) {
            if (quoted)
                *quoted = cur().kind == Tok::QuotedIdent;
            return toks_[p_++].text;
        }
        fail(QStringLiteral("identifier expected"));
    }
    // schema.object or object
    void qualifiedName(QString &schema, QString &object)
    {
        // The first name counts as the object until a dot shows that it was the schema. Without a
        // dot, schema keeps whatever value the caller gave it.
        object = name();
        if (acceptOp(".")) {
            schema = object;
            object = name();
        }
    }
    void checkUnsupportedStart();

    // SQL
    SelectP select();
    SelectP queryBlock();
    void fromList(Select &s);
    TableRefP fromItem();
    TableRefP tablePrimary();
    std::vector<OrderItem> orderList();
    ExprP expr();
    ExprP orExpr();
    ExprP andExpr();
    ExprP notExpr();
    ExprP comparison();
    ExprP additive();
    ExprP multiplicative();
    ExprP unary();
    ExprP primary();
    ExprP caseExpr();
    ExprP functionCall(QStringList path, int begin);
    void overClause(Expr &e);
    QString derivedName(int tokBegin, int tokEnd) const;

    StatementP insert();
    StatementP update();
    StatementP deleteStmt();
    StatementP create();
    StatementP drop();
    StatementP setRole();
    StatementP alterSession();

    // PL/SQL
    StatementP block();
    std::vector<PlStmtP> plStatements(std::initializer_list<const char *> terminators);
    PlStmtP plStatement();
    QStringList namePath();
};

// Node kinds share one Expr type, and the meaning of each position in args depends on the kind.
// The methods below fix that layout, so a change of order there must be matched by whoever reads
// the tree.
ExprP make(Expr::Kind k) { return std::make_unique<Expr>(k); }

ExprP binary(const QString &op, ExprP a, ExprP b)
{
    auto e = make(Expr::Binary);
    e->text = op;
    e->args.push_back(std::move(a));
    e->args.push_back(std::move(b));
    return e;
}

void Parser::checkUnsupportedStart()
{
    // Reached only after the supported forms have been tried, which is why ALTER can be listed
    // here although ALTER SESSION is handled.
    static const char *const words[] = {"MERGE", "TRUNCATE", "GRANT", "REVOKE", "LOCK", "SAVEPOINT", "CALL", "EXPLAIN", "ALTER", "COMMENT", "RENAME"};
    for (const char *w : words)
        if (is(w))
            unsupported(QStringLiteral("%1 statement").arg(QLatin1String(w)));
}

StatementP Parser::statement()
{
    StatementP st;
    // An opening parenthesis can only start a query here, as in (SELECT ...) UNION (SELECT ...);
    // queryBlock() unwraps it.
    if (is("SELECT") || op("(")) {
        st = std::make_unique<Statement>(Statement::Query);
        st->select = select();
    } else if (is("WITH")) {
        unsupported(QStringLiteral("WITH clause (subquery factoring)"));
    } else if (is("INSERT")) {
        st = insert();
    } else if (is("UPDATE")) {
        st = update();
    } else if (is("DELETE")) {
        st = deleteStmt();
    } else if (is("CREATE")) {
        st = create();
    } else if (is("DROP")) {
        st = drop();
    } else if (is("SET") && peek().is("ROLE")) {
        st = setRole();
    } else if (is("ALTER") && peek().is("SESSION")) {
        st = alterSession();
    } else if (is("COMMIT") || is("ROLLBACK")) {
        st = std::make_unique<Statement>(is("COMMIT") ? Statement::Commit : Statement::Rollback);
        ++p_;
        accept("WORK");
    } else if (is("BEGIN") || is("DECLARE")) {
        // Returns at once because a block reads its own closing semicolon and checks for the end
        // itself; the test below would refuse that semicolon.
        return block();
    } else if (atEnd()) {
        raise(ORA_INVALID_SQL, QStringLiteral("invalid SQL statement (empty)"));
    } else {
        checkUnsupportedStart();
        fail(QStringLiteral("invalid SQL statement"));
    }
    if (op(";"))
        raise(911, QStringLiteral("invalid character (\";\" ends a PL/SQL block, not a SQL statement)"));
    // The grammar methods stop quietly at the first token they cannot use, so this test is what
    // catches leftovers. DROP TABLE t PURGE, for instance, parses as far as t and is refused here
    // at PURGE.
    if (!atEnd())
        raise(ORA_SQL_NOT_ENDED, QStringLiteral("SQL command not properly ended near \"%1\" (position %2)")
                                     .arg(text_.mid(cur().pos, cur().end - cur().pos)).arg(cur().pos + 1));
    return st;
}

// ---------------------------------------------------------------- SELECT

SelectP Parser::select()
{
    // One level for the query plus one for each set operator, held until the whole compound query
    // is read.
    Nest nest(*this);
    SelectP first = queryBlock();
    for (;;) {
        QString setOp;
        // Set operators are collected in source order with no precedence among them. A UNION B
        // MINUS C gives block A with the compound entries (UNION, B) and (EXCEPT, C).
        if (accept("UNION"))
            setOp = accept("ALL") ? QStringLiteral("UNION ALL") : QStringLiteral("UNION");
        else if (accept("MINUS"))
            setOp = QStringLiteral("EXCEPT");
        else if (accept("INTERSECT"))
            setOp = QStringLiteral("INTERSECT");
        else
            break;
        nest.more();
        first->compound.emplace_back(setOp, queryBlock());
    }
    if (is("ORDER") && peek().is("BY")) {
        p_ += 2;
        // An ORDER BY after the last block is stored on the first one, which stands for the whole
        // compound query.
        first->orderBy = orderList();
    }
    if (is("FOR") && peek().is("UPDATE"))
        unsupported(QStringLiteral("SELECT ... FOR UPDATE"));
    if (is("CONNECT") || is("START"))
        unsupported(QStringLiteral("CONNECT BY hierarchical query"));
    if (is("FETCH") || is("OFFSET"))
        unsupported(QStringLiteral("row limiting clause (FETCH/OFFSET)"));
    return first;
}

SelectP Parser::queryBlock()
{
    if (acceptOp("(")) {
        // Calls select() rather than queryBlock(), so the parentheses may hold a compound query
        // with its own ORDER BY. The flag records the grouping, which the tree would otherwise
        // lose.
        SelectP inner = select();
        expectOp(")");
        inner->parenthesized = true;
        return inner;
    }
    expect("SELECT");
    auto s = std::make_unique<Select>();
    if (accept("DISTINCT") || accept("UNIQUE"))
        s->distinct = true;
    else
        accept("ALL");
    do {
        SelectItem item;
        // The token range of the item is remembered because an expression without an alias is
        // named after its source tokens.
        const int begin = int(p_);
        if (op("*")) {
            ++p_;
            // A leading * can only mean all columns here, since multiplication needs a left
            // operand. A star item gets neither an alias nor a derived name.
            item.expr = make(Expr::Star);
        } else if ((cur().kind == Tok::Ident || cur().kind == Tok::QuotedIdent) && peek().op(".") && peek(2).op("*")) {
            // For t.* the path holds the qualifier; a bare * leaves it empty. The three-token
            // lookahead is needed because expr() would read t as a column and stop at the dot.
            item.expr = make(Expr::Star);
            item.expr->path << name();
            p_ += 2;
        } else {
            item.expr = expr();
        }
        // Taken before the alias is read, so that the alias is not part of the derived name.
        const int end = int(p_);
        if (item.expr->kind != Expr::Star) {
            if (accept("AS")) {
                // After AS a name must follow. Without AS only a word that is not reserved counts,
                // so the FROM after the last item is not mistaken for an alias.
                item.alias = name(&item.aliasQuoted);
            } else if (isName()) {
                item.alias = name(&item.aliasQuoted);
            }
            if (item.alias.isEmpty()) {
                if (item.expr->kind == Expr::Column)
                    item.derivedName = item.expr->path.last();
                else
                    item.derivedName = derivedName(begin, end);
            }
        }
        s->items.push_back(std::move(item));
    } while (acceptOp(","));
    // Outside a block INTO is left unread, and the FROM expected next then fails on it. Targets
    // are name paths, so record fields such as r.x are accepted.
    if (plsql_ && accept("INTO")) {
        do
            s->into.push_back(namePath());
        while (acceptOp(","));
    }
    // FROM is mandatory, so a query without a table needs something like FROM DUAL.
    expect("FROM");
    fromList(*s);
    if (accept("WHERE"))
        s->where = expr();
    if (is("CONNECT") || is("START"))
        unsupported(QStringLiteral("CONNECT BY hierarchical query"));
    if (is("GROUP") && peek().is("BY")) {
        p_ += 2;
        do
            s->groupBy.push_back(expr());
        while (acceptOp(","));
    }
    if (accept("HAVING"))
        s->having = expr();
    return s;
}

QString Parser::derivedName(int b, int e) const
{
    // Oracle names an unaliased expression after its text, upper case, blanks removed.
    QString out;
    // Joins the tokens in the half-open range b to e with nothing between them: sal * 12 becomes
    // SAL*12. Strings are copied from the source with their quotes and letter case, quoted names
    // appear without quotes, and the result is cut to 30 characters.
    for (int i = b; i < e; ++i) {
        const Token &t = toks_[size_t(i)];
        switch (t.kind) {
        case Tok::String:
            out += text_.mid(t.pos, t.end - t.pos);
            break;
        case Tok::QuotedIdent:
            out += t.text;
            break;
        case Tok::Bind:
            out += u':' + t.text;
            break;
        default:
            out += t.kind == Tok::Ident ? t.text : text_.mid(t.pos, t.end - t.pos).toUpper();
        }
    }
    return out.left(30);
}

void Parser::fromList(Select &s)
{
    do
        s.from.push_back(fromItem());
    while (acceptOp(","));
}

TableRefP Parser::fromItem()
{
    // Starts at no cost; each JOIN adds a level because it puts another node on top of the tree so
    // far.
    Nest nest(*this, 0);
    TableRefP left = tablePrimary();
    for (;;) {
        QString type;
        // The join words are checked together with the JOIN that must follow before anything is
        // consumed. They are all reserved, so tablePrimary() cannot have taken one as a table
        // alias.
        if (is("JOIN")) {
            type = QStringLiteral("INNER");
        } else if (is("INNER") && peek().is("JOIN")) {
            ++p_;
            type = QStringLiteral("INNER");
        } else if ((is("LEFT") || is("RIGHT") || is("FULL")) && (peek().is("JOIN") || (peek().is("OUTER") && peek(2).is("JOIN")))) {
            // LEFT, RIGHT or FULL is kept as the join type, while an optional OUTER is dropped
            // because it changes nothing.
            type = cur().text;
            ++p_;
            accept("OUTER");
        } else if (is("CROSS") && peek().is("JOIN")) {
            ++p_;
            type = QStringLiteral("CROSS");
        } else if (is("NATURAL")) {
            unsupported(QStringLiteral("NATURAL JOIN"));
        } else {
            break;
        }
        expect("JOIN");
        nest.more();
        auto j = std::make_unique<TableRef>();
        j->kind = TableRef::Join;
        j->joinType = type;
        // The tree so far becomes the left side, so a JOIN b JOIN c is grouped as (a JOIN b) JOIN
        // c.
        j->left = std::move(left);
        j->right = tablePrimary();
        // Every join type except CROSS must carry an ON condition.
        if (type != QLatin1String("CROSS")) {
            if (is("USING"))
                unsupported(QStringLiteral("JOIN ... USING"));
            expect("ON");
            j->on = expr();
        }
        left = std::move(j);
    }
    return left;
}

TableRefP Parser::tablePrimary()
{
    auto t = std::make_unique<TableRef>();
    if (acceptOp("(")) {
        // A second parenthesis is let through, because select() can unwrap nested parentheses
        // around a query. A table name here would mean a join in parentheses, which is refused.
        if (!(is("SELECT") || op("(")))
            unsupported(QStringLiteral("parenthesised join in FROM"));
        t->kind = TableRef::Subquery;
        t->sub = select();
        expectOp(")");
    } else {
        if (is("TABLE") && peek().op("("))
            unsupported(QStringLiteral("TABLE() collection expression"));
        qualifiedName(t->schema, t->name);
        if (op("@"))
            unsupported(QStringLiteral("database link"));
    }
    // Oracle allows AS before a column alias but not before a table alias, so it gets an error of
    // its own.
    if (is("AS"))
        raise(ORA_SQL_NOT_ENDED, QStringLiteral("SQL command not properly ended (AS before a table alias)"));
    if (isName())
        t->alias = name();
    return t;
}

std::vector<OrderItem> Parser::orderList()
{
    std::vector<OrderItem> items;
    do {
        OrderItem it;
        it.expr = expr();
        if (accept("DESC"))
            it.desc = true;
        else
            accept("ASC");
        // nulls is 1 for NULLS FIRST and 2 for NULLS LAST; when neither is written, the item keeps
        // its default value.
        if (accept("NULLS")) {
            if (accept("FIRST"))
                it.nulls = 1;
            else {
                expect("LAST");
                it.nulls = 2;
            }
        }
        items.push_back(std::move(it));
    } while (acceptOp(","));
    return items;
}

// ------------------------------------------------------------ expressions

ExprP Parser::expr()
{
    // The entry point for a full expression. Each parenthesis, argument or condition that comes
    // back through here costs one level, which bounds the recursion of the whole ladder.
    Nest nest(*this);
    return orExpr();
}

ExprP Parser::orExpr()
{
    // The ladder runs OR, AND, NOT, comparison, additive, multiplicative, unary, primary, and each
    // method reads its operands with the next tighter one. So a OR b AND c becomes a OR (b AND c).
    Nest nest(*this, 0);
    ExprP e = andExpr();
    while (accept("OR")) {
        nest.more();
        e = binary(QStringLiteral("OR"), std::move(e), andExpr());
    }
    return e;
}

ExprP Parser::andExpr()
{
    Nest nest(*this, 0);
    ExprP e = notExpr();
    while (accept("AND")) {
        nest.more();
        e = binary(QStringLiteral("AND"), std::move(e), notExpr());
    }
    return e;
}

ExprP Parser::notExpr()
{
    // NOT EXISTS is left to comparison(), which stores the negation in the Exists node instead of
    // wrapping it in a NOT.
    if (is("NOT") && !peek().is("EXISTS")) {
        Nest nest(*this);
        ++p_;
        auto e = make(Expr::Unary);
        e->text = QStringLiteral("NOT");
        // Calls itself, so NOT NOT a works. As comparison() lies below, NOT a = b negates the
        // whole comparison.
        e->args.push_back(notExpr());
        return e;
    }
    return comparison();
}

ExprP Parser::comparison()
{
    if (is("EXISTS") || (is("NOT") && peek().is("EXISTS"))) {
        auto e = make(Expr::Exists);
        e->negated = accept("NOT");
        expect("EXISTS");
        expectOp("(");
        e->sub = select();
        expectOp(")");
        return e;
    }
    // Operands are read at the additive level, so at most one comparison is taken here. In a = b =
    // c the second = stays unread and the caller reports it; grouping needs parentheses.
    ExprP left = additive();
    static const char *const cmp[] = {"=", "<>", "!=", "^=", "<", ">", "<=", ">="};
    for (const char *c : cmp) {
        if (op(c)) {
            ++p_;
            if (is("ANY") || is("SOME") || is("ALL"))
                unsupported(QStringLiteral("comparison with %1").arg(cur().text));
            // The three spellings of "not equal" are reduced to one, so later stages only need to
            // know <>.
            QString o = QLatin1String(c);
            if (o == QLatin1String("!=") || o == QLatin1String("^="))
                o = QStringLiteral("<>");
            return binary(o, std::move(left), additive());
        }
    }
    if (is("IS")) {
        ++p_;
        auto e = make(Expr::IsNull);
        e->negated = accept("NOT");
        expect("NULL");
        e->args.push_back(std::move(left));
        return e;
    }
    bool negated = false;
    // NOT is consumed only when one of these three words follows it. In a column definition such
    // as DEFAULT 0 NOT NULL, or before any other word, it must stay for the caller.
    if (is("NOT") && (peek().is("IN") || peek().is("LIKE") || peek().is("BETWEEN"))) {
        ++p_;
        negated = true;
    }
    if (accept("IN")) {
        expectOp("(");
        // A query is recognised by SELECT after one or two parentheses; the inner pair is
        // unwrapped by queryBlock(). The tested value goes to args and the query to sub.
        if (is("SELECT") || (op("(") && peek().is("SELECT"))) {
            auto e = make(Expr::InSubquery);
            e->negated = negated;
            e->args.push_back(std::move(left));
            e->sub = select();
            expectOp(")");
            return e;
        }
        // args[0] is the tested value and the rest are the candidates, so x IN (1, 2, 3) has four
        // entries.
        auto e = make(Expr::InList);
        e->negated = negated;
        e->args.push_back(std::move(left));
        do
            e->args.push_back(additive());
        while (acceptOp(","));
        expectOp(")");
        return e;
    }
    if (accept("LIKE")) {
        // args holds the value and the pattern, plus the escape character as a third entry only
        // when ESCAPE is written.
        auto e = make(Expr::Like);
        e->negated = negated;
        e->args.push_back(std::move(left));
        e->args.push_back(additive());
        if (accept("ESCAPE"))
            e->args.push_back(additive());
        return e;
    }
    if (accept("BETWEEN")) {
        // args holds value, lower bound, upper bound. The bounds are read below the AND level, or
        // andExpr() would take the separator: in x BETWEEN 1 AND 5 AND y = 2 the first AND is
        // consumed here and the second joins the two conditions.
        auto e = make(Expr::Between);
        e->negated = negated;
        e->args.push_back(std::move(left));
        e->args.push_back(additive());
        expect("AND");
        e->args.push_back(additive());
        return e;
    }
    if (negated)
        fail(QStringLiteral("IN, LIKE or BETWEEN expected after NOT"));
    return left;
}

ExprP Parser::additive()
{
    // Oracle gives ||, + and - the same precedence, left to right.
    Nest nest(*this, 0);
    ExprP e = multiplicative();
    for (;;) {
        // Because the three operators share a level, a - b || c is grouped as (a - b) || c. Moving
        // || to a level of its own would change results.
        if (op("+") || op("-") || op("||")) {
            nest.more();
            const QString o = toks_[p_++].text;
            e = binary(o, std::move(e), multiplicative());
        } else {
            return e;
        }
    }
}

ExprP Parser::multiplicative()
{
    Nest nest(*this, 0);
    // Operands come from unary(), so the sign in a * -b needs no parentheses. Grouping is to the
    // left: a / b * c is (a / b) * c.
    ExprP e = unary();
    while (op("*") || op("/")) {
        nest.more();
        const QString o = toks_[p_++].text;
        e = binary(o, std::move(e), unary());
    }
    return e;
}

ExprP Parser::unary()
{
    if (op("-") || op("+")) {
        Nest nest(*this);
        const QString o = toks_[p_++].text;
        // Recursion lets signs repeat; each one costs a level.
        ExprP inner = unary();
        if (o == QLatin1String("+"))
            return inner;
        // A sign before a numeric literal is folded into its text. For - -5 the inner call yields
        // "-5" and the outer one strips the sign again, giving "5". String literals are left out,
        // so -'5' stays a Unary node.
        if (inner->kind == Expr::Literal && !inner->isString) {
            inner->text = inner->text.startsWith(u'-') ? inner->text.mid(1) : u'-' + inner->text;
            return inner;
        }
        auto e = make(Expr::Unary);
        e->text = o;
        e->args.push_back(std::move(inner));
        return e;
    }
    if (is("PRIOR"))
        unsupported(QStringLiteral("PRIOR"));
    return primary();
}

ExprP Parser::primary()
{
    const int begin = int(p_);
    // Refers to the token at the start of the operand and keeps doing so after p_ has moved on.
    const Token &t = cur();
    switch (t.kind) {
    case Tok::Number: {
        // NUMBER holds magnitudes below 1E126; a literal past that is refused, never infinity.
        const double v = std::strtod(t.text.toLatin1().constData(), nullptr);
        if (!std::isfinite(v) || std::fabs(v) >= 1e126)
            raise(1426, QStringLiteral("numeric overflow (literal %1)").arg(t.text));
        auto e = make(Expr::Literal);
        e->text = t.text;
        ++p_;
        return e;
    }
    case Tok::String: {
        // The empty string is NULL.
        auto e = make(t.text.isEmpty() ? Expr::Null : Expr::Literal);
        e->text = t.text;
        e->isString = true;
        ++p_;
        return e;
    }
    case Tok::Bind: {
        auto e = make(Expr::Bind);
        e->text = t.text;
        ++p_;
        if (op(".") || op("%"))
            unsupported(QStringLiteral("host variable with a qualifier or attribute"));
        return e;
    }
    case Tok::Op:
        if (op("(")) {
            ++p_;
            // The same lookahead as for IN: SELECT after one or two parentheses makes a scalar
            // subquery, anything else an ordinary expression or a tuple.
            if (is("SELECT") || (op("(") && peek().is("SELECT"))) {
                auto e = make(Expr::Subquery);
                e->sub = select();
                expectOp(")");
                return e;
            }
            ExprP first = expr();
            // A comma turns the parentheses into a tuple, as in (a, b) = (1, 2). Without one they
            // leave no node, since the shape of the tree already records the grouping.
            if (op(",")) {
                auto tuple = make(Expr::Tuple);
                tuple->args.push_back(std::move(first));
                while (acceptOp(","))
                    tuple->args.push_back(expr());
                expectOp(")");
                return tuple;
            }
            expectOp(")");
            return first;
        }
        fail(QStringLiteral("expression expected"));
    case Tok::End:
        raise(ORA_MISSING_EXPRESSION, QStringLiteral("missing expression"));
    case Tok::Ident:
    case Tok::QuotedIdent:
        break;
    }

    // Keywords are recognised only in unquoted form; a quoted "NULL" or "CASE" falls through to
    // the column path below.
    if (t.kind == Tok::Ident) {
        // NULL and CASE are reserved words that may start an operand, so they have to be handled
        // before the general reserved-word check below.
        if (t.is("NULL")) {
            ++p_;
            return make(Expr::Null);
        }
        if (t.is("CASE"))
            return caseExpr();
        // DATE counts as a literal only when a string follows, otherwise it is an ordinary name.
        // DATE '2024-01-31' becomes TO_DATE('2024-01-31', 'YYYY-MM-DD'), so later stages need no
        // separate date literal.
        if (t.is("DATE") && peek().kind == Tok::String) {
            ++p_;
            auto e = make(Expr::Func);
            e->text = QStringLiteral("TO_DATE");
            e->hasParens = true;
            auto lit = make(Expr::Literal);
            lit->isString = true;
            lit->text = toks_[p_++].text;
            auto fmt = make(Expr::Literal);
            fmt->isString = true;
            fmt->text = QStringLiteral("YYYY-MM-DD");
            e->args.push_back(std::move(lit));
            e->args.push_back(std::move(fmt));
            return e;
        }
        if ((t.is("TIMESTAMP") || t.is("INTERVAL")) && peek().kind == Tok::String)
            unsupported(QStringLiteral("%1 literal").arg(t.text));
        if (t.is("LEVEL") || t.is("ROWID") || t.is("CONNECT_BY_ROOT"))
            unsupported(t.text);
        if (reserved().contains(t.text) && !t.is("NULL"))
            fail(QStringLiteral("expression expected"));
    }

    QStringList path;
    bool quotedLast = false;
    path << name(&quotedLast);
    // A dot is followed only when a name comes next. quotedLast ends up describing the last part
    // alone, whatever the qualifiers looked like.
    while (op(".") && (peek().kind == Tok::Ident || peek().kind == Tok::QuotedIdent)) {
        ++p_;
        path << name(&quotedLast);
    }
    // Cursor attributes such as c%FOUND exist only in PL/SQL and after a single name. Any other
    // word after % is left unread.
    if (plsql_ && op("%") && path.size() == 1 && peek().kind == Tok::Ident) {
        const QString attr = peek().text;
        if (attr == QLatin1String("FOUND") || attr == QLatin1String("NOTFOUND") || attr == QLatin1String("ROWCOUNT") || attr == QLatin1String("ISOPEN")) {
            p_ += 2;
            auto e = make(Expr::Attribute);
            e->path = path;
            e->text = attr;
            return e;
        }
    }
    // Oracle's outer join mark, as in a.id = b.id(+). It must be tested before the function call,
    // since both start with a parenthesis and functionCall() would try to read + as the sign of an
    // argument.
    if (op("(") && peek().op("+") && peek(2).op(")")) {
        p_ += 3;
        auto e = make(Expr::Column);
        e->path = path;
        e->quotedLast = quotedLast;
        e->outerMark = true;
        return e;
    }
    if (op("("))
        return functionCall(path, begin);
    auto e = make(Expr::Column);
    e->path = path;
    e->quotedLast = quotedLast;
    // The column's tokens are those from tokBegin up to, but not including, tokEnd.
    e->tokBegin = begin;
    e->tokEnd = int(p_);
    return e;
}

ExprP Parser::functionCall(QStringList path, int begin)
{
    auto e = make(Expr::Func);
    // Qualified names are joined with dots, so the special cases below match only the bare name:
    // pkg.TRIM is treated as an ordinary function.
    e->text = path.join(u'.');
    e->hasParens = true;
    e->tokBegin = begin;
    expectOp("(");
    const QString fn = e->text;
    if (fn == QLatin1String("TRIM") && (is("LEADING") || is("TRAILING") || is("BOTH"))) {
        // TRIM(LEADING 'x' FROM s)
        e->text = QStringLiteral("TRIMX");
        auto mode = make(Expr::Literal);
        mode->isString = true;
        mode->text = toks_[p_++].text;
        e->args.push_back(std::move(mode));
        // TRIM(LEADING FROM s) names no character, so a blank is filled in to keep the argument
        // count at three.
        if (is("FROM")) {
            auto blank = make(Expr::Literal);
            blank->isString = true;
            blank->text = QStringLiteral(" ");
            e->args.push_back(std::move(blank));
        } else {
            e->args.push_back(additive());
        }
        expect("FROM");
        e->args.push_back(expr());
        expectOp(")");
        return e;
    }
    if (fn == QLatin1String("TRIM") && !op(")")) {
        // TRIM(c FROM s) trims both ends, as BOTH does.
        ExprP first = expr();
        if (accept("FROM")) {
            e->text = QStringLiteral("TRIMX");
            auto mode = make(Expr::Literal);
            mode->isString = true;
            mode->text = QStringLiteral("BOTH");
            e->args.push_back(std::move(mode));
            e->args.push_back(std::move(first));
            e->args.push_back(expr());
            expectOp(")");
            return e;
        }
        e->args.push_back(std::move(first));
        while (acceptOp(","))
            e->args.push_back(expr());
        expectOp(")");
        if (is("OVER"))
            overClause(*e);
        e->tokEnd = int(p_);
        return e;
    }
    // CAST is parsed by hand because its second part is a type, not an expression. The type is
    // passed on as a string literal: CAST(x AS NUMBER(10, 2)) yields the arguments x and
    // "NUMBER(10,2)".
    if (fn == QLatin1String("CAST")) {
        e->args.push_back(expr());
        expect("AS");
        auto type = make(Expr::Literal);
        type->isString = true;
        type->text = name();
        if (acceptOp("(")) {
            QString bounds = QStringLiteral("(");
            // The end test stops the loop when the parenthesis is never closed; without it p_
            // would run past the last token. expectOp() then reports the error.
            while (!op(")") && !atEnd())
                bounds += toks_[p_++].text;
            expectOp(")");
            type->text += bounds + u')';
        }
        e->args.push_back(std::move(type));
        expectOp(")");
        return e;
    }
    if (fn == QLatin1String("EXTRACT"))
        unsupported(QStringLiteral("EXTRACT"));
    if (!op(")")) {
        // For COUNT(*) and the like, args stays empty and only starArg is set.
        if (op("*")) {
            ++p_;
            e->starArg = true;
        } else {
            // ALL is the default and leaves no trace; only DISTINCT is recorded.
            if (accept("DISTINCT"))
                e->distinctArg = true;
            else
                accept("ALL");
            do {
                // Checked before expr(), which would read the parameter name as a column and leave
                // the arrow to a vaguer error.
                if (cur().kind == Tok::Ident && peek().op("=>"))
                    unsupported(QStringLiteral("named argument notation (=>)"));
                e->args.push_back(expr());
            } while (acceptOp(","));
        }
    }
    expectOp(")");
    // Neither word is reserved, so if it were left unread here, a select list would take it as the
    // column alias.
    if (is("WITHIN") || is("KEEP"))
        unsupported(QStringLiteral("%1 clause of an aggregate").arg(cur().text));
    if (is("OVER"))
        overClause(*e);
    e->tokEnd = int(p_);
    return e;
}

void Parser::overClause(Expr &e)
{
    expect("OVER");
    expectOp("(");
    // Needed because OVER () may be empty: without the flag it would look like a plain function
    // call.
    e.hasOver = true;
    if (is("PARTITION")) {
        ++p_;
        expect("BY");
        do
            e.partitionBy.push_back(expr());
        while (acceptOp(","));
    }
    if (is("ORDER") && peek().is("BY")) {
        p_ += 2;
        e.overOrder = orderList();
    }
    if (is("ROWS") || is("RANGE"))
        unsupported(QStringLiteral("window frame clause (%1)").arg(cur().text));
    expectOp(")");
}

ExprP Parser::caseExpr()
{
    expect("CASE");
    // args is a flat list: the operand if caseOperand is set, then a pair of condition and result
    // for each WHEN, then the ELSE value if hasElse is set. CASE x WHEN 1 THEN 'a' ELSE 'b' END
    // gives x, 1, 'a', 'b'.
    auto e = make(Expr::Case);
    if (!is("WHEN")) {
        e->caseOperand = true;
        e->args.push_back(expr());
    }
    while (accept("WHEN")) {
        e->args.push_back(expr());
        expect("THEN");
        e->args.push_back(expr());
    }
    if (accept("ELSE")) {
        e->hasElse = true;
        e->args.push_back(expr());
    }
    expect("END");
    return e;
}

// ------------------------------------------------------------------- DML

StatementP Parser::insert()
{
    expect("INSERT");
    expect("INTO");
    auto st = std::make_unique<Statement>(Statement::Insert);
    qualifiedName(st->schema, st->name);
    if (isName())
        st->alias = name();
    // A parenthesis after the table opens a column list unless SELECT follows, in which case it
    // belongs to the query read further down. The number of columns is not compared with the
    // number of values here.
    if (op("(") && !(peek().is("SELECT"))) {
        ++p_;
        do
            st->columns << name();
        while (acceptOp(","));
        expectOp(")");
    }
    if (accept("VALUES")) {
        expectOp("(");
        do
            st->values.push_back(expr());
        while (acceptOp(","));
        expectOp(")");
    } else if (is("SELECT") || op("(")) {
        st->select = select();
    } else {
        fail(QStringLiteral("VALUES or SELECT expected"));
    }
    if (is("RETURNING"))
        unsupported(QStringLiteral("RETURNING clause"));
    return st;
}

StatementP Parser::update()
{
    expect("UPDATE");
    auto st = std::make_unique<Statement>(Statement::Update);
    qualifiedName(st->schema, st->name);
    if (isName())
        st->alias = name();
    expect("SET");
    do {
        if (op("("))
            unsupported(QStringLiteral("UPDATE SET (columns) = (subquery)"));
        Assignment a;
        // The target is read name by name rather than with expr(), which would take the = as a
        // comparison. A qualified target such as t.col keeps both parts.
        a.column << name();
        while (acceptOp("."))
            a.column << name();
        expectOp("=");
        a.value = expr();
        st->set.push_back(std::move(a));
    } while (acceptOp(","));
    if (accept("WHERE"))
        st->where = expr();
    if (is("RETURNING"))
        unsupported(QStringLiteral("RETURNING clause"));
    return st;
}

StatementP Parser::deleteStmt()
{
    expect("DELETE");
    // FROM is optional in Oracle's DELETE.
    accept("FROM");
    auto st = std::make_unique<Statement>(Statement::Delete);
    qualifiedName(st->schema, st->name);
    if (isName())
        st->alias = name();
    if (accept("WHERE"))
        st->where = expr();
    if (is("RETURNING"))
        unsupported(QStringLiteral("RETURNING clause"));
    return st;
}

// ------------------------------------------------------------------- DDL

StatementP Parser::create()
{
    expect("CREATE");
    if (accept("OR")) {
        expect("REPLACE");
    }
    if (is("TABLE")) {
        ++p_;
        auto st = std::make_unique<Statement>(Statement::CreateTable);
        qualifiedName(st->schema, st->name);
        expectOp("(");
        do {
            // Table-level keys are tried before columns. The continue statements in this do-while
            // loop jump to the comma test at its end, so a key clause is separated from its
            // neighbours just as a column is.
            if (accept("PRIMARY")) {
                expect("KEY");
                expectOp("(");
                do
                    st->primaryKey << name();
                while (acceptOp(","));
                expectOp(")");
                continue;
            }
            if (accept("UNIQUE")) {
                QStringList cols;
                expectOp("(");
                do
                    cols << name();
                while (acceptOp(","));
                expectOp(")");
                // Each UNIQUE clause adds its own column list, so a key over several columns stays
                // together.
                st->uniqueKeys.push_back(cols);
                continue;
            }
            if (is("CONSTRAINT") || is("FOREIGN") || is("CHECK"))
                unsupported(QStringLiteral("table constraint %1").arg(cur().text));
            ColumnDef c;
            c.name = name();
            c.type = name();
            if (acceptOp("(")) {
                QStringList parts;
                do {
                    // A minus sign is accepted only after the first number, because precision must
                    // be positive while scale may be negative: NUMBER(10, -2) becomes
                    // "NUMBER(10,-2)".
                    const bool negative = !parts.isEmpty() && acceptOp("-");
                    if (cur().kind != Tok::Number)
                        fail(QStringLiteral("type size expected"));
                    parts << (negative ? QStringLiteral("-") : QString()) + toks_[p_++].text;
                    // The length unit is read and dropped, so VARCHAR2(20 CHAR) is stored as
                    // "VARCHAR2(20)".
                    accept("BYTE");
                    accept("CHAR");
                } while (acceptOp(","));
                expectOp(")");
                c.type += u'(' + parts.join(u',') + u')';
            }
            // Column options may come in any order, and the first word that is not one ends the
            // loop. A plain NULL is accepted without effect, as it states the default.
            for (;;) {
                if (accept("NOT")) {
                    expect("NULL");
                    c.notNull = true;
                } else if (accept("NULL")) {
                } else if (accept("PRIMARY")) {
                    expect("KEY");
                    c.primaryKey = true;
                } else if (accept("DEFAULT")) {
                    // Read at the additive level, which never touches NOT, so a NOT NULL after the
                    // default value stays for this loop.
                    c.defaultValue = additive();
                } else if (is("REFERENCES") || is("CHECK") || is("CONSTRAINT") || is("UNIQUE")) {
                    unsupported(QStringLiteral("column constraint %1").arg(cur().text));
                } else {
                    break;
                }
            }
            st->columnDefs.push_back(std::move(c));
        } while (acceptOp(","));
        expectOp(")");
        return st;
    }
    if (is("VIEW") || is("FORCE")) {
        accept("FORCE");
        expect("VIEW");
        auto st = std::make_unique<Statement>(Statement::CreateView);
        qualifiedName(st->schema, st->name);
        if (acceptOp("(")) {
            do
                st->columns << name();
            while (acceptOp(","));
            expectOp(")");
        }
        expect("AS");
        st->select = select();
        return st;
    }
    if (is("SEQUENCE")) {
        ++p_;
        auto st = std::make_unique<Statement>(Statement::CreateSequence);
        qualifiedName(st->schema, st->name);
        // Options may come in any order and run to the end of the statement; an unknown word is an
        // error.
        while (!atEnd()) {
            // Reads an optional sign and a whole number. The digits are converted without the
            // sign, so the range is 9223372036854775807 either way, and a fraction such as 1.5 is
            // refused.
            auto number = [&]() {
                bool neg = acceptOp("-");
                if (cur().kind != Tok::Number)
                    fail(QStringLiteral("number expected"));
                bool ok = false;
                const qint64 v = toks_[p_++].text.toLongLong(&ok);
                if (!ok)
                    raise(4002, QStringLiteral("sequence values of the stand-in database are whole numbers within 64 bits"));
                return neg ? -v : v;
            };
            if (accept("START")) {
                expect("WITH");
                st->seqStart = number();
            } else if (accept("INCREMENT")) {
                expect("BY");
                st->seqIncrement = number();
            } else if (accept("MINVALUE") || accept("MAXVALUE") || accept("CACHE")) {
                // The value must be a valid number but is not kept.
                number();
            } else if (accept("NOCACHE") || accept("NOCYCLE") || accept("ORDER") || accept("NOORDER") || accept("NOMINVALUE") || accept("NOMAXVALUE")) {
            } else {
                fail(QStringLiteral("sequence option expected"));
            }
        }
        // Checked after the loop, so it holds wherever INCREMENT BY stands among the options.
        if (st->seqIncrement == 0)
            raise(4002, QStringLiteral("INCREMENT must be a nonzero integer"));
        return st;
    }
    if (is("UNIQUE") || is("INDEX")) {
        auto st = std::make_unique<Statement>(Statement::CreateIndex);
        st->unique = accept("UNIQUE");
        expect("INDEX");
        QString idxSchema, idxName;
        qualifiedName(idxSchema, idxName);
        // For an index, alias carries the index name, while schema and name refer to the table; a
        // schema written before the index name is not kept.
        st->alias = idxName;
        expect("ON");
        qualifiedName(st->schema, st->name);
        expectOp("(");
        // Columns, or expressions of them (a function-based index): an
        // expression's place in columns stays empty, the expression goes
        // to values in order.
        do {
            ExprP e = expr();
            // Only a bare column name counts as a column; a qualified one is stored as an
            // expression. An index on (a, UPPER(b)) gives two entries in columns, the second
            // empty, and one in values.
            if (e->kind == Expr::Column && e->path.size() == 1) {
                st->columns << e->path[0];
            } else {
                st->columns << QString();
                st->values.push_back(std::move(e));
            }
        } while (acceptOp(","));
        expectOp(")");
        return st;
    }
    unsupported(QStringLiteral("CREATE %1").arg(cur().text));
}

StatementP Parser::drop()
{
    expect("DROP");
    auto st = std::make_unique<Statement>(Statement::Drop);
    // The kind is checked before it is consumed, so objectKind can only be one of these four
    // words.
    if (!(is("TABLE") || is("VIEW") || is("SEQUENCE") || is("INDEX")))
        unsupported(QStringLiteral("DROP %1").arg(cur().text));
    st->objectKind = toks_[p_++].text;
    qualifiedName(st->schema, st->name);
    return st;
}

StatementP Parser::setRole()
{
    expect("SET");
    expect("ROLE");
    auto st = std::make_unique<Statement>(Statement::SetRole);
    st->roleName = name();
    if (accept("IDENTIFIED")) {
        expect("BY");
        // Passwords keep their letter case, quoted or not; an unquoted one is
        // written as an identifier (a letter first, then letters, digits, _ $ #).
        if (cur().kind == Tok::Ident) {
            // Cut from the source text, because the text of an unquoted identifier token is
            // matched against upper-case words and cannot be relied on for the letter case typed.
            st->rolePassword = text_.mid(cur().pos, cur().end - cur().pos);
            ++p_;
        } else if (cur().kind == Tok::QuotedIdent) {
            st->rolePassword = toks_[p_++].text;
        } else {
            raise(988, QStringLiteral("missing or invalid password(s)"));
        }
    }
    return st;
}

StatementP Parser::alterSession()
{
    expect("ALTER");
    expect("SESSION");
    expect("SET");
    auto st = std::make_unique<Statement>(Statement::AlterSession);
    st->setting = name();
    expectOp("=");
    // Strings, plain words and numbers all end up as text in settingValue, so the reader of the
    // tree cannot tell which form was written. Only one setting is read per statement.
    if (cur().kind != Tok::String && cur().kind != Tok::Ident && cur().kind != Tok::Number)
        fail(QStringLiteral("setting value expected"));
    st->settingValue = toks_[p_++].text;
    return st;
}

// ---------------------------------------------------------------- PL/SQL

QStringList Parser::namePath()
{
    QStringList path;
    // Used for variables, record fields and procedure names; at least one name must be present.
    path << name();
    while (acceptOp("."))
        path << name();
    return path;
}

StatementP Parser::block()
{
    // Must be set before declarations and body are read, since select() and primary() depend on
    // it.
    plsql_ = true;
    auto st = std::make_unique<Statement>(Statement::Block);
    if (accept("DECLARE")) {
        // The end test keeps a block without BEGIN from looping past the tokens; the expect()
        // after the loop then reports it.
        while (!is("BEGIN") && !atEnd()) {
            Statement::Decl d;
            if (accept("CURSOR")) {
                d.kind = Statement::Decl::Cursor;
                d.name = name();
                if (op("("))
                    unsupported(QStringLiteral("cursor parameters"));
                expect("IS");
                d.query = select();
            } else if (is("PROCEDURE") || is("FUNCTION") || is("TYPE") || is("PRAGMA") || is("SUBTYPE")) {
                unsupported(QStringLiteral("%1 declaration in a block").arg(cur().text));
            } else {
                d.name = name();
                accept("CONSTANT");
                QString typeName = name();
                // For rec emp%ROWTYPE only the name before the % is kept, in cursorOf. This form
                // is tested first, because the loop for scalar types below accepts only %TYPE.
                if (op("%") && peek().is("ROWTYPE")) {
                    p_ += 2;
                    d.kind = Statement::Decl::RowType;
                    d.cursorOf = typeName;
                } else {
                    d.kind = Statement::Decl::Scalar;
                    // Steps over the rest of a type name. For emp.sal%TYPE, emp is already read,
                    // the dot lets name() take sal, then p_ += 1 moves past the % and name() takes
                    // TYPE. The increment sits in the condition and always counts as true, since
                    // p_ is then above zero.
                    while (acceptOp(".") || (op("%") && peek().is("TYPE") && (p_ += 1)))
                        name();
                    if (acceptOp("(")) {
                        // The size is skipped unread: a scalar declaration keeps its name and
                        // initial value, not its type.
                        while (!op(")") && !atEnd())
                            ++p_;
                        expectOp(")");
                    }
                    if (accept("NOT"))
                        expect("NULL");
                    if (acceptOp(":=") || accept("DEFAULT"))
                        d.init = expr();
                }
            }
            expectOp(";");
            st->decls.push_back(std::move(d));
        }
    }
    expect("BEGIN");
    st->body = plStatements({"END", "EXCEPTION"});
    if (is("EXCEPTION"))
        unsupported(QStringLiteral("EXCEPTION section"));
    expect("END");
    // An optional block name may follow END; it is not compared with anything.
    if (cur().kind == Tok::Ident && !op(";"))
        ++p_;
    expectOp(";");
    // A slash after the block is the SQL*Plus sign to run it, so scripts that include it are
    // accepted.
    if (op("/"))
        ++p_;
    if (!atEnd())
        raise(ORA_PLSQL_ERROR, QStringLiteral("PLS-00103: text after the end of the block near position %1").arg(cur().pos + 1));
    return st;
}

std::vector<PlStmtP> Parser::plStatements(std::initializer_list<const char *> terminators)
{
    std::vector<PlStmtP> out;
    for (;;) {
        if (atEnd())
            raise(ORA_PLSQL_ERROR, QStringLiteral("PLS-00103: end of block expected"));
        // The word that ends the list is not consumed, because the caller has to see which one it
        // was. The test comes before each statement, so an empty list is possible.
        for (const char *t : terminators)
            if (is(t))
                return out;
        out.push_back(plStatement());
    }
}

PlStmtP Parser::plStatement()
{
    // Each statement holds a level while it is read, so nested IFs add up but statements in
    // sequence do not.
    Nest nest(*this);
    PlStmtP s;
    if (accept("NULL")) {
        s = std::make_unique<PlStmt>(PlStmt::Null);
    } else if (accept("COMMIT")) {
        accept("WORK");
        s = std::make_unique<PlStmt>(PlStmt::Commit);
    } else if (accept("ROLLBACK")) {
        accept("WORK");
        s = std::make_unique<PlStmt>(PlStmt::Rollback);
    } else if (accept("IF")) {
        s = std::make_unique<PlStmt>(PlStmt::If);
        s->conditions.push_back(expr());
        expect("THEN");
        s->branches.push_back(plStatements({"ELSIF", "ELSE", "END"}));
        // conditions[k] belongs to branches[k], and an ELSE adds a branch without a condition: IF,
        // ELSIF, ELSE gives two conditions and three branches. The ELSE branch stops only at END,
        // so nothing can follow it.
        for (;;) {
            if (accept("ELSIF")) {
                s->conditions.push_back(expr());
                expect("THEN");
                s->branches.push_back(plStatements({"ELSIF", "ELSE", "END"}));
            } else if (accept("ELSE")) {
                s->branches.push_back(plStatements({"END"}));
            } else {
                break;
            }
        }
        expect("END");
        expect("IF");
    } else if (accept("OPEN")) {
        s = std::make_unique<PlStmt>(PlStmt::Open);
        s->name = name();
        if (is("FOR"))
            unsupported(QStringLiteral("OPEN ... FOR"));
    } else if (accept("FETCH")) {
        s = std::make_unique<PlStmt>(PlStmt::Fetch);
        s->name = name();
        if (is("BULK"))
            unsupported(QStringLiteral("BULK COLLECT"));
        expect("INTO");
        do
            s->into.push_back(namePath());
        while (acceptOp(","));
    } else if (accept("CLOSE")) {
        s = std::make_unique<PlStmt>(PlStmt::Close);
        s->name = name();
    } else if (is("INSERT") || is("UPDATE") || is("DELETE") || is("SELECT")) {
        s = std::make_unique<PlStmt>(PlStmt::Sql);
        // The DML methods are called directly and not through statement(), which would refuse the
        // semicolon and insist on the end of the text.
        if (is("INSERT"))
            s->sql = insert();
        else if (is("UPDATE"))
            s->sql = update();
        else if (is("DELETE"))
            s->sql = deleteStmt();
        else {
            s->sql = std::make_unique<Statement>(Statement::Query);
            s->sql->select = select();
            // A SELECT inside a block has no client to return rows to, so it must name its
            // targets.
            if (s->sql->select->into.empty())
                raise(ORA_PLSQL_ERROR, QStringLiteral("PLS-00428: an INTO clause is expected in this SELECT statement"));
        }
    } else if (is("BEGIN") || is("DECLARE")) {
        unsupported(QStringLiteral("nested block"));
    } else if (is("LOOP") || is("FOR") || is("WHILE") || is("GOTO") || is("RAISE") || is("RETURN") || is("EXIT") || is("CASE") || is("EXECUTE") || is("MERGE")) {
        unsupported(QStringLiteral("PL/SQL %1 statement").arg(cur().text));
    } else if (cur().kind == Tok::Ident || cur().kind == Tok::QuotedIdent) {
        // Assignment and call both start with a name path; only the token after it tells them
        // apart.
        QStringList path = namePath();
        if (acceptOp(":=")) {
            s = std::make_unique<PlStmt>(PlStmt::Assign);
            s->target = path;
            s->args.push_back(expr());
        } else {
            s = std::make_unique<PlStmt>(PlStmt::Call);
            s->name = path.join(u'.');
            // Parentheses are optional in a call without arguments, so p; and p(); give the same
            // node.
            if (acceptOp("(")) {
                if (!op(")")) {
                    do {
                        if (cur().kind == Tok::Ident && peek().op("=>"))
                            unsupported(QStringLiteral("named argument notation (=>)"));
                        s->args.push_back(expr());
                    } while (acceptOp(","));
                }
                expectOp(")");
            }
            if (s->name == QLatin1String("RAISE_APPLICATION_ERROR"))
                s->kind = PlStmt::RaiseError;
        }
    } else {
        fail(QStringLiteral("PL/SQL statement expected"));
    }
    expectOp(";");
    return s;
}

} // namespace

StatementP parseStatement(const QString &text)
{
    // SET ROLE carries a password: its syntax errors never quote the text.
    static const QRegularExpression setRole(QStringLiteral("^\\s*SET\\s+ROLE\\b"), QRegularExpression::CaseInsensitiveOption);
    if (setRole.match(text).hasMatch()) {
        try {
            // Built inside the try block, so that errors from the tokenizer are caught as well as
            // those from the grammar.
            Parser p(text);
            return p.statement();
        } catch (const DbError &e) {
            // Keeps the error code but replaces the message, since the usual one repeats part of
            // the statement.
            raise(e.code(), QStringLiteral("invalid SET ROLE statement"));
        }
    }
    Parser p(text);
    return p.statement();
}

} // namespace hostdb
