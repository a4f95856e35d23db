#include "functions.h"

#include "error.h"
#include "oraformat.h"

#include <QByteArray>
#include <QHash>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <vector>

namespace hostdb {

// ---------------------------------------------------------------------------
// Shared value helpers

bool looksLikeDate(const QString &text) { return OraDate::fromStored(text).has_value(); }

QString dateToText(const QDateTime &dt)
{
    if (!dt.isValid())
        return QString();
    const QDate d = dt.date();
    const QTime t = dt.time();
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                             t.second());
}

QDateTime textToDate(const QString &text)
{
    const auto date = OraDate::fromStored(text);
    if (!date)
        return QDateTime();
    // A DATE carries no zone: hand it out as wall-clock local time, as Qt's
    // Oracle driver does.
    return QDateTime(date->date(), QTime(0, 0).addSecs(date->seconds));
}

QString numberToText(double value, QChar decimal)
{
    if (std::isnan(value))
        return QStringLiteral("Nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Inf") : QStringLiteral("-Inf");
    return DecimalDigits::of(value).toText(decimal);
}

QString numberToText(qint64 value) { return QString::number(value); }

namespace {

// Oracle error codes only these functions raise.
enum : int {
    ORA_INVALID_ARGUMENT_COUNT = 909,
    ORA_INCONSISTENT_DATATYPES = 932,
    ORA_DATE_PLUS_DATE = 975,
    ORA_ARGUMENT_OUT_OF_RANGE = 1428,
    ORA_YEAR_RANGE = 1841,
    ORA_INVALID_NLS_PARAMETER = 12702,
    ORA_TRIM_SET = 30001,
};

// Longest result LPAD/RPAD build, as in PL/SQL's VARCHAR2.
constexpr qint64 kMaxPadLength = 32767;

// ---------------------------------------------------------------------------
// Values as Oracle sees them

enum class Kind { Null, Number, Text, Date, Blob };

struct Value {
    Kind kind = Kind::Null;
    OraNumber number;
    QString text;
    OraDate date;
    QByteArray blob;

    bool isNull() const { return kind == Kind::Null; }
};

Value readValue(sqlite3_value *v)
{
    Value r;
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        r.kind = Kind::Number;
        r.number = OraNumber::fromInt(sqlite3_value_int64(v));
        break;
    case SQLITE_FLOAT:
        r.kind = Kind::Number;
        r.number = OraNumber::raw(sqlite3_value_double(v));
        break;
    case SQLITE_TEXT: {
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(v));
        const int size = sqlite3_value_bytes(v);
        if (size == 0)
            break; // '' is NULL
        r.text = QString::fromUtf8(bytes, size);
        if (const auto date = OraDate::fromStored(r.text)) {
            r.kind = Kind::Date;
            r.date = *date;
        } else {
            r.kind = Kind::Text;
        }
        break;
    }
    case SQLITE_BLOB: {
        const int size = sqlite3_value_bytes(v);
        if (size == 0)
            break;
        r.kind = Kind::Blob;
        r.blob = QByteArray(static_cast<const char *>(sqlite3_value_blob(v)), size);
        break;
    }
    default:
        break;
    }
    return r;
}

const char *typeName(Kind kind)
{
    switch (kind) {
    case Kind::Number: return "NUMBER";
    case Kind::Date: return "DATE";
    case Kind::Blob: return "BINARY";
    default: return "CHAR";
    }
}

[[noreturn]] void inconsistent(const char *expected, Kind got)
{
    raise(ORA_INCONSISTENT_DATATYPES, QStringLiteral("inconsistent datatypes: expected %1 got %2")
                                          .arg(QLatin1String(expected), QLatin1String(typeName(got))));
}

[[noreturn]] void invalidNumber() { raise(ORA_INVALID_NUMBER, QStringLiteral("invalid number")); }

// A whole-number argument (position, length, count): truncated, and kept
// far from the limits of 64-bit arithmetic.
qint64 wholeArg(const OraNumber &n)
{
    constexpr qint64 limit = qint64(1) << 53;
    if (n.isInt)
        return std::clamp(n.i, -limit, limit);
    return qint64(std::clamp(std::trunc(n.d), -double(limit), double(limit)));
}

// NLS parameters given as a function's last argument, e.g.
// "NLS_NUMERIC_CHARACTERS = ',.' NLS_CURRENCY = 'EUR'".
struct NlsParams {
    QString numericCharacters;
    QString currency;
    bool hasCurrency = false;
    QString isoCurrency; // the code, e.g. "BRL"
};

[[noreturn]] void invalidNls()
{
    raise(ORA_INVALID_NLS_PARAMETER, QStringLiteral("invalid NLS parameter string used in SQL function"));
}

NlsParams parseNlsParams(const QString &text)
{
    NlsParams params;
    const int n = int(text.size());
    int i = 0;
    const auto skipBlanks = [&] {
        while (i < n && text[i].isSpace())
            ++i;
    };
    while (true) {
        skipBlanks();
        if (i >= n)
            break;
        const int nameStart = i;
        while (i < n && (text[i].isLetter() || text[i] == QLatin1Char('_')))
            ++i;
        const QString name = text.mid(nameStart, i - nameStart).toUpper();
        skipBlanks();
        if (name.isEmpty() || i >= n || text[i] != QLatin1Char('='))
            invalidNls();
        ++i;
        skipBlanks();
        QString value;
        if (i < n && text[i] == QLatin1Char('\'')) {
            ++i;
            while (true) {
                if (i >= n)
                    invalidNls();
                if (text[i] == QLatin1Char('\'')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('\'')) {
                        value += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
        } else {
            while (i < n && !text[i].isSpace())
                value += text[i++];
        }

        if (name == QLatin1String("NLS_NUMERIC_CHARACTERS")) {
            static const QString forbidden = QStringLiteral("0123456789+-<>");
            if (value.size() != 2 || value[0] == value[1] || forbidden.contains(value[0]) || forbidden.contains(value[1]))
                invalidNls();
            params.numericCharacters = value;
        } else if (name == QLatin1String("NLS_CURRENCY")) {
            params.currency = value;
            params.hasCurrency = true;
        } else if (name == QLatin1String("NLS_ISO_CURRENCY")) {
            params.isoCurrency = isoCurrencyOf(value);
            if (params.isoCurrency.isEmpty())
                invalidNls();
        } else if (name == QLatin1String("NLS_DATE_LANGUAGE")) {
            const QString language = value.toUpper();
            if (language != QLatin1String("AMERICAN") && language != QLatin1String("ENGLISH"))
                unsupported(QStringLiteral("NLS_DATE_LANGUAGE %1").arg(value));
        } else if (name == QLatin1String("NLS_CALENDAR")) {
            if (value.toUpper() != QLatin1String("GREGORIAN"))
                unsupported(QStringLiteral("NLS_CALENDAR %1").arg(value));
        } else {
            invalidNls();
        }
    }
    return params;
}

// ---------------------------------------------------------------------------
// One invocation of a function: its arguments, conversions and result.

class Call {
public:
    Call(sqlite3_context *ctx, int argc, sqlite3_value **argv, FunctionHost *host) : ctx_(ctx), host_(host)
    {
        args_.reserve(size_t(argc));
        for (int k = 0; k < argc; ++k)
            args_.push_back(readValue(argv[k]));
    }
    // A step of a longer evaluation: the result goes to `result`, read back as
    // SQLite would hand it to the next function.
    Call(std::vector<Value> args, FunctionHost *host, Value *result) : ctx_(nullptr), host_(host), args_(std::move(args)), result_(result) {}

    int count() const { return int(args_.size()); }
    const Value &arg(int k) const { return args_[size_t(k)]; }
    bool hasArg(int k) const { return k < count(); }
    bool anyNull() const
    {
        return std::any_of(args_.begin(), args_.end(), [](const Value &v) { return v.isNull(); });
    }
    FunctionHost *host() const { return host_; }

    // Session settings, read once per call and only when a conversion needs them.
    QChar decimal() { return numericCharacters().at(0); }
    QChar group() { return numericCharacters().at(1); }
    QString dateFormat()
    {
        if (dateFormat_.isEmpty())
            dateFormat_ = host_->nlsDateFormat();
        return dateFormat_;
    }
    QDate today()
    {
        if (!today_.isValid())
            today_ = host_->sysdate().date();
        return today_;
    }
    TodayFn todayFn()
    {
        return [this] { return today(); };
    }

    NumericChars numericChars(const NlsParams *params)
    {
        NumericChars chars;
        const QString pair = params && !params->numericCharacters.isEmpty() ? params->numericCharacters
                                                                             : numericCharacters();
        chars.decimal = pair.at(0);
        chars.group = pair.at(1);
        chars.currency = params && params->hasCurrency ? params->currency : host_->nlsCurrencySymbol();
        chars.isoCurrency = params && !params->isoCurrency.isEmpty() ? params->isoCurrency : isoCurrencyOf(host_->nlsIsoCurrencyTerritory());
        return chars;
    }

    // Oracle's implicit conversions.
    QString toText(const Value &v)
    {
        switch (v.kind) {
        case Kind::Null: return QString();
        case Kind::Number: return v.number.isInt ? numberToText(v.number.i) : numberToText(v.number.d, decimal());
        case Kind::Text: return v.text;
        case Kind::Date: return formatDate(v.date, dateFormat());
        case Kind::Blob: return QString::fromLatin1(v.blob.toHex().toUpper());
        }
        return QString();
    }

    OraNumber toNumber(const Value &v)
    {
        switch (v.kind) {
        case Kind::Number:
            return v.number;
        case Kind::Text:
            if (const auto n = parsePlainNumber(v.text, decimal()))
                return *n;
            invalidNumber();
        default:
            inconsistent("NUMBER", v.kind);
        }
    }

    OraDate toDate(const Value &v)
    {
        switch (v.kind) {
        case Kind::Date: return v.date;
        case Kind::Text: return parseDate(v.text, dateFormat(), todayFn());
        default: inconsistent("DATE", v.kind);
        }
    }

    void setNull()
    {
        if (result_)
            *result_ = Value();
        else
            sqlite3_result_null(ctx_);
    }
    void setText(const QString &text)
    {
        if (text.isEmpty())
            return setNull();
        if (result_) {
            *result_ = Value();
            result_->text = text;
            const auto date = OraDate::fromStored(text);
            result_->kind = date ? Kind::Date : Kind::Text;
            if (date)
                result_->date = *date;
            return;
        }
        const QByteArray utf8 = text.toUtf8();
        sqlite3_result_text(ctx_, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    void setText(const std::u32string &text) { setText(QString::fromStdU32String(text)); }
    void setNumber(const OraNumber &n)
    {
        if (result_) {
            *result_ = Value();
            result_->kind = Kind::Number;
            result_->number = n;
        } else if (n.isInt) {
            sqlite3_result_int64(ctx_, n.i);
        } else {
            sqlite3_result_double(ctx_, n.d);
        }
    }
    void setDate(const OraDate &d) { setText(d.toStored()); }
    void setBlob(const QByteArray &bytes)
    {
        if (bytes.isEmpty())
            return setNull();
        if (result_) {
            *result_ = Value();
            result_->kind = Kind::Blob;
            result_->blob = bytes;
            return;
        }
        sqlite3_result_blob(ctx_, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    void setValue(const Value &v)
    {
        switch (v.kind) {
        case Kind::Null: return setNull();
        case Kind::Number: return setNumber(v.number);
        case Kind::Blob: return setBlob(v.blob);
        default: return setText(v.text);
        }
    }

private:
    QString numericCharacters()
    {
        if (numeric_.isEmpty()) {
            numeric_ = host_->nlsNumericCharacters();
            if (numeric_.size() < 2)
                numeric_ = QStringLiteral(".,");
        }
        return numeric_;
    }

    sqlite3_context *ctx_;
    FunctionHost *host_;
    std::vector<Value> args_;
    QString numeric_;
    QString dateFormat_;
    QDate today_;
    Value *result_ = nullptr;
};

std::u32string toChars(const QString &s) { return s.toStdU32String(); }

// ---------------------------------------------------------------------------
// Arithmetic

// Digits after the decimal point of the decimal a number stands for.
int decimalPlaces(const OraNumber &n)
{
    if (n.isInt)
        return 0;
    const DecimalDigits d = DecimalDigits::of(n.d);
    return std::max(0, int(d.digits.size()) - d.point);
}

// A double result whose exact decimal has at most `places` decimals: rounding
// there removes binary noise (1234567.891 - 1234567.89 is .001, not
// .000999999999976).
OraNumber decimalResult(double v, int places)
{
    if (!std::isfinite(v))
        return OraNumber::fromDouble(v); // raises the overflow
    return DecimalDigits::of(v).rounded(places).toNumber();
}

OraNumber add(const OraNumber &a, const OraNumber &b)
{
    qint64 r = 0;
    if (a.isInt && b.isInt && !__builtin_add_overflow(a.i, b.i, &r))
        return OraNumber::fromInt(r);
    return decimalResult(a.toDouble() + b.toDouble(), std::max(decimalPlaces(a), decimalPlaces(b)));
}

OraNumber subtract(const OraNumber &a, const OraNumber &b)
{
    qint64 r = 0;
    if (a.isInt && b.isInt && !__builtin_sub_overflow(a.i, b.i, &r))
        return OraNumber::fromInt(r);
    return decimalResult(a.toDouble() - b.toDouble(), std::max(decimalPlaces(a), decimalPlaces(b)));
}

OraNumber multiply(const OraNumber &a, const OraNumber &b)
{
    qint64 r = 0;
    if (a.isInt && b.isInt && !__builtin_mul_overflow(a.i, b.i, &r))
        return OraNumber::fromInt(r);
    return decimalResult(a.toDouble() * b.toDouble(), decimalPlaces(a) + decimalPlaces(b));
}

OraNumber divide(const OraNumber &a, const OraNumber &b)
{
    if (b.isZero())
        raise(ORA_DIVISOR_ZERO, QStringLiteral("divisor is equal to zero"));
    if (a.isInt && b.isInt && b.i != -1 && a.i % b.i == 0)
        return OraNumber::fromInt(a.i / b.i);
    return OraNumber::fromDouble(a.toDouble() / b.toDouble());
}

OraNumber negate(const OraNumber &a) { return subtract(OraNumber::fromInt(0), a); }

OraDate addDays(const OraDate &date, const OraNumber &days)
{
    // Beyond this the result is out of range anyway; keeps the conversion defined.
    constexpr double limit = 1e15;
    const double seconds = std::clamp(days.toDouble() * 86400.0, -limit, limit);
    const qint64 delta = days.isInt && std::fabs(seconds) < limit ? days.i * 86400 : std::llround(seconds);
    return OraDate::fromTotalSeconds(date.totalSeconds() + delta);
}

void oraAdd(Call &c)
{
    const Value &a = c.arg(0), &b = c.arg(1);
    if (c.anyNull())
        return c.setNull();
    if (a.kind == Kind::Date && b.kind == Kind::Date)
        raise(ORA_DATE_PLUS_DATE, QStringLiteral("date + date not allowed"));
    if (a.kind == Kind::Date)
        return c.setDate(addDays(a.date, c.toNumber(b)));
    if (b.kind == Kind::Date)
        return c.setDate(addDays(b.date, c.toNumber(a)));
    c.setNumber(add(c.toNumber(a), c.toNumber(b)));
}

void oraSub(Call &c)
{
    const Value &a = c.arg(0), &b = c.arg(1);
    if (c.anyNull())
        return c.setNull();
    if (a.kind == Kind::Date && b.kind == Kind::Date) {
        const qint64 seconds = a.date.totalSeconds() - b.date.totalSeconds();
        if (seconds % 86400 == 0)
            return c.setNumber(OraNumber::fromInt(seconds / 86400));
        return c.setNumber(OraNumber::fromDouble(double(seconds) / 86400.0));
    }
    if (a.kind == Kind::Date)
        return c.setDate(addDays(a.date, negate(c.toNumber(b))));
    if (b.kind == Kind::Date)
        inconsistent("NUMBER", Kind::Date);
    c.setNumber(subtract(c.toNumber(a), c.toNumber(b)));
}

void oraMul(Call &c)
{
    if (c.anyNull())
        return c.setNull();
    c.setNumber(multiply(c.toNumber(c.arg(0)), c.toNumber(c.arg(1))));
}

void oraDiv(Call &c)
{
    if (c.anyNull())
        return c.setNull();
    c.setNumber(divide(c.toNumber(c.arg(0)), c.toNumber(c.arg(1))));
}

void oraNeg(Call &c)
{
    if (c.anyNull())
        return c.setNull();
    c.setNumber(negate(c.toNumber(c.arg(0))));
}

void oraMod(Call &c)
{
    if (c.anyNull())
        return c.setNull();
    const OraNumber m = c.toNumber(c.arg(0));
    const OraNumber n = c.toNumber(c.arg(1));
    if (n.isZero())
        return c.setNumber(m);
    if (m.isInt && n.isInt)
        return c.setNumber(OraNumber::fromInt(n.i == -1 ? 0 : m.i % n.i));
    // m - n * TRUNC(m / n), with the quotient taken in decimal so that
    // MOD(5.5, 0.1) is 0 as in Oracle, not binary fmod's .0999...
    const int places = std::max(decimalPlaces(m), decimalPlaces(n));
    const double quotient = m.toDouble() / n.toDouble();
    if (!std::isfinite(quotient) || std::fabs(quotient) >= 1e15)
        return c.setNumber(decimalResult(std::fmod(m.toDouble(), n.toDouble()), places));
    const double whole = DecimalDigits::of(quotient).truncated(0).toNumber().toDouble();
    c.setNumber(decimalResult(m.toDouble() - n.toDouble() * whole, places));
}

// LEAST and GREATEST compare in the type of the first argument, converting
// the others to it, and answer in that type; any NULL makes the result NULL.
void pickExtreme(Call &c, bool greatest)
{
    if (c.anyNull())
        return c.setNull();
    const Kind as = c.arg(0).kind;
    switch (as) {
    case Kind::Number: {
        OraNumber best = c.toNumber(c.arg(0));
        for (int k = 1; k < c.count(); ++k) {
            const OraNumber n = c.toNumber(c.arg(k));
            const bool less = n.isInt && best.isInt ? n.i < best.i : n.toDouble() < best.toDouble();
            const bool more = n.isInt && best.isInt ? n.i > best.i : n.toDouble() > best.toDouble();
            if (greatest ? more : less)
                best = n;
        }
        return c.setNumber(best);
    }
    case Kind::Date: {
        OraDate best = c.arg(0).date;
        for (int k = 1; k < c.count(); ++k) {
            const OraDate d = c.toDate(c.arg(k));
            if (greatest ? d.totalSeconds() > best.totalSeconds() : d.totalSeconds() < best.totalSeconds())
                best = d;
        }
        return c.setDate(best);
    }
    case Kind::Blob:
        inconsistent("CHAR", Kind::Blob);
    default: {
        QString best = c.toText(c.arg(0));
        for (int k = 1; k < c.count(); ++k) {
            const QString t = c.toText(c.arg(k));
            // Binary comparison, as NLS_COMP=BINARY does.
            const int cmp = QString::compare(t, best, Qt::CaseSensitive);
            if (greatest ? cmp > 0 : cmp < 0)
                best = t;
        }
        return c.setText(best);
    }
    }
}

void oraLeast(Call &c) { pickExtreme(c, false); }
void oraGreatest(Call &c) { pickExtreme(c, true); }

// ---------------------------------------------------------------------------
// Storing into a table column: what Oracle checks and rounds on INSERT and
// UPDATE. Arguments: value, table ("VORPA.T"), column.

struct DeclaredType {
    enum Base { Other, Number, Text } base = Other;
    int precision = -1;
    int scale = 0;
    int length = -1;
};

DeclaredType declaredType(const QString &decl)
{
    DeclaredType t;
    const QString d = decl.trimmed().toUpper();
    const int open = int(d.indexOf(QLatin1Char('(')));
    const QString base = (open < 0 ? d : d.left(open)).trimmed();
    QStringList sizes;
    if (open >= 0 && d.endsWith(QLatin1Char(')')))
        sizes = d.mid(open + 1, d.size() - open - 2).split(QLatin1Char(','));
    bool okP = false, okS = false;
    const int first = sizes.isEmpty() ? -1 : sizes[0].trimmed().toInt(&okP);
    const int second = sizes.size() > 1 ? sizes[1].trimmed().toInt(&okS) : 0;
    if (base == QLatin1String("NUMBER") || base == QLatin1String("NUMERIC") || base == QLatin1String("DECIMAL")) {
        t.base = DeclaredType::Number;
        if (okP) {
            t.precision = first;
            t.scale = okS ? second : 0;
        }
    } else if (base == QLatin1String("INTEGER") || base == QLatin1String("INT") || base == QLatin1String("SMALLINT")) {
        t.base = DeclaredType::Number;
        t.precision = 38;
    } else if (base == QLatin1String("VARCHAR2") || base == QLatin1String("VARCHAR") || base == QLatin1String("CHAR")
               || base == QLatin1String("NVARCHAR2") || base == QLatin1String("NCHAR")) {
        t.base = DeclaredType::Text;
        t.length = okP ? first : (base.endsWith(QLatin1String("CHAR")) && !base.contains(QLatin1String("VAR")) ? 1 : -1);
    } else if (base == QLatin1String("CLOB") || base == QLatin1String("NCLOB")) {
        t.base = DeclaredType::Text; // no length
    }
    return t;
}

void oraStore(Call &c)
{
    const Value &v = c.arg(0);
    if (v.isNull())
        return c.setNull();
    const QString table = c.toText(c.arg(1));
    const QString name = c.toText(c.arg(2));
    const DeclaredType type = declaredType(c.host()->declaredColumnType(table, name));
    const QString column = QStringLiteral("\"%1\".\"%2\"").arg(table.contains(QLatin1Char('.')) ? table.section(QLatin1Char('.'), 0, 0) + QStringLiteral("\".\"") + table.section(QLatin1Char('.'), 1) : table, name);
    switch (type.base) {
    case DeclaredType::Number: {
        if (v.kind == Kind::Blob)
            inconsistent("NUMBER", Kind::Blob);
        const OraNumber n = c.toNumber(v);
        if (type.precision < 0)
            return c.setNumber(n);
        // Rounded to the scale first; what is left must fit the precision.
        const DecimalDigits digits = DecimalDigits::of(n).rounded(type.scale);
        if (!digits.isZero() && digits.point > type.precision - type.scale)
            raise(1438, QStringLiteral("value larger than specified precision allowed for this column %1 (NUMBER(%2,%3))")
                            .arg(column).arg(type.precision).arg(type.scale));
        if (n.isInt && type.scale >= 0)
            return c.setNumber(n);
        return c.setNumber(digits.toNumber());
    }
    case DeclaredType::Text: {
        if (v.kind == Kind::Blob) {
            // RAW meeting text becomes its hexadecimal digits, as Oracle converts it.
            const QString hex = QString::fromLatin1(v.blob.toHex().toUpper());
            if (type.length >= 0 && hex.size() > type.length)
                raise(12899, QStringLiteral("value too large for column %1 (actual: %2, maximum: %3)").arg(column).arg(hex.size()).arg(type.length));
            return c.setText(hex);
        }
        if (type.length < 0)
            break;
        // The host's character set holds one character per byte, so the
        // declared size counts characters.
        const QString text = v.kind == Kind::Date ? v.text : c.toText(v);
        const qsizetype actual = text.toStdU32String().size();
        if (actual > type.length)
            raise(12899, QStringLiteral("value too large for column %1 (actual: %2, maximum: %3)").arg(column).arg(actual).arg(type.length));
        if (v.kind == Kind::Number)
            return c.setText(text);
        break;
    }
    case DeclaredType::Other:
        break;
    }
    // Anything else is stored as it came.
    switch (v.kind) {
    case Kind::Number: return c.setNumber(v.number);
    case Kind::Blob: return c.setBlob(v.blob);
    default: return c.setText(v.text);
    }
}

// NEXT_DAY(date, day): the first such weekday after the date, time kept.
// The day is named in the session's date language (American): the full name
// or its first three letters, anything after those ignored.
void oraNextDay(Call &c)
{
    if (c.anyNull())
        return c.setNull();
    const OraDate date = c.toDate(c.arg(0));
    const QString name = c.toText(c.arg(1)).trimmed().toUpper();
    static const char *const days[] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};
    int wanted = 0;
    for (int k = 0; k < 7 && !wanted; ++k)
        if (name.size() >= 3 && name.left(3) == QLatin1String(days[k]).left(3))
            wanted = k + 1;
    if (!wanted)
        raise(1846, QStringLiteral("not a valid day of the week"));
    const int today = date.date().dayOfWeek(); // 1 = Monday
    int ahead = (wanted - today + 7) % 7;
    if (ahead == 0)
        ahead = 7;
    c.setDate(OraDate::fromTotalSeconds(date.totalSeconds() + qint64(ahead) * 86400));
}

// ---------------------------------------------------------------------------
// Strings

void oraConcat(Call &c) { c.setText(c.toText(c.arg(0)) + c.toText(c.arg(1))); }

// ORA_CHAIN(ops, a, b, c, ...): a left-deep chain of + - * / || taken left to
// right, one operator character per step ('|' for ||), each step as its own function.
void oraChain(Call &c)
{
    const QString ops = c.toText(c.arg(0));
    if (ops.size() != c.count() - 2)
        raise(ORA_INVALID_ARGUMENT_COUNT, QStringLiteral("invalid number of arguments"));
    Value current = c.arg(1);
    for (int k = 0; k < ops.size(); ++k) {
        Value next;
        Call step({current, c.arg(k + 2)}, c.host(), &next);
        switch (ops[k].unicode()) {
        case '+': oraAdd(step); break;
        case '-': oraSub(step); break;
        case '*': oraMul(step); break;
        case '/': oraDiv(step); break;
        case '|': oraConcat(step); break;
        default: raise(ORA_INVALID_ARGUMENT_COUNT, QStringLiteral("invalid operator in a chain"));
        }
        current = next;
    }
    c.setValue(current);
}

bool sameNumber(const OraNumber &a, const OraNumber &b)
{
    if (a.isInt && b.isInt)
        return a.i == b.i;
    const DecimalDigits x = DecimalDigits::of(a), y = DecimalDigits::of(b);
    return x.negative == y.negative && x.digits == y.digits && x.point == y.point;
}

// DECODE compares in the type of the first search value and returns in the
// type of the first result (VARCHAR2 when that result is NULL).
void oraDecode(Call &c)
{
    const int n = c.count();
    const Value &expr = c.arg(0);
    Kind compareAs = c.arg(1).isNull() ? expr.kind : c.arg(1).kind;
    if (compareAs == Kind::Null)
        compareAs = Kind::Text;

    const auto matches = [&](const Value &search) {
        if (search.isNull() || expr.isNull())
            return search.isNull() && expr.isNull();
        switch (compareAs) {
        case Kind::Number: return sameNumber(c.toNumber(expr), c.toNumber(search));
        case Kind::Date: {
            const OraDate x = c.toDate(expr), y = c.toDate(search);
            return x.julianDay == y.julianDay && x.seconds == y.seconds;
        }
        case Kind::Blob:
            if (expr.kind == Kind::Blob && search.kind == Kind::Blob)
                return expr.blob == search.blob;
            return c.toText(expr) == c.toText(search);
        default: return c.toText(expr) == c.toText(search);
        }
    };

    const Value *result = nullptr;
    int k = 1;
    for (; k + 1 < n; k += 2) {
        if (matches(c.arg(k))) {
            result = &c.arg(k + 1);
            break;
        }
    }
    if (!result && k < n)
        result = &c.arg(n - 1); // the default
    if (!result || result->isNull())
        return c.setNull();

    switch (c.arg(2).kind) {
    case Kind::Number: return c.setNumber(c.toNumber(*result));
    case Kind::Date: return c.setDate(c.toDate(*result));
    case Kind::Blob:
        if (result->kind == Kind::Blob)
            return c.setBlob(result->blob);
        return c.setText(c.toText(*result));
    default: return c.setText(c.toText(*result));
    }
}

void oraSubstr(Call &c)
{
    if (c.anyNull())
        return c.setNull();
    const std::u32string s = toChars(c.toText(c.arg(0)));
    const qint64 length = qint64(s.size());
    qint64 position = wholeArg(c.toNumber(c.arg(1)));
    if (position == 0)
        position = 1;
    const qint64 start = position > 0 ? position - 1 : length + position;
    if (start < 0 || start >= length)
        return c.setNull();
    qint64 count = length - start;
    if (c.hasArg(2)) {
        const qint64 wanted = wholeArg(c.toNumber(c.arg(2)));
        if (wanted < 1)
            return c.setNull();
        count = std::min(count, wanted);
    }
    c.setText(s.substr(size_t(start), size_t(count)));
}

void oraInstr(Call &c)
{
    if (c.anyNull())
        return c.setNull();
    const std::u32string s = toChars(c.toText(c.arg(0)));
    const std::u32string sub = toChars(c.toText(c.arg(1)));
    const qint64 position = c.hasArg(2) ? wholeArg(c.toNumber(c.arg(2))) : 1;
    const qint64 occurrence = c.hasArg(3) ? wholeArg(c.toNumber(c.arg(3))) : 1;
    if (occurrence < 1)
        raise(ORA_ARGUMENT_OUT_OF_RANGE, QStringLiteral("argument '%1' is out of range").arg(occurrence));
    const qint64 length = qint64(s.size());
    const qint64 width = qint64(sub.size());
    const auto at = [&](qint64 k) { return k >= 0 && k + width <= length && s.compare(size_t(k), size_t(width), sub) == 0; };

    qint64 found = 0;
    if (position > 0) {
        for (qint64 k = position - 1; k + width <= length; ++k) {
            if (at(k) && ++found == occurrence)
                return c.setNumber(OraNumber::fromInt(k + 1));
        }
    } else if (position < 0) {
        // Backwards from the position counted from the end.
        for (qint64 k = std::min(length + position, length - width); k >= 0; --k) {
            if (at(k) && ++found == occurrence)
                return c.setNumber(OraNumber::fromInt(k + 1));
        }
    }
    c.setNumber(OraNumber::fromInt(0));
}

void oraLength(Call &c)
{
    if (c.anyNull())
        return c.setNull();
    c.setNumber(OraNumber::fromInt(qint64(toChars(c.toText(c.arg(0))).size())));
}

// One character to one character, as Oracle maps case ('ß' stays 'ß').
template <typename Map>
void mapChars(Call &c, Map map)
{
    if (c.anyNull())
        return c.setNull();
    std::u32string s = toChars(c.toText(c.arg(0)));
    map(s);
    c.setText(s);
}

void oraUpper(Call &c)
{
    mapChars(c, [](std::u32string &s) {
        for (char32_t &ch : s)
            ch = QChar::toUpper(ch);
    });
}

void oraLower(Call &c)
{
    mapChars(c, [](std::u32string &s) {
        for (char32_t &ch : s)
            ch = QChar::toLower(ch);
    });
}

// Words are delimited by anything that is not a letter or digit.
void oraInitcap(Call &c)
{
    mapChars(c, [](std::u32string &s) {
        bool wordStart = true;
        for (char32_t &ch : s) {
            const bool alnum = QChar::isLetterOrNumber(ch);
            ch = wordStart ? QChar::toUpper(ch) : QChar::toLower(ch);
            wordStart = !alnum;
        }
    });
}

std::u32string trimChars(const std::u32string &s, const std::u32string &set, bool leading, bool trailing)
{
    size_t begin = 0, end = s.size();
    if (leading) {
        while (begin < end && set.find(s[begin]) != std::u32string::npos)
            ++begin;
    }
    if (trailing) {
        while (end > begin && set.find(s[end - 1]) != std::u32string::npos)
            --end;
    }
    return s.substr(begin, end - begin);
}

void oraTrim(Call &c)
{
    if (c.anyNull())
        return c.setNull();
    c.setText(trimChars(toChars(c.toText(c.arg(0))), U" ", true, true));
}

// TRIM(mode ch FROM s), passed as (mode, ch, s).
void oraTrimx(Call &c)
{
    const QString mode = c.toText(c.arg(0)).toUpper();
    const bool leading = mode == QLatin1String("LEADING") || mode == QLatin1String("BOTH");
    const bool trailing = mode == QLatin1String("TRAILING") || mode == QLatin1String("BOTH");
    if (!leading && !trailing)
        unsupported(QStringLiteral("TRIM mode '%1'").arg(mode));
    const std::u32string set = toChars(c.toText(c.arg(1)));
    if (!c.arg(1).isNull() && set.size() != 1)
        raise(ORA_TRIM_SET, QStringLiteral("trim set should have only one character"));
    if (c.arg(1).isNull() || c.arg(2).isNull())
        return c.setNull();
    c.setText(trimChars(toChars(c.toText(c.arg(2))), set, leading, trailing));
}

void sideTrim(Call &c, bool leading)
{
    if (c.anyNull())
        return c.setNull();
    const std::u32string set = c.hasArg(1) ? toChars(c.toText(c.arg(1))) : U" ";
    c.setText(trimChars(toChars(c.toText(c.arg(0))), set, leading, !leading));
}

void oraLtrim(Call &c) { sideTrim(c, true); }
void oraRtrim(Call &c) { sideTrim(c, false); }

void pad(Call &c, bool left)
{
    if (c.anyNull())
        return c.setNull();
    const qint64 length = std::min(wholeArg(c.toNumber(c.arg(1))), kMaxPadLength);
    if (length <= 0)
        return c.setNull();
    std::u32string s = toChars(c.toText(c.arg(0)));
    if (qint64(s.size()) >= length)
        return c.setText(s.substr(0, size_t(length)));
    const std::u32string filler = c.hasArg(2) ? toChars(c.toText(c.arg(2))) : U" ";
    std::u32string padding;
    while (padding.size() < size_t(length) - s.size())
        padding += filler;
    padding.resize(size_t(length) - s.size());
    c.setText(left ? padding + s : s + padding);
}

void oraLpad(Call &c) { pad(c, true); }
void oraRpad(Call &c) { pad(c, false); }

void oraReplace(Call &c)
{
    if (c.arg(0).isNull())
        return c.setNull();
    QString s = c.toText(c.arg(0));
    if (!c.arg(1).isNull()) {
        const QString replacement = c.hasArg(2) ? c.toText(c.arg(2)) : QString();
        s.replace(c.toText(c.arg(1)), replacement);
    }
    c.setText(s);
}

void oraTranslate(Call &c)
{
    if (c.anyNull())
        return c.setNull();
    const std::u32string from = toChars(c.toText(c.arg(1)));
    const std::u32string to = toChars(c.toText(c.arg(2)));
    // The first occurrence of a character in `from` decides; characters with
    // no counterpart in `to` are removed.
    QHash<char32_t, qint64> index;
    for (size_t k = 0; k < from.size(); ++k) {
        if (!index.contains(from[k]))
            index.insert(from[k], qint64(k));
    }
    std::u32string out;
    for (char32_t ch : toChars(c.toText(c.arg(0)))) {
        const auto it = index.constFind(ch);
        if (it == index.constEnd())
            out += ch;
        else if (size_t(*it) < to.size())
            out += to[size_t(*it)];
    }
    c.setText(out);
}

// ---------------------------------------------------------------------------
// Conversions

// Reads the optional NLS argument at position k; false when it is NULL,
// which makes the whole result NULL.
bool readNls(Call &c, int k, NlsParams &params)
{
    if (!c.hasArg(k))
        return true;
    if (c.arg(k).isNull())
        return false;
    params = parseNlsParams(c.toText(c.arg(k)));
    return true;
}

void oraToChar(Call &c)
{
    const Value &v = c.arg(0);
    if (v.isNull())
        return c.setNull();
    if (!c.hasArg(1))
        return c.setText(c.toText(v));
    NlsParams params;
    if (c.arg(1).isNull() || !readNls(c, 2, params))
        return c.setNull();
    const QString model = c.toText(c.arg(1));
    if (v.kind == Kind::Date)
        return c.setText(formatDate(v.date, model));
    c.setText(formatNumber(c.toNumber(v), model, c.numericChars(&params)));
}

void oraToNumber(Call &c)
{
    const Value &v = c.arg(0);
    if (v.isNull())
        return c.setNull();
    if (!c.hasArg(1)) {
        if (v.kind == Kind::Number)
            return c.setNumber(v.number);
        if (const auto n = parsePlainNumber(c.toText(v), c.decimal()))
            return c.setNumber(*n);
        invalidNumber();
    }
    NlsParams params;
    if (c.arg(1).isNull() || !readNls(c, 2, params))
        return c.setNull();
    c.setNumber(parseNumber(c.toText(v), c.toText(c.arg(1)), c.numericChars(&params)));
}

// Text meeting a DATE in a comparison: converted by the session's
// NLS_DATE_FORMAT, as Oracle's implicit conversion does; a date stays as it is.
void oraImplicitDate(Call &c)
{
    const Value &v = c.arg(0);
    if (v.isNull())
        return c.setNull();
    if (v.kind == Kind::Date)
        return c.setDate(v.date);
    c.setDate(c.toDate(v));
}

void oraToDate(Call &c)
{
    const Value &v = c.arg(0);
    if (v.isNull())
        return c.setNull();
    NlsParams params;
    if ((c.hasArg(1) && c.arg(1).isNull()) || !readNls(c, 2, params))
        return c.setNull();
    const QString model = c.hasArg(1) ? c.toText(c.arg(1)) : c.dateFormat();
    if (v.kind == Kind::Date) {
        // Text of the stored shape is usually a string literal meant for the
        // model; only when it does not fit is it a DATE, which Oracle passes
        // through its text in the session format.
        try {
            return c.setDate(parseDate(v.text, model, c.todayFn()));
        } catch (const UnsupportedError &) {
            throw;
        } catch (const DbError &) {
        }
    }
    c.setDate(parseDate(c.toText(v), model, c.todayFn()));
}

void roundOrTrunc(Call &c, bool round)
{
    const Value &v = c.arg(0);
    if (c.anyNull())
        return c.setNull();
    if (v.kind == Kind::Date) {
        const QString unit = c.hasArg(1) ? c.toText(c.arg(1)) : QStringLiteral("DD");
        return c.setDate(round ? roundDate(v.date, unit) : truncDate(v.date, unit));
    }
    const OraNumber n = c.toNumber(v);
    const qint64 places = c.hasArg(1) ? std::clamp<qint64>(wholeArg(c.toNumber(c.arg(1))), -400, 400) : 0;
    if (n.isInt && places >= 0)
        return c.setNumber(n);
    const DecimalDigits digits = DecimalDigits::of(n);
    c.setNumber((round ? digits.rounded(int(places)) : digits.truncated(int(places))).toNumber());
}

void oraRound(Call &c) { roundOrTrunc(c, true); }
void oraTrunc(Call &c) { roundOrTrunc(c, false); }

// ---------------------------------------------------------------------------
// Dates

bool isLastDayOfMonth(const QDate &d) { return d.day() == d.daysInMonth(); }

void oraMonthsBetween(Call &c)
{
    if (c.anyNull())
        return c.setNull();
    const OraDate a = c.toDate(c.arg(0)), b = c.toDate(c.arg(1));
    const QDate x = a.date(), y = b.date();
    const qint64 months = (x.year() - y.year()) * 12 + (x.month() - y.month());
    if (x.day() == y.day() || (isLastDayOfMonth(x) && isLastDayOfMonth(y)))
        return c.setNumber(OraNumber::fromInt(months));
    // The remaining days count in 31sts of a month, time of day included.
    const double days = (x.day() - y.day()) + (a.seconds - b.seconds) / 86400.0;
    c.setNumber(OraNumber::fromDouble(double(months) + days / 31.0));
}

void oraAddMonths(Call &c)
{
    if (c.anyNull())
        return c.setNull();
    const OraDate date = c.toDate(c.arg(0));
    const qint64 months = wholeArg(c.toNumber(c.arg(1)));
    const QDate d = date.date();
    const qint64 target = qint64(d.year()) * 12 + (d.month() - 1) + months;
    if (target < 12 || target >= 10000 * 12)
        raise(ORA_YEAR_RANGE, QStringLiteral("(full) year must be between -4713 and +9999, and not be 0"));
    const QDate first(int(target / 12), int(target % 12) + 1, 1);
    // The last day of a month maps to the last day of the target month.
    const int day = isLastDayOfMonth(d) ? first.daysInMonth() : std::min(d.day(), first.daysInMonth());
    c.setDate(OraDate::fromDate(QDate(first.year(), first.month(), day), date.seconds));
}

void oraLastDay(Call &c)
{
    if (c.anyNull())
        return c.setNull();
    const OraDate date = c.toDate(c.arg(0));
    const QDate d = date.date();
    c.setDate(OraDate::fromDate(QDate(d.year(), d.month(), d.daysInMonth()), date.seconds));
}

// ---------------------------------------------------------------------------
// Session

void oraSysdate(Call &c)
{
    const QDateTime now = c.host()->sysdate();
    const QTime t = now.time();
    c.setDate(OraDate::fromDate(now.date(), t.hour() * 3600 + t.minute() * 60 + t.second()));
}

void oraUser(Call &c) { c.setText(c.host()->user()); }

void oraNextval(Call &c)
{
    if (c.anyNull())
        return c.setNull();
    c.setNumber(OraNumber::fromInt(c.host()->nextval(c.toText(c.arg(0)))));
}

QVariant toVariant(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(v));
    case SQLITE_TEXT: {
        const int size = sqlite3_value_bytes(v);
        if (size == 0)
            return QVariant();
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), size));
    }
    case SQLITE_BLOB: {
        const int size = sqlite3_value_bytes(v);
        if (size == 0)
            return QVariant();
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_value_blob(v)), size));
    }
    default:
        return QVariant();
    }
}

void setVariant(Call &c, const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return c.setNull();
    switch (v.typeId()) {
    case QMetaType::Bool:
        return c.setNumber(OraNumber::fromInt(v.toBool() ? 1 : 0));
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return c.setNumber(OraNumber::fromInt(v.toLongLong()));
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        if (u > qulonglong(std::numeric_limits<qint64>::max()))
            return c.setNumber(OraNumber::fromDouble(double(u)));
        return c.setNumber(OraNumber::fromInt(qint64(u)));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return c.setNumber(OraNumber::fromDouble(v.toDouble()));
    case QMetaType::QDateTime:
        return c.setText(dateToText(v.toDateTime()));
    case QMetaType::QDate:
        return c.setText(dateToText(QDateTime(v.toDate(), QTime(0, 0))));
    case QMetaType::QByteArray:
        return c.setBlob(v.toByteArray());
    default:
        return c.setText(v.toString());
    }
}

void oraCall(Call &c, int argc, sqlite3_value **argv)
{
    const QString name = c.toText(c.arg(0));
    QVariantList args;
    for (int k = 1; k < argc; ++k)
        args.append(toVariant(argv[k]));
    setVariant(c, c.host()->callFunction(name, args));
}

// ---------------------------------------------------------------------------
// Registration

using Impl = void (*)(Call &);

struct FunctionDef {
    const char *name;
    int minArgs;
    int maxArgs; // -1: any number from minArgs
    bool deterministic;
    Impl impl;
    // Not pure (the session's settings, the day's date), yet the same all
    // through a statement: SQLite works a call on constants out once rather
    // than once per row, and keeps it out of indexes, views and triggers,
    // whose values must not depend on the session.
    bool stable = false;
};

// Deterministic means: the result depends on the arguments alone whenever
// they have their natural types (Oracle indexes UPPER(col) the same way).
// Implicit conversions of numbers and dates may still read the session's NLS
// settings, which do not change within a statement. Functions whose purpose
// is to read the session are not deterministic.
const FunctionDef kFunctions[] = {
    {"ORA_CONCAT", 2, 2, true, oraConcat},
    {"ORA_ADD", 2, 2, true, oraAdd},
    {"ORA_SUB", 2, 2, true, oraSub},
    {"ORA_MUL", 2, 2, true, oraMul},
    {"ORA_DIV", 2, 2, true, oraDiv},
    {"ORA_NEG", 1, 1, true, oraNeg},
    {"ORA_MOD", 2, 2, true, oraMod},
    {"ORA_DECODE", 3, -1, true, oraDecode},
    {"ORA_SUBSTR", 2, 3, true, oraSubstr},
    {"ORA_INSTR", 2, 4, true, oraInstr},
    {"ORA_LENGTH", 1, 1, true, oraLength},
    {"ORA_UPPER", 1, 1, true, oraUpper},
    {"ORA_LOWER", 1, 1, true, oraLower},
    {"ORA_INITCAP", 1, 1, true, oraInitcap},
    {"ORA_TRIM", 1, 1, true, oraTrim},
    {"ORA_TRIMX", 3, 3, true, oraTrimx},
    {"ORA_LTRIM", 1, 2, true, oraLtrim},
    {"ORA_RTRIM", 1, 2, true, oraRtrim},
    {"ORA_LPAD", 2, 3, true, oraLpad},
    {"ORA_RPAD", 2, 3, true, oraRpad},
    {"ORA_REPLACE", 2, 3, true, oraReplace},
    {"ORA_TRANSLATE", 3, 3, true, oraTranslate},
    {"ORA_ROUND", 1, 2, true, oraRound},
    {"ORA_TRUNC", 1, 2, true, oraTrunc},
    {"ORA_MONTHS_BETWEEN", 2, 2, true, oraMonthsBetween},
    {"ORA_ADD_MONTHS", 2, 2, true, oraAddMonths},
    {"ORA_LAST_DAY", 1, 1, true, oraLastDay},
    {"ORA_NEXT_DAY", 2, 2, true, oraNextDay},
    {"ORA_LEAST", 1, -1, true, oraLeast},
    {"ORA_GREATEST", 1, -1, true, oraGreatest},
    {"ORA_STORE", 3, 3, true, oraStore},
    {"ORA_CHAIN", 3, -1, true, oraChain},
    {"ORA_TO_CHAR", 1, 3, false, oraToChar, true},
    {"ORA_TO_NUMBER", 1, 3, true, oraToNumber},
    {"ORA_TO_DATE", 1, 3, false, oraToDate, true},
    {"ORA_IMPLICIT_DATE", 1, 1, true, oraImplicitDate},
    {"ORA_SYSDATE", 0, 0, false, oraSysdate},
    {"ORA_USER", 0, 0, false, oraUser},
    {"ORA_NEXTVAL", 1, 1, false, oraNextval},
    {"ORA_CALL", 1, -1, false, nullptr}, // needs the raw arguments, see dispatch()
};

struct Binding {
    FunctionHost *host;
    const FunctionDef *def;
};

void dispatch(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const auto *binding = static_cast<const Binding *>(sqlite3_user_data(ctx));
    try {
        if (argc < binding->def->minArgs)
            raise(ORA_INVALID_ARGUMENT_COUNT, QStringLiteral("invalid number of arguments"));
        Call call(ctx, argc, argv, binding->host);
        if (binding->def->impl)
            binding->def->impl(call);
        else
            oraCall(call, argc, argv);
    } catch (const DbError &e) {
        sqlite3_result_error(ctx, e.what(), -1);
    } catch (const std::bad_alloc &) {
        sqlite3_result_error_nomem(ctx);
    } catch (const std::exception &e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

void destroyBinding(void *p) { delete static_cast<Binding *>(p); }

} // namespace

void registerOracleFunctions(sqlite3 *db, FunctionHost *host)
{
    for (const FunctionDef &def : kFunctions) {
        const int flags = SQLITE_UTF8 | (def.deterministic ? SQLITE_DETERMINISTIC : 0)
                          | (def.stable ? SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY : 0);
        std::vector<int> arities;
        if (def.maxArgs < 0)
            arities.push_back(-1);
        for (int n = def.minArgs; n <= def.maxArgs; ++n)
            arities.push_back(n);
        for (int n : arities) {
            // SQLite owns the binding from here on, also when registration fails.
            const int rc = sqlite3_create_function_v2(db, def.name, n, flags, new Binding{host, &def}, dispatch,
                                                      nullptr, nullptr, destroyBinding);
            if (rc != SQLITE_OK)
                raise(ORA_GENERIC, QStringLiteral("cannot register %1: %2")
                                       .arg(QLatin1String(def.name), QString::fromUtf8(sqlite3_errmsg(db))));
        }
    }
}

} // namespace hostdb
