#include "data/fieldtypes.h"

#include <QSqlField>

namespace {

bool isNumber(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// What the driver itself delivers, for columns the rules leave alone.
TFieldType driverType(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::QString: return TFieldType::ftString;
    case QMetaType::Bool: return TFieldType::ftBoolean;
    case QMetaType::Short:
    case QMetaType::UShort: return TFieldType::ftSmallint;
    case QMetaType::Int: return TFieldType::ftInteger;
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return TFieldType::ftLargeint;
    case QMetaType::Float:
    case QMetaType::Double: return TFieldType::ftFloat;
    case QMetaType::QDate: return TFieldType::ftDate;
    case QMetaType::QTime: return TFieldType::ftTime;
    case QMetaType::QDateTime: return TFieldType::ftTimeStamp;
    case QMetaType::QByteArray: return TFieldType::ftBlob;
    default: return TFieldType::ftUnknown;
    }
}

} // namespace

TFieldType MapFieldType(QMetaType type, int precision, int scale)
{
    if (isNumber(type) && precision >= 0 && precision <= 38) {
        if (scale >= 1 && scale <= 38)
            return TFieldType::ftFloat;
        if (scale == 0) {
            if (precision <= 2)
                return TFieldType::ftShortint;
            if (precision <= 4)
                return TFieldType::ftSmallint;
            if (precision <= 8)
                return TFieldType::ftInteger;
        }
    }
    if (type.id() == QMetaType::QDateTime)
        return TFieldType::ftTimeStamp;
    return driverType(type);
}

// Long-text column types as the drivers report them in QSqlField::typeID():
// Oracle's CLOB and LONG (OCI), ODBC's long and wide long characters.
constexpr int kOciClob = 112;
constexpr int kOciLong = 8;
constexpr int kOdbcLongVarChar = -1;
constexpr int kOdbcWLongVarChar = -10;

TFieldType MapFieldType(const QSqlField &field)
{
    // The OCI driver types a CLOB as a byte array holding text: it is a memo,
    // shown and written back as text.
    switch (field.typeID()) {
    case kOciClob:
    case kOciLong:
    case kOdbcLongVarChar:
    case kOdbcWLongVarChar:
        if (field.metaType().id() == QMetaType::QByteArray || field.metaType().id() == QMetaType::QString)
            return TFieldType::ftMemo;
        break;
    default:
        break;
    }
    return MapFieldType(field.metaType(), field.length(), field.precision());
}
