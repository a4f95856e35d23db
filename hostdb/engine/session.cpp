/*
 * Runs Oracle-dialect statements against a SQLite file and returns their results as Qt values.
 * Session::open checks the file, connects and logs the user in; Session::execute then takes each
 * text through a parse cache shared by all sessions and dispatches on the statement kind. Queries
 * and data changes go to SessionPrivate::run as translated SQL, schema changes to runDdl, while
 * commits, rollbacks and session settings only touch SessionPrivate. SQLite failures pass through
 * raiseSqlite, which throws them under Oracle error numbers. Role, time zone, explicit transaction
 * flag and column cache belong to one session and steer its later statements.
 */
#include "session.h"
#include "error.h"
#include "lexer.h"
#include "oraformat.h"
#include "parser.h"
#include "routines.h"
#include "sessionprivate.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QMessageAuthenticationCode>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimeZone>
#include <optional>
#include <cstring>
#include <mutex>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <string>
#include <vector>

namespace hostdb {

// ------------------------------------------------------------ passwords

namespace {
// The count is written into each new hash and read back from there, so changing it affects only
// hashes made afterwards; stored ones still verify.
constexpr int kPbkdf2Iterations = 20000;

// The password is the HMAC key. The first MAC covers salt and block number, every later one covers
// the MAC before it, and the result is the XOR of them all. With 3 iterations that is U1 ^ U2 ^
// U3; with 1 or fewer it is U1 alone.
QByteArray pbkdf2(const QByteArray &password, const QByteArray &salt, int iterations)
{
    // PBKDF2-HMAC-SHA256, one block (32 bytes).
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    mac.addData(salt);
    // PBKDF2 appends the block number as four big-endian bytes. One SHA-256 block gives all 32
    // bytes wanted, so the number is always 1.
    mac.addData(QByteArray::fromHex("00000001"));
    QByteArray u = mac.result();
    QByteArray out = u;
    for (int i = 1; i < iterations; ++i) {
        // reset() drops the message but keeps the key, so the next round covers only the previous
        // MAC.
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (int k = 0; k < out.size(); ++k)
            out[k] = char(out[k] ^ u[k]);
    }
    return out;
}

// ORA_SCALAR(x): the value of a scalar subquery's only row; a second row is ORA-01427.
struct ScalarState {
    // An owned copy of the first row's value, released in scalarFinal; null until a row arrives.
    sqlite3_value *value;
    // Kept apart from the pointer so that a second row is recognised even if copying the first
    // value failed.
    bool seen;
};

void scalarStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // SQLite zero-fills this memory on the first call of a group, which is why seen starts false
    // and value null without any setup.
    auto *st = static_cast<ScalarState *>(sqlite3_aggregate_context(ctx, sizeof(ScalarState)));
    if (!st)
        return sqlite3_result_error_nomem(ctx);
    // SQLite still calls scalarFinal after a step has failed, so the copy of the first value is
    // released there.
    if (st->seen)
        return sqlite3_result_error(ctx, "ORA-01427: single-row subquery returns more than one row", -1);
    st->seen = true;
    // argv[0] belongs to SQLite and is valid only during this call, hence the duplicate.
    st->value = sqlite3_value_dup(argv[0]);
}

void scalarFinal(sqlite3_context *ctx)
{
    // Size 0 asks for existing memory without creating any. It comes back null when no row was
    // stepped, and an empty subquery then yields NULL as in Oracle.
    auto *st = static_cast<ScalarState *>(sqlite3_aggregate_context(ctx, 0));
    if (!st || !st->value) {
        sqlite3_result_null(ctx);
        return;
    }
    // SQLite copies the value into the result, so our duplicate can be freed right after.
    sqlite3_result_value(ctx, st->value);
    sqlite3_value_free(st->value);
    st->value = nullptr;
}
} // namespace

// Returns four parts joined by '$': scheme, iteration count, salt as 32 hex digits and hash as 64
// hex digits. verifyPassword splits on the same character, and neither hex nor decimal digits can
// contain it.
QString hashPassword(const QString &password)
{
    // A fresh random salt gives two users with the same password different stored strings.
    QByteArray salt(16, '\0');
    for (auto &c : salt)
        c = char(QRandomGenerator::system()->bounded(256));
    const QByteArray h = pbkdf2(password.toUtf8(), salt, kPbkdf2Iterations);
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3").arg(kPbkdf2Iterations).arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(h.toHex()));
}

// Repeats the derivation with the salt and iteration count found in the stored text, then compares
// the hashes. Text that lacks the four parts or the scheme name, an empty string included, simply
// fails to match.
bool verifyPassword(const QString &password, const QString &stored)
{
    const QStringList parts = stored.split(u'$');
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256"))
        return false;
    const QByteArray h = pbkdf2(password.toUtf8(), QByteArray::fromHex(parts[2].toLatin1()), parts[1].toInt());
    const QByteArray expected = QByteArray::fromHex(parts[3].toLatin1());
    // The loop below indexes expected by positions of h, so the lengths must agree first.
    if (h.size() != expected.size())
        return false;
    // Differences are gathered over all bytes instead of leaving at the first one, so the time
    // taken does not tell how many leading bytes matched.
    unsigned char diff = 0;
    for (int i = 0; i < h.size(); ++i)
        diff |= static_cast<unsigned char>(h[i] ^ expected[i]);
    return diff == 0;
}

// ------------------------------------------------------------ statement cache

namespace {
// Guards parseCache(). SessionPrivate::parse holds it for the lookup and again for the insert, but
// not while it parses and translates.
QMutex cacheMutex;
// Maps statement text to its parsed form for the whole process. The values are shared pointers, so
// a statement that is still running keeps its entry alive after the cache is emptied.
QHash<QString, std::shared_ptr<Parsed>> &parseCache()
{
    static QHash<QString, std::shared_ptr<Parsed>> cache;
    return cache;
}

// The workstation's offset from UTC now, as a fixed-offset zone: what a
// client sets its session to when nothing says otherwise.
QTimeZone workstationOffsetZone()
{
    return QTimeZone(QDateTime::currentDateTime().offsetFromUtc());
}

// "+05:30", "-03:00", "LOCAL"/"OS_TZ", or a region name such as "America/Sao_Paulo".
std::optional<QTimeZone> parseTimeZone(const QString &value)
{
    const QString v = value.trimmed();
    // No value means the text names no zone: ALTER SESSION turns that into an error, while
    // Session::open falls back to the workstation's offset.
    if (v.isEmpty())
        return std::nullopt;
    if (v.compare(QLatin1String("LOCAL"), Qt::CaseInsensitive) == 0 || v.compare(QLatin1String("OS_TZ"), Qt::CaseInsensitive) == 0)
        return workstationOffsetZone();
    // The sign is required, so "05:30" does not match here and is tried as a region name.
    static const QRegularExpression offset(QStringLiteral("^([+-])(\\d{1,2}):(\\d{2})$"));
    const auto m = offset.match(v);
    if (m.hasMatch()) {
        const int hours = m.captured(2).toInt();
        const int minutes = m.captured(3).toInt();
        // "+14:59" is the furthest offset accepted; "+15:00" and "+05:60" are refused.
        if (hours > 14 || minutes > 59)
            return std::nullopt;
        // "-03:30" gives (3 * 60 + 30) * 60 = 12600, and the sign is applied afterwards to make
        // -12600 seconds.
        const int seconds = (hours * 60 + minutes) * 60;
        return QTimeZone(m.captured(1) == QLatin1String("-") ? -seconds : seconds);
    }
    // Qt looks the name up in its time zone database; an unknown name gives an invalid zone and
    // therefore no value.
    const QTimeZone region(v.toUtf8());
    if (!region.isValid())
        return std::nullopt;
    return region;
}

// Lists each bind name once, at its first appearance. A text using X, Y and X again gives X, Y, so
// the first positional value belongs to X, the second to Y, and the repeat takes no value of its
// own.
QStringList bindNamesInOrder(const QString &text)
{
    QStringList names;
    for (const Token &t : tokenize(text))
        if (t.kind == Tok::Bind && !names.contains(t.text))
            names << t.text;
    return names;
}

// Schemas that checkAccess opens to a named user only after SET ROLE has succeeded. They are
// compared exactly, in upper case.
const QSet<QString> &hostSchemaNames()
{
    static const QSet<QString> s = {QStringLiteral("VORPA"), QStringLiteral("VORPA_PEC"), QStringLiteral("VORPA_FIS"),
                                    QStringLiteral("VORPA_RH"), QStringLiteral("VORPA_VEN"), QStringLiteral("VORPA_PCP")};
    return s;
}
} // namespace

// Looks the text up, and on a miss parses, translates and stores it. Two threads missing the same
// text at once may both do the work; the later insert replaces the earlier entry and each caller
// keeps a valid result. An exception on the way leaves the cache as it was.
std::shared_ptr<Parsed> SessionPrivate::parse(const QString &callerText)
{
    {
        // The inner block frees the mutex before the slow part, so other sessions are not held up
        // by a translation.
        QMutexLocker lock(&cacheMutex);
        auto it = parseCache().constFind(callerText);
        if (it != parseCache().constEnd())
            return *it;
    }
    // The cache outlives the caller: a literal's text lives in the caller's
    // library and goes away when that library is unloaded. Keep our own copy,
    // and derive everything cached from it.
    const QString text(callerText.constData(), callerText.size());
    auto parsed = std::make_shared<Parsed>();
    parsed->ast = parseStatement(text);
    parsed->bindOrder = bindNamesInOrder(text);
    const Statement &st = *parsed->ast;
    // Only queries and data changes carry a translation. For other kinds it stays null, which
    // queryPlan tests before using it.
    if (st.kind == Statement::Query)
        parsed->translation = std::make_unique<Translation>(translateQuery(*st.select, context()));
    else if (st.kind == Statement::Insert || st.kind == Statement::Update || st.kind == Statement::Delete)
        parsed->translation = std::make_unique<Translation>(translateDml(st, context()));
    QMutexLocker lock(&cacheMutex);
    // There is no eviction by age: once the cache holds 2001 texts, the next miss empties it and
    // starts over.
    if (parseCache().size() > 2000)
        parseCache().clear();
    parseCache().insert(text, parsed);
    return parsed;
}

// Gives the translator access to this session's catalog lookups. The callbacks capture this, so a
// context must not be kept longer than the session.
TranslateContext SessionPrivate::context(const std::function<std::optional<QString>(const QStringList &)> &variable)
{
    TranslateContext ctx;
    ctx.hasColumn = [this](const QString &t, const QString &c) { return hasColumn(t, c); };
    ctx.columnKind = [this](const QString &t, const QString &c) { return columnKind(t, c); };
    ctx.tableColumns = [this](const QString &t) { return tableColumnNames(t); };
    ctx.variable = variable;
    return ctx;
}

namespace {
// Declared ahead because columnKind needs it before its definition further down.
void parseDeclType(const QString &decl, ColumnInfo &ci);
} // namespace

// The first question about a table loads all its columns into columnCache and columnOrder; later
// ones are answered from memory. The table name is used as given, while column names are kept and
// looked up in upper case. A table SQLite does not know is remembered with no columns until runDdl
// clears the caches.
bool SessionPrivate::hasColumn(const QString &table, const QString &column)
{
    auto it = columnCache.find(table);
    if (it == columnCache.end()) {
        QHash<QString, QString> cols;
        QStringList order;
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name, type FROM pragma_table_info(?1) ORDER BY cid", -1, &st, nullptr) == SQLITE_OK) {
            const QByteArray t = table.toUtf8();
            sqlite3_bind_text(st, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            while (sqlite3_step(st) == SQLITE_ROW) {
                const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))).toUpper();
                cols.insert(name, QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))));
                order << name;
            }
        }
        // Finalizing a null statement does nothing, so this also serves the case where the prepare
        // failed.
        sqlite3_finalize(st);
        it = columnCache.insert(table, cols);
        columnOrder.insert(table, order);
    }
    return it->contains(column.toUpper());
}

QStringList SessionPrivate::tableColumnNames(const QString &table)
{
    // Called only to make sure the table is loaded; the answer is not used.
    hasColumn(table, QString());
    return columnOrder.value(table);
}

// An empty result stands both for an unknown column and for one without a declared type.
QString SessionPrivate::declaredColumnType(const QString &table, const QString &column)
{
    if (!hasColumn(table, column))
        return QString();
    return columnCache.value(table).value(column.toUpper());
}

// No value leaves the kind undecided, either because the column is unknown or because it has no
// declared type.
std::optional<ColumnKind> SessionPrivate::columnKind(const QString &table, const QString &column)
{
    if (!hasColumn(table, column))
        return std::nullopt;
    // A view's expression columns carry no declared type.
    const QString decl = columnCache.value(table).value(column.toUpper());
    if (decl.isEmpty())
        return std::nullopt;
    ColumnInfo ci;
    parseDeclType(decl, ci);
    return ci.kind;
}

// Refusals say that the table does not exist, as Oracle does, rather than that access is missing.
// HOSTDB stays closed to a named user even with the role enabled, and a schema in neither test
// passes.
void SessionPrivate::checkAccess(const QSet<QString> &schemas)
{
    // An empty user name marks the database owner, who may reach every schema.
    if (userName.isEmpty())
        return;
    for (const QString &s : schemas) {
        if (s == QLatin1String("HOSTDB"))
            raise(ORA_TABLE_NOT_FOUND, QStringLiteral("table or view does not exist (schema HOSTDB belongs to the database owner)"));
        if (hostSchemaNames().contains(s) && !roleEnabled)
            raise(ORA_TABLE_NOT_FOUND, QStringLiteral("table or view does not exist (schema %1 needs the application role)").arg(s));
    }
}

// ------------------------------------------------------------ errors

void SessionPrivate::raiseSqlite(int rc, QString msg)
{
    // The connection keeps only its latest error, so a caller passing no text must not have run
    // anything else on it since the failure.
    if (msg.isEmpty())
        msg = QString::fromUtf8(sqlite3_errmsg(db));
    // Functions registered with SQLite report errors as "ORA-nnnnn: text", as scalarStep does.
    // Number and text pass through unchanged: "ORA-01427: single-row..." becomes code 1427. The
    // dot also matches line breaks, so long messages stay whole.
    static const QRegularExpression ora(QStringLiteral("^ORA-(\\d{5}): (.*)$"), QRegularExpression::DotMatchesEverythingOption);
    const auto m = ora.match(msg);
    if (m.hasMatch())
        throw DbError(m.captured(1).toInt(), m.captured(2));
    // The number given to mid() here and in the tests below is the length of the prefix just
    // matched; "no such table: " has 15 characters. Change both together.
    if (msg.startsWith(QLatin1String("no such table: ")))
        raise(ORA_TABLE_NOT_FOUND, QStringLiteral("table or view does not exist: %1").arg(msg.mid(15)));
    if (msg.startsWith(QLatin1String("no such column: ")))
        raise(ORA_INVALID_IDENTIFIER, QStringLiteral("\"%1\": invalid identifier").arg(msg.mid(16)));
    if (msg.startsWith(QLatin1String("ambiguous column name: ")))
        raise(918, QStringLiteral("column ambiguously defined: %1").arg(msg.mid(23)));
    if (msg.startsWith(QLatin1String("UNIQUE constraint failed: ")))
        raise(ORA_UNIQUE_VIOLATED, QStringLiteral("unique constraint (%1) violated").arg(msg.mid(26)));
    if (msg.startsWith(QLatin1String("NOT NULL constraint failed: ")))
        raise(1400, QStringLiteral("cannot insert NULL into (%1)").arg(msg.mid(28)));
    if (msg.startsWith(QLatin1String("no such function: ")))
        raise(ORA_INVALID_IDENTIFIER, QStringLiteral("\"%1\": invalid identifier").arg(msg.mid(18)));
    // These are limits of SQLite's own parser with no matching Oracle error, so they are reported
    // as unsupported.
    if (msg.contains(QLatin1String("parser stack overflow")) || msg.contains(QLatin1String("Expression tree is too large")))
        unsupported(QStringLiteral("statement nested too deeply for the stand-in database (%1)").arg(msg));
    // Extended result codes are switched on in openFile, and their low byte is the primary code:
    // 1032 & 0xff is 8, SQLITE_READONLY.
    if ((rc & 0xff) == SQLITE_READONLY)
        raise(16000, QStringLiteral("database open for read-only access: %1").arg(path));
    // SQLite names the table before these words and the column after them; section 1 is the
    // column.
    if (msg.contains(QLatin1String(" has no column named ")))
        raise(ORA_INVALID_IDENTIFIER, QStringLiteral("\"%1\": invalid identifier").arg(msg.section(QLatin1String(" has no column named "), 1)));
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        raise(54, QStringLiteral("resource busy: %1").arg(msg));
    // Whatever none of the tests above recognises ends here with SQLite's own text.
    raise(604, QStringLiteral("error in the stand-in database: %1").arg(msg));
}

void SessionPrivate::exec(const char *sql)
{
    char *err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        // The text is copied before it is released, because raiseSqlite leaves by exception and
        // nothing after it would run.
        const QString msg = QString::fromUtf8(err ? err : sqlite3_errmsg(db));
        sqlite3_free(err);
        raiseSqlite(rc, msg);
    }
}

// Opens the SQLite transaction behind an explicit one if none is active. run calls it before each
// statement, so a transaction that SQLite ended by itself after an error is opened again.
// IMMEDIATE takes the write lock at once, and a conflict shows up here rather than halfway through
// the work.
void SessionPrivate::ensureTransaction()
{
    if (explicitTx && !sqliteInTransaction())
        exec("BEGIN IMMEDIATE");
}

// ------------------------------------------------------------ FunctionHost

SessionPrivate::~SessionPrivate()
{
    // Null when Session::open gave up before connecting.
    if (!db)
        return;
    // Statistics kept current as the session leaves, the way SQLite advises;
    // never waiting for another session's lock to do it.
    if (!readOnly && sqlite3_get_autocommit(db)) {
        sqlite3_busy_timeout(db, 0);
        sqlite3_exec(db, "PRAGMA analysis_limit=1000; PRAGMA optimize;", nullptr, nullptr, nullptr);
    }
    // The v2 form accepts statements that are still open and delays the real close until they are
    // finalized. An unfinished transaction is rolled back.
    sqlite3_close_v2(db);
}

// The machine's time shifted by the CLOCK_OFFSET_SECONDS setting. The offset is read once and
// reused until run clears clockLoaded, so a changed setting takes effect with the next statement.
QDateTime SessionPrivate::sysdate()
{
    if (!clockLoaded) {
        sqlite3_stmt *st = nullptr;
        // Set before the query, so a missing table or row simply means no shift.
        clockOffsetSeconds = 0;
        if (sqlite3_prepare_v2(db, "SELECT VALUE FROM \"HOSTDB.SETTINGS\" WHERE NAME = 'CLOCK_OFFSET_SECONDS'", -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            clockOffsetSeconds = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        clockLoaded = true;
    }
    QDateTime now = QDateTime::currentDateTime().addSecs(clockOffsetSeconds);
    // An Oracle DATE holds whole seconds, so the milliseconds are dropped.
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return now;
}

// Returns the stored NEXT_VALUE and advances it: with 41 stored and an increment of 1, the caller
// gets 41 and 42 is kept. Reading and updating are two statements, which is why run takes the
// write lock before a query that draws numbers.
qint64 SessionPrivate::nextval(const QString &sequence)
{
    const QByteArray name = sequence.toUpper().toUtf8();
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT NEXT_VALUE, INCREMENT_BY FROM \"HOSTDB.SEQUENCES\" WHERE SEQUENCE_NAME = ?1", -1, &st, nullptr) != SQLITE_OK)
        raiseSqlite(sqlite3_errcode(db));
    sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW) {
        // Copied first, because finalizing the statement may replace the connection's message.
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
        // DONE without a row means that no sequence has this name; any other code is a real
        // failure.
        if (rc == SQLITE_DONE)
            raise(ORA_SEQUENCE_NOT_EXIST, QStringLiteral("sequence does not exist: %1").arg(sequence));
        raiseSqlite(rc, msg);
    }
    // SQLite keeps a number too large for 64 bits as a floating value, and reading that as an
    // integer would clamp it silently.
    const bool whole = sqlite3_column_type(st, 0) == SQLITE_INTEGER && sqlite3_column_type(st, 1) == SQLITE_INTEGER;
    const qint64 value = sqlite3_column_int64(st, 0);
    const qint64 increment = sqlite3_column_int64(st, 1);
    sqlite3_finalize(st);
    // A sequence never repeats or wraps: past the last number it can hold it refuses.
    qint64 next = 0;
    // The successor must fit as well, so with increment 1 the value 9223372036854775807 is never
    // handed out. An increment of 0 would repeat the same number and is refused too.
    if (!whole || increment == 0 || __builtin_add_overflow(value, increment, &next))
        raise(8004, QStringLiteral("sequence %1.NEXTVAL exceeds the largest value the stand-in database holds and cannot be instantiated").arg(sequence));
    if (sqlite3_prepare_v2(db, "UPDATE \"HOSTDB.SEQUENCES\" SET NEXT_VALUE = ?2 WHERE SEQUENCE_NAME = ?1", -1, &st, nullptr) != SQLITE_OK)
        raiseSqlite(sqlite3_errcode(db));
    sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 2, next);
    rc = sqlite3_step(st);
    if (rc != SQLITE_DONE) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
        raiseSqlite(rc, msg);
    }
    sqlite3_finalize(st);
    return value;
}

// A procedure is refused under the same error as an unknown name, since neither can be used in an
// expression. The routine receives the public Session, so statements it runs through execute count
// as nested.
QVariant SessionPrivate::callFunction(const QString &name, const QVariantList &args)
{
    const Routine *r = findRoutine(name);
    if (!r || !r->isFunction)
        raise(ORA_INVALID_IDENTIFIER, QStringLiteral("\"%1\": invalid identifier").arg(name));
    return r->body(*q, args);
}

// ------------------------------------------------------------ binding and running

QVariant bindValueFor(const QString &name, int textualIndex, const Binds &binds)
{
    // Finds a value in four steps: the exact name, the name in any case with or without its colon,
    // the position, and finally an invalid variant, which bindVariant sends as NULL.
    auto it = binds.named.constFind(name);
    if (it != binds.named.constEnd())
        return *it;
    for (auto i = binds.named.constBegin(); i != binds.named.constEnd(); ++i) {
        // Only the caller's key is normalised, so ":id" and "Id" both become "ID"; the name from
        // the statement is compared as it stands.
        QString k = i.key().toUpper();
        if (k.startsWith(u':'))
            k.remove(0, 1);
        if (k == name)
            return i.value();
    }
    // The index is -1 when the name is not in the statement's bind list, and may lie past the end
    // when too few values were given.
    if (textualIndex >= 0 && textualIndex < binds.positional.size())
        return binds.positional[textualIndex];
    return QVariant();
}

namespace {

// idx counts from 1, as SQLite's parameters do. Text and blobs are bound as SQLITE_TRANSIENT,
// which makes SQLite copy them, because the local byte arrays are gone before the statement is
// stepped.
void bindVariant(sqlite3_stmt *st, int idx, const QVariant &v)
{
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(st, idx);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        sqlite3_bind_int64(st, idx, v.toBool() ? 1 : 0);
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        sqlite3_bind_int64(st, idx, v.toLongLong());
        return;
    // An unsigned 64-bit number may exceed SQLite's signed integer, so it travels as a double,
    // which is exact up to 2^53.
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        sqlite3_bind_double(st, idx, v.toDouble());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(st, idx, v.toDouble());
        return;
    // Dates are kept as text, and a plain date is bound as midnight of that day.
    case QMetaType::QDate: {
        const QByteArray t = dateToText(QDateTime(v.toDate(), QTime(0, 0))).toUtf8();
        sqlite3_bind_text(st, idx, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QDateTime: {
        const QByteArray t = dateToText(v.toDateTime()).toUtf8();
        sqlite3_bind_text(st, idx, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QTime: {
        // Oracle has no time-only type; the client sends the date part of "zero".
        const QByteArray t = dateToText(QDateTime(QDate(1899, 12, 30), v.toTime())).toUtf8();
        sqlite3_bind_text(st, idx, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        // An empty byte array is treated like an empty string, which Oracle regards as NULL.
        if (b.isEmpty())
            sqlite3_bind_null(st, idx);
        else
            sqlite3_bind_blob(st, idx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return;
    }
    default: {
        const QString s = v.toString();
        if (s.isEmpty()) {
            sqlite3_bind_null(st, idx); // the empty string is NULL
            return;
        }
        const QByteArray t = s.toUtf8();
        sqlite3_bind_text(st, idx, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
    }
}

// Turns a declared type into a kind with its sizes. NUMBER(10,2) gives precision 10 and scale 2,
// NUMBER(10) scale 0, plain NUMBER -1 for both, and VARCHAR2(30) length 30. A declaration the
// pattern does not fit, such as VARCHAR2(30 CHAR), is classified by its whole text and has no
// length.
void parseDeclType(const QString &decl, ColumnInfo &ci)
{
    static const QRegularExpression re(QStringLiteral("^\\s*([A-Z_0-9 ]+?)\\s*(?:\\(\\s*(\\d+)\\s*(?:,\\s*(-?\\d+)\\s*)?\\))?\\s*$"));
    const auto m = re.match(decl.toUpper());
    const QString base = m.hasMatch() ? m.captured(1) : decl.toUpper();
    const bool hasP = m.hasMatch() && !m.captured(2).isEmpty();
    const int p = hasP ? m.captured(2).toInt() : -1;
    // Without a scale, a given precision means whole numbers; with neither, -1 marks both as
    // undeclared.
    const int s = m.hasMatch() && !m.captured(3).isEmpty() ? m.captured(3).toInt() : (hasP ? 0 : -1);
    // The prefix test also takes in names such as TIMESTAMP WITH TIME ZONE.
    if (base == QLatin1String("DATE") || base.startsWith(QLatin1String("TIMESTAMP"))) {
        ci.kind = ColumnKind::Date;
    } else if (base.contains(QLatin1String("CHAR")) || base == QLatin1String("CLOB") || base == QLatin1String("NCLOB") || base == QLatin1String("TEXT") || base == QLatin1String("LONG")) {
        // LONG is matched as a whole name, so LONG RAW does not land here but in the binary branch
        // below.
        ci.kind = ColumnKind::Text;
        ci.length = p;
        ci.lob = base == QLatin1String("CLOB") || base == QLatin1String("NCLOB");
    } else if (base == QLatin1String("BLOB") || base == QLatin1String("RAW") || base == QLatin1String("LONG RAW")) {
        ci.kind = ColumnKind::Blob;
        ci.length = p;
    } else if (base == QLatin1String("INTEGER") || base == QLatin1String("INT") || base == QLatin1String("SMALLINT")) {
        ci.kind = ColumnKind::Number;
        ci.precision = 38;
        ci.scale = 0;
    } else {
        // Any other name counts as numeric, an empty declaration included.
        ci.kind = ColumnKind::Number;
        ci.precision = p;
        ci.scale = s;
    }
}

// A date kept as text: the engine's own form or an ISO date; anything else stays text.
QVariant dateOfText(const QString &s)
{
    // Text that is no date is returned unchanged instead of being lost, so a date column can still
    // yield a string.
    const QDateTime dt = textToDate(s);
    if (dt.isValid())
        return QVariant(dt);
    const QDate d = QDate::fromString(s, Qt::ISODate);
    if (d.isValid())
        return QVariant(QDateTime(d, QTime(0, 0)));
    return QVariant(s);
}

// Combines the kind the column should have with the type SQLite actually stored, since a SQLite
// column may hold any type in any row. valueOfCell repeats these rules for stored cells, so a
// change to one belongs in both.
QVariant valueAs(sqlite3_stmt *st, int col, ColumnKind kind, QChar decimal)
{
    // Asked before the value is read, because reading it as text may convert it and leave the type
    // undefined.
    const int t = sqlite3_column_type(st, col);
    if (t == SQLITE_NULL)
        return QVariant();
    switch (kind) {
    case ColumnKind::Number:
        if (t == SQLITE_INTEGER)
            return QVariant(qlonglong(sqlite3_column_int64(st, col)));
        if (t == SQLITE_FLOAT)
            return QVariant(sqlite3_column_double(st, col));
        {
            // Text in a numeric column becomes a double if it reads as a number with a point: "
            // 12.50 " gives 12.5, while "12,50" stays text.
            bool ok = false;
            const QString s = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, col))).trimmed();
            const double d = s.toDouble(&ok);
            if (ok)
                return QVariant(d);
            return QVariant(s);
        }
    case ColumnKind::Date:
        if (t == SQLITE_TEXT)
            return dateOfText(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, col))));
        // A date column holding something other than text gives the plain number.
        return QVariant(sqlite3_column_double(st, col));
    case ColumnKind::Blob:
        return QVariant(QByteArray(reinterpret_cast<const char *>(sqlite3_column_blob(st, col)), sqlite3_column_bytes(st, col)));
    case ColumnKind::Text:
        if (t == SQLITE_INTEGER)
            return QVariant(numberToText(qint64(sqlite3_column_int64(st, col))));
        if (t == SQLITE_FLOAT)
            return QVariant(numberToText(sqlite3_column_double(st, col), decimal));
        if (t == SQLITE_BLOB)
            return QVariant(QByteArray(reinterpret_cast<const char *>(sqlite3_column_blob(st, col)), sqlite3_column_bytes(st, col)));
        // The byte count is passed along so that text containing a zero character is not cut
        // short.
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, col)), sqlite3_column_bytes(st, col)));
    }
    return QVariant();
}

// A value kept as SQLite gave it, made as valueAs makes it.
QVariant valueOfCell(const Result::Cell &c, const char *bytes, ColumnKind kind, QChar decimal)
{
    switch (c.type) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        switch (kind) {
        case ColumnKind::Number: return QVariant(qlonglong(c.integer));
        case ColumnKind::Text: return QVariant(numberToText(c.integer));
        case ColumnKind::Date: return QVariant(double(c.integer));
        // SQLite renders a number read as a blob in its decimal digits, and this branch gives the
        // same kind of result.
        case ColumnKind::Blob: return QVariant(QByteArray::number(c.integer));
        }
        break;
    case SQLITE_FLOAT:
        switch (kind) {
        case ColumnKind::Number:
        case ColumnKind::Date: return QVariant(c.real());
        case ColumnKind::Text: return QVariant(numberToText(c.real(), decimal));
        case ColumnKind::Blob: return QVariant(QByteArray::number(c.real()));
        }
        break;
    default: {
        // For text and blobs the integer field is an offset into the shared buffer. A pointer
        // would go stale whenever that buffer grew.
        const char *text = bytes + c.integer;
        const qsizetype size = qsizetype(c.size);
        if (kind == ColumnKind::Blob || (kind == ColumnKind::Text && c.type == SQLITE_BLOB))
            return QVariant(QByteArray(text, size));
        const QString s = QString::fromUtf8(text, size);
        if (kind == ColumnKind::Number) {
            bool ok = false;
            const QString t = s.trimmed();
            const double d = t.toDouble(&ok);
            return ok ? QVariant(d) : QVariant(t);
        }
        if (kind == ColumnKind::Date)
            return dateOfText(s);
        return QVariant(s);
    }
    }
    return QVariant();
}

// A value in the form a client asked for.
QVariant inForm(QVariant v, bool asDouble, bool withOffset, const QTimeZone &zone, const std::optional<int> &fixedOffset)
{
    // Attaches an offset without moving the clock: 10:00 in a session at -03:00 becomes
    // 10:00-03:00, not a converted time.
    if (withOffset && v.metaType().id() == QMetaType::QDateTime) {
        const QDateTime wall = v.toDateTime();
        // Where the zone has daylight saving, the offset depends on the date itself: New York
        // gives -18000 seconds in January and -14400 in July.
        const int offset = fixedOffset ? *fixedOffset : zone.offsetFromUtc(QDateTime(wall.date(), wall.time(), zone));
        return QVariant(QDateTime(wall.date(), wall.time(), Qt::OffsetFromUTC, offset));
    }
    // Only whole numbers need converting here; fractional ones are already doubles.
    if (asDouble && v.metaType().id() == QMetaType::LongLong)
        return QVariant(double(*static_cast<const qlonglong *>(v.constData())));
    return v;
}

} // namespace

double Result::Cell::real() const
{
    // For floating values the integer field holds the bits of the double, put there by run. They
    // are copied back because a numeric cast would convert them instead.
    double d = 0;
    std::memcpy(&d, &integer, sizeof d);
    return d;
}

// Serves both storage forms: finished values in rows, or raw cells that are converted on each
// read. Cells lie row after row, so with 5 columns, row 2 and column 3 are cell 2 * 5 + 3 = 13.
// The row must exist in either form, and in the stored form the column as well.
QVariant Result::value(size_t row, int column) const
{
    if (!stored.used) {
        const QVariantList &values = rows[row];
        return column < values.size() ? values[column] : QVariant();
    }
    const Cell &c = stored.cells[row * columns.size() + size_t(column)];
    if (c.type == SQLITE_NULL)
        return QVariant();
    const ColumnKind kind = columns[size_t(column)].kind;
    // Numbers take a short way past inForm, which could only turn a whole number into a double.
    if (kind == ColumnKind::Number) {
        if (c.type == SQLITE_INTEGER)
            return stored.form.numbersAsDouble ? QVariant(double(c.integer)) : QVariant(qlonglong(c.integer));
        if (c.type == SQLITE_FLOAT)
            return QVariant(c.real());
    }
    const std::optional<int> fixed = stored.fixedOffset ? std::optional<int>(stored.offset) : std::nullopt;
    if (c.type == SQLITE_TEXT && (kind == ColumnKind::Text || kind == ColumnKind::Date)) {
        // Texts repeat down a column (the day, a sex, a class): made once per run of equal ones.
        Stored::Last &last = stored.last[size_t(column)];
        const char *text = stored.bytes.data() + c.integer;
        // The sizes are compared first, so memcmp never reads past either text.
        if (!last.valid || last.bytes.size() != size_t(c.size) || std::memcmp(last.bytes.data(), text, size_t(c.size)) != 0) {
            last.bytes.assign(text, size_t(c.size));
            last.value = inForm(valueOfCell(c, stored.bytes.data(), kind, stored.decimal), stored.form.numbersAsDouble,
                                stored.form.datesWithOffset, stored.zone, fixed);
            last.valid = true;
        }
        return last.value;
    }
    return inForm(valueOfCell(c, stored.bytes.data(), kind, stored.decimal), stored.form.numbersAsDouble,
                  stored.form.datesWithOffset, stored.zone, fixed);
}

// Answers without building the value. A column out of range counts as NULL, but the row must
// exist.
bool Result::isNull(size_t row, int column) const
{
    if (!stored.used) {
        const QVariantList &values = rows[row];
        return column < 0 || column >= values.size() || !values[column].isValid() || values[column].isNull();
    }
    return column < 0 || size_t(column) >= columns.size() || stored.cells[row * columns.size() + size_t(column)].type == SQLITE_NULL;
}

// Runs one translated statement: access check, transaction, prepare, bind, column description,
// rows, commit. Each SQLite error path saves the message, finalizes the statement and rolls back a
// transaction begun here before it raises.
Result SessionPrivate::run(const Translation &tr, const QStringList &bindOrder, const Binds &binds, const VariableValues &vars,
                           bool deferRowErrors)
{
    // Only the client's own query takes the client's value form.
    const bool clientForm = formTopLevel;
    // Cleared at once, because functions called while this statement steps may run queries of
    // their own through this same method, and those must find the flag off.
    formTopLevel = false;
    checkAccess(tr.schemas);
    // Makes sysdate read the clock offset again for this statement.
    clockLoaded = false;
    ensureTransaction();
    // A query that draws sequence numbers writes: take the write lock first.
    const bool ownTx = tr.isQuery && tr.writes && !sqliteInTransaction();
    if (ownTx)
        exec("BEGIN IMMEDIATE");

    sqlite3_stmt *st = nullptr;
    const QByteArray sql = tr.sql.toUtf8();
    int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr);
    if (rc != SQLITE_OK) {
        // Saved before the finalize and the ROLLBACK, either of which may overwrite the
        // connection's message.
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
        if (ownTx)
            exec("ROLLBACK");
        raiseSqlite(rc, msg);
    }
    // Entry i of params names the source of SQLite parameter i + 1. A leading '$' marks a variable
    // to ask vars for; other keys are binds. Their place in bindOrder, not i, selects the
    // positional value, as the translated SQL need not use the binds in their original order.
    for (int i = 0; i < tr.params.size(); ++i) {
        const QString &key = tr.params[i];
        QVariant v;
        if (key.startsWith(u'$'))
            v = vars ? vars(key.mid(1)) : QVariant();
        else
            v = bindValueFor(key, int(bindOrder.indexOf(key)), binds);
        bindVariant(st, i + 1, v);
    }

    Result res;
    res.isQuery = tr.isQuery;
    const int ncol = sqlite3_column_count(st);
    // Marks columns whose kind is settled. Once set, later rows no longer influence it.
    std::vector<bool> kindKnown(size_t(ncol), false);
    if (tr.isQuery) {
        res.columns.resize(size_t(ncol));
        for (int c = 0; c < ncol; ++c) {
            ColumnInfo &ci = res.columns[size_t(c)];
            ci.name = QString::fromUtf8(sqlite3_column_name(st, c));
            const char *decl = sqlite3_column_decltype(st, c);
            // Null for an expression. SQLite offers these origin functions only when built with
            // SQLITE_ENABLE_COLUMN_METADATA.
            const char *table = sqlite3_column_table_name(st, c);
            const char *origin = sqlite3_column_origin_name(st, c);
            // The declared type wins, then the translator's kind by position, then its kind by
            // name. Positions are useless once a star has expanded into several columns, hence the
            // hasStar test. If all fail, the first value that is not NULL decides.
            if (decl) {
                parseDeclType(QString::fromUtf8(decl), ci);
                kindKnown[size_t(c)] = true;
            } else if (!tr.hasStar && c < int(tr.itemKinds.size()) && tr.itemKinds[size_t(c)]) {
                ci.kind = *tr.itemKinds[size_t(c)];
                kindKnown[size_t(c)] = true;
            } else if (tr.nameKinds.contains(ci.name)) {
                ci.kind = tr.nameKinds.value(ci.name);
                kindKnown[size_t(c)] = true;
            }
            if (table && origin) {
                ci.table = QString::fromUtf8(table);
                ci.baseColumn = QString::fromUtf8(origin);
                int notNull = 0;
                // The table's own NOT NULL declaration is what makes a result column required.
                if (sqlite3_table_column_metadata(db, nullptr, table, origin, nullptr, nullptr, &notNull, nullptr, nullptr) == SQLITE_OK)
                    ci.required = notNull != 0;
            }
        }
    }
    // The first of the two NLS_NUMERIC_CHARACTERS is the decimal sign: ",." gives a comma.
    const QChar decimal = nlsNumeric.isEmpty() ? QLatin1Char('.') : nlsNumeric[0];
    // Texts repeat down a column (the day, a sex, a class): converted once per
    // run of equal values, and the rows share the result.
    struct LastText {
        std::string bytes;
        // The remembered value was converted for this kind, so equal text under another kind is
        // converted again.
        ColumnKind kind = ColumnKind::Text;
        bool valid = false;
        QVariant value;
    };
    std::vector<LastText> lastText(static_cast<size_t>(ncol));
    const bool asDouble = clientForm && valueForm.numbersAsDouble;
    const bool withOffset = clientForm && valueForm.datesWithOffset;
    // A zone without daylight saving has one offset for every date.
    const std::optional<int> fixedOffset =
        withOffset && !timeZone.hasDaylightTime() ? std::optional<int>(timeZone.offsetFromUtc(QDateTime::currentDateTimeUtc()))
                                                  : std::nullopt;
    const auto finalForm = [&](QVariant v) { return inForm(std::move(v), asDouble, withOffset, timeZone, fixedOffset); };
    // Kept as SQLite gives them, made when read.
    const bool whenRead = clientForm && valueForm.whenRead && tr.isQuery;
    if (whenRead) {
        Result::Stored &kept = res.stored;
        kept.used = true;
        // Settings are copied into the result, so an ALTER SESSION between this query and the
        // reading of its values does not change them.
        kept.form = valueForm;
        kept.decimal = decimal;
        kept.zone = timeZone;
        kept.fixedOffset = fixedOffset.has_value();
        kept.offset = fixedOffset.value_or(0);
        kept.last.assign(size_t(ncol), {});
    }
    bool firstRow = true;
    for (;;) {
        // A data change does all its work in this call and normally returns DONE at once, with no
        // row.
        rc = sqlite3_step(st);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW) {
            const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(st);
            if (ownTx)
                exec("ROLLBACK");
            // A caller that asked for it gets the rows read so far together with the error. A
            // transaction opened here has just been rolled back, so in that case the error is
            // raised after all.
            if (deferRowErrors && tr.isQuery && !ownTx) {
                try {
                    // Called only to translate the failure: the exception carries the Oracle code
                    // and text, which are stored in the result.
                    raiseSqlite(rc, msg);
                } catch (const DbError &e) {
                    res.rowErrorCode = e.code();
                    res.rowErrorText = e.text();
                }
                return res;
            }
            raiseSqlite(rc, msg);
        }
        if (!tr.isQuery)
            continue;
        if (whenRead) {
            Result::Stored &kept = res.stored;
            for (int c = 0; c < ncol; ++c) {
                ColumnInfo &ci = res.columns[size_t(c)];
                const int type = sqlite3_column_type(st, c);
                // NULL says nothing about the kind, so the choice waits for a later row. A column
                // of nothing but NULLs keeps the default kind.
                if (!kindKnown[size_t(c)] && type != SQLITE_NULL) {
                    // Expression without a declared type: the first value decides.
                    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
                        ci.kind = ColumnKind::Number;
                    else if (type == SQLITE_BLOB)
                        ci.kind = ColumnKind::Blob;
                    else
                        ci.kind = looksLikeDate(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c))))
                                      ? ColumnKind::Date
                                      : ColumnKind::Text;
                    kindKnown[size_t(c)] = true;
                }
                // Whole numbers go into the cell itself and doubles as their bits; text and blobs
                // are appended to one shared buffer, leaving only offset and size here. This
                // spares an allocation for every value.
                Result::Cell cell;
                cell.type = type;
                switch (type) {
                case SQLITE_INTEGER: cell.integer = sqlite3_column_int64(st, c); break;
                case SQLITE_FLOAT: {
                    const double d = sqlite3_column_double(st, c);
                    std::memcpy(&cell.integer, &d, sizeof d);
                    break;
                }
                case SQLITE_TEXT:
                case SQLITE_BLOB: {
                    // The value is fetched before its length, because sqlite3_column_bytes reports
                    // the size of the form last asked for.
                    const char *bytes = type == SQLITE_TEXT ? reinterpret_cast<const char *>(sqlite3_column_text(st, c))
                                                            : static_cast<const char *>(sqlite3_column_blob(st, c));
                    cell.size = qint32(sqlite3_column_bytes(st, c));
                    // The offset is the buffer's length before appending: after 12 bytes, a 5-byte
                    // text gets offset 12 and the next one 17.
                    cell.integer = qint64(kept.bytes.size());
                    // SQLite returns a null pointer for an empty blob, so there is nothing to
                    // append from.
                    if (cell.size > 0)
                        kept.bytes.append(bytes, size_t(cell.size));
                    break;
                }
                default: break;
                }
                kept.cells.push_back(cell);
            }
            // Counted separately because res.rows stays empty in this form.
            ++kept.rows;
            firstRow = false;
            continue;
        }
        QVariantList row;
        row.reserve(ncol);
        for (int c = 0; c < ncol; ++c) {
            ColumnInfo &ci = res.columns[size_t(c)];
            if (!kindKnown[size_t(c)] && sqlite3_column_type(st, c) != SQLITE_NULL) {
                // Expression without a declared type: the first value decides.
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER:
                case SQLITE_FLOAT:
                    ci.kind = ColumnKind::Number;
                    break;
                case SQLITE_BLOB:
                    ci.kind = ColumnKind::Blob;
                    break;
                default:
                    // A text that looks like a date makes the whole column a date column. Later
                    // texts that cannot be read as dates still come through, since dateOfText
                    // returns them as text.
                    ci.kind = looksLikeDate(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)))) ? ColumnKind::Date : ColumnKind::Text;
                }
                kindKnown[size_t(c)] = true;
                if (!firstRow) {
                    // Earlier rows were NULL in this column; nothing to convert.
                }
            }
            const int type = sqlite3_column_type(st, c);
            // NULLs and whole numbers, most of a result, need no conversion.
            if (type == SQLITE_NULL) {
                row << QVariant();
                continue;
            }
            if (ci.kind == ColumnKind::Number && type == SQLITE_INTEGER) {
                if (asDouble)
                    row << QVariant(double(sqlite3_column_int64(st, c)));
                else
                    row << QVariant(qlonglong(sqlite3_column_int64(st, c)));
                continue;
            }
            if ((ci.kind == ColumnKind::Text || ci.kind == ColumnKind::Date) && type == SQLITE_TEXT) {
                const char *text = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
                const size_t bytes = size_t(sqlite3_column_bytes(st, c));
                LastText &last = lastText[size_t(c)];
                // Checks kind, length and bytes, so a reused value is the one a fresh conversion
                // would have given.
                if (!last.valid || last.kind != ci.kind || last.bytes.size() != bytes ||
                    std::memcmp(last.bytes.data(), text, bytes) != 0) {
                    last.bytes.assign(text, bytes);
                    last.kind = ci.kind;
                    last.value = finalForm(valueAs(st, c, ci.kind, decimal));
                    last.valid = true;
                }
                row << last.value;
                continue;
            }
            // What remains is fractional numbers, blobs, and values whose stored type does not fit
            // the column's kind.
            row << finalForm(valueAs(st, c, ci.kind, decimal));
        }
        res.rows.push_back(std::move(row));
        firstRow = false;
    }
    if (!tr.isQuery)
        res.rowsAffected = sqlite3_changes64(db);
    sqlite3_finalize(st);
    // Makes the sequence numbers drawn by this query permanent.
    if (ownTx)
        exec("COMMIT");
    return res;
}

// ------------------------------------------------------------ DDL, roles, settings

Result SessionPrivate::runDdl(const Statement &st)
{
    // Only the owner has an empty user name, so every named user stops here, whatever role is
    // enabled.
    if (!userName.isEmpty())
        raise(ORA_INSUFFICIENT_PRIVILEGES, QStringLiteral("insufficient privileges (only the database owner changes the schema)"));
    Result r;
    // A sequence is no SQLite object but a row in HOSTDB.SEQUENCES, which nextval reads and
    // advances. Creating one inserts a row and dropping it deletes the row; everything else goes
    // through translateDdl.
    if (st.kind == Statement::CreateSequence || (st.kind == Statement::Drop && st.objectKind == QLatin1String("SEQUENCE"))) {
        if (st.schema.isEmpty())
            raise(ORA_INVALID_SQL, QStringLiteral("sequences of the stand-in database are always schema-qualified"));
        const QString name = st.schema + u'.' + st.name;
        sqlite3_stmt *s = nullptr;
        const char *sql = st.kind == Statement::CreateSequence
                              ? "INSERT INTO \"HOSTDB.SEQUENCES\" (SEQUENCE_NAME, NEXT_VALUE, INCREMENT_BY) VALUES (?1, ?2, ?3)"
                              : "DELETE FROM \"HOSTDB.SEQUENCES\" WHERE SEQUENCE_NAME = ?1";
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
            raiseSqlite(sqlite3_errcode(db));
        const QByteArray n = name.toUtf8();
        sqlite3_bind_text(s, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        // The DELETE has only the first parameter.
        if (st.kind == Statement::CreateSequence) {
            sqlite3_bind_int64(s, 2, st.seqStart);
            sqlite3_bind_int64(s, 3, st.seqIncrement);
        }
        const int rc = sqlite3_step(s);
        // Taken right after the step; for a DROP it tells whether there was a row to delete.
        const int changes = sqlite3_changes(db);
        sqlite3_finalize(s);
        if (rc != SQLITE_DONE) {
            // The failed insert is reported as a name already in use.
            if ((rc & 0xff) == SQLITE_CONSTRAINT)
                raise(955, QStringLiteral("name is already used by an existing object: %1").arg(name));
            raiseSqlite(rc);
        }
        if (st.kind == Statement::Drop && changes == 0)
            raise(ORA_SEQUENCE_NOT_EXIST, QStringLiteral("sequence does not exist: %1").arg(name));
        return r;
    }
    const Translation tr = translateDdl(st, context());
    const QByteArray sql = tr.sql.toUtf8();
    char *err = nullptr;
    const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &err);
    // Copied before the buffer is freed, since both error paths below need the text.
    const QString msg = QString::fromUtf8(err ? err : "");
    sqlite3_free(err);
    if (rc != SQLITE_OK) {
        if (msg.contains(QLatin1String("already exists")))
            raise(955, QStringLiteral("name is already used by an existing object: %1.%2").arg(st.schema, st.name));
        raiseSqlite(rc, msg);
    }
    // Any table may have changed shape. Both caches go together, because hasColumn decides from
    // columnCache alone whether columnOrder needs filling.
    columnCache.clear();
    columnOrder.clear();
    return r;
}

void SessionPrivate::setRole(const Statement &st)
{
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT PASSWORD_HASH FROM \"HOSTDB.ROLES\" WHERE ROLE_NAME = ?1", -1, &s, nullptr) != SQLITE_OK)
        raiseSqlite(sqlite3_errcode(db));
    const QByteArray n = st.roleName.toUtf8();
    sqlite3_bind_text(s, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
    QString stored;
    // Lets a missing role be told from one whose stored hash is empty; the two raise different
    // errors.
    bool found = false;
    if (sqlite3_step(s) == SQLITE_ROW) {
        found = true;
        stored = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
    }
    sqlite3_finalize(s);
    if (!found)
        raise(1919, QStringLiteral("role '%1' does not exist").arg(st.roleName));
    // The message never repeats the password.
    if (st.rolePassword.isEmpty() || !verifyPassword(st.rolePassword, stored))
        raise(ORA_ROLE_PASSWORD, QStringLiteral("invalid password for role '%1'").arg(st.roleName));
    // From here on checkAccess admits the session to the schemas in hostSchemaNames.
    roleEnabled = true;
}

// ------------------------------------------------------------ Session

Session::Session() : d_(std::make_unique<SessionPrivate>()) { d_->q = this; }
// Defined here, where SessionPrivate is a complete type, because the unique_ptr has to delete it.
Session::~Session() = default;

namespace {

// Every statement hands over a result of thousands of rows and frees the one
// before: with glibc's default thresholds the heap is given back to the
// system and faulted in again for each of them, which costs more than
// reading the rows. Keep freed memory for reuse instead.
void keepFreedMemory()
{
#if defined(__GLIBC__)
    // mallopt changes the allocator of the whole process, so once is enough however many sessions
    // are opened.
    static std::once_flag once;
    std::call_once(once, [] {
        // Up to 256 MiB of free memory may remain at the top of the heap before glibc returns it
        // to the system.
        mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
        // Blocks below 32 MiB come from the heap. Larger ones are mapped separately and go back to
        // the system when freed.
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    });
#endif
}

// Refuses what is not a stand-in database before SQLite would turn it into an empty one.
// The header is read through SQLite's own file layer: closing any other
// descriptor of the file would drop every POSIX lock this process holds on it,
// the locks of the sessions already open included.
void checkDatabaseFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        raise(12154, QStringLiteral("could not resolve the connect identifier: %1 is not a database file").arg(path));
    if (!info.isReadable())
        raise(12154, QStringLiteral("cannot open database file %1: permission denied").arg(path));
    // SQLite accepts a file of zero bytes as a new database, so it has to be caught here.
    if (info.size() == 0)
        raise(12154, QStringLiteral("%1 is an empty file, not a stand-in database (create one with hostdb init)").arg(path));
    // The text has 15 characters; the explicit length of 16 takes in the zero byte that belongs to
    // the header.
    static const QByteArray kHeader("SQLite format 3", 16); // with its terminating zero
    sqlite3_vfs *vfs = sqlite3_vfs_find(nullptr);
    // SQLite's file layer expects the caller to supply the memory for its file object and states
    // the size needed.
    std::vector<char> handle(size_t(vfs->szOsFile));
    auto *file = reinterpret_cast<sqlite3_file *>(handle.data());
    const QByteArray name = QFile::encodeName(info.absoluteFilePath());
    int flags = 0;
    if (vfs->xOpen(vfs, name.constData(), file, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB, &flags) != SQLITE_OK) {
        // A failed xOpen may still have set pMethods, and then the object must be closed all the
        // same.
        if (file->pMethods)
            file->pMethods->xClose(file);
        raise(12154, QStringLiteral("cannot open database file %1").arg(path));
    }
    QByteArray header(kHeader.size(), '\0');
    // A file shorter than 16 bytes gives a short-read code rather than SQLITE_OK, so it is refused
    // like a wrong header.
    const int rc = file->pMethods->xRead(file, header.data(), int(header.size()), 0);
    file->pMethods->xClose(file);
    if (rc != SQLITE_OK || header != kHeader)
        raise(12154, QStringLiteral("%1 is not a stand-in database file").arg(path));
}

// The ways openFile can connect. Immutable promises SQLite that the file will not change, so it
// takes no locks and needs no files beside it.
enum class OpenMode { ReadWrite, ReadOnly, Immutable };

// Opens the file and sets the connection up; false when the file cannot be read this way.
bool openFile(SessionPrivate &d, const QString &path, OpenMode mode)
{
    // A failed attempt usually leaves a connection object behind, which must be closed before the
    // next mode is tried.
    if (d.db) {
        sqlite3_close_v2(d.db);
        d.db = nullptr;
    }
    // Building a URL escapes characters such as '?', '#' and '%' in the path, which SQLite would
    // otherwise read as part of the URI syntax.
    QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    if (mode != OpenMode::ReadWrite)
        url.setQuery(mode == OpenMode::Immutable ? QStringLiteral("mode=ro&immutable=1") : QStringLiteral("mode=ro"));
    const QByteArray uri = url.toEncoded();
    // NOMUTEX leaves out SQLite's locking of the connection, so two threads must not use one
    // session at the same time.
    const int flags = SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX | (mode == OpenMode::ReadWrite ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY);
    if (sqlite3_open_v2(uri.constData(), &d.db, flags, nullptr) != SQLITE_OK)
        return false;
    // The codes now carry extra detail above the low byte, which is why raiseSqlite and runDdl
    // mask with 0xff.
    sqlite3_extended_result_codes(d.db, 1);
    // A double-quoted name that matches nothing must fail, never turn into a string.
    sqlite3_db_config(d.db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(d.db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // Waits up to 10 seconds for another session's lock before reporting busy; setBusyTimeout
    // replaces this.
    sqlite3_busy_timeout(d.db, 10000);
    // Switching to WAL may write to the file and its folder, so read-only connections leave it
    // out.
    const char *setup = mode == OpenMode::ReadWrite ? "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;" : "";
    // Opening alone does not read the file. The count forces a read, so a file that cannot be used
    // in this mode fails here and the next mode can be tried.
    if (sqlite3_exec(d.db, setup, nullptr, nullptr, nullptr) != SQLITE_OK
        || sqlite3_exec(d.db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    sqlite3_stmt *st = nullptr;
    bool ours = false;
    if (sqlite3_prepare_v2(d.db, "SELECT count(*) FROM sqlite_schema WHERE name = 'DUAL'", -1, &st, nullptr) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW)
        ours = sqlite3_column_int(st, 0) == 1;
    sqlite3_finalize(st);
    if (!ours)
        raise(12154, QStringLiteral("%1 is a database file, but not a stand-in database (no stand-in schema)").arg(path));
    d.readOnly = mode != OpenMode::ReadWrite;
    return true;
}

} // namespace

// Checks the file, connects, registers the SQL functions and then logs in. If a step raises, the
// half-built session is destroyed and its destructor closes the connection.
std::unique_ptr<Session> Session::open(const QString &path, const QString &user, const QString &password)
{
    registerHostRoutines();
    keepFreedMemory();
    if (!QFileInfo::exists(path))
        raise(12154, QStringLiteral("could not resolve the connect identifier: no database file %1").arg(path));
    checkDatabaseFile(path);
    std::unique_ptr<Session> s(new Session());
    SessionPrivate *d = s->d_.get();
    d->path = path;
    // Tries read-write, then read-only, then immutable. The last is skipped when a -wal file lies
    // beside the database, because an immutable connection ignores the log and would miss changes
    // committed there.
    if (!openFile(*d, path, OpenMode::ReadWrite)) {
        // A folder we may not write to: the lock and log files cannot be made
        // beside the file, yet its content can still be read.
        if (!openFile(*d, path, OpenMode::ReadOnly) && (QFileInfo::exists(path + QStringLiteral("-wal")) || !openFile(*d, path, OpenMode::Immutable)))
            raise(12154, QStringLiteral("cannot open database file %1 (no access to the file or its folder)").arg(path));
    }
    // LIKE distinguishes case in Oracle, while SQLite ignores it for ASCII letters by default.
    d->exec("PRAGMA case_sensitive_like=ON");
    // A variable that is unset or cannot be parsed leaves the workstation's current offset.
    d->timeZone = parseTimeZone(qEnvironmentVariable("ORA_SDTZ")).value_or(workstationOffsetZone());
    registerOracleFunctions(d->db, d);
    // An aggregate sees every row of the subquery, which is how a second row is noticed; a bare
    // SQLite subquery would silently take the first.
    sqlite3_create_function_v2(d->db, "ORA_SCALAR", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr, scalarStep, scalarFinal, nullptr);

    // Without a user name the session is the owner's and no password is looked at.
    if (!user.isEmpty()) {
        d->userName = user.toUpper();
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(d->db, "SELECT PASSWORD_HASH FROM \"HOSTDB.USERS\" WHERE USERNAME = ?1", -1, &st, nullptr) != SQLITE_OK)
            d->raiseSqlite(sqlite3_errcode(d->db));
        const QByteArray u = d->userName.toUtf8();
        sqlite3_bind_text(st, 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        QString stored;
        if (sqlite3_step(st) == SQLITE_ROW)
            stored = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        // An unknown user leaves stored empty and gets the same error as a wrong password.
        if (stored.isEmpty() || !verifyPassword(password, stored))
            raise(ORA_LOGON_DENIED, QStringLiteral("invalid username/password; logon denied"));
    }
    return s;
}

Result Session::execute(const QString &oracleText, const Binds &binds, bool deferRowErrors)
{
    // Counts how deeply execute calls are nested on this session, as happens when a routine runs
    // statements of its own. The destructor counts back even when an exception leaves the call, so
    // the next client statement is the outermost again.
    struct Depth {
        int &calls;
        bool outermost;
        explicit Depth(int &c) : calls(c), outermost(++c == 1) {}
        ~Depth() { --calls; }
    } depth(d_->executeDepth);
    // The local pointer keeps tree and translation alive for the whole call, even if a nested
    // statement empties the cache.
    const std::shared_ptr<Parsed> parsed = d_->parse(oracleText);
    const Statement &st = *parsed->ast;
    switch (st.kind) {
    case Statement::Query:
        // A routine's own queries, run while the client's statement runs, keep the default form.
        d_->formTopLevel = depth.outermost;
        // Only queries can hand back an error together with their rows; the other kinds raise it.
        return d_->run(*parsed->translation, parsed->bindOrder, binds, {}, deferRowErrors);
    case Statement::Insert:
    case Statement::Update:
    case Statement::Delete:
        return d_->run(*parsed->translation, parsed->bindOrder, binds);
    case Statement::Block:
        return d_->runBlock(st, parsed->bindOrder, binds);
    case Statement::SetRole:
        d_->setRole(st);
        return {};
    case Statement::Commit:
        commit();
        return {};
    case Statement::Rollback:
        rollback();
        return {};
    case Statement::AlterSession:
        if (st.setting == QLatin1String("NLS_NUMERIC_CHARACTERS")) {
            // Exactly two different characters are needed: ",." is accepted, "," and ".." are
            // refused. run uses the first as the decimal sign.
            if (st.settingValue.size() != 2 || st.settingValue[0] == st.settingValue[1])
                raise(12705, QStringLiteral("invalid NLS_NUMERIC_CHARACTERS value"));
            d_->nlsNumeric = st.settingValue;
        } else if (st.setting == QLatin1String("NLS_DATE_FORMAT")) {
            d_->nlsDate = st.settingValue;
        } else if (st.setting == QLatin1String("TIME_ZONE")) {
            // Parsed before anything is assigned, so a bad name leaves the session's zone
            // unchanged.
            const std::optional<QTimeZone> zone = parseTimeZone(st.settingValue);
            if (!zone)
                raise(1882, QStringLiteral("timezone region not found"));
            d_->timeZone = *zone;
        } else if (st.setting == QLatin1String("NLS_CURRENCY")) {
            if (st.settingValue.isEmpty() || st.settingValue.size() > 10)
                raise(12705, QStringLiteral("invalid NLS_CURRENCY value"));
            d_->nlsCurrency = st.settingValue;
        } else if (st.setting == QLatin1String("NLS_ISO_CURRENCY")) {
            // The value must be one that isoCurrencyOf knows; it is then kept in upper case.
            if (isoCurrencyOf(st.settingValue).isEmpty())
                raise(12705, QStringLiteral("invalid NLS_ISO_CURRENCY value"));
            d_->nlsIsoCurrency = st.settingValue.toUpper();
        } else {
            unsupported(QStringLiteral("ALTER SESSION SET %1").arg(st.setting));
        }
        return {};
    default:
        // Every kind not handled above is taken as a schema change, which only the owner may make.
        return d_->runDdl(st);
    }
}

// Only splits the text into tokens, so the statement is neither parsed nor stored in the cache.
QStringList Session::parameterNames(const QString &oracleText) { return bindNamesInOrder(oracleText); }

QTimeZone Session::timeZone() const { return d_->timeZone; }
// Applies to client queries run afterwards; a result with stored cells carries its own copy of the
// form.
void Session::setValueForm(const ValueForm &form) { d_->valueForm = form; }

void Session::beginTransaction()
{
    if (d_->explicitTx)
        raise(ORA_INVALID_SQL, QStringLiteral("a transaction is already active"));
    // Set first, because ensureTransaction does nothing while the flag is off.
    d_->explicitTx = true;
    d_->ensureTransaction();
}

void Session::commit()
{
    // Without an open transaction this is no error. If COMMIT raises, for instance because the
    // database is busy, explicitTx stays set and the commit can be tried again.
    if (d_->sqliteInTransaction())
        d_->exec("COMMIT");
    d_->explicitTx = false;
}

void Session::rollback()
{
    // SQLite rolls back by itself after some errors, and a second ROLLBACK would then fail.
    if (d_->sqliteInTransaction())
        d_->exec("ROLLBACK");
    d_->explicitTx = false;
}

// Reports the explicit flag, not SQLite's state, so the short transaction run opens for itself
// does not count.
bool Session::inTransaction() const { return d_->explicitTx; }
QString Session::user() const { return d_->userName; }
bool Session::isOwner() const { return d_->userName.isEmpty(); }
bool Session::roleEnabled() const { return d_->roleEnabled; }
double Session::company() const { return d_->company.isValid() ? d_->company.toDouble() : 0.0; }
// Replaces the 10 seconds set at opening; 0 makes a locked database fail at once.
void Session::setBusyTimeout(int ms) { sqlite3_busy_timeout(d_->db, ms); }
// The connection still belongs to the session, so the caller must not close it.
sqlite3 *Session::handle() const { return d_->db; }

void Session::gatherStatistics()
{
    if (!isOwner())
        raise(ORA_INSUFFICIENT_PRIVILEGES, QStringLiteral("insufficient privileges (only the database owner gathers statistics)"));
    d_->exec("ANALYZE");
}

// Returns SQLite's plan for the translated SQL, one line per step. The statement itself is not
// carried out, so its parameters can stay unbound.
QStringList Session::queryPlan(const QString &oracleText)
{
    const std::shared_ptr<Parsed> parsed = d_->parse(oracleText);
    // Blocks, schema changes and settings have no translation and therefore no plan.
    if (!parsed->translation)
        raise(ORA_INVALID_SQL, QStringLiteral("only a statement has a plan"));
    const QByteArray sql = (QStringLiteral("EXPLAIN QUERY PLAN ") + parsed->translation->sql).toUtf8();
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(d_->db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
        d_->raiseSqlite(sqlite3_errcode(d_->db), QString::fromUtf8(sqlite3_errmsg(d_->db)));
    QStringList steps;
    // Column 3 of the plan output is the readable description; the ones before it are numbers.
    while (sqlite3_step(st) == SQLITE_ROW)
        steps << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 3)));
    sqlite3_finalize(st);
    return steps;
}

// Reads the catalog directly instead of columnCache, which does not keep the NOT NULL flag. An
// unknown table gives an empty list, not an error.
std::vector<ColumnInfo> Session::tableColumns(const QString &oracleTable)
{
    const QString t = oracleTable.toUpper();
    std::vector<ColumnInfo> out;
    // The schema is the part before the first dot. SQLite itself sees schema and table as one name
    // containing a dot.
    if (t.contains(u'.'))
        d_->checkAccess({t.section(u'.', 0, 0)});
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(d_->db, "SELECT name, type, \"notnull\" FROM pragma_table_info(?1) ORDER BY cid", -1, &st, nullptr) != SQLITE_OK)
        d_->raiseSqlite(sqlite3_errcode(d_->db));
    const QByteArray n = t.toUtf8();
    sqlite3_bind_text(st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW) {
        ColumnInfo ci;
        ci.name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        parseDeclType(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))), ci);
        ci.required = sqlite3_column_int(st, 2) != 0;
        ci.table = t;
        ci.baseColumn = ci.name;
        out.push_back(ci);
    }
    sqlite3_finalize(st);
    return out;
}

QStringList Session::primaryKey(const QString &oracleTable)
{
    const QString t = oracleTable.toUpper();
    QStringList out;
    sqlite3_stmt *st = nullptr;
    // pk is 0 for ordinary columns and otherwise the 1-based place within the key, so the result
    // follows the key's order, which can differ from the table's.
    if (sqlite3_prepare_v2(d_->db, "SELECT name FROM pragma_table_info(?1) WHERE pk > 0 ORDER BY pk", -1, &st, nullptr) != SQLITE_OK)
        d_->raiseSqlite(sqlite3_errcode(d_->db));
    const QByteArray n = t.toUtf8();
    sqlite3_bind_text(st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
}

QStringList Session::tables()
{
    QStringList out;
    sqlite3_stmt *st = nullptr;
    // The pattern keeps only names with a schema part, which leaves out DUAL and SQLite's own
    // tables.
    if (sqlite3_prepare_v2(d_->db, "SELECT name FROM sqlite_schema WHERE type IN ('table','view') AND name LIKE '%.%' ORDER BY name", -1, &st, nullptr) != SQLITE_OK)
        d_->raiseSqlite(sqlite3_errcode(d_->db));
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        // Named users do not see the HOSTDB tables, which checkAccess would refuse them anyway.
        // The role-bound schemas are listed whether or not the role is enabled.
        if (!name.startsWith(QLatin1String("HOSTDB.")) || isOwner())
            out << name;
    }
    sqlite3_finalize(st);
    return out;
}

} // namespace hostdb
