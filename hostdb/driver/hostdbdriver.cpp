#include <cstdio>
#include "hostdbdriver.h"

#include "hostdb/engine/error.h"
#include "hostdb/engine/functions.h"
#include "hostdb/engine/lexer.h"
#include "hostdb/engine/session.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlRecord>
#include <QSqlResult>
#include <QRegularExpression>
#include <QThread>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

using hostdb::ColumnInfo;
using hostdb::ColumnKind;
using hostdb::DbError;

namespace {

// Oracle code for a call on a closed connection.
constexpr int kNotConnected = 3114;

QSqlError makeError(const QString &context, const DbError &e, QSqlError::ErrorType type)
{
    return QSqlError(context, e.text(), type, QString::number(e.code()));
}

QSqlError makeError(const QString &context, const std::exception &e, QSqlError::ErrorType type)
{
    return QSqlError(context, QString::fromUtf8(e.what()), type);
}

// Runs an engine call, turning its exceptions into a QSqlError.
template <typename F>
bool guarded(const QString &context, QSqlError::ErrorType type, QSqlError *error, F &&call)
{
    try {
        call();
        return true;
    } catch (const DbError &e) {
        *error = makeError(context, e, type);
    } catch (const std::exception &e) {
        *error = makeError(context, e, type);
    }
    return false;
}

// Oracle's external type codes, which the OCI driver reports as the
// field's sqlType.
enum OciType { kSqltChr = 1, kSqltNum = 2, kSqltDat = 12, kSqltClob = 112, kSqltBlob = 113 };

// The field type the OCI driver gives a column: every NUMBER follows the
// precision policy (qDecodeOCIType, then "bind as double if the precision
// policy asks for it" in qMakeOraField), whatever its precision and scale;
// a CLOB is a byte array whose values are text.
QMetaType fieldType(const ColumnInfo &c, QSql::NumericalPrecisionPolicy policy)
{
    switch (c.kind) {
    case ColumnKind::Number:
        switch (policy) {
        case QSql::LowPrecisionInt32: return QMetaType::fromType<int>();
        case QSql::LowPrecisionInt64: return QMetaType::fromType<qlonglong>();
        case QSql::LowPrecisionDouble: return QMetaType::fromType<double>();
        case QSql::HighPrecision: return QMetaType::fromType<QString>();
        }
        return QMetaType::fromType<double>();
    case ColumnKind::Text:
        return c.lob ? QMetaType::fromType<QByteArray>() : QMetaType::fromType<QString>();
    case ColumnKind::Date:
        return QMetaType::fromType<QDateTime>();
    case ColumnKind::Blob:
        return QMetaType::fromType<QByteArray>();
    }
    return QMetaType::fromType<QString>();
}

// The type of the values handed out: the field's, except a CLOB's text.
QMetaType valueType(const ColumnInfo &c, QSql::NumericalPrecisionPolicy policy)
{
    if (c.kind == ColumnKind::Text && c.lob)
        return QMetaType::fromType<QString>();
    return fieldType(c, policy);
}

int ociType(const ColumnInfo &c)
{
    switch (c.kind) {
    case ColumnKind::Number: return kSqltNum;
    case ColumnKind::Text: return c.lob ? kSqltClob : kSqltChr;
    case ColumnKind::Date: return kSqltDat;
    case ColumnKind::Blob: return kSqltBlob;
    }
    return kSqltChr;
}

// A result column as the OCI driver describes it (qFromOraInf): no table
// name; the length is the character length for text, else the precision
// (38 when the server gives none); the precision is the scale, -127 for a
// NUMBER without one; required or optional from the column's nullability.
QSqlField makeResultField(const ColumnInfo &c, QSql::NumericalPrecisionPolicy policy)
{
    const QMetaType type = fieldType(c, policy);
    QSqlField f(c.name, type);
    f.setRequiredStatus(c.required ? QSqlField::Required : QSqlField::Optional);
    const bool number = c.kind == ColumnKind::Number;
    if (type.id() == QMetaType::QString && !number)
        f.setLength(c.length >= 0 ? c.length : 4000);
    else
        f.setLength(number && c.precision > 0 ? c.precision : 38);
    f.setPrecision(number ? (c.scale >= 0 ? c.scale : -127) : 0);
    f.setSqlType(ociType(c));
    return f;
}

// A table's column, as record() and primaryIndex() describe it.
QSqlField makeField(const ColumnInfo &c)
{
    QSqlField f(c.name, fieldType(c, QSql::LowPrecisionDouble), c.table);
    f.setLength(c.length >= 0 ? c.length : c.precision);
    f.setPrecision(c.scale);
    f.setSqlType(ociType(c));
    if (c.required)
        f.setRequiredStatus(QSqlField::Required);
    else
        f.setRequiredStatus(c.table.isEmpty() ? QSqlField::Unknown : QSqlField::Optional);
    return f;
}

QSqlRecord makeRecord(const std::vector<ColumnInfo> &columns)
{
    QSqlRecord r;
    for (const ColumnInfo &c : columns)
        r.append(makeField(c));
    return r;
}

// The engine may hand back a value in a neighbouring type (an expression's
// whole result as an integer in a Double column, say); clients rely on the
// field's type.
QVariant toFieldType(const QVariant &v, QMetaType type)
{
    // The common case first: the engine's value is already of the field's type.
    if (v.metaType() == type)
        return v;
    if (!v.isValid() || v.isNull())
        return QVariant(type);
    const int from = v.metaType().id();
    switch (type.id()) {
    case QMetaType::Int:
        if (from == QMetaType::LongLong || from == QMetaType::Double)
            return QVariant(int(v.toLongLong()));
        return QVariant(v.toInt());
    case QMetaType::LongLong:
        if (from == QMetaType::LongLong)
            return v;
        if (from == QMetaType::Double) {
            const double d = v.toDouble();
            // A fraction or an out-of-range value keeps its double rather than lose digits.
            if (std::trunc(d) == d && std::fabs(d) < 9.2e18)
                return QVariant(static_cast<qlonglong>(d));
            return v;
        }
        if (from == QMetaType::QString) {
            bool ok = false;
            const qlonglong n = v.toString().toLongLong(&ok);
            if (ok)
                return QVariant(n);
        }
        return v;
    case QMetaType::Double:
        if (from == QMetaType::Double)
            return v;
        // A whole number in a NUMBER column: read in place, no conversion lookup.
        if (from == QMetaType::LongLong)
            return QVariant(double(*static_cast<const qlonglong *>(v.constData())));
        if (from == QMetaType::Int)
            return QVariant(v.toDouble());
        if (from == QMetaType::QString) {
            bool ok = false;
            const double d = v.toString().toDouble(&ok);
            if (ok)
                return QVariant(d);
        }
        return v;
    case QMetaType::QString:
        if (from == QMetaType::QString)
            return v;
        if (from == QMetaType::LongLong)
            return QVariant(hostdb::numberToText(v.toLongLong()));
        if (from == QMetaType::Double)
            return QVariant(hostdb::numberToText(v.toDouble()));
        if (from == QMetaType::QDateTime)
            return QVariant(hostdb::dateToText(v.toDateTime()));
        if (from == QMetaType::QByteArray)
            return QVariant(QString::fromUtf8(v.toByteArray()));
        return QVariant(v.toString());
    case QMetaType::QDateTime:
        if (from == QMetaType::QDateTime)
            return v;
        if (from == QMetaType::QString && hostdb::looksLikeDate(v.toString()))
            return QVariant(hostdb::textToDate(v.toString()));
        return v;
    case QMetaType::QByteArray:
        if (from == QMetaType::QByteArray)
            return v;
        if (from == QMetaType::QString)
            return QVariant(v.toString().toUtf8());
        return v;
    default:
        return v;
    }
}

// The wall-clock reading of dt in the session's zone, as a plain local
// QDateTime (the engine stores DATEs as wall-clock text).
QDateTime toSessionWallClock(const QDateTime &dt, const QTimeZone &session)
{
    const QDateTime there = dt.toTimeZone(session);
    return QDateTime(there.date(), there.time());
}

// A DATE read back: the OCI driver fetches it as a TIMESTAMP WITH TIME ZONE
// in the session's zone, so the value carries that offset and the DATE's
// own wall-clock fields.
QDateTime fromSessionWallClock(const QDateTime &wall, const QTimeZone &session)
{
    const int offset = session.offsetFromUtc(QDateTime(wall.date(), wall.time(), session));
    return QDateTime(wall.date(), wall.time(), Qt::OffsetFromUTC, offset);
}

// A Qt value as the engine takes it: a NULL is an invalid QVariant. A date
// goes as the OCI driver sends it, a TIMESTAMP WITH TIME ZONE at the
// workstation's offset (a QDate is midnight there), which the server turns
// into the session's time zone to meet a DATE: the engine gets that
// wall-clock time.
QVariant toEngine(const QVariant &v, const QTimeZone &session)
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return QVariant(toSessionWallClock(QDateTime(v.toDate(), QTime(0, 0)), session));
    case QMetaType::QDateTime:
        return QVariant(toSessionWallClock(v.toDateTime(), session));
    default:
        return v;
    }
}

bool identChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

// Qt's generated statements (QSqlTableModel) use '?' placeholders, which
// Oracle does not know; they become :1, :2, ... so positional values fill
// them in order. Strings, quoted names and comments are left alone.
QString numberQuestionMarks(const QString &text)
{
    if (!text.contains(u'?'))
        return text;
    QString out;
    out.reserve(text.size() + 16);
    int count = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto copyUntil = [&](qsizetype end) {
        end = std::min(end, n);
        out += QStringView(text).mid(i, end - i);
        i = end;
    };
    while (i < n) {
        const QChar c = text[i];
        const QChar next = i + 1 < n ? text[i + 1] : QChar();
        if (c == u'\'' || c == u'"') {
            const qsizetype close = text.indexOf(c, i + 1);
            copyUntil(close < 0 ? n : close + 1);
        } else if ((c == u'q' || c == u'Q') && next == u'\'' && i + 2 < n
                   && (i == 0 || !identChar(text[i - 1]))) {
            // q'[...]' alternative quoting
            const QChar open = text[i + 2];
            QChar close = open;
            if (open == u'[') close = u']';
            else if (open == u'(') close = u')';
            else if (open == u'{') close = u'}';
            else if (open == u'<') close = u'>';
            const qsizetype end = text.indexOf(QString(close) + u'\'', i + 3);
            copyUntil(end < 0 ? n : end + 2);
        } else if (c == u'-' && next == u'-') {
            const qsizetype end = text.indexOf(u'\n', i);
            copyUntil(end < 0 ? n : end);
        } else if (c == u'/' && next == u'*') {
            const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            copyUntil(end < 0 ? n : end + 2);
        } else if (c == u'?') {
            out += u':' + QString::number(++count);
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// A statement's bind positions as the server counts them: in SQL every
// placeholder is a position of its own, repeated names included; in a PL/SQL
// block each distinct name is one position, in order of first appearance.
// The OCI driver binds the values Qt keeps per placeholder by position
// (OCIBindByPos in QOCIResultPrivate::bindValues), so a block that repeats a
// name gets more values than positions.
struct BindPositions {
    bool plsql = false;
    QStringList names;  // engine bind name per position
    QString engineText; // the text the engine runs
};

BindPositions bindPositionsOf(const QString &text)
{
    BindPositions p;
    p.engineText = text;
    std::vector<hostdb::Token> tokens;
    try {
        tokens = hostdb::tokenize(text);
    } catch (const DbError &) {
        return p; // the engine reports the unterminated text
    }
    QStringList occurrences;
    std::vector<std::pair<int, int>> spans;
    for (const hostdb::Token &t : tokens) {
        if (t.kind == hostdb::Tok::Bind) {
            occurrences << t.text;
            spans.emplace_back(t.pos, t.end);
        }
    }
    p.plsql = !tokens.empty() && tokens.front().kind == hostdb::Tok::Ident
              && (tokens.front().is("BEGIN") || tokens.front().is("DECLARE"));
    if (p.plsql) {
        for (const QString &name : std::as_const(occurrences))
            if (!p.names.contains(name))
                p.names << name;
        return p;
    }
    QStringList distinct;
    for (const QString &name : std::as_const(occurrences))
        if (!distinct.contains(name))
            distinct << name;
    if (distinct.size() == occurrences.size()) {
        p.names = occurrences;
        return p;
    }
    // A name repeated in SQL is bound once per occurrence: each occurrence
    // gets a name of its own for the engine.
    for (qsizetype i = qsizetype(spans.size()) - 1; i >= 0; --i)
        p.engineText.replace(spans[size_t(i)].first, spans[size_t(i)].second - spans[size_t(i)].first,
                             u':' + QString::number(i + 1));
    for (qsizetype i = 0; i < occurrences.size(); ++i)
        p.names << QString::number(i + 1);
    return p;
}

class HostdbResult : public QSqlResult {
public:
    explicit HostdbResult(const HostdbDriver *driver) : QSqlResult(driver) {}

protected:
    bool prepare(const QString &query) override
    {
        // Qt hands over its own rewrite; the statement runs as the caller wrote it.
        text_ = lastQuery().isEmpty() ? query : lastQuery();
        positions_ = bindPositionsOf(numberQuestionMarks(text_));
        clearRows();
        return true;
    }

    bool reset(const QString &query) override
    {
        text_ = query;
        positions_ = bindPositionsOf(numberQuestionMarks(text_));
        return run();
    }

    // The values are the ones Qt keeps per placeholder it found in the text,
    // matched by exact spelling; a spelling bound under another name stays NULL.
    bool exec() override { return run(); }

    // Every bound value is a list (or a scalar used for every row); the
    // statement runs once per row, counted as one statement like an array bind.
    bool execBatch(bool) override
    {
        const QVariantList &values = boundValues();
        qsizetype rows = -1;
        bool sameLength = true;
        for (const QVariant &v : values) {
            if (v.metaType().id() != QMetaType::QVariantList)
                continue;
            const qsizetype n = v.toList().size();
            sameLength = sameLength && (rows < 0 || rows == n);
            rows = n;
        }
        if (!sameLength) {
            setLastError(QSqlError(QStringLiteral("Unable to execute batch"),
                                   QStringLiteral("bound lists differ in length"),
                                   QSqlError::StatementError));
            return false;
        }
        if (rows < 0)
            rows = 1;
        if (!begin())
            return false;
        qint64 affected = 0;
        for (qsizetype row = 0; row < rows; ++row) {
            hostdb::Binds binds;
            if (!bind(values, row, &binds) || !execute(binds))
                return false;
            if (result_.rowsAffected > 0)
                affected += result_.rowsAffected;
        }
        result_.rowsAffected = affected;
        return finish();
    }

    QVariant data(int i) override
    {
        const int row = at();
        if (row < 0 || size_t(row) >= result_.rowCount() || i < 0 || size_t(i) >= types_.size())
            return QVariant();
        const QVariant made = result_.value(size_t(row), i);
        // A NULL is handed out as the field type's null, made once per column.
        if (!made.isValid())
            return nulls_[size_t(i)];
        // Most values come from the engine in their final form already.
        if (made.metaType() == types_[size_t(i)] && (!dates_[size_t(i)] || made.metaType().id() == QMetaType::QDateTime))
            return made;
        QVariant v = toFieldType(made, types_[size_t(i)]);
        if (dates_[size_t(i)] && v.metaType().id() == QMetaType::QDateTime) {
            const QDateTime wall = v.toDateTime();
            if (fixedOffset_)
                return QVariant(QDateTime(wall.date(), wall.time(), Qt::OffsetFromUTC, *fixedOffset_));
            return QVariant(fromSessionWallClock(wall, zone_));
        }
        return v;
    }

    bool isNull(int i) override
    {
        const int row = at();
        if (row < 0 || size_t(row) >= result_.rowCount())
            return true;
        return result_.isNull(size_t(row), i);
    }

    bool fetch(int i) override
    {
        if (!isActive() || !isSelect() || i < 0)
            return false;
        if (size_t(i) >= result_.rowCount()) {
            // The server failed producing this row: the fetch reports it.
            if (size_t(i) == result_.rowCount() && result_.rowErrorCode != 0)
                setLastError(QSqlError(QStringLiteral("Unable to goto next"), result_.rowErrorText,
                                       QSqlError::StatementError, QString::number(result_.rowErrorCode)));
            return false;
        }
        if (!fetched_[size_t(i)]) {
            const size_t batch = size_t(i) / size_t(batchSize_);
            const bool startsBatch = !batchStarted_[batch];
            if (HostdbDriver *d = hostDriver()) {
                QSqlError error;
                if (!d->countRow(startsBatch, &error)) {
                    setLastError(error);
                    return false;
                }
            }
            batchStarted_[batch] = true;
            fetched_[size_t(i)] = true;
        }
        setAt(i);
        return true;
    }

    bool fetchFirst() override { return fetch(0); }
    bool fetchLast() override
    {
        // Reaching the last row reads every row before it, failure included.
        const int last = int(result_.rowCount()) - 1;
        if (result_.rowErrorCode != 0) {
            fetch(last + 1);
            return false;
        }
        return fetch(last);
    }

    // The OCI driver cannot tell a query's size before reading it.
    int size() override { return -1; }
    int numRowsAffected() override { return isSelect() ? -1 : int(result_.rowsAffected); }
    QSqlRecord record() const override { return isSelect() ? record_ : QSqlRecord(); }

    void detachFromResultSet() override { clearRows(); }

private:
    HostdbDriver *hostDriver() const
    {
        return static_cast<HostdbDriver *>(const_cast<QSqlDriver *>(driver()));
    }

    void clearRows()
    {
        result_ = hostdb::Result();
        record_ = QSqlRecord();
        types_.clear();
        nulls_.clear();
        dates_.clear();
        fetched_.clear();
        batchStarted_.clear();
    }

    // A statement's round trip: counted even when the server rejects it.
    bool begin()
    {
        clearRows();
        setSelect(false);
        setActive(false);
        setAt(QSql::BeforeFirstRow);
        HostdbDriver *d = hostDriver();
        if (!d || !d->session()) {
            setLastError(makeError(QStringLiteral("Unable to execute statement"),
                                   DbError(kNotConnected, QStringLiteral("not connected to ORACLE")),
                                   QSqlError::ConnectionError));
            return false;
        }
        QSqlError error;
        if (!d->countStatement(text_, &error)) {
            setLastError(error);
            return false;
        }
        return true;
    }

    // Qt's values by position against the server's positions; more values
    // than positions fail as ORA-01036 does, fewer as ORA-01008.
    bool bind(const QVariantList &values, qsizetype row, hostdb::Binds *binds)
    {
        const qsizetype positions = positions_.names.size();
        if (values.size() != positions) {
            const DbError e = values.size() > positions
                                  ? DbError(1036, QStringLiteral("illegal variable name/number"))
                                  : DbError(1008, QStringLiteral("not all variables bound"));
            setLastError(makeError(QStringLiteral("Unable to execute statement"), e, QSqlError::StatementError));
            return false;
        }
        const QTimeZone zone = hostDriver()->session()->timeZone();
        for (qsizetype j = 0; j < positions; ++j) {
            const QVariant &v = values[j];
            const QVariant element = v.metaType().id() == QMetaType::QVariantList ? v.toList().value(row) : v;
            binds->named.insert(positions_.names[j], toEngine(element, zone));
        }
        return true;
    }

    bool execute(const hostdb::Binds &binds)
    {
        QSqlError error;
        hostdb::Session *session = hostDriver()->session();
        // The engine makes each value in the field's type at once.
        hostdb::ValueForm form;
        form.numbersAsDouble = numericalPrecisionPolicy() == QSql::LowPrecisionDouble;
        form.datesWithOffset = true;
        // ... when the client reads it, and only then.
        form.whenRead = true;
        session->setValueForm(form);
        const bool ok = guarded(QStringLiteral("Unable to execute statement"),
                                QSqlError::StatementError, &error,
                                [&] { result_ = session->execute(positions_.engineText, binds, /*deferRowErrors=*/true); });
        if (!ok) {
            clearRows();
            setLastError(error);
        }
        return ok;
    }

    bool finish()
    {
        const QSql::NumericalPrecisionPolicy policy = numericalPrecisionPolicy();
        record_ = QSqlRecord();
        types_.clear();
        nulls_.clear();
        dates_.clear();
        for (const ColumnInfo &c : result_.columns) {
            record_.append(makeResultField(c, policy));
            types_.push_back(valueType(c, policy));
            nulls_.push_back(QVariant(fieldType(c, policy)));
            dates_.push_back(c.kind == ColumnKind::Date);
        }
        zone_ = hostDriver()->session()->timeZone();
        fixedOffset_.reset();
        if (!zone_.hasDaylightTime())
            fixedOffset_ = zone_.offsetFromUtc(QDateTime::currentDateTimeUtc());
        fetched_.assign(result_.rowCount(), false);
        batchSize_ = std::max(1, hostDriver()->fetchBatch());
        batchStarted_.assign(result_.rowCount() / size_t(batchSize_) + 1, false);
        // The first rows come back with the statement, as the OCI driver's
        // prefetch brings them with the execute call.
        batchStarted_[0] = true;
        setSelect(result_.isQuery);
        setActive(true);
        return true;
    }

    bool run()
    {
        hostdb::Binds binds;
        return begin() && bind(boundValues(), 0, &binds) && execute(binds) && finish();
    }

    QString text_;
    BindPositions positions_;
    hostdb::Result result_;
    QSqlRecord record_;
    std::vector<QMetaType> types_;
    std::vector<QVariant> nulls_;
    std::vector<bool> dates_;
    QTimeZone zone_;
    std::optional<int> fixedOffset_;
    std::vector<bool> fetched_;
    std::vector<bool> batchStarted_;
    int batchSize_ = HostdbDriver::kFetchBatch;
};

} // namespace

namespace {
// What a fault's text selects a commit or a rollback by.
const QString kCommitText = QStringLiteral("COMMIT");
const QString kRollbackText = QStringLiteral("ROLLBACK");
} // namespace

HostdbDriver::HostdbDriver(QObject *parent) : QSqlDriver(parent) {}

HostdbDriver::~HostdbDriver() = default;

bool HostdbDriver::hasFeature(DriverFeature f) const
{
    switch (f) {
    case Transactions:
    case BLOB:
    case Unicode:
    case PreparedQueries:
    case NamedPlaceholders:
    case PositionalPlaceholders:
    case BatchOperations:
        return true;
    default:
        return false;
    }
}

bool HostdbDriver::open(const QString &db, const QString &user, const QString &password,
                        const QString &, int, const QString &connOpts)
{
    if (isOpen())
        close();

    fetchBatch_ = kFetchBatch;
    bool latencySet = false;
    bool faultSet = false;
    for (const QString &opt : connOpts.split(u';', Qt::SkipEmptyParts)) {
        const QString key = opt.section(u'=', 0, 0).trimmed().toUpper();
        const QString value = opt.section(u'=', 1).trimmed();
        bool ok = false;
        const int n = value.toInt(&ok);
        if (key == QLatin1String("HOSTDB_LATENCY_MS") && ok) {
            setLatencyMs(n);
            latencySet = true;
        } else if (key == QLatin1String("HOSTDB_BUSY_TIMEOUT_MS") && ok) {
            busyTimeoutMs_ = std::max(0, n);
        } else if (key == QLatin1String("OCI_ATTR_PREFETCH_ROWS") && ok && n >= 1) {
            fetchBatch_ = n;
        } else if (key == QLatin1String("OCI_ATTR_PREFETCH_MEMORY") && ok) {
            // Rows, not bytes, bound a batch here.
        } else if (key == QLatin1String("HOSTDB_FAULT")) {
            setFault(value);
            faultSet = true;
        } else {
            // Values are not shown: an option may carry a secret.
            qWarning("HOSTDB: ignoring connect option %s", qPrintable(key));
        }
    }
    if (!faultSet)
        setFault(qEnvironmentVariable("HOSTDB_FAULT"));
    if (!latencySet) {
        bool ok = false;
        const int n = qEnvironmentVariableIntValue("HOSTDB_LATENCY_MS", &ok);
        if (ok)
            setLatencyMs(n);
    }

    QSqlError error;
    const bool ok = guarded(QStringLiteral("Unable to open database"), QSqlError::ConnectionError,
                            &error, [&] {
                                session_ = hostdb::Session::open(db, user, password);
                                if (busyTimeoutMs_ >= 0)
                                    session_->setBusyTimeout(busyTimeoutMs_);
                            });
    if (!ok) {
        session_.reset();
        setLastError(error);
        setOpenError(true);
        return false;
    }
    setOpen(true);
    setOpenError(false);
    return true;
}

// A value set before open is used by open unless the connect option gives one.
void HostdbDriver::setBusyTimeoutMs(int ms)
{
    busyTimeoutMs_ = std::max(0, ms);
    if (session_)
        session_->setBusyTimeout(busyTimeoutMs_);
}

void HostdbDriver::close()
{
    session_.reset();
    setOpen(false);
    setOpenError(false);
}

QSqlResult *HostdbDriver::createResult() const
{
    return new HostdbResult(this);
}

bool HostdbDriver::beginTransaction()
{
    QSqlError error;
    if (!session_ || !guarded(QStringLiteral("Unable to begin transaction"),
                              QSqlError::TransactionError, &error,
                              [&] { session_->beginTransaction(); })) {
        setLastError(error);
        return false;
    }
    return true;
}

// Commit and rollback are round trips of their own. A commit an injected
// fault refuses rolls the transaction back, as a failed commit does.
bool HostdbDriver::commitTransaction()
{
    QSqlError error;
    if (session_ && !roundTrip(&kCommitText, &error)) {
        QSqlError ignored;
        guarded({}, QSqlError::TransactionError, &ignored, [&] { session_->rollback(); });
        setLastError(QSqlError(QStringLiteral("Unable to commit transaction"), error.databaseText(),
                               QSqlError::TransactionError, error.nativeErrorCode()));
        return false;
    }
    if (!session_ || !guarded(QStringLiteral("Unable to commit transaction"),
                              QSqlError::TransactionError, &error,
                              [&] { session_->commit(); })) {
        setLastError(error);
        return false;
    }
    return true;
}

bool HostdbDriver::rollbackTransaction()
{
    QSqlError error;
    if (session_ && !roundTrip(&kRollbackText, &error)) {
        setLastError(QSqlError(QStringLiteral("Unable to rollback transaction"), error.databaseText(),
                               QSqlError::TransactionError, error.nativeErrorCode()));
        return false;
    }
    if (!session_ || !guarded(QStringLiteral("Unable to rollback transaction"),
                              QSqlError::TransactionError, &error,
                              [&] { session_->rollback(); })) {
        setLastError(error);
        return false;
    }
    return true;
}

QStringList HostdbDriver::tables(QSql::TableType type) const
{
    QStringList names;
    if (!session_ || !(type & QSql::Tables))
        return names;
    QSqlError ignored;
    guarded({}, QSqlError::UnknownError, &ignored, [&] { names = session_->tables(); });
    return names;
}

QSqlRecord HostdbDriver::record(const QString &tableName) const
{
    std::vector<ColumnInfo> columns;
    QSqlError ignored;
    if (session_)
        guarded({}, QSqlError::UnknownError, &ignored,
                [&] { columns = session_->tableColumns(tableName); });
    return makeRecord(columns);
}

QSqlIndex HostdbDriver::primaryIndex(const QString &tableName) const
{
    QSqlIndex index(tableName);
    if (!session_)
        return index;
    std::vector<ColumnInfo> columns;
    QStringList keys;
    QSqlError ignored;
    guarded({}, QSqlError::UnknownError, &ignored, [&] {
        columns = session_->tableColumns(tableName);
        keys = session_->primaryKey(tableName);
    });
    for (const QString &key : std::as_const(keys)) {
        for (const ColumnInfo &c : columns) {
            if (c.name.compare(key, Qt::CaseInsensitive) == 0) {
                index.append(makeField(c));
                break;
            }
        }
    }
    return index;
}

QString HostdbDriver::escapeIdentifier(const QString &identifier, IdentifierType type) const
{
    if (identifier.isEmpty() || isIdentifierEscaped(identifier, type))
        return identifier;
    // SCHEMA.TABLE quotes each part.
    QStringList parts = identifier.split(u'.');
    for (QString &part : parts)
        part = u'"' + part.replace(u'"', QLatin1String("\"\"")) + u'"';
    return parts.join(u'.');
}

QString HostdbDriver::formatValue(const QSqlField &field, bool trimStrings) const
{
    if (field.isNull())
        return QStringLiteral("NULL");
    const QVariant v = field.value();
    const auto date = [](const QDateTime &dt) {
        return QStringLiteral("TO_DATE('%1','YYYY-MM-DD HH24:MI:SS')")
            .arg(dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    };
    switch (field.metaType().id()) {
    case QMetaType::QDateTime:
        return date(v.toDateTime());
    case QMetaType::QDate:
        return date(QDateTime(v.toDate(), QTime(0, 0)));
    case QMetaType::QString: {
        QString s = v.toString();
        if (trimStrings) {
            while (!s.isEmpty() && s.back().isSpace())
                s.chop(1);
        }
        return u'\'' + s.replace(u'\'', QLatin1String("''")) + u'\'';
    }
    case QMetaType::QByteArray:
        return QStringLiteral("HEXTORAW('%1')").arg(QString::fromLatin1(v.toByteArray().toHex().toUpper()));
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return QSqlDriver::formatValue(field, trimStrings);
    }
}

QVariant HostdbDriver::handle() const
{
    return QVariant::fromValue<void *>(session_.get());
}

void HostdbDriver::resetCounters()
{
    statements_ = 0;
    rows_ = 0;
    roundTrips_ = 0;
}

namespace {

// What the server says for the codes tests usually inject.
QString faultMessage(int code)
{
    switch (code) {
    case 1: return QStringLiteral("unique constraint violated");
    case 54: return QStringLiteral("resource busy and acquire with NOWAIT specified or timeout expired");
    case 60: return QStringLiteral("deadlock detected while waiting for resource");
    case 942: return QStringLiteral("table or view does not exist");
    case 1013: return QStringLiteral("user requested cancel of current operation");
    case 1400: return QStringLiteral("cannot insert NULL");
    case 1427: return QStringLiteral("single-row subquery returns more than one row");
    case 1722: return QStringLiteral("invalid number");
    case 2291: return QStringLiteral("integrity constraint violated - parent key not found");
    case 2292: return QStringLiteral("integrity constraint violated - child record found");
    case 3113: return QStringLiteral("end-of-file on communication channel");
    case 3114: return QStringLiteral("not connected to ORACLE");
    default: return QStringLiteral("injected failure");
    }
}

} // namespace

void HostdbDriver::setFault(const QString &rule)
{
    faultRule_ = rule.trimmed();
    fault_ = Fault();
    if (faultRule_.isEmpty())
        return;
    fault_.armed = true;
    static const QRegularExpression re(
        QStringLiteral("^ORA-(\\d{1,5})(?::\\s*([^@]*))?@(trip|text)=(.+)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(faultRule_);
    bool ok = m.hasMatch();
    if (ok) {
        fault_.code = m.captured(1).toInt();
        fault_.message = m.captured(2).trimmed();
        if (fault_.message.isEmpty())
            fault_.message = faultMessage(fault_.code);
        if (m.captured(3).compare(QLatin1String("trip"), Qt::CaseInsensitive) == 0) {
            const qlonglong n = m.captured(4).trimmed().toLongLong(&ok);
            ok = ok && n >= 1;
            fault_.trip = n - 1;
        } else {
            fault_.text = m.captured(4);
        }
    }
    fault_.invalid = !ok;
}

bool HostdbDriver::countStatement(const QString &text, QSqlError *error)
{
    ++statements_;
    return roundTrip(&text, error);
}

bool HostdbDriver::countRow(bool startsBatch, QSqlError *error)
{
    ++rows_;
    // Rows of a started batch are already on the client.
    return !startsBatch || roundTrip(nullptr, error);
}

namespace {

// A statement as the trace shows it: on one line, shortened, and never with
// a password (SET ROLE ... IDENTIFIED BY, quoted or not, closed or not).
QString tracedText(const QString &text)
{
    static const QRegularExpression password(QStringLiteral("(\\bIDENTIFIED\\s+BY\\s+)(\"[^\"]*\"?|\\S+)"),
                                             QRegularExpression::CaseInsensitiveOption);
    QString shown = text;
    shown.replace(password, QStringLiteral("\\1***"));
    return shown.simplified().left(110);
}

} // namespace

bool HostdbDriver::roundTrip(const QString *text, QSqlError *error)
{
    ++roundTrips_;
    // Which statements an operation sends, for the benches' counts.
    static const bool trace = qEnvironmentVariableIsSet("HOSTDB_TRACE");
    if (trace)
        std::fprintf(stderr, "hostdb trip %lld: %s\n", roundTrips_,
                     text ? qPrintable(tracedText(*text)) : "(next rows)");
    if (latencyMs_ > 0)
        QThread::msleep(static_cast<unsigned long>(latencyMs_));
    if (!fault_.armed)
        return true;
    if (fault_.invalid) {
        *error = QSqlError(QStringLiteral("Unable to execute statement"),
                           QStringLiteral("HOSTDB_FAULT not understood: %1").arg(faultRule_),
                           QSqlError::StatementError);
        return false;
    }
    bool hit = false;
    if (fault_.trip >= 0) {
        hit = fault_.trip == 0;
        if (hit)
            fault_.armed = false; // once
        else
            --fault_.trip;
    } else {
        hit = text && text->contains(fault_.text, Qt::CaseInsensitive);
    }
    if (!hit)
        return true;
    *error = makeError(text ? QStringLiteral("Unable to execute statement") : QStringLiteral("Unable to goto next"),
                       DbError(fault_.code, fault_.message), QSqlError::StatementError);
    return false;
}
