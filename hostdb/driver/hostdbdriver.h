#pragma once
// Qt SQL driver "HOSTDB": QSqlDatabase over hostdb::Session, so the
// application talks to a stand-in database file as it would to the server.
//
// Database name: path of the database file. Empty user name: the owner.
//
// Connect options (QSqlDatabase::setConnectOptions, ';'-separated):
//   HOSTDB_LATENCY_MS=n       sleep n ms per round trip, modelling a networked
//                             server (default: environment variable
//                             HOSTDB_LATENCY_MS, else 0)
//   HOSTDB_BUSY_TIMEOUT_MS=n  how long a statement waits for another
//                             connection's lock on the file
//   OCI_ATTR_PREFETCH_ROWS=n  rows per fetch round trip (default 50), the
//                             option Qt's Oracle driver takes for the same
//   OCI_ATTR_PREFETCH_MEMORY=n accepted and ignored, as a pair with the above
//   HOSTDB_FAULT=rule         make a chosen round trip fail (default:
//                             environment variable HOSTDB_FAULT); see below
//
// Fault injection, so a test can make any step of an operation fail:
//   "ORA-NNNNN@trip=N"        the n-th round trip from now fails (once)
//   "ORA-NNNNN@text=SOME SQL" every statement whose text contains SOME SQL
//                             (letter case ignored) fails, until cleared
// "ORA-NNNNN: message@..." gives the message; without it a fitting one is
// used. The failing statement does nothing. Writable at any time through the
// property "fault"; an empty rule clears it; a rule not understood makes
// every statement fail saying so, so a mistyped test cannot pass by accident.
//
// Per-connection counters, read through the driver's properties
// (db.driver()->property("roundTrips")):
//   statementsExecuted  statements run (an execBatch counts once, like an
//                       array bind)
//   rowsFetched         rows the client fetched, each counted once
//   roundTrips          statements (the first batch of rows comes with its
//                       statement) + one per further batch of rows
//   latencyMs           the per-round-trip delay; writable
//   prefetchRows        rows per fetch round trip; writable (new queries)
//   busyTimeoutMs       how long a statement waits for another connection's
//                       write lock before failing with ORA-00054; writable
//                       at any time (-1 until set: the stand-in's default)
// resetCounters() (invokable) sets the counters back to zero.
#include <QSqlDriver>
#include <QSqlError>
#include <memory>

namespace hostdb {
class Session;
}

class HostdbDriver : public QSqlDriver {
    Q_OBJECT
    Q_PROPERTY(qlonglong statementsExecuted READ statementsExecuted)
    Q_PROPERTY(qlonglong rowsFetched READ rowsFetched)
    Q_PROPERTY(qlonglong roundTrips READ roundTrips)
    Q_PROPERTY(int latencyMs READ latencyMs WRITE setLatencyMs)
    Q_PROPERTY(QString fault READ fault WRITE setFault)
    Q_PROPERTY(int prefetchRows READ fetchBatch WRITE setFetchBatch)
    Q_PROPERTY(int busyTimeoutMs READ busyTimeoutMs WRITE setBusyTimeoutMs)

public:
    // Rows a real client gets per fetch call, unless OCI_ATTR_PREFETCH_ROWS says otherwise.
    static constexpr int kFetchBatch = 50;
    int fetchBatch() const { return fetchBatch_; }
    void setFetchBatch(int rows) { fetchBatch_ = rows < 1 ? 1 : rows; }

    explicit HostdbDriver(QObject *parent = nullptr);
    ~HostdbDriver() override;

    bool hasFeature(DriverFeature f) const override;
    bool open(const QString &db, const QString &user, const QString &password,
              const QString &host, int port, const QString &connOpts) override;
    void close() override;
    QSqlResult *createResult() const override;

    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;

    QStringList tables(QSql::TableType type) const override;
    QSqlRecord record(const QString &tableName) const override;
    QSqlIndex primaryIndex(const QString &tableName) const override;
    QString escapeIdentifier(const QString &identifier, IdentifierType type) const override;
    QString formatValue(const QSqlField &field, bool trimStrings = false) const override;
    QVariant handle() const override;

    qlonglong statementsExecuted() const { return statements_; }
    qlonglong rowsFetched() const { return rows_; }
    qlonglong roundTrips() const { return roundTrips_; }
    int latencyMs() const { return latencyMs_; }
    void setLatencyMs(int ms) { latencyMs_ = ms < 0 ? 0 : ms; }
    Q_INVOKABLE void resetCounters();
    int busyTimeoutMs() const { return busyTimeoutMs_; }
    void setBusyTimeoutMs(int ms);
    QString fault() const { return faultRule_; }
    void setFault(const QString &rule);

    // Used by the results of this connection. Each returns false, with the
    // error to report, when an injected fault hits that round trip.
    hostdb::Session *session() const { return session_.get(); }
    bool countStatement(const QString &text, QSqlError *error);
    bool countRow(bool startsBatch, QSqlError *error);

private:
    bool roundTrip(const QString *text, QSqlError *error);

    std::unique_ptr<hostdb::Session> session_;
    qlonglong statements_ = 0;
    qlonglong rows_ = 0;
    qlonglong roundTrips_ = 0;
    int latencyMs_ = 0;
    int fetchBatch_ = kFetchBatch;
    int busyTimeoutMs_ = -1;

    struct Fault {
        bool armed = false;
        bool invalid = false;
        int code = 0;
        QString message;
        qlonglong trip = -1; // round trips left before the failing one
        QString text;
    };
    QString faultRule_;
    Fault fault_;
};
