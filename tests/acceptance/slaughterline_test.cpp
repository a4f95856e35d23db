// The slaughter line alone: its writes beside another client's on the same
// rows, its hold of the write lock, its pause, and the check that finds a
// write undone behind its back.
#include "slaughterline.h"

#include "samplecache.h"

#include "hostdb/engine/database.h"
#include "hostdb/engine/error.h"
#include "hostdb/engine/session.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>

namespace {

using acceptance::SlaughterLine;
using Kind = SlaughterLine::WriteKind;

// The sample data and the line's day are kept a week apart because SetUp counts the lots and
// registrations of kLineDay exactly; sample rows on that date would break those asserts.
const QDate kSampleDay(2024, 3, 5);
const QDate kLineDay(2024, 3, 12);
// The numbering check relies on this too: with 60 animals generated, the first registration the
// line appends must have sequence 61.
constexpr int kAnimals = 60;

// Names go in without the colon of the SQL text: {"ID", 5} fills :ID. The verify test looks the id
// up again under the same bare name.
hostdb::Binds binds(std::initializer_list<std::pair<const char *, QVariant>> values)
{
    hostdb::Binds b;
    for (const auto &[name, value] : values)
        b.named.insert(QLatin1String(name), value);
    return b;
}

// The fixture's owner_ is a client of its own beside the line, which gets only the path and the
// ids through options_. Tests change options_ before constructing their line, and read the
// database back through owner_.
class SlaughterLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("line.db"));
        hostdb::InitOptions init;
        init.date = kSampleDay;
        testsupport::createSampleDatabase(path_, init);
        owner_ = hostdb::Session::open(path_);
        owner_->setBusyTimeout(2000);
        hostdb::GenerateOptions day;
        day.date = kLineDay;
        day.lots = 2;
        day.animals = kAnimals;
        day.company = 1;
        day.seed = 3;
        hostdb::generateDay(*owner_, day);

        options_.databasePath = path_;
        options_.day = kLineDay;
        options_.company = 1;
        // The ids are read back from the generated day, not assumed. The ordering gives first()
        // and last() of the lists a fixed meaning for the tests that pick one row.
        for (const QVariantList &row : query(QStringLiteral("SELECT ID_LOTE_ABATE FROM VORPA_PEC.LOTE_ABATE WHERE DATA = :D ORDER BY ID_LOTE_ABATE"),
                                             binds({{"D", kLineDay}})))
            options_.lots << row[0].toLongLong();
        for (const QVariantList &row : query(QStringLiteral("SELECT ID_REGISTRO_ABATE FROM VORPA_PEC.REGISTRO_ABATE WHERE DATA_ABATE = :D "
                                                            "ORDER BY ID_REGISTRO_ABATE"),
                                             binds({{"D", kLineDay}})))
            options_.registrations << row[0].toLongLong();
        // A fatal failure in SetUp keeps the test body from running, so no test starts with empty
        // lists, on which first(), last() or the modulo by the list's size would fail.
        ASSERT_EQ(options_.lots.size(), 2);
        ASSERT_EQ(options_.registrations.size(), kAnimals);
    }

    std::vector<QVariantList> query(const QString &sql, const hostdb::Binds &b = {}) { return owner_->execute(sql, b).rows; }
    // No row gives an invalid QVariant, which reads as an empty string, so a vanished registration
    // fails the comparison with its ear tag instead of indexing an empty result.
    QVariant scalar(const QString &sql, const hostdb::Binds &b = {})
    {
        const auto rows = query(sql, b);
        return rows.empty() ? QVariant() : rows[0][0];
    }

    // Runs the line until every kind wrote n times (at most ten seconds),
    // doing `beside` every few milliseconds meanwhile; then stops it.
    void runLine(SlaughterLine &line, int n, const std::function<void()> &beside = {})
    {
        // The asserts at the end return from this helper alone. Callers therefore wrap it in
        // ASSERT_NO_FATAL_FAILURE, or their test would go on after a run that fell short.
        line.start();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // With a callback the wait is cut into 5 ms slices and the callback runs after each slice
        // that falls short; without one, a single wait covers the ten seconds. The callback runs
        // on the test's thread, so it may use owner_.
        while (std::chrono::steady_clock::now() < deadline && !line.waitForWrites(n, beside ? 5 : 10000))
            if (beside)
                beside();
        // Joining the line first makes the counters final, and callers can compare its writes with
        // the database without new ones arriving.
        line.stop();
        const SlaughterLine::Counters c = line.counters();
        ASSERT_GE(c.registrations, n);
        ASSERT_GE(c.weighings, n);
        ASSERT_GE(c.classifications, n);
    }

    // Declared before owner_ and so destroyed after it: the session is closed before the directory
    // with its database is removed.
    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<hostdb::Session> owner_;
    SlaughterLine::Options options_;
};

TEST_F(SlaughterLineTest, LineAndAnotherClientWritingTheSameRowsLoseNothing)
{
    SlaughterLine line(options_);
    // The other client keeps retyping ear tags of the same rows, the line's new ones included.
    QHash<qint64, QString> typed;
    int n = 0;
    // The row list is rebuilt on each call, with the line's appended rows at the end. At n = 60
    // the index wraps to the first row if nothing was appended yet; with three rows appended the
    // list has 63 and the first new row is next.
    auto typeEarTags = [&] {
        QList<qint64> rows = options_.registrations;
        for (const SlaughterLine::Write &w : line.writes())
            if (w.kind == Kind::Registration)
                rows << w.registration;
        const qint64 id = rows[n % rows.size()];
        const QString tag = QStringLiteral("T%1").arg(++n, 5, 10, QLatin1Char('0'));
        try {
            owner_->execute(QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET NUMERO_BRINCO = :B WHERE ID_REGISTRO_ABATE = :ID"),
                            binds({{"B", tag}, {"ID", id}}));
            // Reached only when the update went through, so a refused one leaves the row's earlier
            // tag as the expected value. A later tag for the same row replaces the earlier one.
            typed.insert(id, tag);
        } catch (const hostdb::DbError &e) {
            // Code 54 is the refusal when the line keeps the write lock past owner_'s timeout, and
            // is tolerated here. n has already moved on, so the next call tries another row with a
            // new tag.
            EXPECT_EQ(e.code(), 54) << e.text().toStdString();
        }
    };
    ASSERT_NO_FATAL_FAILURE(runLine(line, 20, typeEarTags));

    EXPECT_TRUE(line.errors().isEmpty()) << line.errors().join(u'\n').toStdString();
    EXPECT_EQ(line.verify(*owner_), QStringList());
    // Guards the loop below against passing on next to nothing: more than 20 different rows must
    // have taken a tag.
    ASSERT_GT(typed.size(), 20);
    // Had the line written back a whole row from an earlier read, an old ear tag would reappear
    // here. verify() covers the opposite direction, the line's values overwritten by this client.
    for (auto it = typed.cbegin(); it != typed.cend(); ++it)
        EXPECT_EQ(scalar(QStringLiteral("SELECT NUMERO_BRINCO FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = :ID"),
                         binds({{"ID", it.key()}}))
                      .toString(),
                  it.value())
            << "registration " << it.key();

    // New registrations continue the day's numbering and badges, without
    // document or ear tag of their own; a weighing goes to a row without one.
    QList<qint64> sequences;
    QSet<qint64> weighed;
    for (const SlaughterLine::Write &w : line.writes()) {
        if (w.kind == Kind::Registration) {
            const qint64 sequence = w.values.value(QStringLiteral("SEQUENCIA_ABATE")).toLongLong();
            sequences << sequence;
            // Sequence 61 must carry the badge 1061/61.
            EXPECT_EQ(w.values.value(QStringLiteral("CRACHA")).toString(), QStringLiteral("%1/%2").arg(1000 + sequence).arg(sequence));
            EXPECT_TRUE(options_.lots.contains(w.values.value(QStringLiteral("ID_LOTE_ABATE")).toLongLong()));
            // What follows is read from the table, not from the line's own record, so the two are
            // also checked against each other.
            const auto row = query(QStringLiteral("SELECT ID_DIA, MANUAL, SEQUENCIA_ABATE, SEXO FROM VORPA_PEC.REGISTRO_ABATE "
                                                  "WHERE ID_REGISTRO_ABATE = :ID"),
                                   binds({{"ID", w.registration}}));
            ASSERT_EQ(row.size(), 1u);
            EXPECT_TRUE(row[0][0].isNull());
            EXPECT_EQ(row[0][1].toInt(), 0);
            EXPECT_EQ(row[0][2].toLongLong(), sequence);
            EXPECT_TRUE(row[0][3].toString() == QLatin1String("M") || row[0][3].toString() == QLatin1String("F"));
        } else if (w.kind == Kind::Weighing) {
            EXPECT_FALSE(weighed.contains(w.registration)) << "weighed twice: " << w.registration;
            weighed.insert(w.registration);
        } else if (w.kind == Kind::Classification) {
            // A classification may carry a typification without pH, so a pH is checked only where
            // the write has one.
            for (const char *ph : {"PH_A", "PH_B"})
                if (w.values.contains(QLatin1String(ph))) {
                    EXPECT_GE(w.values.value(QLatin1String(ph)).toDouble(), 5.40);
                    EXPECT_LE(w.values.value(QLatin1String(ph)).toDouble(), 5.79);
                }
        }
    }
    // writes() is walked in its own order, so the numbers must come as 61, 62, 63 and so on. A
    // gap, a repeat or a swap shows at its position.
    for (int k = 0; k < sequences.size(); ++k)
        EXPECT_EQ(sequences[k], kAnimals + 1 + k);
}

TEST_F(SlaughterLineTest, WriteRefusedAsBusyIsRetriedNotDropped)
{
    // Short patience makes refusals come quickly. At the default 2000 ms, the three further
    // refusals awaited below would need about 6 seconds, more than their 5000 ms limit.
    options_.busyTimeoutMs = 20;
    SlaughterLine line(options_);
    line.start();
    ASSERT_TRUE(line.waitForWrites(2, 5000));
    // Another client keeps the write lock past the line's patience.
    owner_->beginTransaction();
    // The uncommitted update keeps the write lock with owner_ until the commit below.
    owner_->execute(QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET NUMERO_BRINCO = 'HELD' WHERE ID_REGISTRO_ABATE = :ID"),
                    binds({{"ID", options_.registrations.first()}}));
    const int before = line.counters().retries;
    // Once refused, the line has recorded whatever it committed before.
    ASSERT_TRUE(line.waitUntil([&](const SlaughterLine::Counters &c) { return c.retries > before; }, 5000));
    const QList<SlaughterLine::Write> committed = line.writes();
    EXPECT_TRUE(line.waitUntil([&](const SlaughterLine::Counters &c) { return c.retries >= before + 4; }, 5000));
    EXPECT_EQ(line.writes().size(), committed.size()) << "nothing commits while the lock is held elsewhere";
    owner_->commit();

    // The refused write is the next one made, in its turn of the rotation.
    auto total = [](const SlaughterLine::Counters &c) { return c.registrations + c.weighings + c.classifications; };
    ASSERT_TRUE(line.waitUntil([&](const SlaughterLine::Counters &c) { return total(c) > committed.size(); }, 5000));
    // Indexed by the kind last committed: after Registration (0) comes Weighing. Had the refused
    // weighing been dropped, a Classification would stand there instead. HeldLock has no entry, so
    // this test must not call holdLock.
    const Kind next[] = {Kind::Weighing, Kind::Classification, Kind::Registration};
    EXPECT_EQ(line.writes()[committed.size()].kind, next[int(committed.last().kind)]);
    line.stop();
    EXPECT_TRUE(line.errors().isEmpty()) << line.errors().join(u'\n').toStdString();
    EXPECT_EQ(line.verify(*owner_), QStringList());
}

TEST_F(SlaughterLineTest, HeldLockRefusesAnotherClientUntilReleased)
{
    SlaughterLine line(options_);
    line.start();
    // holdLock returns with the lock already taken, so the attempt below surely meets it. The 800
    // ms must stay well above the other client's 100 ms timeout, or that client would simply wait
    // the hold out and write.
    ASSERT_TRUE(line.holdLock(800));
    auto other = hostdb::Session::open(path_);
    other->setBusyTimeout(100);
    const QString retype = QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET NUMERO_BRINCO = 'X' WHERE ID_REGISTRO_ABATE = :ID");
    const hostdb::Binds row = binds({{"ID", options_.registrations.last()}});
    try {
        other->execute(retype, row);
        ADD_FAILURE() << "written while the line held the lock";
    } catch (const hostdb::DbError &e) {
        EXPECT_EQ(e.code(), 54) << e.text().toStdString();
    }
    // Without this wait the second attempt would race the end of the hold and could be refused
    // again.
    line.waitLockReleased();
    EXPECT_NO_THROW(other->execute(retype, row));
    EXPECT_EQ(line.counters().heldLocks, 1);
    line.stop();
    EXPECT_TRUE(line.errors().isEmpty()) << line.errors().join(u'\n').toStdString();
    EXPECT_EQ(line.verify(*owner_), QStringList()) << "the held lock's rewrite is harmless";
}

TEST_F(SlaughterLineTest, PausedLineWritesNothingButStillHoldsTheLockOnRequest)
{
    SlaughterLine line(options_);
    line.start();
    ASSERT_TRUE(line.waitForWrites(1, 5000));
    line.pause();
    // A stable number, since pause() returns only when no write is in progress.
    const int before = line.writes().size();
    // Thirteen turns of the line at its pace.
    EXPECT_FALSE(line.waitForWrites(1000, 200));
    EXPECT_EQ(line.writes().size(), before);
    ASSERT_TRUE(line.holdLock(10));
    line.waitLockReleased();
    // A hold is logged among the writes, but as its own kind, so it does not count towards
    // waitForWrites.
    EXPECT_EQ(line.writes().size(), before + 1);
    EXPECT_EQ(line.writes().last().kind, Kind::HeldLock);

    line.resume();
    const SlaughterLine::Counters c = line.counters();
    // One more than the highest count forces a new write of each kind: from 5, 5 and 4 the line
    // must reach 6 of all three.
    EXPECT_TRUE(line.waitForWrites(std::max({c.registrations, c.weighings, c.classifications}) + 1, 5000));
    line.stop();
    EXPECT_FALSE(line.isRunning());
}

TEST_F(SlaughterLineTest, VerifyReportsWhatWasUndoneBehindTheLinesBack)
{
    SlaughterLine line(options_);
    ASSERT_NO_FATAL_FAILURE(runLine(line, 3));
    // A clean start, so that whatever verify() reports in a case below comes from that case's
    // statement.
    ASSERT_EQ(line.verify(*owner_), QStringList());

    const QList<SlaughterLine::Write> writes = line.writes();
    auto first = [&](Kind kind) {
        for (const SlaughterLine::Write &w : writes)
            if (w.kind == kind)
                return w;
        return SlaughterLine::Write();
    };
    const SlaughterLine::Write weighing = first(Kind::Weighing);
    const SlaughterLine::Write appended = first(Kind::Registration);
    // The last classification of its row, so its values must still stand.
    const SlaughterLine::Write classification = [&] {
        for (auto it = writes.crbegin(); it != writes.crend(); ++it)
            if (it->kind == Kind::Classification)
                return *it;
        return SlaughterLine::Write();
    }();
    // The classification's first column in key order, whichever the line wrote. It is put into the
    // SQL as text because a bind can stand for a value but not for a column name.
    const QString column = classification.values.firstKey();
    const QString id = QString::number(classification.registration);

    struct Case {
        const char *name;
        QString sql;
        hostdb::Binds binds;
        QSet<qint64> deleted;
        QString expected; // the start of the one line reported; empty: nothing
    };
    const Case cases[] = {
        {"weighing unlinked",
         QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET ID_CARCACA_PESAGEM = NULL WHERE ID_REGISTRO_ABATE = :ID"),
         binds({{"ID", weighing.registration}}),
         {},
         QStringLiteral("weighing %1 of registration %2: not linked, ID_CARCACA_PESAGEM is NULL").arg(weighing.weighing).arg(weighing.registration)},
        {"weighing changed",
         QStringLiteral("UPDATE VORPA_PEC.CARCACA_PESAGEM SET PESO_A = PESO_A + 1 WHERE ID_CARCACA_PESAGEM = :ID"),
         binds({{"ID", weighing.weighing}}),
         {},
         QStringLiteral("weighing %1 of registration %2: PESO_A is").arg(weighing.weighing).arg(weighing.registration)},
        {"classification overwritten",
         QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET %1 = NULL WHERE ID_REGISTRO_ABATE = :ID").arg(column),
         binds({{"ID", classification.registration}}),
         {},
         QStringLiteral("classification of registration %1: %2 is NULL, the line wrote").arg(id, column)},
        {"appended row moved to another lot",
         QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET ID_LOTE_ABATE = 999 WHERE ID_REGISTRO_ABATE = :ID"),
         binds({{"ID", appended.registration}}),
         {},
         QStringLiteral("registration %1 appended to lot").arg(appended.registration)},
        {"appended row deleted",
         QStringLiteral("DELETE FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = :ID"),
         binds({{"ID", appended.registration}}),
         {},
         QStringLiteral("registration %1 appended to lot").arg(appended.registration)},
        {"appended row deleted by the operator",
         QStringLiteral("DELETE FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = :ID"),
         binds({{"ID", appended.registration}}),
         {appended.registration},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // verify() runs on the same session inside the open transaction, so it sees the
        // uncommitted damage. The rollback then gives the next case an undamaged day.
        owner_->beginTransaction();
        owner_->execute(c.sql, c.binds);
        const QStringList lost = line.verify(*owner_, c.deleted);
        owner_->rollback();
        if (c.expected.isEmpty()) {
            EXPECT_EQ(lost, QStringList());
            continue;
        }
        // A deleted row loses every write the line made to it.
        int about = 0;
        for (const QString &l : lost) {
            // For "weighing changed" the bound ID is the weighing's key, not a registration's,
            // hence the second alternative.
            EXPECT_TRUE(l.contains(QStringLiteral("registration %1").arg(c.binds.named.value(QStringLiteral("ID")).toLongLong()))
                        || l.contains(QStringLiteral("weighing %1").arg(weighing.weighing)))
                << l.toStdString();
            about += l.startsWith(c.expected) ? 1 : 0;
        }
        EXPECT_EQ(about, 1) << lost.join(u'\n').toStdString();
        // The case's name decides here: a deleted row may also have been weighed or classified by
        // the line and then yields further lines. A new case that removes a row needs "deleted" in
        // its name.
        if (!QByteArray(c.name).contains("deleted")) {
            EXPECT_EQ(lost.size(), 1) << lost.join(u'\n').toStdString();
        }
    }
    EXPECT_EQ(line.verify(*owner_), QStringList()) << "every change was rolled back";
}

} // namespace
