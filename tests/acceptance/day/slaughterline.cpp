/*
 * Plays a slaughter line that writes to the day's database from its own thread, and afterwards
 * checks that its committed writes survived. start() launches run(), which opens a Worker with a
 * session of its own and then takes turns at appending a registration, linking a weighing and
 * classifying, through Worker::attempt(). Other threads steer it by flags under mutex_ and wait on
 * changed_; the database work itself runs with the mutex released. Committed writes gather in
 * writes_, and verify() compares them with rows read through the caller's session. Pause or stop
 * the line before verify(), or newer writes may overtake the copy it checks.
 */
#include "slaughterline.h"

#include "hostdb/engine/error.h"
#include "hostdb/engine/rng.h"
#include "hostdb/engine/session.h"

#include <QHash>
#include <QPair>
#include <QTime>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

namespace acceptance {

namespace {

using Clock = std::chrono::steady_clock;
using hostdb::Rng;

// The server's "resource busy": another connection holds the write lock.
constexpr int kBusyCode = 54;
// Candidates a write looks at before it gives up for this turn.
constexpr int kCandidateTries = 20;


// Weights pass through here before they are stored in a Write and bound, so the value remembered
// is the value sent: 127.34 becomes 127.3.
double round1(double v) { return std::round(v * 10.0) / 10.0; }
double round2(double v) { return std::round(v * 100.0) / 100.0; }

// An invalid variant counts as null too. QVariantMap::value returns one for a key it does not
// have, so a column missing from a row reads as NULL in the checks below.
bool isNull(const QVariant &v) { return !v.isValid() || v.isNull(); }

// Goes by the stored type, not by the content: a string such as '42' is no number here, and
// sameValue() compares it as text.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// Written value against the value read back: numbers to the two decimals the
// columns keep, a date as midnight of that day, a date-time by its wall clock.
bool sameValue(const QVariant &written, const QVariant &read)
{
    // Two nulls agree, a null and a value do not. This has to come first: the conversions below
    // turn a null into 0, so a MANUAL written as 0 would match a NULL read back.
    if (isNull(written) || isNull(read))
        return isNull(written) && isNull(read);
    // The type of the written value, not of the one read, picks the rule, so a DATA_ABATE kept as
    // a QDate is checked as a date even when it comes back as a date-time.
    if (written.typeId() == QMetaType::QDate)
        return read.toDateTime().date() == written.toDate() && read.toDateTime().time() == QTime(0, 0);
    // Milliseconds are ignored: 10:15:30.400 and 10:15:30 agree, 10:15:31 does not.
    if (written.typeId() == QMetaType::QDateTime) {
        const QDateTime a = written.toDateTime(), b = read.toDateTime();
        return a.date() == b.date() && a.time().hour() == b.time().hour() && a.time().minute() == b.time().minute()
               && a.time().second() == b.time().second();
    }
    // The tolerance of half a hundredth absorbs binary rounding: 127.3 against 127.304 agrees,
    // against 127.31 it does not.
    if (isNumber(written))
        return std::abs(written.toDouble() - read.toDouble()) < 0.005;
    return written.toString() == read.toString();
}

// Formats a value for the messages of verify(). Text is quoted so that a string reading NULL can
// be told from a null.
QString shown(const QVariant &v)
{
    if (isNull(v))
        return QStringLiteral("NULL");
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate);
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Twelve significant digits hide binary noise, so 127.3 is not printed with a tail of nines.
    if (isNumber(v))
        return QString::number(v.toDouble(), 'g', 12);
    return QStringLiteral("'%1'").arg(v.toString());
}

// Names are given without the colon the SQL puts before them: {"ID", id} fills :ID. A name is
// bound once even if the statement uses it twice, as :C in appendRegistration().
hostdb::Binds named(std::initializer_list<std::pair<const char *, QVariant>> values)
{
    hostdb::Binds b;
    for (const auto &[name, value] : values)
        b.named.insert(QLatin1String(name), value);
    return b;
}

// The columns of an appended row that stay the line's: sequence, badge and
// sex are the operator's to correct once the row exists.
const QStringList &appendedColumnsKept()
{
    // verify() compares just these for an appended row; the other entries of Write::values are
    // recorded but not checked. A column added here must also be selected by kReadRegistration.
    static const QStringList c = {QStringLiteral("ID_LOTE_ABATE"), QStringLiteral("DATA_ABATE"), QStringLiteral("CODIGO_EMPRESA"),
                                  QStringLiteral("MANUAL"), QStringLiteral("ID_ESPECIE")};
    return c;
}

// verify() looks the columns up by name in this row. If classify() starts to write a further
// column, select it here too; otherwise it reads as an invalid variant and is reported as NULL.
const QString kReadRegistration = QStringLiteral(
    "SELECT ID_LOTE_ABATE, DATA_ABATE, CODIGO_EMPRESA, MANUAL, ID_ESPECIE, ID_CARCACA_PESAGEM, ID_TIPIFICACAO, "
    "ID_TIPIFICACAO_B, PH_A, PH_B FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = :ID");
const QString kReadWeighing = QStringLiteral(
    "SELECT CODIGO_EMPRESA, DATA_PESAGEM, PESO_A, PESO_B, ID_TIPIFICACAO_GADO, ID_TIPIFICACAO_GADO_B "
    "FROM VORPA_PEC.CARCACA_PESAGEM WHERE ID_CARCACA_PESAGEM = :ID");

// The one row of a query as column -> value; empty when there is none.
QVariantMap rowOf(const hostdb::Result &r)
{
    // The keys are the result's column names, so a computed column needs an alias to be found
    // again, like PESAGEM in linkWeighing().
    QVariantMap out;
    if (r.rows.empty())
        return out;
    for (size_t c = 0; c < r.columns.size(); ++c)
        out.insert(r.columns[c].name, r.rows[0][qsizetype(c)]);
    return out;
}

// How a turn ended, which decides what run() does next. Done is committed and Failed is recorded
// as an error; both move on to the next kind. Nothing means no candidate was found and the
// transaction was rolled back. Busy means the write lock was refused, which is no error: run()
// repeats the same kind.
enum class Outcome { Done, Nothing, Busy, Failed };

} // namespace

// What lives on the line's thread: its connection and what it knows of the day.
struct SlaughterLine::Worker {
    struct Lot {
        qint64 id = 0;
        QDate date;
        double company = 0;
        // SEXO and ID_ESPECIE of the lot's rows, to draw a new animal from.
        QList<QPair<QVariant, QVariant>> animals;
    };

    SlaughterLine &line;
    // Null until open() has run; run() and rollbackQuietly() use it unchecked.
    std::unique_ptr<hostdb::Session> s;
    Rng rng;
    QList<Lot> lots;
    // An id here may belong to a row deleted meanwhile. classify() then drops it from both lists,
    // linkWeighing() from unweighed alone.
    QList<qint64> pool;      // rows it may classify
    QList<qint64> unweighed; // rows it may weigh
    QList<qint64> typifications;
    QSet<qint64> phDestinations;
    // Keyed by CODIGO_EMPRESA, true where the two halves are classified apart. A company without
    // an entry reads as false, the default of QHash::value.
    QHash<int, bool> bandMode;
    bool perCompany = true;
    QVariant bovino;

    // The seed goes into the upper 32 bits and the constant touches only the lower ones, so a seed
    // of 0 still gives a start value other than zero.
    explicit Worker(SlaughterLine &l) : line(l), rng((quint64(l.options_.seed) << 32) ^ 0x11E5u) {}

    hostdb::Result run(const QString &sql, const hostdb::Binds &binds = {}) { return s->execute(sql, binds); }
    // First column of the first row. No row gives an invalid QVariant, which converts to 0 or an
    // empty string at the callers.
    QVariant value(const QString &sql, const hostdb::Binds &binds = {})
    {
        const hostdb::Result r = run(sql, binds);
        return r.rows.empty() || r.rows[0].isEmpty() ? QVariant() : r.rows[0][0];
    }

    void open();
    Outcome attempt(WriteKind kind);
    bool appendRegistration(Write &w);
    bool linkWeighing(Write &w);
    bool classify(Write &w);
    void hold(int ms);

    void rollbackQuietly()
    {
        try {
            s->rollback();
        } catch (const hostdb::DbError &) {
            // The connection reports the failure that brought us here.
        }
    }
};

// Connects and reads once what the line takes as fixed for the run: configuration, typifications,
// destinations, lots and the rows to work on. Changes made to these later go unnoticed, and pool
// grows only by the line's own appends. An exception passes up to run(), which records it and ends
// the thread.
void SlaughterLine::Worker::open()
{
    const Options &o = line.options_;
    s = hostdb::Session::open(o.databasePath);
    s->setBusyTimeout(o.busyTimeoutMs);

    perCompany = value(QStringLiteral("SELECT MAX(TIPO_SEQUENCIA_ABATE) FROM VORPA.CONFIG_VORPA")).toString() == QLatin1String("E");
    bovino = value(QStringLiteral("SELECT MIN(ID_ESPECIE_GADO) FROM VORPA_PEC.ESPECIE_GADO WHERE DESCRICAO = 'BOVINO'"));
    // Active typifications that are no condemnation. classify() draws new values from this list,
    // and takes a current value outside it as a sign to leave the column alone.
    for (const QVariantList &row : run(QStringLiteral("SELECT ID_TIPIFICACAO_GADO FROM VORPA_PEC.TIPIFICACAO_GADO "
                                                      "WHERE ATIVO = 1 AND NVL(CONDENACAO, 0) = 0 ORDER BY ID_TIPIFICACAO_GADO"))
                                       .rows)
        typifications << row[0].toLongLong();
    for (const QVariantList &row : run(QStringLiteral("SELECT ID_DESTINO_ABATE FROM VORPA_PEC.DESTINO_ABATE_MOTIVO "
                                                      "WHERE MOTIVO_DESCLASSIFICACAO = 'PH'"))
                                       .rows)
        phDestinations.insert(row[0].toLongLong());
    for (const QVariantList &row :
         run(QStringLiteral("SELECT CODIGO_EMPRESA, NVL(UTILIZA_DESCLASSIFICACAO_BANDA, 0) FROM VORPA_PEC.PARAMETROS")).rows)
        bandMode.insert(row[0].toInt(), row[1].toInt() == 1);

    for (qint64 id : o.lots) {
        const QVariantMap lot = rowOf(run(QStringLiteral("SELECT L.DATA, OC.CODIGO_EMPRESA FROM VORPA_PEC.LOTE_ABATE L, "
                                                         "VORPA_PEC.ORDEM_COMPRA_GADO OC WHERE OC.ID_ORDEM_COMPRA_GADO = "
                                                         "L.ID_ORDEM_COMPRA_GADO AND L.ID_LOTE_ABATE = :ID"),
                                          named({{"ID", id}})));
        const QDate date = lot.value(QStringLiteral("DATA")).toDateTime().date();
        const double company = lot.value(QStringLiteral("CODIGO_EMPRESA")).toDouble();
        // A lot that does not fit is reported and left out while the others are still used. An id
        // the join finds nothing for gives an empty map. If no lot remains, appendRegistration()
        // has nothing to do and the other two kinds go on.
        if (lot.isEmpty() || date != o.day || company != o.company) {
            line.recordError(QStringLiteral("lot %1 is not a lot of company %2 on %3; nothing is appended to it")
                                 .arg(id)
                                 .arg(o.company)
                                 .arg(o.day.toString(Qt::ISODate)));
            continue;
        }
        Lot l{id, date, company, {}};
        for (const QVariantList &row : run(QStringLiteral("SELECT SEXO, ID_ESPECIE FROM VORPA_PEC.REGISTRO_ABATE "
                                                          "WHERE ID_LOTE_ABATE = :ID ORDER BY ID_REGISTRO_ABATE"),
                                           named({{"ID", id}}))
                                           .rows)
            l.animals.append({row[0], row[1]});
        lots << l;
    }

    // Rows without a weighing are read in one query and matched against the pool, instead of one
    // query per id. unweighed keeps the pool's order, which matters because the random draws are
    // indexes into it.
    pool = o.registrations;
    QSet<qint64> open;
    for (const QVariantList &row : run(QStringLiteral("SELECT ID_REGISTRO_ABATE FROM VORPA_PEC.REGISTRO_ABATE "
                                                      "WHERE NVL(ID_CARCACA_PESAGEM, 0) = 0"))
                                       .rows)
        open.insert(row[0].toLongLong());
    for (qint64 id : std::as_const(pool))
        if (open.contains(id))
            unweighed << id;
}

// One write in a short transaction of its own, committed at once.
Outcome SlaughterLine::Worker::attempt(WriteKind kind)
{
    Write w;
    w.kind = kind;
    bool done = false;
    try {
        s->beginTransaction();
        switch (kind) {
        case WriteKind::Registration:
            done = appendRegistration(w);
            break;
        case WriteKind::Weighing:
            done = linkWeighing(w);
            break;
        case WriteKind::Classification:
            done = classify(w);
            break;
        case WriteKind::HeldLock:
            break;
        }
        // The commit stands inside the try, so a busy error at commit is handled like one from a
        // statement. The rollback ends the transaction when nothing was found, so that the next
        // turn can begin its own.
        if (done)
            s->commit();
        else
            s->rollback();
    } catch (const hostdb::DbError &e) {
        // The transaction has to be over before run() tries again, so the rollback comes before
        // the error is judged. DbError is caught ahead of std::exception because it carries the
        // code that tells Busy from Failed.
        rollbackQuietly();
        if (e.code() == kBusyCode)
            return Outcome::Busy;
        line.recordError(QStringLiteral("%1 %2: %3").arg(kindName(kind)).arg(w.registration).arg(e.text()));
        return Outcome::Failed;
    } catch (const std::exception &e) {
        rollbackQuietly();
        line.recordError(QStringLiteral("%1 %2: %3").arg(kindName(kind)).arg(w.registration).arg(QString::fromUtf8(e.what())));
        return Outcome::Failed;
    }
    if (!done)
        return Outcome::Nothing;
    // Taken after commit() has returned, so the recorded time is that of a finished write and not
    // of its start.
    w.committedAt = QDateTime::currentDateTime();
    // Only now the row is the line's: a rolled-back append never was.
    if (kind == WriteKind::Registration) {
        pool << w.registration;
        unweighed << w.registration;
    } else if (kind == WriteKind::Weighing) {
        unweighed.removeOne(w.registration);
    }
    line.record(std::move(w));
    return Outcome::Done;
}

// Inserts the day's next registration into a randomly drawn lot and leaves in w what verify()
// needs. Returns false when open() accepted no lot. attempt() has opened the transaction, so
// reading the last number and inserting the row belong together.
bool SlaughterLine::Worker::appendRegistration(Write &w)
{
    if (lots.isEmpty())
        return false;
    const Lot &lot = lots[rng.below(int(lots.size()))];
    // The day's numbering: per company or across companies, as the configuration says.
    const QVariant scope = perCompany ? QVariant(lot.company) : QVariant(0);
    // With :C = 0 the DECODE compares CODIGO_EMPRESA with itself, which takes the companies
    // together; another value restricts the query to that company. Aggregates without GROUP BY
    // yield one row even on a day without registrations, so rows[0] needs no check.
    const hostdb::Result last = run(QStringLiteral("SELECT NVL(MAX(SEQUENCIA_ABATE), 0), MAX(CRACHA) FROM VORPA_PEC.REGISTRO_ABATE "
                                                   "WHERE DATA_ABATE = :D AND CODIGO_EMPRESA = DECODE(:C, 0, CODIGO_EMPRESA, :C)"),
                                    named({{"D", lot.date}, {"C", scope}}));
    // On an empty day the sequence is 1 and the badge 1001/1. With 42 as the highest sequence and
    // 1042/42 as the highest badge, the new row gets 43 and 1043/43. Dots are dropped from the
    // counter, so 1.042 reads as 1042 too.
    const qint64 sequence = last.rows[0][0].toLongLong() + 1;
    // Badges are <counter>/<sequence>, a four-digit counter from 1001 in
    // slaughter order: the highest badge as text holds the highest counter.
    const qint64 counter = std::max<qint64>(1000, last.rows[0][1].toString().section(u'/', 0, 0).remove(u'.').toLongLong()) + 1;
    const qint64 id = value(QStringLiteral("SELECT VORPA_PEC.SQ_REGISTRO_ABATE.NEXTVAL FROM DUAL")).toLongLong();
    QVariant sexo = QStringLiteral("M"), especie = bovino;
    // Sex and species are copied as a pair from one row of the lot, so the new animal is a
    // combination the lot already has. A lot that had no rows at open() gets M and the species
    // read there.
    if (!lot.animals.isEmpty()) {
        const auto &animal = lot.animals[rng.below(int(lot.animals.size()))];
        sexo = animal.first;
        especie = animal.second;
    }
    w.registration = id;
    w.values = {{QStringLiteral("ID_LOTE_ABATE"), lot.id},
                {QStringLiteral("SEQUENCIA_ABATE"), sequence},
                {QStringLiteral("CRACHA"), QStringLiteral("%1/%2").arg(counter).arg(sequence)},
                {QStringLiteral("DATA_ABATE"), lot.date},
                {QStringLiteral("CODIGO_EMPRESA"), lot.company},
                {QStringLiteral("MANUAL"), 0},
                {QStringLiteral("SEXO"), sexo},
                {QStringLiteral("ID_ESPECIE"), especie},
                {QStringLiteral("ID_DIA"), QVariant()},
                {QStringLiteral("NUMERO_BRINCO"), QVariant()}};
    // The parameters are filled from w.values itself, so what verify() compares is what was
    // inserted. A column added to the map must be added to the statement as well.
    hostdb::Binds b;
    b.named.insert(QStringLiteral("ID_REGISTRO_ABATE"), id);
    for (auto it = w.values.cbegin(); it != w.values.cend(); ++it)
        b.named.insert(it.key(), it.value());
    run(QStringLiteral("INSERT INTO VORPA_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, ID_LOTE_ABATE, SEQUENCIA_ABATE, ID_DIA, "
                       "NUMERO_BRINCO, DATA_ABATE, CODIGO_EMPRESA, MANUAL, CRACHA, SEXO, ID_ESPECIE) VALUES (:ID_REGISTRO_ABATE, "
                       ":ID_LOTE_ABATE, :SEQUENCIA_ABATE, :ID_DIA, :NUMERO_BRINCO, :DATA_ABATE, :CODIGO_EMPRESA, :MANUAL, :CRACHA, "
                       ":SEXO, :ID_ESPECIE)"),
        b);
    return true;
}

// Draws a row without a weighing, inserts a weighing and links the two in one transaction, so that
// neither is kept without the other. Candidates that turn out gone or already weighed leave the
// list for good, and kCandidateTries limits how many are looked at in a turn.
bool SlaughterLine::Worker::linkWeighing(Write &w)
{
    for (int tries = 0; tries < kCandidateTries && !unweighed.isEmpty(); ++tries) {
        const qint64 id = unweighed[rng.below(int(unweighed.size()))];
        const QVariantMap reg = rowOf(run(QStringLiteral("SELECT NVL(ID_CARCACA_PESAGEM, 0) PESAGEM, CODIGO_EMPRESA, SEXO, DATA_ABATE, "
                                                         "ID_TIPIFICACAO, ID_TIPIFICACAO_B FROM VORPA_PEC.REGISTRO_ABATE "
                                                         "WHERE ID_REGISTRO_ABATE = :ID"),
                                          named({{"ID", id}})));
        if (reg.isEmpty() || reg.value(QStringLiteral("PESAGEM")).toLongLong() != 0) {
            unweighed.removeOne(id); // gone, or weighed by someone else
            continue;
        }
        const qint64 pesagem = value(QStringLiteral("SELECT NVL(MAX(ID_CARCACA_PESAGEM), 0) + 1 FROM VORPA_PEC.CARCACA_PESAGEM")).toLongLong();
        // SEXO F draws from 95 to 130, anything else from 125 to 165, and half B lies within 3 of
        // half A. A base of 127.34 with an offset of -1.2 gives PESO_A 127.3 and PESO_B 126.1.
        const double base = reg.value(QStringLiteral("SEXO")).toString() == QLatin1String("F") ? rng.uniform(95, 130) : rng.uniform(125, 165);
        // The weighing gets the date of the slaughter day, which need not be today, and the
        // present time of day cut to whole seconds, the precision sameValue() compares.
        const QDateTime now = QDateTime::currentDateTime();
        w.registration = id;
        w.weighing = pesagem;
        // The typifications are those the registration has at this moment. classify() changes the
        // registration alone, so verify() expects these to stay as they are in the weighing row.
        w.weighingValues = {{QStringLiteral("CODIGO_EMPRESA"), reg.value(QStringLiteral("CODIGO_EMPRESA"))},
                            {QStringLiteral("DATA_PESAGEM"),
                             QDateTime(reg.value(QStringLiteral("DATA_ABATE")).toDateTime().date(),
                                       QTime(now.time().hour(), now.time().minute(), now.time().second()))},
                            {QStringLiteral("PESO_A"), round1(base)},
                            {QStringLiteral("PESO_B"), round1(base + rng.uniform(-3, 3))},
                            {QStringLiteral("ID_TIPIFICACAO_GADO"), reg.value(QStringLiteral("ID_TIPIFICACAO"))},
                            {QStringLiteral("ID_TIPIFICACAO_GADO_B"), reg.value(QStringLiteral("ID_TIPIFICACAO_B"))}};
        w.values = {{QStringLiteral("ID_CARCACA_PESAGEM"), pesagem}};
        hostdb::Binds b;
        b.named.insert(QStringLiteral("ID_CARCACA_PESAGEM"), pesagem);
        for (auto it = w.weighingValues.cbegin(); it != w.weighingValues.cend(); ++it)
            b.named.insert(it.key(), it.value());
        run(QStringLiteral("INSERT INTO VORPA_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, CODIGO_EMPRESA, DATA_PESAGEM, PESO_A, PESO_B, "
                           "ID_TIPIFICACAO_GADO, ID_TIPIFICACAO_GADO_B) VALUES (:ID_CARCACA_PESAGEM, :CODIGO_EMPRESA, :DATA_PESAGEM, "
                           ":PESO_A, :PESO_B, :ID_TIPIFICACAO_GADO, :ID_TIPIFICACAO_GADO_B)"),
            b);
        // The WHERE repeats the test for a free link, so a weighing linked by another connection
        // since the read is not overwritten. In that case no row is hit, and the error raised
        // makes attempt() roll back the weighing just inserted.
        const hostdb::Result linked = run(QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET ID_CARCACA_PESAGEM = :ID_CARCACA_PESAGEM "
                                                         "WHERE ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE AND NVL(ID_CARCACA_PESAGEM, 0) = 0"),
                                          named({{"ID_CARCACA_PESAGEM", pesagem}, {"ID_REGISTRO_ABATE", id}}));
        if (linked.rowsAffected != 1)
            hostdb::raise(hostdb::ORA_GENERIC, QStringLiteral("weighing %1 did not link registration %2").arg(pesagem).arg(id));
        return true;
    }
    return false;
}

// Gives a random row of the pool a new typification, a new pH or both, and leaves in w.values just
// the columns it changed. Returns false when the pool is empty or when kCandidateTries rows were
// gone or had nothing that may change.
bool SlaughterLine::Worker::classify(Write &w)
{
    for (int tries = 0; tries < kCandidateTries && !pool.isEmpty(); ++tries) {
        const qint64 id = pool[rng.below(int(pool.size()))];
        const QVariantMap reg = rowOf(run(QStringLiteral("SELECT R.ID_TIPIFICACAO, R.ID_TIPIFICACAO_B, R.PH_A, R.PH_B, R.CODIGO_EMPRESA, "
                                                         "L.ID_DESTINO_ABATE FROM VORPA_PEC.REGISTRO_ABATE R, VORPA_PEC.LOTE_ABATE L "
                                                         "WHERE L.ID_LOTE_ABATE = R.ID_LOTE_ABATE AND R.ID_REGISTRO_ABATE = :ID"),
                                          named({{"ID", id}})));
        if (reg.isEmpty()) {
            pool.removeOne(id); // the operator deleted it
            unweighed.removeOne(id);
            continue;
        }
        const bool halves = bandMode.value(reg.value(QStringLiteral("CODIGO_EMPRESA")).toInt());
        // Whole carcass, one half or both: the halves are classified apart.
        const int which = halves ? rng.below(3) : 0; // 0 A (or whole), 1 B, 2 both
        // Collects column and new value. retype() and reread() leave out a column they must not
        // touch, so the UPDATE names only what is in here, and an empty set means trying another
        // row.
        QVariantMap set;
        auto retype = [&](const char *column) {
            const QVariant current = reg.value(QLatin1String(column));
            // A condemnation carries its anomaly: never lifted or made here.
            if (!isNull(current) && !typifications.contains(current.toLongLong()))
                return;
            // The current value is taken out of the draw so that the write really changes
            // something. If no other typification is left, the column stays as it is.
            QList<qint64> others = typifications;
            others.removeAll(current.toLongLong());
            if (!others.isEmpty())
                set.insert(QLatin1String(column), others[rng.below(int(others.size()))]);
        };
        if (which != 1)
            retype("ID_TIPIFICACAO");
        if (which != 0)
            retype("ID_TIPIFICACAO_B");
        // pH is read where the destination judges it. A high reading has its
        // anomaly, so it is not overwritten with a normal one.
        if (phDestinations.contains(reg.value(QStringLiteral("ID_DESTINO_ABATE")).toLongLong())) {
            auto reread = [&](const char *column) {
                const QVariant current = reg.value(QLatin1String(column));
                if (!isNull(current) && current.toDouble() > 5.8)
                    return;
                // A draw equal to the current value is moved by 0.1 towards the middle, so the
                // write shows and the reading stays normal: 5.65 becomes 5.55, 5.45 becomes 5.55.
                // Both directions stay between 5.40 and 5.79, below the 5.8 tested above.
                double ph = round2(rng.uniform(5.40, 5.79));
                if (!isNull(current) && std::abs(ph - current.toDouble()) < 0.005)
                    ph = ph >= 5.6 ? round2(ph - 0.1) : round2(ph + 0.1);
                set.insert(QLatin1String(column), ph);
            };
            reread("PH_A");
            if (halves)
                reread("PH_B");
        }
        if (set.isEmpty())
            continue;
        QStringList assignments;
        hostdb::Binds b;
        b.named.insert(QStringLiteral("ID_REGISTRO_ABATE"), id);
        // Column names come from the fixed list above, values are bound.
        for (auto it = set.cbegin(); it != set.cend(); ++it) {
            // One arg() fills both places of %1, giving for example PH_A = :PH_A, and the same
            // name is then bound below.
            assignments << QStringLiteral("%1 = :%1").arg(it.key());
            b.named.insert(it.key(), it.value());
        }
        const hostdb::Result updated = run(QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET %1 WHERE ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE")
                                               .arg(assignments.join(QStringLiteral(", "))),
                                           b);
        // The row was found earlier in this transaction, so missing it now counts as a failure and
        // not as having nothing to do.
        if (updated.rowsAffected != 1)
            hostdb::raise(hostdb::ORA_GENERIC, QStringLiteral("registration %1 was not updated").arg(id));
        w.registration = id;
        w.values = set;
        return true;
    }
    return false;
}

// Takes the write lock with a harmless rewrite (a typification set to its own
// value) and keeps it for ms, then commits.
void SlaughterLine::Worker::hold(int ms)
{
    const qint64 id = pool.isEmpty() ? 0 : pool.first();
    Write w;
    w.kind = WriteKind::HeldLock;
    w.registration = id;
    // A busy refusal is tried again until the lock is taken or a stop is requested, and is counted
    // as a retry. Another error, or a refusal while stopping, ends the hold as failed.
    for (;;) {
        try {
            s->beginTransaction();
            run(QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET ID_TIPIFICACAO = ID_TIPIFICACAO WHERE ID_REGISTRO_ABATE = :ID"),
                named({{"ID", id}}));
            break;
        } catch (const hostdb::DbError &e) {
            rollbackQuietly();
            std::unique_lock lock(line.mutex_);
            if (e.code() == kBusyCode && !line.stopRequested_) {
                ++line.counters_.retries;
                line.changed_.notify_all();
                continue;
            }
            // recordError() locks mutex_ itself, so the lock is let go for the call. The failure
            // flag is then set under the lock before the notify, which wakes holdLock() and makes
            // it return false.
            lock.unlock();
            line.recordError(QStringLiteral("%1 %2: %3").arg(kindName(WriteKind::HeldLock)).arg(id).arg(e.text()));
            lock.lock();
            line.holdFailed_ = true;
            line.holdState_ = HoldState::None;
            line.changed_.notify_all();
            return;
        }
    }
    {
        // Announces the hold, then sleeps with the transaction still open. wait_for gives up
        // mutex_ while sleeping, so releaseLock() or stop() can end the hold before ms have
        // passed. The release flag is cleared afterwards so that it does not cut the next hold
        // short.
        std::unique_lock lock(line.mutex_);
        line.holdState_ = HoldState::Held;
        ++line.holdsTaken_;
        line.changed_.notify_all();
        line.changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return line.stopRequested_ || line.releaseRequested_; });
        line.releaseRequested_ = false;
    }
    bool committed = false;
    try {
        s->commit();
        committed = true;
    } catch (const hostdb::DbError &e) {
        rollbackQuietly();
        line.recordError(QStringLiteral("%1 %2: %3").arg(kindName(WriteKind::HeldLock)).arg(id).arg(e.text()));
    }
    if (committed) {
        w.committedAt = QDateTime::currentDateTime();
        line.record(std::move(w));
    }
    // The state goes back to None last, once the transaction has been ended and recorded, so a
    // caller coming out of waitLockReleased() finds the hold already counted.
    std::unique_lock lock(line.mutex_);
    line.holdState_ = HoldState::None;
    line.changed_.notify_all();
}

// ------------------------------------------------------------ SlaughterLine

SlaughterLine::SlaughterLine(Options options) : options_(std::move(options)) {}

// Destroying a std::thread that is still joinable terminates the program, so the thread is stopped
// and joined first.
SlaughterLine::~SlaughterLine() { stop(); }

QString SlaughterLine::kindName(WriteKind kind)
{
    switch (kind) {
    case WriteKind::Registration:
        return QStringLiteral("registration");
    case WriteKind::Weighing:
        return QStringLiteral("weighing");
    case WriteKind::Classification:
        return QStringLiteral("classification");
    case WriteKind::HeldLock:
        return QStringLiteral("held lock");
    }
    return {};
}

// Does nothing while the thread runs, and can start the line again after stop(). Joining under the
// mutex cannot hang: the thread clears running_ in its last stretch under mutex_, so once false is
// seen here it does not need the mutex again.
void SlaughterLine::start()
{
    std::unique_lock lock(mutex_);
    if (running_)
        return;
    if (thread_.joinable()) // ended on its own (it could not open the database)
        thread_.join();
    running_ = true;
    stopRequested_ = false;
    thread_ = std::thread([this] { run(); });
}

// Lets the write under way finish, cuts a hold short and waits for the thread to end. The join
// happens outside the lock because run() needs mutex_ to leave its loop. Calling it twice, or
// without start(), does no harm, as the thread is then not joinable.
void SlaughterLine::stop()
{
    {
        std::unique_lock lock(mutex_);
        stopRequested_ = true;
        changed_.notify_all();
    }
    if (thread_.joinable())
        thread_.join();
    thread_ = std::thread();
}

// Returns once no write is under way. run() tests paused_ and sets writing_ without letting go of
// the mutex in between, so no write slips in after the return until resume(). A hold counts as a
// write here: pausing during one waits until it ends, and a hold requested while paused is still
// served.
void SlaughterLine::pause()
{
    std::unique_lock lock(mutex_);
    paused_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !writing_; });
}

void SlaughterLine::resume()
{
    std::unique_lock lock(mutex_);
    paused_ = false;
    changed_.notify_all();
}

bool SlaughterLine::isRunning() const
{
    std::unique_lock lock(mutex_);
    return running_;
}

// Asks the line's thread to take the write lock and returns when it has it; false when the hold
// failed or the thread is not running. An earlier hold is waited out first, since there is one
// request slot.
bool SlaughterLine::holdLock(int ms)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !running_ || holdState_ == HoldState::None; });
    if (!running_)
        return false;
    // The count of holds is compared, not the state: a hold with a short ms may be over before
    // this thread wakes, and the state would then read None again although the lock was taken.
    const int taken = holdsTaken_;
    holdFailed_ = false;
    holdState_ = HoldState::Requested;
    holdRequestMs_ = ms;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !running_ || holdsTaken_ > taken || holdFailed_; });
    return holdsTaken_ > taken;
}

// Ends a hold early and returns when its transaction is over. The flag is set only during a hold,
// because one left standing would end the next hold at once.
void SlaughterLine::releaseLock()
{
    {
        std::unique_lock lock(mutex_);
        if (holdState_ == HoldState::Held)
            releaseRequested_ = true;
        changed_.notify_all();
    }
    waitLockReleased();
}

void SlaughterLine::waitLockReleased()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !running_ || holdState_ == HoldState::None; });
}

// The slowest kind decides: with perKind 5 and counts of 6, 5 and 4 the wait goes on. Held locks
// are not counted.
bool SlaughterLine::waitForWrites(int perKind, int timeoutMs) const
{
    return waitUntil(
        [&](const Counters &c) { return c.registrations >= perKind && c.weighings >= perKind && c.classifications >= perKind; },
        timeoutMs);
}

// Gives up on the timeout or when the thread ends, so the condition is evaluated once more for the
// result. reached runs with mutex_ held and must not call methods that lock it, such as counters()
// or errors().
bool SlaughterLine::waitUntil(const std::function<bool(const Counters &)> &reached, int timeoutMs) const
{
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return reached(counters_) || !running_; });
    return reached(counters_);
}

// Returns a copy made under the mutex, so the caller can walk it while the line goes on writing.
QList<SlaughterLine::Write> SlaughterLine::writes() const
{
    std::unique_lock lock(mutex_);
    return writes_;
}

SlaughterLine::Counters SlaughterLine::counters() const
{
    std::unique_lock lock(mutex_);
    return counters_;
}

QStringList SlaughterLine::errors() const
{
    std::unique_lock lock(mutex_);
    return errors_;
}

// Locks mutex_ itself, so the caller must not hold it. Count and list change under the same lock,
// and the notify lets waitUntil() test its condition after the write.
void SlaughterLine::record(Write write)
{
    std::unique_lock lock(mutex_);
    switch (write.kind) {
    case WriteKind::Registration:
        ++counters_.registrations;
        break;
    case WriteKind::Weighing:
        ++counters_.weighings;
        break;
    case WriteKind::Classification:
        ++counters_.classifications;
        break;
    case WriteKind::HeldLock:
        ++counters_.heldLocks;
        break;
    }
    writes_.append(std::move(write));
    changed_.notify_all();
}

void SlaughterLine::recordError(const QString &text)
{
    std::unique_lock lock(mutex_);
    ++counters_.errors;
    errors_.append(text);
    changed_.notify_all();
}

// The thread's loop. Decisions are made with mutex_ held, and it is released around attempt() and
// hold(), so other threads can read counters or request a stop during a write. A stop is looked at
// first, then a requested hold, then the next write due.
void SlaughterLine::run()
{
    Worker worker(*this);
    try {
        worker.open();
    } catch (const std::exception &e) {
        recordError(QStringLiteral("the line could not start: %1").arg(QString::fromUtf8(e.what())));
        std::unique_lock lock(mutex_);
        running_ = false;
        changed_.notify_all();
        return;
    }

    static const WriteKind rotation[] = {WriteKind::Registration, WriteKind::Weighing, WriteKind::Classification};
    const auto interval = std::chrono::milliseconds(std::max(0, options_.intervalMs));
    int turn = 0;
    int idleTurns = 0;
    Clock::time_point due = Clock::now();
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stopRequested_)
            break;
        if (holdState_ == HoldState::Requested) {
            const int ms = holdRequestMs_;
            writing_ = true;
            lock.unlock();
            worker.hold(ms);
            lock.lock();
            writing_ = false;
            changed_.notify_all();
            continue;
        }
        const bool wake = !paused_ && Clock::now() >= due;
        if (!wake) {
            // While paused there is no deadline: due may already have passed, and wait_until would
            // then return at once and spin. After waking, the loop starts over, so a stop or a
            // hold still goes ahead of a write.
            auto woken = [&] { return stopRequested_ || holdState_ == HoldState::Requested || (!paused_ && Clock::now() >= due); };
            if (paused_)
                changed_.wait(lock, woken);
            else
                changed_.wait_until(lock, due, woken);
            continue;
        }
        writing_ = true;
        lock.unlock();
        const WriteKind kind = rotation[turn % 3];
        const Outcome outcome = worker.attempt(kind);
        lock.lock();
        writing_ = false;
        changed_.notify_all();
        // Busy leaves turn as it is, so the refused kind comes round again after the interval and
        // the order of the kinds is kept.
        switch (outcome) {
        case Outcome::Busy:
            // Refused while another connection writes: the same write again, a little later.
            ++counters_.retries;
            due = Clock::now() + interval;
            break;
        case Outcome::Nothing:
            // Nothing of this kind to do now: the next kind at once, unless none has anything.
            ++turn;
            // Three empty turns in a row mean a whole rotation found nothing, so the loop rests
            // for one interval instead of spinning. With no lots but rows to weigh, the
            // registration turn is skipped at once and the weighing follows without a wait.
            if (++idleTurns >= 3) {
                idleTurns = 0;
                due = Clock::now() + interval;
            }
            break;
        case Outcome::Done:
        case Outcome::Failed:
            ++turn;
            idleTurns = 0;
            due = Clock::now() + interval;
            break;
        }
    }
    // The waits in holdLock(), waitLockReleased() and waitUntil() also end on running_ being
    // false; without this notify they could sleep on after the thread has gone.
    running_ = false;
    changed_.notify_all();
}

// ------------------------------------------------------------ verify

QStringList SlaughterLine::verify(hostdb::Session &owner, const QSet<qint64> &deletedByOperator) const
{
    // Works on a copy, checks the writes in the order they were recorded and returns one message
    // for each write that did not survive, or an empty list. Reading goes through owner, so the
    // line's own session is not needed and may already be closed.
    const QList<Write> all = writes();
    // Only the last value the line wrote to a column of a row must still be there.
    QHash<QPair<qint64, QString>, int> lastWrite;
    // Later indexes replace earlier ones. If write 3 set ID_TIPIFICACAO and PH_A of a row and
    // write 9 set ID_TIPIFICACAO again, the map holds 9 for the first column and 3 for the second.
    for (int i = 0; i < all.size(); ++i)
        if (all[i].kind == WriteKind::Classification)
            for (auto it = all[i].values.cbegin(); it != all[i].values.cend(); ++it)
                lastWrite.insert({all[i].registration, it.key()}, i);

    // A registration can occur in several writes, so its row is read once and kept, an empty map
    // for a missing row included. The reference returned is good until the next insert; the loop
    // below asks for one row per write.
    QHash<qint64, QVariantMap> rows;
    auto rowFor = [&](qint64 id) -> const QVariantMap & {
        auto it = rows.find(id);
        if (it == rows.end())
            it = rows.insert(id, rowOf(owner.execute(kReadRegistration, named({{"ID", id}}))));
        return *it;
    };

    QStringList lost;
    for (int i = 0; i < all.size(); ++i) {
        const Write &w = all[i];
        // A held lock set a column to its own value, so there is nothing to compare. Writes to a
        // row the operator deleted are skipped whole, the weighing row included.
        if (w.kind == WriteKind::HeldLock || deletedByOperator.contains(w.registration))
            continue;
        const QVariantMap &row = rowFor(w.registration);
        if (row.isEmpty()) {
            if (w.kind == WriteKind::Registration)
                lost << QStringLiteral("registration %1 appended to lot %2: the registration is missing")
                            .arg(w.registration)
                            .arg(w.values.value(QStringLiteral("ID_LOTE_ABATE")).toLongLong());
            else
                lost << QStringLiteral("%1 of registration %2: the registration is missing").arg(kindName(w.kind)).arg(w.registration);
            continue;
        }
        // One line per write, naming every column that differs.
        QStringList differs;
        auto compare = [&](const QString &column, const QVariant &written, const QVariant &read) {
            if (!sameValue(written, read))
                differs << QStringLiteral("%1 is %2, the line wrote %3").arg(column, shown(read), shown(written));
        };
        QString what;
        switch (w.kind) {
        case WriteKind::Registration:
            what = QStringLiteral("registration %1 appended to lot %2")
                       .arg(w.registration)
                       .arg(w.values.value(QStringLiteral("ID_LOTE_ABATE")).toLongLong());
            for (const QString &column : appendedColumnsKept())
                compare(column, w.values.value(column), row.value(column));
            break;
        case WriteKind::Weighing: {
            what = QStringLiteral("weighing %1 of registration %2").arg(w.weighing).arg(w.registration);
            const QVariant linked = row.value(QStringLiteral("ID_CARCACA_PESAGEM"));
            // Without the link the weighing's values say nothing about this registration, so the
            // check stops at that one difference.
            if (!sameValue(w.weighing, linked)) {
                differs << QStringLiteral("not linked, ID_CARCACA_PESAGEM is %1").arg(shown(linked));
                break;
            }
            const QVariantMap weighing = rowOf(owner.execute(kReadWeighing, named({{"ID", w.weighing}})));
            if (weighing.isEmpty()) {
                differs << QStringLiteral("the weighing is missing");
                break;
            }
            for (auto it = w.weighingValues.cbegin(); it != w.weighingValues.cend(); ++it)
                compare(it.key(), it.value(), weighing.value(it.key()));
            break;
        }
        case WriteKind::Classification:
            what = QStringLiteral("classification of registration %1").arg(w.registration);
            // A value the line itself replaced later is not a loss, so a column is compared only
            // in the write that set it last. Other columns of the same write are still checked.
            for (auto it = w.values.cbegin(); it != w.values.cend(); ++it)
                if (lastWrite.value({w.registration, it.key()}) == i)
                    compare(it.key(), it.value(), row.value(it.key()));
            break;
        case WriteKind::HeldLock:
            break;
        }
        if (!differs.isEmpty())
            lost << what + QStringLiteral(": ") + differs.join(QStringLiteral("; "));
    }
    return lost;
}

} // namespace acceptance
