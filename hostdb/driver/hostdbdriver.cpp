#include "hostdbdriver.h"

#include "hostdb/engine/error.h"
#include "hostdb/engine/functions.h"
#include "hostdb/engine/session.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlRecord>
#include <QSqlResult>
#include <QThread>
#include <algorithm>
#include <cmath>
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

QMetaType fieldType(const ColumnInfo &c)
{
    switch (c.kind) {
    case ColumnKind::Number:
        // Whole numbers that fit 64 bits come out as integers, as the OCI driver does.
        if (c.scale == 0 && c.precision >= 1 && c.precision <= 18)
            return QMetaType::fromType<qlonglong>();
        return QMetaType::fromType<double>();
    case ColumnKind::Text:
        return QMetaType::fromType<QString>();
    case ColumnKind::Date:
        return QMetaType::fromType<QDateTime>();
    case ColumnKind::Blob:
        return QMetaType::fromType<QByteArray>();
    }
    return QMetaType::fromType<QString>();
}

QSqlField makeField(const ColumnInfo &c)
{
    QSqlField f(c.name, fieldType(c), c.table);
    f.setLength(c.length >= 0 ? c.length : c.precision);
    f.setPrecision(c.scale);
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

// A Qt value as the engine takes it: a NULL is an invalid QVariant and a
// DATE always has a time of day.
QVariant toEngine(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    if (v.metaType().id() == QMetaType::QDate)
        return QVariant(QDateTime(v.toDate(), QTime(0, 0)));
    return v;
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

class HostdbResult : public QSqlResult {
public:
    explicit HostdbResult(const HostdbDriver *driver) : QSqlResult(driver) {}

protected:
    bool prepare(const QString &query) override
    {
        // Qt hands over its own rewrite; the statement runs as the caller wrote it.
        const QString original = lastQuery().isEmpty() ? query : lastQuery();
        text_ = numberQuestionMarks(original);
        named_.clear();
        positional_.clear();
        clearRows();
        return true;
    }

    void bindValue(const QString &placeholder, const QVariant &val, QSql::ParamType type) override
    {
        QSqlResult::bindValue(placeholder, val, type);
        QString name = placeholder.trimmed();
        if (name.startsWith(u':'))
            name.remove(0, 1);
        named_.insert(name.toUpper(), val);
    }

    void bindValue(int pos, const QVariant &val, QSql::ParamType type) override
    {
        QSqlResult::bindValue(pos, val, type);
        if (pos < 0)
            return;
        while (positional_.size() <= pos)
            positional_.append(QVariant());
        positional_[pos] = val;
    }

    bool reset(const QString &query) override
    {
        text_ = query;
        named_.clear();
        positional_.clear();
        return run({});
    }

    bool exec() override
    {
        hostdb::Binds binds;
        for (auto it = named_.cbegin(); it != named_.cend(); ++it)
            binds.named.insert(it.key(), toEngine(it.value()));
        for (const QVariant &v : std::as_const(positional_))
            binds.positional.append(toEngine(v));
        return run(binds);
    }

    // Every bound value is a list (or a scalar used for every row); the
    // statement runs once per row, counted as one statement like an array bind.
    bool execBatch(bool) override
    {
        qsizetype rows = -1;
        auto measure = [&rows](const QVariant &v) {
            if (v.metaType().id() != QMetaType::QVariantList)
                return true;
            const qsizetype n = v.toList().size();
            if (rows >= 0 && rows != n)
                return false;
            rows = n;
            return true;
        };
        bool sameLength = true;
        for (const QVariant &v : std::as_const(named_))
            sameLength = measure(v) && sameLength;
        for (const QVariant &v : std::as_const(positional_))
            sameLength = measure(v) && sameLength;
        if (!sameLength) {
            setLastError(QSqlError(QStringLiteral("Unable to execute batch"),
                                   QStringLiteral("bound lists differ in length"),
                                   QSqlError::StatementError));
            return false;
        }
        if (rows < 0)
            rows = 1;
        auto element = [](const QVariant &v, qsizetype row) {
            if (v.metaType().id() != QMetaType::QVariantList)
                return toEngine(v);
            return toEngine(v.toList().at(row));
        };

        if (!begin())
            return false;
        qint64 affected = 0;
        for (qsizetype row = 0; row < rows; ++row) {
            hostdb::Binds binds;
            for (auto it = named_.cbegin(); it != named_.cend(); ++it)
                binds.named.insert(it.key(), element(it.value(), row));
            for (const QVariant &v : std::as_const(positional_))
                binds.positional.append(element(v, row));
            if (!execute(binds))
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
        if (row < 0 || size_t(row) >= result_.rows.size() || i < 0 || size_t(i) >= types_.size())
            return QVariant();
        const QVariantList &values = result_.rows[size_t(row)];
        // A NULL is handed out as the field type's null, made once per column.
        if (i >= values.size() || !values[i].isValid())
            return nulls_[size_t(i)];
        return toFieldType(values[i], types_[size_t(i)]);
    }

    bool isNull(int i) override
    {
        const int row = at();
        if (row < 0 || size_t(row) >= result_.rows.size())
            return true;
        const QVariantList &values = result_.rows[size_t(row)];
        return i < 0 || i >= values.size() || !values[i].isValid() || values[i].isNull();
    }

    bool fetch(int i) override
    {
        if (!isActive() || !isSelect() || i < 0 || size_t(i) >= result_.rows.size())
            return false;
        if (!fetched_[size_t(i)]) {
            fetched_[size_t(i)] = true;
            const size_t batch = size_t(i) / HostdbDriver::kFetchBatch;
            const bool startsBatch = !batchStarted_[batch];
            batchStarted_[batch] = true;
            if (HostdbDriver *d = hostDriver())
                d->countRow(startsBatch);
        }
        setAt(i);
        return true;
    }

    bool fetchFirst() override { return fetch(0); }
    bool fetchLast() override { return fetch(int(result_.rows.size()) - 1); }

    int size() override { return isSelect() ? int(result_.rows.size()) : -1; }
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
        d->countStatement();
        return true;
    }

    bool execute(const hostdb::Binds &binds)
    {
        QSqlError error;
        hostdb::Session *session = hostDriver()->session();
        const bool ok = guarded(QStringLiteral("Unable to execute statement"),
                                QSqlError::StatementError, &error,
                                [&] { result_ = session->execute(text_, binds); });
        if (!ok) {
            clearRows();
            setLastError(error);
        }
        return ok;
    }

    bool finish()
    {
        record_ = makeRecord(result_.columns);
        // Read once: a field of the record is a copy each time it is asked for.
        types_.clear();
        nulls_.clear();
        for (int i = 0; i < record_.count(); ++i) {
            types_.push_back(record_.field(i).metaType());
            nulls_.push_back(QVariant(types_.back()));
        }
        fetched_.assign(result_.rows.size(), false);
        batchStarted_.assign(result_.rows.size() / HostdbDriver::kFetchBatch + 1, false);
        setSelect(result_.isQuery);
        setActive(true);
        return true;
    }

    bool run(const hostdb::Binds &binds)
    {
        return begin() && execute(binds) && finish();
    }

    QString text_;
    QHash<QString, QVariant> named_; // upper case, no colon
    QVariantList positional_;
    hostdb::Result result_;
    QSqlRecord record_;
    std::vector<QMetaType> types_;
    std::vector<QVariant> nulls_;
    std::vector<bool> fetched_;
    std::vector<bool> batchStarted_;
};

} // namespace

HostdbDriver::HostdbDriver(QObject *parent) : QSqlDriver(parent) {}

HostdbDriver::~HostdbDriver() = default;

bool HostdbDriver::hasFeature(DriverFeature f) const
{
    switch (f) {
    case Transactions:
    case QuerySize:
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

    bool latencySet = false;
    int busyTimeout = -1;
    for (const QString &opt : connOpts.split(u';', Qt::SkipEmptyParts)) {
        const QString key = opt.section(u'=', 0, 0).trimmed().toUpper();
        const QString value = opt.section(u'=', 1).trimmed();
        bool ok = false;
        const int n = value.toInt(&ok);
        if (key == QLatin1String("HOSTDB_LATENCY_MS") && ok) {
            setLatencyMs(n);
            latencySet = true;
        } else if (key == QLatin1String("HOSTDB_BUSY_TIMEOUT_MS") && ok) {
            busyTimeout = n;
        } else {
            // Values are not shown: an option may carry a secret.
            qWarning("HOSTDB: ignoring connect option %s", qPrintable(key));
        }
    }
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
                                if (busyTimeout >= 0)
                                    session_->setBusyTimeout(busyTimeout);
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

bool HostdbDriver::commitTransaction()
{
    QSqlError error;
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

void HostdbDriver::countStatement()
{
    ++statements_;
    roundTrip();
}

void HostdbDriver::countRow(bool startsBatch)
{
    ++rows_;
    if (startsBatch)
        roundTrip();
}

void HostdbDriver::roundTrip()
{
    ++roundTrips_;
    if (latencyMs_ > 0)
        QThread::msleep(static_cast<unsigned long>(latencyMs_));
}
