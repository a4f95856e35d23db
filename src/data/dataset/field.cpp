#include "data/dataset/field.h"

#include "data/dataset/dataset.h"
#include "data/errors.h"

#include <QDate>
#include <QLocale>
#include <QTime>
#include <cmath>

QVariant Unassigned()
{
    return QVariant::fromValue(TUnassigned{});
}

bool VarIsUnassigned(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<TUnassigned>();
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

QString plainNumber(double v)
{
    // No group separators and no trailing ".0": ids shown in grids are read back.
    QString s = QString::number(v, 'g', 15);
    if (s.contains(QLatin1Char('e'))) {
        s = QString::number(v, 'f', 6);
        while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
            s.chop(1);
    }
    const QString point = QLocale().decimalPoint();
    if (point != QLatin1String("."))
        s.replace(QLatin1Char('.'), point);
    return s;
}

double parseNumber(const QString &text, bool *ok)
{
    QString t = text.trimmed();
    const QString point = QLocale().decimalPoint();
    if (point != QLatin1String("."))
        t.replace(point, QLatin1String("."));
    return t.toDouble(ok);
}

QDateTime parseDateTime(const QString &text, bool *ok)
{
    const QString t = text.trimmed();
    for (const char *format : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "dd/MM/yyyy"}) {
        const QDateTime dt = QDateTime::fromString(t, QLatin1String(format));
        if (dt.isValid()) {
            *ok = true;
            return dt;
        }
    }
    *ok = false;
    return {};
}

} // namespace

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
            return plainNumber(value.toDouble());
        if (id == QMetaType::QDateTime || id == QMetaType::QDate)
            return TextOf(value);
        const QString s = value.toString();
        // The database keeps no empty strings.
        return s.isEmpty() ? QVariant() : QVariant(s);
    }
    case TFieldType::ftShortint:
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: {
        double d;
        bool ok = true;
        if (id == QMetaType::QString) {
            if (value.toString().trimmed().isEmpty())
                return QVariant();
            d = parseNumber(value.toString(), &ok);
        } else if (id == QMetaType::Bool) {
            d = value.toBool() ? 1 : 0;
        } else {
            d = value.toDouble(&ok);
        }
        if (!ok || !std::isfinite(d) || d != std::floor(d))
            throw fail();
        if (type_ == TFieldType::ftLargeint)
            return QVariant(qint64(d));
        return QVariant(int(d));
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
        return QVariant(d);
    }
    case TFieldType::ftBoolean:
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
        if (id == QMetaType::QDateTime)
            dt = value.toDateTime();
        else if (id == QMetaType::QDate)
            dt = QDateTime(value.toDate(), QTime(0, 0));
        else if (id == QMetaType::QTime)
            dt = QDateTime(dayEpoch(), value.toTime());
        else if (id == QMetaType::QString) {
            if (value.toString().trimmed().isEmpty())
                return QVariant();
            bool ok;
            dt = parseDateTime(value.toString(), &ok);
            if (!ok)
                throw fail();
        } else
            throw fail();
        if (type_ == TFieldType::ftDate)
            return dt.date();
        if (type_ == TFieldType::ftTime)
            return dt.time();
        return dt;
    }
    case TFieldType::ftBlob:
        return value.toByteArray();
    case TFieldType::ftUnknown:
        return value;
    }
    return value;
}

QString TField::TextOf(const QVariant &value) const
{
    if (!value.isValid() || value.isNull() || VarIsUnassigned(value))
        return QString();
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return plainNumber(value.toDouble());
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A date without time shows as the date alone.
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("dd/MM/yyyy"));
        return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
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
    if (!ok || (qstrcmp(kind, "integer") == 0 && d != std::floor(d)))
        throw EModuleError(QStringLiteral("'%1' is not a valid %2 value").arg(v.toString(), QLatin1String(kind)));
    return d;
}

qint64 TField::AsInteger() const
{
    const QVariant v = Value();
    if (!v.isNull() && v.metaType().id() != QMetaType::QString)
        return qint64(std::llround(v.toDouble()));
    return qint64(numberOf(v, "integer"));
}

double TField::AsFloat() const
{
    return numberOf(Value(), "floating point");
}

QDateTime TField::AsDateTime() const
{
    const QVariant v = Value();
    if (v.isNull())
        return QDateTime();
    if (v.metaType().id() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    if (v.metaType().id() == QMetaType::QString) {
        bool ok;
        const QDateTime dt = parseDateTime(v.toString(), &ok);
        if (!ok)
            throw EModuleError(QStringLiteral("'%1' is not a valid date and time").arg(v.toString()));
        return dt;
    }
    return v.toDateTime();
}

bool TField::AsBoolean() const
{
    const QVariant v = Value();
    if (v.isNull())
        return false;
    if (isIntegerType(type_) || type_ == TFieldType::ftFloat)
        return v.toDouble() != 0;
    return v.toBool();
}

QString TField::DisplayTextOf(const QVariant &value) const
{
    if (OnGetText)
        return OnGetText(*this, value);
    return TextOf(value);
}
