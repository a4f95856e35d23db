#pragma once
#include <QTimeZone>
// Internals of Session shared by the statement executor and the PL/SQL runner.
#include "ast.h"
#include "functions.h"
#include "session.h"
#include "translator.h"

#include <QDateTime>
#include <QHash>
#include <sqlite3.h>
#include <memory>

namespace hostdb {

// A statement text parsed once and kept for every later execution.
struct Parsed {
    StatementP ast;
    QStringList bindOrder;                   // distinct bind names in textual order
    std::unique_ptr<Translation> translation; // SQL statements (no PL/SQL variables)
};

// Values of PL/SQL variables by key, handed to the binder.
using VariableValues = std::function<QVariant(const QString &key)>;

class SessionPrivate : public FunctionHost {
public:
    Session *q = nullptr;
    sqlite3 *db = nullptr;
    QString path;
    QString userName;   // upper case; empty = owner
    bool roleEnabled = false;
    QVariant company;   // as set by SET_EMPRESA
    QString nlsNumeric = QStringLiteral(".,");
    QString nlsDate = QStringLiteral("DD-MON-RR");
    QString nlsCurrency = QStringLiteral("$");          // territory AMERICA, as the other defaults
    QString nlsIsoCurrency = QStringLiteral("AMERICA");
    QTimeZone timeZone;
    bool readOnly = false; // opened from a folder it cannot write to
    bool explicitTx = false;
    ValueForm valueForm;
    // Set for the client's own query: run() takes it and clears it.
    bool formTopLevel = false;
    // Session::execute calls in progress: a routine's queries run inside the client's.
    int executeDepth = 0;
    qint64 clockOffsetSeconds = 0;
    bool clockLoaded = false;

    ~SessionPrivate() override;

    // FunctionHost
    QDateTime sysdate() override;
    QString user() override { return userName.isEmpty() ? QStringLiteral("HOSTDB") : userName; }
    QString nlsNumericCharacters() override { return nlsNumeric; }
    QString nlsDateFormat() override { return nlsDate; }
    QString nlsCurrencySymbol() override { return nlsCurrency; }
    QString nlsIsoCurrencyTerritory() override { return nlsIsoCurrency; }
    qint64 nextval(const QString &sequence) override;
    QVariant callFunction(const QString &name, const QVariantList &args) override;

    std::shared_ptr<Parsed> parse(const QString &text);
    TranslateContext context(const std::function<std::optional<QString>(const QStringList &)> &variable = {});
    void checkAccess(const QSet<QString> &schemas);

    // Runs translated SQL with Oracle binds and PL/SQL variable values. With
    // deferRowErrors a query's failure while producing rows is kept in the
    // result (rowErrorCode) instead of thrown.
    Result run(const Translation &tr, const QStringList &bindOrder, const Binds &binds, const VariableValues &vars = {},
               bool deferRowErrors = false);
    void exec(const char *sql); // bookkeeping statements (BEGIN, COMMIT, ...)
    void ensureTransaction();
    bool sqliteInTransaction() const { return sqlite3_get_autocommit(db) == 0; }

    Result runBlock(const Statement &block, const QStringList &bindOrder, const Binds &binds);
    Result runDdl(const Statement &st);
    void setRole(const Statement &st);

    bool hasColumn(const QString &table, const QString &column);
    std::optional<ColumnKind> columnKind(const QString &table, const QString &column);
    QHash<QString, QHash<QString, QString>> columnCache; // table -> column -> declared type
    QHash<QString, QStringList> columnOrder;             // table -> columns in declared order
    QStringList tableColumnNames(const QString &table);
    QString declaredColumnType(const QString &table, const QString &column) override;

    // msg: the connection's message, read before anything else touches it.
    [[noreturn]] void raiseSqlite(int rc, QString msg = {});
};

QVariant bindValueFor(const QString &name, int textualIndex, const Binds &binds);
QString hashPassword(const QString &password);
bool verifyPassword(const QString &password, const QString &stored);

} // namespace hostdb
