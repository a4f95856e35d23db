#pragma once
// Syntax tree of the Oracle SQL and PL/SQL subset the stand-in understands.
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace hostdb {

struct Select;
struct Expr;
using ExprP = std::unique_ptr<Expr>;
using SelectP = std::unique_ptr<Select>;

struct OrderItem {
    ExprP expr;
    bool desc = false;
    int nulls = 0; // 0 default, 1 NULLS FIRST, 2 NULLS LAST
};

struct Expr {
    enum Kind {
        Literal,   // text = value; isString tells string or number
        Null,
        Column,    // path = identifier parts (upper case unless quoted)
        Bind,      // text = upper-case name
        Star,      // path = optional qualifier
        Unary,     // text = "-", "+", "NOT"; args[0]
        Binary,    // text = operator (AND OR = <> < > <= >= + - * / ||); args[0], args[1]
        Func,      // text = upper-case (possibly qualified) name; args
        Case,      // args: [operand?] WHEN/THEN pairs, [else]; see caseOperand/hasElse
        Subquery,  // sub
        InList,    // args[0] IN (args[1..])
        InSubquery,// args[0] IN (sub)
        Between,   // args[0] BETWEEN args[1] AND args[2]
        Like,      // args[0] LIKE args[1] [ESCAPE args[2]]
        IsNull,    // args[0] IS [NOT] NULL
        Exists,    // EXISTS (sub)
        Attribute, // cursor attribute: path[0] = cursor (SQL or a name), text = FOUND/NOTFOUND/ROWCOUNT/ISOPEN
        Tuple,     // (a, b) on the left of IN
    };
    Kind kind;
    QString text;
    QStringList path;
    bool isString = false;
    bool negated = false;     // NOT IN / NOT BETWEEN / NOT LIKE / IS NOT NULL / NOT EXISTS
    bool outerMark = false;   // column followed by (+)
    bool quotedLast = false;  // last path element was a quoted identifier
    bool hasParens = false;   // function written with parentheses
    bool distinctArg = false; // COUNT(DISTINCT x)
    bool starArg = false;     // COUNT(*)
    bool caseOperand = false; // simple CASE: args[0] is the operand
    bool hasElse = false;
    bool hasOver = false;     // analytic function
    std::vector<ExprP> partitionBy;
    std::vector<OrderItem> overOrder;
    std::vector<ExprP> args;
    SelectP sub;
    int tokBegin = 0, tokEnd = 0; // token range, for result column names

    explicit Expr(Kind k) : kind(k) {}
};

struct SelectItem {
    ExprP expr;        // Star for * and T.*
    QString alias;     // empty when none
    bool aliasQuoted = false;
    QString derivedName; // Oracle's name for an unaliased expression
};

struct TableRef {
    enum Kind { Table, Subquery, Join };
    Kind kind = Table;
    QString schema;    // upper case (or as quoted); empty when unqualified
    QString name;
    SelectP sub;
    QString alias;     // empty when none
    // Join
    std::unique_ptr<TableRef> left, right;
    QString joinType;  // INNER, LEFT, RIGHT, FULL, CROSS
    ExprP on;
};
using TableRefP = std::unique_ptr<TableRef>;

struct Select {
    bool distinct = false;
    std::vector<SelectItem> items;
    std::vector<QStringList> into;     // PL/SQL SELECT ... INTO targets
    std::vector<TableRefP> from;
    ExprP where;
    std::vector<ExprP> groupBy;
    ExprP having;
    // Compound: this block, then (op, block) pairs. ORDER BY applies to the whole.
    std::vector<std::pair<QString, SelectP>> compound;
    std::vector<OrderItem> orderBy;
    bool parenthesized = false;
};

struct Assignment {
    QStringList column;
    ExprP value;
};

struct ColumnDef {
    QString name;
    QString type;        // as written, upper case: NUMBER(10,2), VARCHAR2(40), DATE
    bool notNull = false;
    bool primaryKey = false;
    ExprP defaultValue;
};

struct PlStmt;
using PlStmtP = std::unique_ptr<PlStmt>;

struct Statement {
    enum Kind {
        Query, Insert, Update, Delete,
        CreateTable, CreateView, CreateSequence, CreateIndex, Drop,
        SetRole, Commit, Rollback, AlterSession, Block,
    };
    Kind kind;
    SelectP select;               // Query, CreateView, Insert ... SELECT
    QString schema, name, alias;  // target object
    QStringList columns;          // Insert column list, index columns, view columns
    std::vector<ExprP> values;    // Insert VALUES
    std::vector<Assignment> set;  // Update
    ExprP where;
    std::vector<ColumnDef> columnDefs;
    QStringList primaryKey;
    std::vector<QStringList> uniqueKeys;
    bool unique = false;          // CREATE UNIQUE INDEX
    QString objectKind;           // Drop: TABLE, VIEW, SEQUENCE, INDEX
    qint64 seqStart = 1, seqIncrement = 1;
    QString roleName, rolePassword; // SetRole
    QString setting, settingValue;  // AlterSession
    // Block
    struct Decl {
        enum Kind { Scalar, RowType, Cursor } kind;
        QString name;
        QString cursorOf;   // RowType: the cursor it takes its shape from
        SelectP query;      // Cursor
        ExprP init;         // Scalar initial value
    };
    std::vector<Decl> decls;
    std::vector<PlStmtP> body;

    explicit Statement(Kind k) : kind(k) {}
};
using StatementP = std::unique_ptr<Statement>;

struct PlStmt {
    enum Kind { Sql, Call, Assign, If, Open, Fetch, Close, Commit, Rollback, Null, RaiseError };
    Kind kind;
    StatementP sql;                   // Sql: DML or SELECT INTO
    QString name;                     // Call: routine; Open/Fetch/Close: cursor; Assign: target
    QStringList target;               // Assign target path
    std::vector<QStringList> into;    // Fetch INTO targets
    std::vector<ExprP> args;          // Call arguments; Assign value in args[0]
    // If: conditions[i] guards branches[i]; a trailing branch without condition is ELSE
    std::vector<ExprP> conditions;
    std::vector<std::vector<PlStmtP>> branches;

    explicit PlStmt(Kind k) : kind(k) {}
};

} // namespace hostdb
