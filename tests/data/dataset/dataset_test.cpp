// The data set: fields and types, parameters, navigation, locate, the
// editing states with their events, the change log and data links.
#include "dataset_fixture.h"

#include "data/dataset/datasource.h"
#include "data/errors.h"
#include "data/helpers.h"

#include <QSqlDriver>
#include <functional>

using namespace datatest;

namespace {

// Records what a data set does, in order.
struct EventLog {
    QStringList events;
    void attach(TDataSet &ds)
    {
        const auto on = [this](const char *name) {
            return [this, name](TDataSet &) { events << QLatin1String(name); };
        };
        ds.BeforeInsert = on("BeforeInsert");
        ds.AfterInsert = on("AfterInsert");
        ds.OnNewRecord = on("OnNewRecord");
        ds.BeforeEdit = on("BeforeEdit");
        ds.AfterEdit = on("AfterEdit");
        ds.BeforePost = on("BeforePost");
        ds.AfterPost = on("AfterPost");
        ds.BeforeCancel = on("BeforeCancel");
        ds.AfterCancel = on("AfterCancel");
        ds.BeforeDelete = on("BeforeDelete");
        ds.AfterDelete = on("AfterDelete");
        ds.BeforeScroll = on("BeforeScroll");
        ds.AfterScroll = on("AfterScroll");
    }
};

struct CountingLink : TDataLink {
    int active = 0, changed = 0, scrolled = 0, record = 0, state = 0;
    void ActiveChanged() override { ++active; }
    void DataSetChanged() override { ++changed; }
    void DataSetScrolled() override { ++scrolled; }
    void RecordChanged(TField *) override { ++record; }
    void StateChanged() override { ++state; }
};

} // namespace

TEST_F(DataSetTest, OpenMakesFieldsFromTheColumnsWithTheMappedTypes)
{
    QStringList order;
    cds.AfterOpen = [&](TDataSet &) { order << "AfterOpen"; };
    cds.AfterScroll = [&](TDataSet &) { order << "AfterScroll"; };
    cds.Open();
    EXPECT_EQ(order, QStringList({"AfterOpen", "AfterScroll"}));
    ASSERT_EQ(cds.FieldCount(), 5);
    const struct {
        const char *name;
        TFieldType type;
        bool required;
    } expected[] = {
        {"ID", TFieldType::ftInteger, true},       {"NOME", TFieldType::ftString, true},
        {"QTD", TFieldType::ftFloat, false},       {"DATA", TFieldType::ftTimeStamp, false},
        {"OBS", TFieldType::ftString, false},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(cds.Fields(i)->FieldName(), QLatin1String(expected[i].name));
        EXPECT_EQ(cds.Fields(i)->DataType(), expected[i].type);
        EXPECT_EQ(cds.Fields(i)->Required, expected[i].required);
    }
    // Flags set on the query when it opened reach the data set.
    EXPECT_TRUE(cds.FieldByName("id").ProviderFlags.testFlag(TProviderFlag::pfInKey));
    EXPECT_FALSE(cds.FieldByName("NOME").ProviderFlags.testFlag(TProviderFlag::pfInWhere));
    EXPECT_EQ(cds.RecordCount(), 3);
    EXPECT_EQ(cds.RecNo(), 1);
    EXPECT_EQ(cds.FieldByName("NOME").AsString(), "Um");
    EXPECT_DOUBLE_EQ(cds.FieldByName("QTD").AsFloat(), 1.5);
    EXPECT_EQ(cds.FieldByName("DATA").AsDateTime(), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    EXPECT_EQ(cds.FieldByName("DATA").AsString(), "05/03/2024");
    EXPECT_FALSE(query.Active()) << "the provider closes the query it opened";
}

TEST_F(DataSetTest, AnEmptyResultReadsNullAndFiresNoScroll)
{
    query.SetSQL(QStringLiteral("SELECT ID, NOME, QTD FROM VORPA.TESTE_ITEM WHERE ID = :ID"));
    bool scrolled = false;
    cds.AfterScroll = [&](TDataSet &) { scrolled = true; };
    cds.Open(); // :ID never given: bound as Null, no row
    EXPECT_TRUE(cds.Active());
    EXPECT_TRUE(cds.IsEmpty());
    EXPECT_FALSE(scrolled);
    EXPECT_TRUE(cds.Eof());
    EXPECT_TRUE(cds.FieldByName("ID").IsNull());
    EXPECT_EQ(cds.FieldByName("ID").AsInteger(), 0);
    EXPECT_EQ(cds.FieldByName("NOME").AsString(), "");
    EXPECT_THROW(cds.Delete(), EModuleError);
    EXPECT_THROW(cds.FieldByName("NADA"), EModuleError);
}

TEST_F(DataSetTest, ParametersReachTheQueryWhicheverWayTheyAreGiven)
{
    query.SetSQL(QStringLiteral("SELECT NOME FROM VORPA.TESTE_ITEM WHERE ID = :id OR (ID = :Id + 1 AND :ID > 10) ORDER BY ID"));
    ASSERT_EQ(query.Params().Count(), 1) << "one name, any case, any number of uses";
    // On the query.
    query.ParamByName("ID").SetValue(2);
    cds.Open();
    EXPECT_EQ(names(), QStringList({"Dois"}));
    cds.Close();
    // On the data set: it wins over the query's own value from now on.
    cds.ParamByName("iD").SetAsFloat(3);
    cds.Open();
    EXPECT_EQ(names(), QStringList({"Tres"}));
    cds.Close();
    query.ParamByName("ID").SetValue(1);
    cds.Open();
    EXPECT_EQ(names(), QStringList({"Tres"}));
    EXPECT_THROW(cds.ParamByName("OUTRO"), EModuleError);
}

TEST(ParamNames, AreFoundOutsideQuotesAndComments)
{
    const struct {
        const char *sql;
        QStringList names;
    } cases[] = {
        {"SELECT * FROM T WHERE A = :A AND B = :b AND C = :a", {"A", "b"}},
        {"SELECT ':X', \":Y\" FROM T WHERE Z = :Z", {"Z"}},
        {"SELECT 1 FROM T -- :C\n WHERE D = :D /* :E */", {"D"}},
        {"BEGIN V := :P; X := 'it''s :Q'; END;", {"P"}},
        {"SELECT TO_CHAR(D, 'HH24:MI') FROM T WHERE A = :A_1", {"A_1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(ParamNamesOf(QLatin1String(c.sql)), c.names);
    }
}

TEST_F(DataSetTest, RepeatedColumnNamesAreToldApart)
{
    query.SetSQL(QStringLiteral("SELECT ID, NOME, ID, ID FROM VORPA.TESTE_ITEM"));
    query.AfterOpen = nullptr;
    query.Open();
    QStringList fields;
    for (int i = 0; i < query.FieldCount(); ++i)
        fields << query.Fields(i)->FieldName();
    EXPECT_EQ(fields, QStringList({"ID", "NOME", "ID_1", "ID_2"}));
}

TEST_F(DataSetTest, FieldsAndTheirSettingsSurviveAReopen)
{
    cds.Open();
    TField *obs = &cds.FieldByName("OBS");
    SetFlagField(cds, {QStringLiteral("OBS")}, {});
    obs->SetDisplayLabel(QStringLiteral("Observação"));
    cds.Close();
    EXPECT_TRUE(obs->IsNull()) << "a closed data set reads Null";
    cds.Open();
    EXPECT_EQ(&cds.FieldByName("OBS"), obs);
    EXPECT_EQ(obs->ProviderFlags, TProviderFlags());
    EXPECT_EQ(obs->DisplayLabel(), "Observação");
    cds.Close();
    // Other columns make other fields.
    query.SetSQL(QStringLiteral("SELECT ID, NOME AS NOME_ITEM FROM VORPA.TESTE_ITEM"));
    cds.Open();
    ASSERT_EQ(cds.FieldCount(), 2);
    EXPECT_EQ(cds.Fields(1)->FieldName(), "NOME_ITEM");
    EXPECT_EQ(cds.FindField("OBS"), nullptr);
}

TEST_F(DataSetTest, NavigationWalksEveryRowOnceAndSetsEofAndBof)
{
    cds.Open();
    QStringList seen;
    for (cds.First(); !cds.Eof(); cds.Next())
        seen << cds.FieldByName("NOME").AsString();
    EXPECT_EQ(seen, QStringList({"Um", "Dois", "Tres"}));
    EXPECT_EQ(cds.RecNo(), 3);
    cds.Last();
    EXPECT_TRUE(cds.Eof());
    cds.Prior();
    EXPECT_EQ(cds.FieldByName("ID").AsInteger(), 2);
    cds.First();
    EXPECT_TRUE(cds.Bof());
    cds.Prior();
    EXPECT_EQ(cds.RecNo(), 1);
    cds.SetRecNo(3);
    EXPECT_EQ(cds.FieldByName("NOME").AsString(), "Tres");
    const TBookmark b = cds.GetBookmark();
    cds.First();
    cds.GotoBookmark(b);
    EXPECT_EQ(cds.RecNo(), 3);
}

TEST_F(DataSetTest, LocateComparesNumbersAsNumbersAndTextAsAsked)
{
    cds.Open();
    const struct {
        const char *fields;
        QVariant values;
        TLocateOptions options;
        int recNo; // 0: not found
    } cases[] = {
        {"ID", 2.0, {}, 2},
        {"id", QStringLiteral("3"), {}, 3},
        {"ID", 0, {}, 0},
        {"NOME", QStringLiteral("dois"), {}, 0},
        {"NOME", QStringLiteral("dois"), TLocateOption::loCaseInsensitive, 2},
        {"NOME", QStringLiteral("Tr"), TLocateOption::loPartialKey, 3},
        {"NOME;QTD", QVariantList{QStringLiteral("Um"), 1.5}, {}, 1},
        {"NOME;QTD", QVariantList{QStringLiteral("Um"), 2}, {}, 0},
        {"QTD", QVariant(), {}, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fields);
        cds.SetRecNo(1);
        if (c.recNo == 0)
            cds.Next(); // a failed locate leaves the position alone
        const int before = cds.RecNo();
        EXPECT_EQ(cds.Locate(QLatin1String(c.fields), c.values, c.options), c.recNo != 0);
        EXPECT_EQ(cds.RecNo(), c.recNo != 0 ? c.recNo : before);
    }
    EXPECT_EQ(cds.Lookup("ID", 3, "NOME").toString(), "Tres");
    EXPECT_TRUE(cds.Lookup("ID", 9, "NOME").isNull());
}

TEST_F(DataSetTest, EventsRunInTheOrderOfEachOperation)
{
    cds.Open();
    EventLog log;
    log.attach(cds);
    const struct {
        const char *name;
        std::function<void(ClientDataSet &)> run;
        QStringList events;
    } cases[] = {
        {"insert", [](ClientDataSet &d) { d.Insert(); },
         {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}},
        {"edit and post", [](ClientDataSet &d) { d.Edit(); d.FieldByName("OBS").SetAsString("y"); d.Post(); },
         {"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost"}},
        {"edit and cancel", [](ClientDataSet &d) { d.Edit(); d.FieldByName("OBS").SetAsString("y"); d.Cancel(); },
         {"BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel"}},
        {"moving posts a changed row", [](ClientDataSet &d) { d.Edit(); d.FieldByName("OBS").SetAsString("y"); d.Next(); },
         {"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost", "BeforeScroll", "AfterScroll"}},
        {"moving cancels an unchanged row", [](ClientDataSet &d) { d.Edit(); d.Next(); },
         {"BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel", "BeforeScroll", "AfterScroll"}},
        {"post without change", [](ClientDataSet &d) { d.Edit(); d.Post(); },
         {"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost"}},
        {"delete", [](ClientDataSet &d) { d.Delete(); },
         {"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}},
        {"locate", [](ClientDataSet &d) { d.Locate("ID", 3); }, {"BeforeScroll", "AfterScroll"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        cds.Close();
        cds.Open();
        cds.First();
        log.events.clear();
        c.run(cds);
        EXPECT_EQ(log.events, c.events);
    }
}

TEST_F(DataSetTest, ASilentAbortInBeforePostKeepsTheEditWithTheOperatorsValues)
{
    cds.Open();
    cds.BeforePost = [](TDataSet &) { throw EAbort(); };
    cds.Edit();
    cds.FieldByName("NOME").SetAsString("Novo");
    EXPECT_THROW(cds.Post(), EAbort);
    EXPECT_EQ(cds.State(), TDataSetState::dsEdit);
    EXPECT_EQ(cds.FieldByName("NOME").AsString(), "Novo");
    EXPECT_EQ(cds.FieldByName("NOME").OldValue().toString(), "Um");
    // Moving away tries to post too, and is refused the same way.
    EXPECT_THROW(cds.Next(), EAbort);
    EXPECT_EQ(cds.RecNo(), 1);
    EXPECT_EQ(cds.ChangeCount(), 0);
}

TEST_F(DataSetTest, RequiredFieldsAreCheckedAfterBeforePostHadItsSay)
{
    cds.Open();
    cds.Append();
    cds.FieldByName("ID").SetAsInteger(50);
    EXPECT_THROW(cds.Post(), EModuleError);
    EXPECT_EQ(cds.State(), TDataSetState::dsInsert);
    cds.BeforePost = [](TDataSet &d) { d.FieldByName("NOME").SetAsString("Cinquenta"); };
    cds.Post();
    EXPECT_EQ(cds.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(cds.UpdateStatus(), TUpdateStatus::usInserted);
}

TEST_F(DataSetTest, OldValueIsTheValueAsFetchedUntilTheChangeIsApplied)
{
    cds.Open();
    cds.Edit();
    cds.FieldByName("QTD").SetAsFloat(9);
    EXPECT_DOUBLE_EQ(cds.FieldByName("QTD").OldValue().toDouble(), 1.5);
    cds.Post();
    cds.Edit();
    cds.FieldByName("QTD").SetAsFloat(10);
    EXPECT_DOUBLE_EQ(cds.FieldByName("QTD").OldValue().toDouble(), 1.5);
    cds.Post();
    EXPECT_EQ(cds.ApplyUpdates(0), 0);
    EXPECT_DOUBLE_EQ(cds.FieldByName("QTD").OldValue().toDouble(), 10);
    cds.Append();
    EXPECT_TRUE(cds.FieldByName("QTD").OldValue().isNull()) << "a new row has no value before the edit";
    EXPECT_FALSE(VarIsUnassigned(cds.FieldByName("QTD").OldValue()));
    EXPECT_TRUE(VarIsUnassigned(cds.FieldByName("QTD").CurValue()));
}

TEST_F(DataSetTest, EditingRules)
{
    cds.Open();
    EXPECT_THROW(cds.FieldByName("NOME").SetAsString("x"), EModuleError) << "browse state";
    cds.FieldByName("OBS").ReadOnly = true;
    cds.Edit();
    EXPECT_THROW(cds.FieldByName("OBS").SetAsString("x"), EModuleError);
    EXPECT_THROW(cds.FieldByName("QTD").SetAsString("abc"), EModuleError);
    cds.FieldByName("QTD").SetAsString(QString::number(2.5).replace('.', QLocale().decimalPoint()));
    EXPECT_DOUBLE_EQ(cds.FieldByName("QTD").AsFloat(), 2.5);
    cds.FieldByName("NOME").SetAsString("");
    EXPECT_TRUE(cds.FieldByName("NOME").IsNull()) << "empty text is Null, as in the database";
    cds.Cancel();
    EXPECT_EQ(cds.FieldByName("NOME").AsString(), "Um");
    // A validation handler refuses a value: the field keeps the one it had.
    cds.FieldByName("NOME").OnValidate = [](TField &f) {
        if (f.AsString() == QLatin1String("Proibido"))
            throw EModuleError(QStringLiteral("não"));
    };
    cds.Edit();
    EXPECT_THROW(cds.FieldByName("NOME").SetAsString("Proibido"), EModuleError);
    EXPECT_EQ(cds.FieldByName("NOME").AsString(), "Um");
    cds.Cancel();
    // Edit in edit state changes nothing; Edit on an empty data set inserts.
    cds.Edit();
    cds.FieldByName("OBS").ReadOnly = false;
    cds.FieldByName("OBS").SetAsString("z");
    cds.Edit();
    EXPECT_EQ(cds.FieldByName("OBS").AsString(), "z");
    cds.Cancel();
    cds.Close();
    query.SetSQL(QStringLiteral("SELECT ID, NOME FROM VORPA.TESTE_ITEM WHERE 1 = 0"));
    query.AfterOpen = nullptr;
    ClientDataSet empty(QStringLiteral("cds_Vazio"));
    empty.SetProvider(&provider);
    empty.Open();
    empty.Edit();
    EXPECT_EQ(empty.State(), TDataSetState::dsInsert);
}

TEST_F(DataSetTest, CancelAndDeleteKeepTheRowsInOrder)
{
    cds.Open();
    cds.SetRecNo(2);
    cds.Insert();
    EXPECT_EQ(cds.RecNo(), 2);
    EXPECT_EQ(cds.RecordCount(), 3) << "the row being inserted is not counted";
    cds.Cancel();
    EXPECT_EQ(names(), QStringList({"Um", "Dois", "Tres"}));
    EXPECT_EQ(cds.FieldByName("NOME").AsString(), "Dois");
    cds.Delete();
    EXPECT_EQ(names(), QStringList({"Um", "Tres"}));
    EXPECT_EQ(cds.FieldByName("NOME").AsString(), "Tres");
    EXPECT_EQ(cds.ChangeCount(), 1);
    cds.CancelUpdates();
    EXPECT_EQ(names(), QStringList({"Um", "Dois", "Tres"}));
    EXPECT_EQ(cds.ChangeCount(), 0);
}

TEST_F(DataSetTest, HandlersMayCancelOrReopenInTheMiddleOfAnOperation)
{
    cds.Open();
    // Cancelling the new row from its own after-insert handler.
    cds.AfterInsert = [](TDataSet &d) { d.Cancel(); };
    cds.Append();
    EXPECT_EQ(cds.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(cds.RowCount(), 3);
    cds.AfterInsert = nullptr;
    // Reopening from after-post, then inserting and posting again from there.
    int reopened = 0;
    cds.AfterPost = [&](TDataSet &d) {
        if (reopened++)
            return;
        auto &c = static_cast<ClientDataSet &>(d);
        c.ApplyUpdates(0);
        c.Close();
        c.Open();
        c.Append();
        c.FieldByName("ID").SetAsInteger(61);
        c.FieldByName("NOME").SetAsString("Sessenta e um");
        c.Post();
        c.ApplyUpdates(0);
    };
    cds.First();
    cds.Edit();
    cds.FieldByName("OBS").SetAsString("reaberto");
    cds.Post();
    EXPECT_EQ(stored(1, "OBS").toString(), "reaberto");
    EXPECT_EQ(stored(61, "NOME").toString(), "Sessenta e um");
    EXPECT_EQ(cds.RecordCount(), 4);
}

TEST_F(DataSetTest, RefreshKeepsTheCurrentRowByItsKey)
{
    cds.Open();
    cds.Locate("ID", 2);
    owner("INSERT INTO VORPA.TESTE_ITEM (ID, NOME) VALUES (0, 'Zero')");
    owner("UPDATE VORPA.TESTE_ITEM SET QTD = 22 WHERE ID = 2");
    cds.Refresh();
    EXPECT_EQ(names(), QStringList({"Zero", "Um", "Dois", "Tres"}));
    EXPECT_EQ(cds.FieldByName("ID").AsInteger(), 2);
    EXPECT_DOUBLE_EQ(cds.FieldByName("QTD").AsFloat(), 22);
    // Pending changes would be lost: refused.
    cds.Edit();
    cds.FieldByName("OBS").SetAsString("pendente");
    EXPECT_THROW(cds.Refresh(), EModuleError);
    EXPECT_EQ(cds.ChangeCount(), 1);
    EXPECT_EQ(cds.FieldByName("OBS").AsString(), "pendente");
}

TEST_F(DataSetTest, RefreshRecordReadsTheRowAgainAndDropsItsChange)
{
    cds.Open();
    cds.Locate("ID", 3);
    cds.Edit();
    cds.FieldByName("OBS").SetAsString("meu");
    cds.Post();
    owner("UPDATE VORPA.TESTE_ITEM SET OBS = 'deles' WHERE ID = 3");
    cds.RefreshRecord();
    EXPECT_EQ(cds.FieldByName("OBS").AsString(), "deles");
    EXPECT_EQ(cds.ChangeCount(), 0);
    owner("DELETE FROM VORPA.TESTE_ITEM WHERE ID = 3");
    cds.RefreshRecord();
    EXPECT_EQ(names(), QStringList({"Um", "Dois"})) << "a row gone from the table goes from the data set";
}

TEST_F(DataSetTest, DataLinksHearOfChangesUnlessControlsAreDisabled)
{
    TDataSource source(&cds);
    CountingLink link;
    source.AddLink(&link);
    cds.Open();
    EXPECT_EQ(link.active, 1);
    cds.Next();
    EXPECT_EQ(link.scrolled, 1);
    cds.Edit();
    cds.FieldByName("OBS").SetAsString("a");
    EXPECT_EQ(link.record, 1);
    cds.Post();
    EXPECT_EQ(link.state, 2);

    cds.DisableControls();
    cds.DisableControls();
    const int changedBefore = link.changed;
    for (cds.First(); !cds.Eof(); cds.Next()) {
    }
    cds.EnableControls();
    EXPECT_EQ(link.scrolled, 1);
    EXPECT_EQ(link.changed, changedBefore) << "still disabled once";
    cds.EnableControls();
    EXPECT_EQ(link.changed, changedBefore + 1) << "one catch-up notice when enabled again";
    EXPECT_FALSE(cds.ControlsDisabled());
}

TEST_F(DataSetTest, AQueryIsAnEditableDataSetAndRunsBlocks)
{
    TQuery q(QStringLiteral("Q_Bloco"));
    q.SetSQL(QStringLiteral("BEGIN UPDATE VORPA.TESTE_ITEM SET OBS = :OBS WHERE ID = :ID; COMMIT; END;"));
    q.ParamByName("OBS").SetAsString("bloco");
    q.ParamByName("ID").SetAsInteger(2);
    q.ExecSQL();
    EXPECT_EQ(stored(2, "OBS").toString(), "bloco");

    query.AfterOpen = nullptr;
    query.Open();
    query.Edit();
    query.FieldByName("OBS").SetAsString("só na memória");
    query.Post();
    EXPECT_EQ(query.FieldByName("OBS").AsString(), "só na memória");
    EXPECT_EQ(stored(1, "OBS").toString(), "") << "a query never writes its rows back";

    TQuery bad(QStringLiteral("Q_Ruim"));
    bad.SetSQL(QStringLiteral("SELECT NADA FROM VORPA.TESTE_ITEM"));
    try {
        bad.Open();
        FAIL() << "opened";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.Message().startsWith("ORA-")) << e.Message().toStdString();
    }
    EXPECT_FALSE(bad.Active());
}

TEST_F(DataSetTest, ANewRowTakesItsKeyFromTheSequence)
{
    cds.Open();
    cds.OnNewRecord = [](TDataSet &d) {
        d.FieldByName("ID").SetAsFloat(ProximoValorSequencia(QStringLiteral("VORPA.SQ_TESTE_ITEM")));
    };
    cds.Append();
    EXPECT_EQ(cds.FieldByName("ID").AsInteger(), 100);
    EXPECT_FALSE(cds.Modified()) << "values of a new row are not the operator's";
    cds.FieldByName("NOME").SetAsString("Cem");
    cds.Post();
    EXPECT_TRUE(stored(100, "NOME").isNull()) << "nothing is written before ApplyUpdates";
    EXPECT_EQ(cds.ApplyUpdates(0), 0);
    EXPECT_EQ(stored(100, "NOME").toString(), "Cem");
    EXPECT_EQ(cds.ChangeCount(), 0);
}

namespace {

// 120 rows, IDs 1 to 120 in order: more than two batches of a query.
class LargeResultTest : public DataSetTest {
protected:
    void SetUp() override
    {
        DataSetTest::SetUp();
        for (int id = 4; id <= 120; ++id)
            owner(QStringLiteral("INSERT INTO VORPA.TESTE_ITEM (ID, NOME, QTD) VALUES (%1, 'N%1', %1)").arg(id));
        large.SetSQL(QStringLiteral("SELECT ID, NOME, QTD FROM VORPA.TESTE_ITEM ORDER BY ID"));
        // The client's batch as large as the data set's, so every batch the
        // data set reads shows as a round trip of its own.
        lib->DBXConnection().driver()->setProperty("prefetchRows", TDataSet::kFetchBatch);
    }

    qlonglong roundTrips() { return lib->DBXConnection().driver()->property("roundTrips").toLongLong(); }

    TQuery large{QStringLiteral("Q_Large")};
};

} // namespace

TEST_F(LargeResultTest, AnOpenReadsOneBatchAndEachOperationReadsOnlyTheBatchesItNeeds)
{
    struct Case {
        const char *name;
        std::function<void(TQuery &)> operation;
        int rowsRead;     // rows in memory afterwards
        qlonglong trips;  // round trips of open (its first batch comes with it) and operation together
        int recNo;
    };
    const std::vector<Case> cases = {
        {"open", [](TQuery &) {}, 50, 1, 1},
        {"a check of the first row", [](TQuery &q) { (void)q.IsEmpty(), (void)q.FieldByName("ID").AsInteger(); }, 50, 1, 1},
        {"next up to the last row read", [](TQuery &q) { q.MoveBy(49); }, 50, 1, 50},
        {"next past the last row read", [](TQuery &q) { q.MoveBy(50); }, 100, 2, 51},
        {"record number", [](TQuery &q) { q.SetRecNo(101); }, 120, 3, 101},
        {"locate in the second batch", [](TQuery &q) { q.Locate("ID", 75); }, 100, 2, 75},
        {"locate of a missing key", [](TQuery &q) { q.Locate("ID", 999); }, 120, 3, 1},
        {"lookup", [](TQuery &q) { (void)q.Lookup("ID", 110, "NOME"); }, 120, 3, 1},
        {"last", [](TQuery &q) { q.Last(); }, 120, 3, 120},
        {"record count", [](TQuery &q) { (void)q.RecordCount(); }, 120, 3, 1},
        {"fetch more", [](TQuery &q) { q.FetchMore(); }, 100, 2, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        large.Close();
        const qlonglong before = roundTrips();
        large.Open();
        c.operation(large);
        EXPECT_EQ(large.RowCount(), c.rowsRead);
        EXPECT_EQ(large.AllFetched(), c.rowsRead == 120);
        EXPECT_EQ(roundTrips() - before, c.trips);
        EXPECT_EQ(large.RecNo(), c.recNo);
        EXPECT_EQ(large.FieldByName("ID").AsInteger(), c.recNo);
    }
}

TEST_F(LargeResultTest, WalkingReadsEveryRowOnceAcrossBatches)
{
    large.Open();
    QList<qint64> ids;
    for (large.First(); !large.Eof(); large.Next())
        ids << large.FieldByName("ID").AsInteger();
    ASSERT_EQ(ids.size(), 120);
    for (int i = 0; i < ids.size(); ++i)
        EXPECT_EQ(ids[i], i + 1);
    EXPECT_EQ(large.RecNo(), 120);
    EXPECT_EQ(large.RecordCount(), 120);
    // Back from the end, through every batch.
    int back = 0;
    for (large.Last(); !large.Bof(); large.Prior())
        ++back;
    EXPECT_EQ(back, 120) << "119 moves, and the step that finds the beginning";
    EXPECT_EQ(large.FieldByName("ID").AsInteger(), 1);
}

TEST_F(LargeResultTest, EditingAcrossTheBatchBoundaryKeepsTheRowsInOrder)
{
    large.Open();
    // Deleting the last row read brings the next one in as the current row.
    large.SetRecNo(50);
    large.Delete();
    EXPECT_EQ(large.FieldByName("ID").AsInteger(), 51);
    EXPECT_EQ(large.RecNo(), 50);
    // A new row appended goes after every row of the result.
    large.Append();
    large.FieldByName("ID").SetAsInteger(500);
    large.FieldByName("NOME").SetAsString("Novo");
    large.Post();
    EXPECT_TRUE(large.AllFetched());
    EXPECT_EQ(large.RecordCount(), 120);
    EXPECT_EQ(large.RecNo(), 120);
    EXPECT_EQ(large.RowValue(118, 0).toLongLong(), 120);
    EXPECT_EQ(large.ChangeCount(), 2);
    // Bookmarks of late rows work like any other.
    large.Locate("ID", 99);
    const TBookmark b = large.GetBookmark();
    large.First();
    large.GotoBookmark(b);
    EXPECT_EQ(large.FieldByName("ID").AsInteger(), 99);
    large.CancelUpdates();
    EXPECT_EQ(large.RecordCount(), 120);
    EXPECT_EQ(large.RowValue(49, 0).toLongLong(), 50);
}

TEST_F(LargeResultTest, ViewsHearOfRowsReadLaterAsRowsAddedAtTheEnd)
{
    struct FetchLink : TDataLink {
        QList<int> fetched;
        int changed = 0;
        void RowsFetched(int first) override { fetched << first; }
        void DataSetChanged() override { ++changed; }
    } link;
    TDataSource source(&large);
    source.AddLink(&link);
    large.Open();
    large.FetchMore();
    large.Last();
    EXPECT_EQ(link.fetched, QList<int>({50, 100}));
    EXPECT_EQ(link.changed, 0);
    // Held while controls are disabled, told as a change afterwards.
    large.Close();
    large.Open();
    large.DisableControls();
    large.Last();
    large.EnableControls();
    EXPECT_EQ(link.fetched, QList<int>({50, 100}));
    EXPECT_EQ(link.changed, 1);
    source.RemoveLink(&link);
}

TEST_F(LargeResultTest, AClientDataSetHasEveryRowOfItsProvidersQuery)
{
    query.SetSQL(large.SQL());
    cds.Open();
    EXPECT_TRUE(cds.AllFetched());
    EXPECT_EQ(cds.RowCount(), 120);
    EXPECT_FALSE(query.Active());
}

TEST_F(LargeResultTest, RefreshRecordReadsOnlyTheRowByItsKey)
{
    query.SetSQL(large.SQL());
    cds.Open();
    cds.Locate("ID", 110);
    owner("UPDATE VORPA.TESTE_ITEM SET QTD = 1100, NOME = 'Cento e dez' WHERE ID = 110");
    owner("UPDATE VORPA.TESTE_ITEM SET QTD = 1090 WHERE ID = 109");
    const qlonglong before = roundTrips();
    cds.RefreshRecord();
    EXPECT_EQ(roundTrips() - before, 1) << "one statement, its row coming with it";
    EXPECT_EQ(cds.FieldByName("NOME").AsString(), "Cento e dez");
    EXPECT_DOUBLE_EQ(cds.FieldByName("QTD").AsFloat(), 1100);
    EXPECT_DOUBLE_EQ(cds.RowValue(108, cds.FieldByName("QTD").Index()).toDouble(), 109) << "other rows stay as read";
    // A parameter of the query reaches the narrowed statement too.
    query.SetSQL("SELECT ID, NOME, QTD FROM VORPA.TESTE_ITEM WHERE QTD >= :MINIMO ORDER BY ID");
    cds.Close();
    cds.ParamByName("MINIMO").SetAsFloat(100);
    cds.Open();
    ASSERT_TRUE(cds.Locate("ID", 110));
    owner("UPDATE VORPA.TESTE_ITEM SET QTD = 50 WHERE ID = 110");
    cds.RefreshRecord();
    EXPECT_FALSE(cds.Locate("ID", 110)) << "no longer one of the query's rows";
    EXPECT_EQ(cds.RecordCount(), 20);
}

TEST_F(DataSetTest, FieldsAreFoundByNameWhateverTheCase)
{
    cds.Open();
    const struct {
        const char *name;
        const char *found; // nullptr: not found
    } cases[] = {{"NOME", "NOME"}, {"nome", "NOME"}, {"Qtd", "QTD"}, {"obs", "OBS"}, {"NOMES", nullptr}, {"", nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TField *f = cds.FindField(c.name);
        ASSERT_EQ(f != nullptr, c.found != nullptr);
        if (f) {
            EXPECT_EQ(f->FieldName(), c.found);
        }
    }
    // Other columns replace the fields, and their names.
    query.SetSQL("SELECT ID, NOME AS APELIDO FROM VORPA.TESTE_ITEM");
    cds.Close();
    cds.Open();
    EXPECT_EQ(cds.FindField("NOME"), nullptr);
    ASSERT_NE(cds.FindField("apelido"), nullptr);
    EXPECT_EQ(cds.FindField("apelido")->Index(), 1);
}
