#pragma once
// The slaughter line of the whole-day test: a second client of the database
// that writes on its own connection while the operator works, as the real
// line does (new registrations, weighings, classifications), and can show
// afterwards that none of its writes was lost.
//
// One thread owns the line's hostdb::Session; every other member may be
// called from any thread.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace hostdb {
class Session;
}

namespace acceptance {

class SlaughterLine {
public:
    struct Options {
        QString databasePath;
        QDate day;
        double company = 1;
        QList<qint64> lots;          // open lots it appends to
        QList<qint64> registrations; // rows it may weigh or classify
        int intervalMs = 15;
        quint32 seed = 7;
        int busyTimeoutMs = 2000;
    };

    enum class WriteKind {
        Registration,   // a registration appended to a lot
        Weighing,       // a CARCACA_PESAGEM row linked to a registration
        Classification, // typification and/or pH of a registration
        HeldLock,       // holdLock's harmless rewrite: nothing to verify
    };

    // One committed write. values: REGISTRO_ABATE column -> value written;
    // for a weighing also its key and CARCACA_PESAGEM columns.
    struct Write {
        WriteKind kind = WriteKind::Registration;
        qint64 registration = 0;
        QVariantMap values;
        qint64 weighing = 0;
        QVariantMap weighingValues;
        QDateTime committedAt;
    };

    struct Counters {
        int registrations = 0;
        int weighings = 0;
        int classifications = 0;
        int heldLocks = 0;
        int retries = 0; // writes refused as busy and tried again
        int errors = 0;
    };

    explicit SlaughterLine(Options options);
    ~SlaughterLine(); // stops
    SlaughterLine(const SlaughterLine &) = delete;
    SlaughterLine &operator=(const SlaughterLine &) = delete;

    void start();
    // Ends the thread after its current write and joins it.
    void stop();
    // Returns once no write is in progress; none starts until resume().
    // holdLock is still served while paused.
    void pause();
    void resume();
    bool isRunning() const;

    // Takes the database write lock on the line's connection and keeps it ms
    // milliseconds. Returns true once the lock is held; false when the line
    // is not running or could not take it (see errors()).
    bool holdLock(int ms);
    // Blocks until a held lock is committed.
    void waitLockReleased();
    // Ends a hold before its time is up (the caller's work under the lock is
    // done, however slowly it ran); returns once the lock is released.
    void releaseLock();

    // Waits until each of the three kinds has at least perKind writes, or
    // timeoutMs passed, or the line ended. True when the count was reached.
    bool waitForWrites(int perKind, int timeoutMs) const;
    // The same for any condition on the counters (retries, errors, ...). The
    // condition runs under the line's lock: it must not call the line.
    bool waitUntil(const std::function<bool(const Counters &)> &reached, int timeoutMs) const;

    QList<Write> writes() const;
    Counters counters() const;
    QStringList errors() const;

    // One line per write not in the database as written: an appended row
    // missing or changed in a column the line set, a weighing not linked, a
    // typification or pH not the last the line wrote for that row.
    // Registrations in deletedByOperator are not looked at.
    QStringList verify(hostdb::Session &owner, const QSet<qint64> &deletedByOperator = {}) const;

    static QString kindName(WriteKind kind);

private:
    struct Worker;
    void run();
    void record(Write write);
    void recordError(const QString &text);

    Options options_;
    std::thread thread_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool running_ = false;
    bool stopRequested_ = false;
    bool paused_ = false;
    bool writing_ = false;
    enum class HoldState { None, Requested, Held };
    HoldState holdState_ = HoldState::None;
    bool releaseRequested_ = false;
    int holdRequestMs_ = 0;
    int holdsTaken_ = 0;
    bool holdFailed_ = false;
    QList<Write> writes_;
    Counters counters_;
    QStringList errors_;
};

} // namespace acceptance
