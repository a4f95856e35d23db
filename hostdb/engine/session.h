#pragma once
// One connection to a stand-in database file: Oracle statement texts in,
// Oracle behaviour out. Used by the Qt SQL driver and by the tools.
#include <QHash>
#include <QString>
#include <QTimeZone>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace hostdb {

enum class ColumnKind { Number, Text, Date, Blob };

struct ColumnInfo {
    QString name;          // upper case unless the statement quoted it
    ColumnKind kind = ColumnKind::Text;
    int precision = -1;    // NUMBER(p,s) -> p; unknown -> -1
    int scale = -1;        // NUMBER(p,s) -> s; unknown -> -1
    int length = -1;       // VARCHAR2(n)/CHAR(n) -> n
    bool lob = false;      // CLOB/NCLOB: text without a length
    bool required = false; // NOT NULL in its table
    QString table;         // "SCHEMA.TABLE" when the column is a plain table column
    QString baseColumn;    // its name in that table
};

// The form a client takes a query's values in, so that each value is made
// once, in its final type (a client's own types, such as a driver's field
// types). By default NUMBERs come as qlonglong or double and DATEs as local
// wall-clock QDateTimes, all made while the query runs.
struct ValueForm {
    bool numbersAsDouble = false; // every NUMBER a double
    bool datesWithOffset = false; // every DATE its wall clock at the session time zone's offset
    // The rows are kept as SQLite gave them and each value is made when the
    // client reads it (Result::value), not before.
    bool whenRead = false;
};

struct Result {
    bool isQuery = false;
    std::vector<ColumnInfo> columns;
    // NULL is an invalid QVariant; otherwise qlonglong, double, QString,
    // QDateTime (DATE columns) or QByteArray. Empty when the values are made
    // when read: see rowCount() and value().
    std::vector<QVariantList> rows;
    qint64 rowsAffected = -1;
    // A query whose evaluation failed part way: rows holds those produced
    // before the failure, and fetching the next one fails with this error
    // (code 0: no failure), as a client fetching lazily from the server sees it.
    int rowErrorCode = 0;
    QString rowErrorText;

    size_t rowCount() const { return stored.used ? stored.rows : rows.size(); }
    // A value of a query's row, in the form the session was asked for.
    QVariant value(size_t row, int column) const;
    bool isNull(size_t row, int column) const;

    // The rows as SQLite gave them (ValueForm::whenRead).
    struct Cell {
        qint64 integer = 0;    // an INTEGER; a TEXT's or BLOB's offset in bytes; a FLOAT's bits
        qint32 size = 0;       // a TEXT's or BLOB's length
        qint32 type = 0;       // SQLite's fundamental type; 5 is NULL
        double real() const;
    };
    struct Stored {
        bool used = false;
        size_t rows = 0;
        std::vector<Cell> cells; // rows x columns
        std::string bytes;
        ValueForm form;
        QChar decimal = QLatin1Char('.');
        QTimeZone zone;
        bool fixedOffset = false; // a zone without daylight saving: one offset
        int offset = 0;
        // Texts repeat down a column: the last one made, per column.
        struct Last {
            bool valid = false;
            std::string bytes;
            QVariant value;
        };
        mutable std::vector<Last> last;
    } stored;
};

struct Binds {
    // Upper-case name without the colon -> value. Names match without regard
    // to letter case, as Oracle's do.
    QHash<QString, QVariant> named;
    // Used for names not found above, in order of first appearance in the text.
    QVariantList positional;
};

class SessionPrivate;

class Session {
public:
    // Empty user: the database owner, who needs no role and may read the
    // stand-in's own bookkeeping (schema HOSTDB). Throws DbError.
    static std::unique_ptr<Session> open(const QString &path, const QString &user = {},
                                         const QString &password = {});
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Runs one SQL statement or PL/SQL block. Throws DbError. With
    // deferRowErrors, a query that fails while producing its rows returns
    // the rows made before and the error in rowErrorCode/rowErrorText, as a
    // client fetching lazily sees it.
    Result execute(const QString &oracleText, const Binds &binds = {}, bool deferRowErrors = false);
    // Bind names of a statement, upper case, in order of first appearance.
    QStringList parameterNames(const QString &oracleText);

    // Explicit transaction; without one every statement commits on its own.
    void beginTransaction();
    void commit();
    void rollback();
    bool inTransaction() const;

    QString user() const;        // upper case; empty for the owner
    bool isOwner() const;
    bool roleEnabled() const;
    double company() const;      // set by VORPA.PKG_VORPA.SET_EMPRESA; 0 when unset
    void setBusyTimeout(int ms);
    // The session's time zone: what a client's time-zone-aware date value is
    // converted to before it meets a DATE, and what a DATE is read as. From
    // ORA_SDTZ at login (an offset such as "-03:00", a region name, or
    // OS_TZ), else the workstation's offset at login; ALTER SESSION SET
    // TIME_ZONE changes it.
    QTimeZone timeZone() const;
    // The form of the values of the queries this session runs from now on
    // (the statements a block or a routine runs inside keep the default).
    void setValueForm(const ValueForm &form);

    // Table metadata by Oracle name ("SCHEMA.TABLE").
    std::vector<ColumnInfo> tableColumns(const QString &oracleTable);
    QStringList primaryKey(const QString &oracleTable);
    QStringList tables();

    // Reads the data's distribution again for the planner (the owner's
    // statistics gathering): after loading a day, say.
    void gatherStatistics();
    // How SQLite runs a statement: one line per step of its plan, with the
    // indexes it searches ("SEARCH R USING INDEX ...", "SCAN ...").
    QStringList queryPlan(const QString &oracleText);

    sqlite3 *handle() const;
    SessionPrivate *d() const { return d_.get(); }

private:
    Session();
    std::unique_ptr<SessionPrivate> d_;
};

} // namespace hostdb
