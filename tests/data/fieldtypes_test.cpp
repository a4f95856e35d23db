// The connection's type mapping rules.
#include "data/fieldtypes.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QSqlField>

namespace {

struct TypeCase {
    QMetaType type;
    int precision;
    int scale;
    TFieldType expected;
};

TEST(FieldTypeMappingTest, Rules)
{
    const QMetaType dbl = QMetaType::fromType<double>();
    const QMetaType i64 = QMetaType::fromType<qlonglong>();
    const TypeCase cases[] = {
        {dbl, 10, 2, TFieldType::ftFloat},        {dbl, 0, 1, TFieldType::ftFloat},
        {dbl, 38, 38, TFieldType::ftFloat},       {i64, 12, 3, TFieldType::ftFloat},
        {i64, 0, 0, TFieldType::ftShortint},      {i64, 2, 0, TFieldType::ftShortint},
        {i64, 3, 0, TFieldType::ftSmallint},      {i64, 4, 0, TFieldType::ftSmallint},
        {i64, 5, 0, TFieldType::ftInteger},       {i64, 8, 0, TFieldType::ftInteger},
        {i64, 9, 0, TFieldType::ftLargeint},      {i64, 18, 0, TFieldType::ftLargeint},
        {dbl, 22, 0, TFieldType::ftFloat},        {dbl, -1, -1, TFieldType::ftFloat},
        {dbl, 10, -127, TFieldType::ftFloat},     {dbl, 39, 2, TFieldType::ftFloat},
        {QMetaType::fromType<QDateTime>(), -1, -1, TFieldType::ftTimeStamp},
        {QMetaType::fromType<QString>(), 20, 0, TFieldType::ftString},
        {QMetaType::fromType<QByteArray>(), -1, -1, TFieldType::ftBlob},
        {QMetaType::fromType<QDate>(), -1, -1, TFieldType::ftDate},
    };
    for (const TypeCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.type.name() << " " << c.precision << "," << c.scale);
        EXPECT_EQ(MapFieldType(c.type, c.precision, c.scale), c.expected);
    }
}

TEST(FieldTypeMappingTest, ReadsPrecisionAndScaleFromTheField)
{
    QSqlField f(QStringLiteral("VERSAO"), QMetaType::fromType<qlonglong>());
    f.setLength(2);
    f.setPrecision(0);
    EXPECT_EQ(MapFieldType(f), TFieldType::ftShortint);
    f.setPrecision(2);
    EXPECT_EQ(MapFieldType(f), TFieldType::ftFloat);
}

} // namespace
