// The data set's client-side filter and index: rows left out of navigation
// and counts while filtered, back in their order afterwards, ordering by
// fields and the nearest match, over rows read on demand.
#include "dataset_fixture.h"

using datatest::DataSetTest;

namespace {

QStringList walk(TDataSet &ds, const QString &field)
{
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out << ds.FieldByName(field).AsString();
    return out;
}

TDataSet::TFilterRecordEvent nameHas(const QString &part)
{
    return [part](const TDataSet &ds, const QList<QVariant> &values) {
        return values[ds.FieldByName(QStringLiteral("NOME")).Index()].toString().contains(part);
    };
}

TEST_F(DataSetTest, FilterLeavesRefusedRowsOutUntilSwitchedOff)
{
    query.Open();
    query.SetFilter(nameHas(QStringLiteral("s")));
    EXPECT_EQ(query.RecordCount(), 3) << "set, not yet on";
    query.SetFiltered(true);
    EXPECT_EQ(query.RecordCount(), 2);
    EXPECT_EQ(walk(query, QStringLiteral("NOME")), QStringList({"Dois", "Tres"}));
    EXPECT_FALSE(query.Locate(QStringLiteral("NOME"), QStringLiteral("Um")));
    EXPECT_TRUE(query.Lookup(QStringLiteral("ID"), 1, QStringLiteral("NOME")).isNull());

    query.SetFilter(nameHas(QStringLiteral("U")));
    EXPECT_EQ(walk(query, QStringLiteral("NOME")), QStringList({"Um"}));
    query.SetFilter(nameHas(QStringLiteral("nada")));
    EXPECT_TRUE(query.IsEmpty());

    query.SetFiltered(false);
    EXPECT_EQ(walk(query, QStringLiteral("NOME")), QStringList({"Um", "Dois", "Tres"})) << "in the order they came";
}

TEST_F(DataSetTest, FilterHoldsAcrossReopeningAndReadsRowsNotFetchedYet)
{
    TQuery many;
    many.SetSQL(QStringLiteral("SELECT ID_REGISTRO_ABATE, NUMERO_BRINCO NOME FROM VORPA_PEC.REGISTRO_ABATE ORDER BY 1"));
    many.Open();
    ASSERT_FALSE(many.AllFetched()) << "more rows than one batch";
    many.SetFilter(nameHas(QStringLiteral("SB")));
    many.SetFiltered(true);
    EXPECT_TRUE(many.AllFetched());
    const int tags = owner(QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.REGISTRO_ABATE WHERE NUMERO_BRINCO LIKE '%SB%'")).toInt();
    ASSERT_GT(tags, 0);
    EXPECT_EQ(many.RecordCount(), tags);
    many.Close();
    many.Open();
    EXPECT_EQ(many.RecordCount(), tags) << "reopened, still filtered";
    for (many.First(); !many.Eof(); many.Next())
        EXPECT_TRUE(many.FieldByName(QStringLiteral("NOME")).AsString().contains(QStringLiteral("SB")));
}

TEST_F(DataSetTest, FilterAndIndexWaitForPendingChanges)
{
    cds.Open();
    cds.Edit();
    cds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Alterado"));
    cds.Post();
    cds.SetFilter(nameHas(QStringLiteral("s")));
    EXPECT_NE(testsupport::errorOf([&] { cds.SetFiltered(true); }), "<no error>");
    EXPECT_NE(testsupport::errorOf([&] { cds.SetIndexFieldNames(QStringLiteral("NOME")); }), "<no error>");
    EXPECT_EQ(cds.RecordCount(), 3);
    EXPECT_EQ(cds.ChangeCount(), 1);
}

TEST_F(DataSetTest, IndexOrdersTheRowsAndFindsTheNearest)
{
    query.Open();
    query.SetIndexFieldNames(QStringLiteral("NOME"));
    EXPECT_EQ(walk(query, QStringLiteral("NOME")), QStringList({"Dois", "Tres", "Um"}));
    const struct {
        QVariant wanted;
        const char *found;
    } cases[] = {{QStringLiteral("Tres"), "Tres"}, {QStringLiteral("T"), "Tres"}, {QStringLiteral("A"), "Dois"},
                 {QStringLiteral("Z"), "Um"}};
    for (const auto &c : cases) {
        query.FindNearest(c.wanted);
        EXPECT_EQ(query.FieldByName(QStringLiteral("NOME")).AsString(), c.found) << c.wanted.toString().toStdString();
    }

    query.SetIndexFieldNames(QStringLiteral("QTD"));
    EXPECT_EQ(walk(query, QStringLiteral("NOME")), QStringList({"Tres", "Um", "Dois"})) << "null first, numbers as numbers";
    query.FindNearest(1.7);
    EXPECT_EQ(query.FieldByName(QStringLiteral("NOME")).AsString(), "Dois");

    query.Close();
    query.Open();
    EXPECT_EQ(walk(query, QStringLiteral("NOME")), QStringList({"Tres", "Um", "Dois"})) << "kept when reopened";
    query.SetIndexFieldNames(QString());
    EXPECT_EQ(walk(query, QStringLiteral("NOME")), QStringList({"Um", "Dois", "Tres"}));
    EXPECT_NE(testsupport::errorOf([&] { query.FindNearest(1); }), "<no error>") << "no index";
    EXPECT_NE(testsupport::errorOf([&] { query.SetIndexFieldNames(QStringLiteral("NADA")); }), "<no error>");
}

} // namespace
