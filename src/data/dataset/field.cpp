/*
 * Converts what callers hand over into the type a field stores, and stored values back into text,
 * numbers, dates and booleans. The fields hold no values themselves: reading and writing go
 * through the owning data set. Coerce is the way in, with wholeNumberOf and checkPrecision
 * enforcing the numeric ranges, while string length is a separate test in CheckSize. The As...
 * getters and TextOf are the way out and convert at each call. Input that cannot be converted
 * raises an EModuleError quoting the value.
 */
#include "data/dataset/field.h"

#include "data/dataset/dataset.h"
#include "data/errors.h"
#include "data/formatsettings.h"

#include <QDate>
#include <QLocale>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <limits>

// A QVariant holding nullptr_t is valid, unlike the empty QVariant used for Null, which is what
// lets "no value known" be told apart from "the value is Null".
QVariant Unassigned()
{
    return QVariant::fromValue(nullptr);
}

bool VarIsUnassigned(const QVariant &value)
{
    // The type has to be compared: isNull() is true for an ordinary Null as well.
    return value.metaType().id() == QMetaType::Nullptr;
}

TField::TField(TDataSet *dataSet, const QString &name, TFieldType type, TFieldKind kind)
    : dataSet_(dataSet), name_(name), type_(type), kind_(kind)
{
}

QVariant TField::Value() const
{
    return dataSet_->fieldValue(*this);
}

void TField::SetValue(const QVariant &value)
{
    dataSet_->setFieldValue(*this, value);
}

bool TField::IsNull() const
{
    return Value().isNull();
}

QVariant TField::OldValue() const
{
    return dataSet_->fieldOldValue(*this);
}

QVariant TField::NewValue() const
{
    return dataSet_->fieldNewValue(*this);
}

void TField::SetNewValue(const QVariant &value)
{
    dataSet_->setFieldNewValue(*this, value);
}

QVariant TField::CurValue() const
{
    return dataSet_->fieldCurValue(*this);
}

namespace {

bool isIntegerType(TFieldType t)
{
    return t == TFieldType::ftShortint || t == TFieldType::ftSmallint || t == TFieldType::ftInteger ||
           t == TFieldType::ftLargeint;
}

bool isSignedIntegerValue(int id)
{
    return id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::Long || id == QMetaType::Short ||
           id == QMetaType::SChar || id == QMetaType::Char;
}

bool isUnsignedIntegerValue(int id)
{
    return id == QMetaType::UInt || id == QMetaType::ULongLong || id == QMetaType::ULong || id == QMetaType::UShort ||
           id == QMetaType::UChar;
}

// Doubles at or beyond 2^63 have no qint64; converting them would be undefined.
bool fitsInt64(double d)
{
    // The lower bound is inclusive because -2^63 is itself a qint64, the upper one exclusive
    // because 2^63 is not. NaN fails both comparisons and is refused too.
    return d >= -9223372036854775808.0 && d < 9223372036854775808.0;
}

struct TRange {
    qint64 low;
    qint64 high;
};

TRange rangeOf(TFieldType t)
{
    switch (t) {
    case TFieldType::ftShortint: return {-128, 127};
    case TFieldType::ftSmallint: return {-32768, 32767};
    case TFieldType::ftInteger: return {std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()};
    default: return {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
    }
}

double parseNumber(const QString &text, bool *ok)
{
    const auto value = readNumber(text);
    *ok = value.has_value();
    return value.value_or(0);
}

} // namespace

// The value's own type picks the path, so that integers stay integers and do not lose digits in a
// double. Text and other values may take the way through double, but must then be whole: 2.5 is
// refused, not rounded. Every path ends in the same range check at the bottom.
qint64 TField::wholeNumberOf(const QVariant &value) const
{
    const auto invalid = [&] {
        return EModuleError(QStringLiteral("'%1' is not a valid value for field '%2'").arg(value.toString(), name_));
    };
    const TRange type = rangeOf(type_);
    const auto outOfRange = [&](const QString &given, qint64 low, qint64 high) {
        return EModuleError(QStringLiteral("'%1' is not a valid value for field '%2'. The allowed range is %3 to %4")
                                .arg(given, name_, QString::number(low), QString::number(high)));
    };
    const int id = value.metaType().id();
    qint64 n = 0;
    if (id == QMetaType::Bool) {
        n = value.toBool() ? 1 : 0;
    } else if (isSignedIntegerValue(id)) {
        n = value.toLongLong();
    } else if (isUnsignedIntegerValue(id)) {
        const qulonglong u = value.toULongLong();
        // Tested before the cast, which would turn larger values into negative numbers that might
        // then pass the range check.
        if (u > qulonglong(std::numeric_limits<qint64>::max()))
            throw outOfRange(value.toString(), type.low, type.high);
        n = qint64(u);
    } else if (id == QMetaType::QString) {
        bool exact = false;
        // Whole numbers are read exactly, also beyond what a double holds.
        n = QLocale().toLongLong(value.toString().trimmed(), &exact);
        // Text the locale does not take as a plain integer gets a second chance as a general
        // number, accepted when it has no fraction.
        if (!exact) {
            const auto d = readNumber(value.toString());
            if (!d || *d != std::floor(*d))
                throw invalid();
            if (!fitsInt64(*d))
                throw outOfRange(value.toString(), type.low, type.high);
            n = qint64(*d);
        }
    } else {
        bool ok = false;
        const double d = value.toDouble(&ok);
        // The finite test is needed for infinity, which equals its own floor and would otherwise
        // count as whole.
        if (!ok || !std::isfinite(d) || d != std::floor(d))
            throw invalid();
        if (!fitsInt64(d))
            throw outOfRange(value.toString(), type.low, type.high);
        n = qint64(d);
    }
    TRange allowed = type;
    // NUMBER(p) holds p digits whatever the width it is delivered in.
    if (Precision >= 1 && Precision <= 18 && Scale <= 0) {
        // Precision 3 gives a bound of 1000 and so -999 to 999. The narrower limit wins: an
        // ftShortint field with that precision still stops at -128 and 127. The cap of 18 digits
        // keeps the bound inside qint64, as 10^19 would overflow.
        qint64 bound = 1;
        for (int i = 0; i < Precision; ++i)
            bound *= 10;
        allowed.low = std::max(allowed.low, -(bound - 1));
        allowed.high = std::min(allowed.high, bound - 1);
    }
    if (n < allowed.low || n > allowed.high)
        throw outOfRange(value.toString(), allowed.low, allowed.high);
    return n;
}

void TField::checkPrecision(double value, const QVariant &given) const
{
    // NUMBER(p,s) holds p digits once rounded to s decimals.
    if (Precision < 1 || Scale < 0 || Precision > 38)
        return;
    // With Precision 5 and Scale 2, 999.994 becomes 99999.4, rounds to 99999 and passes; 999.996
    // rounds to 100000, which needs a sixth digit, and is refused. The error then names 99999 /
    // 100 = 999.99 as the limit.
    const double digits = std::pow(10.0, Precision);
    const double scale = std::pow(10.0, Scale);
    if (std::round(std::fabs(value) * scale) < digits)
        return;
    const QString high = numberText((digits - 1) / scale);
    throw EModuleError(QStringLiteral("'%1' is not a valid value for field '%2'. The allowed range is %3 to %4")
                           .arg(given.metaType().id() == QMetaType::QString ? given.toString() : numberText(value),
                                name_, QLatin1Char('-') + high, high));
}

// Null, invalid and Unassigned values all come out as the empty QVariant, whatever the field type.
// Anything else comes out in the field type's own representation or throws; only ftUnknown hands
// the value back as it is.
QVariant TField::Coerce(const QVariant &value) const
{
    if (!value.isValid() || value.isNull() || VarIsUnassigned(value))
        return QVariant();
    const auto fail = [&] {
        return EModuleError(QStringLiteral("'%1' is not a valid value for field '%2'")
                                .arg(value.toString(), name_));
    };
    const int id = value.metaType().id();
    switch (type_) {
    case TFieldType::ftString: {
        if (id == QMetaType::Double || id == QMetaType::Float)
            return numberText(value.toDouble());
        if (id == QMetaType::QDateTime || id == QMetaType::QDate)
            return TextOf(value);
        // Not trimmed: text made of blanks only is kept, while the numeric and date cases treat it
        // as Null.
        const QString s = value.toString();
        // The database keeps no empty strings.
        return s.isEmpty() ? QVariant() : QVariant(s);
    }
    case TFieldType::ftShortint:
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: {
        if (id == QMetaType::QString && value.toString().trimmed().isEmpty())
            return QVariant();
        const qint64 n = wholeNumberOf(value);
        if (type_ == TFieldType::ftLargeint)
            return QVariant(n);
        // The cast loses nothing, since wholeNumberOf has already held n to the range of the field
        // type, at most 32 bits here.
        return QVariant(int(n));
    }
    case TFieldType::ftFloat: {
        bool ok = true;
        double d;
        if (id == QMetaType::QString) {
            if (value.toString().trimmed().isEmpty())
                return QVariant();
            d = parseNumber(value.toString(), &ok);
        } else {
            d = value.toDouble(&ok);
        }
        if (!ok || !std::isfinite(d))
            throw fail();
        // This only tests the value. The double is returned unrounded, even with more decimals
        // than Scale.
        checkPrecision(d, value);
        return QVariant(d);
    }
    case TFieldType::ftBoolean:
        // Blank text matches neither word and throws here, where numbers and dates would turn it
        // into Null.
        if (id == QMetaType::QString) {
            const QString s = value.toString().trimmed().toUpper();
            if (s == QLatin1String("TRUE") || s == QLatin1String("1"))
                return true;
            if (s == QLatin1String("FALSE") || s == QLatin1String("0"))
                return false;
            throw fail();
        }
        return value.toBool();
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftTimeStamp: {
        QDateTime dt;
        if (id == QMetaType::QDateTime) {
            // The wall-clock reading the database holds: a value read through
            // the Oracle driver carries the session's offset, which is no part
            // of a DATE and must not move it against the workstation's dates.
            const QDateTime read = value.toDateTime();
            // A value of 14:30 at offset +03:00 becomes 14:30 local time. Converting it instead
            // could shift the hour and, near midnight, the date.
            dt = read.timeSpec() == Qt::LocalTime ? read : QDateTime(read.date(), read.time());
        } else if (id == QMetaType::QDate)
            dt = QDateTime(value.toDate(), QTime(0, 0));
        else if (id == QMetaType::QTime)
            dt = QDateTime(dayEpoch(), value.toTime());
        else if (id == QMetaType::QString) {
            if (value.toString().trimmed().isEmpty())
                return QVariant();
            const auto typed = readDateTime(value.toString());
            if (!typed)
                throw fail();
            dt = *typed;
        } else
            throw fail();
        // Every accepted source has become a QDateTime by now, and the field type drops the half
        // it does not hold. A bare time was placed on dayEpoch(), so a timestamp field given one
        // shows that day.
        if (type_ == TFieldType::ftDate)
            return dt.date();
        if (type_ == TFieldType::ftTime)
            return dt.time();
        return dt;
    }
    case TFieldType::ftBlob:
        return value.toByteArray();
    case TFieldType::ftMemo:
        if (id == QMetaType::QByteArray)
            return QString::fromUtf8(value.toByteArray());
        if (id == QMetaType::Double || id == QMetaType::Float)
            return numberText(value.toDouble());
        // Empty text stays an empty string here, unlike in the ftString case.
        return value.toString();
    case TFieldType::ftUnknown:
        return value;
    }
    return value;
}

// Coerce does not look at length, so the limit holds only where this is called as well. A Size of
// 0 or less means no limit, and values that are not strings pass.
void TField::CheckSize(const QVariant &value) const
{
    if (type_ != TFieldType::ftString || Size <= 0 || value.metaType().id() != QMetaType::QString)
        return;
    // Counts code points, not UTF-16 units: a character stored as a surrogate pair counts once.
    const qsizetype length = value.toString().toUcs4().size();
    if (length > Size)
        throw EModuleError(QStringLiteral("Value of field '%1' is too long: %2 characters, at most %3 fit")
                               .arg(DisplayLabel())
                               .arg(length)
                               .arg(Size));
}

// Goes by the type of the value, not of the field, so it also serves values that are not the
// field's current one. Coerce uses it for dates put into string fields, so changing the date
// format here changes what gets stored there.
QString TField::TextOf(const QVariant &value) const
{
    if (!value.isValid() || value.isNull() || VarIsUnassigned(value))
        return QString();
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return numberText(value.toDouble());
    case QMetaType::QDate:
        return DateToStr(value.toDate());
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A date without time shows as the date alone.
        if (dt.time() == QTime(0, 0))
            return DateToStr(dt.date());
        return DateToStr(dt.date()) + QLatin1Char(' ') + dt.time().toString(QStringLiteral("HH:mm:ss"));
    }
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}

QString TField::AsString() const
{
    return TextOf(Value());
}

void TField::SetAsString(const QString &text)
{
    SetValue(text);
}

// A value as a number; text must read as one (kind names it in the error).
double TField::numberOf(const QVariant &v, const char *kind)
{
    if (v.isNull())
        return 0;
    if (v.metaType().id() != QMetaType::QString)
        return v.toDouble();
    bool ok;
    const double d = parseNumber(v.toString(), &ok);
    // The kind is more than wording: "integer" also refuses fractions, so the text 2.5 passes as a
    // floating point value but not as an integer.
    if (!ok || (qstrcmp(kind, "integer") == 0 && d != std::floor(d)))
        throw EModuleError(QStringLiteral("'%1' is not a valid %2 value").arg(v.toString(), QLatin1String(kind)));
    return d;
}

// Null reads as 0, so a caller that must tell them apart asks IsNull first. A fraction is treated
// by its source: the number 2.5 is rounded to 3 and -2.5 to -3, while the text 2.5 throws.
qint64 TField::AsInteger() const
{
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    const int id = v.metaType().id();
    if (isSignedIntegerValue(id))
        return v.toLongLong();
    double d;
    if (id == QMetaType::QString) {
        bool exact = false;
        // Tried first so that long whole numbers in text keep digits a double would lose.
        const qint64 n = QLocale().toLongLong(v.toString().trimmed(), &exact);
        if (exact)
            return n;
        d = numberOf(v, "integer");
    } else {
        d = std::round(v.toDouble());
    }
    if (!std::isfinite(d) || !fitsInt64(d))
        throw EModuleError(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
    return qint64(d);
}

double TField::AsFloat() const
{
    return numberOf(Value(), "floating point");
}

// Null gives an invalid QDateTime and a plain date its midnight; text has to parse or it throws.
QDateTime TField::AsDateTime() const
{
    const QVariant v = Value();
    if (v.isNull())
        return QDateTime();
    if (v.metaType().id() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    if (v.metaType().id() == QMetaType::QString) {
        const auto dt = readDateTime(v.toString());
        if (!dt)
            throw EModuleError(QStringLiteral("'%1' is not a valid date and time").arg(v.toString()));
        return *dt;
    }
    return v.toDateTime();
}

bool TField::AsBoolean() const
{
    const QVariant v = Value();
    if (v.isNull())
        return false;
    // Decided by the field type: in a numeric field anything but zero is true, 0.5 included. Other
    // fields follow QVariant, which reads text as true unless it is empty, "0" or "false".
    if (isIntegerType(type_) || type_ == TFieldType::ftFloat)
        return v.toDouble() != 0;
    return v.toBool();
}

QString TField::DisplayTextOf(const QVariant &value) const
{
    // The handler replaces the standard text entirely and is asked for Null too. One that wants
    // the standard text should call TextOf, as calling this method again would recurse.
    if (OnGetText)
        return OnGetText(*this, value);
    return TextOf(value);
}
