// Writing the change log: the statements the provider builds, and what
// happens to rows the database refuses.
#include "dataset_fixture.h"

#include "data/errors.h"

using namespace datatest;

namespace {

// What a reconcile handler saw of one refused row.
struct Seen {
    TUpdateKind kind{};
    QString message;
    // One entry per field of the data set, keyed by field name. Values are stored as the field
    // gave them, so a test can still tell Unassigned (no value of this kind) from Null.
    QMap<QString, QVariant> oldValues, newValues, curValues;
};

// Builds a handler that appends a snapshot of the refused row to seen and answers with the given
// action. The list is held by reference and must outlive any ApplyUpdates that can reach the
// handler; action and also are copied.
ClientDataSet::TReconcileErrorEvent recorder(QList<Seen> &seen, TReconcileAction action,
                                             std::function<void(ClientDataSet &)> also = {})
{
    return [&seen, action, also](ClientDataSet &ds, const EUpdateError &e, TUpdateKind kind, TReconcileAction &a) {
        Seen s;
        s.kind = kind;
        s.message = e.Message();
        // The three values are copied while the handler runs, because the current value is
        // Unassigned again once reconciling is over.
        for (int i = 0; i < ds.FieldCount(); ++i) {
            const TField *f = ds.Fields(i);
            s.oldValues[f->FieldName()] = f->OldValue();
            s.newValues[f->FieldName()] = f->NewValue();
            s.curValues[f->FieldName()] = f->CurValue();
        }
        seen.append(s);
        // Runs after the snapshot, so a correction made here does not show in the recorded new
        // values.
        if (also)
            also(ds);
        a = action;
    };
}

} // namespace

TEST_F(DataSetTest, StatementsWriteChangedFieldsAndFindRowsByTheChosenFields)
{
    cds.Open();
    // With these flags OBS takes no part in statements and ID alone finds the row. That is why the
    // where-all case below compares neither NOME nor QTD.
    SetFlagField(cds, {QStringLiteral("OBS")}, {});
    QList<TField *> fields;
    for (int i = 0; i < cds.FieldCount(); ++i)
        fields << cds.Fields(i);
    const QVariant null;
    // Value lists run parallel to fields: position i belongs to fields[i], with ID first and OBS
    // last. A change in the order of the table's columns would shift all the cases.
    const QList<QVariant> before{1, QStringLiteral("Um"), 1.5, null, null};
    const struct {
        const char *name;
        TUpdateKind kind;
        TUpdateMode mode;
        QList<QVariant> oldValues, newValues;
        // An empty text with no binds means that there is nothing to send for the row.
        const char *sql;
        QList<QVariant> binds;
    } cases[] = {
        {"one field changed, key only", TUpdateKind::ukModify, TUpdateMode::upWhereKeyOnly, before,
         {1, QStringLiteral("Uno"), 1.5, null, null},
         "UPDATE VORPA.TESTE_ITEM SET NOME = :P1 WHERE ID = :P2", {QStringLiteral("Uno"), 1}},
        {"set to null", TUpdateKind::ukModify, TUpdateMode::upWhereKeyOnly, before,
         {1, QStringLiteral("Um"), null, null, null},
         "UPDATE VORPA.TESTE_ITEM SET QTD = :P1 WHERE ID = :P2", {null, 1}},
        {"where all: located fields with their old values, nulls by IS NULL", TUpdateKind::ukModify,
         TUpdateMode::upWhereAll, before, {1, QStringLiteral("Um"), 3, null, null},
         "UPDATE VORPA.TESTE_ITEM SET QTD = :P1 WHERE ID = :P2", {3, 1}},
        {"only a field left out of statements changed", TUpdateKind::ukModify, TUpdateMode::upWhereKeyOnly, before,
         {1, QStringLiteral("Um"), 1.5, null, QStringLiteral("x")}, "", {}},
        {"insert writes the fields that have values", TUpdateKind::ukInsert, TUpdateMode::upWhereKeyOnly,
         {null, null, null, null, null}, {7, QStringLiteral("Sete"), null, null, QStringLiteral("x")},
         "INSERT INTO VORPA.TESTE_ITEM (ID, NOME) VALUES (:P1, :P2)", {7, QStringLiteral("Sete")}},
        {"delete by key", TUpdateKind::ukDelete, TUpdateMode::upWhereKeyOnly, before, before,
         "DELETE FROM VORPA.TESTE_ITEM WHERE ID = :P1", {1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TDeltaRow row{c.kind, fields, c.oldValues, c.newValues};
        // Parameters are numbered through the whole statement, written values first and locating
        // values after them. When QTD goes from 1.5 to 3 on row 1, :P1 is 3 and :P2 is the key 1.
        const TResolverStatement s = provider.StatementFor(row, c.mode);
        EXPECT_EQ(s.SQL, QLatin1String(c.sql));
        EXPECT_EQ(s.Values, c.binds);
    }
    // With where-all, every field still flagged used-to-locate is compared.
    cds.FieldByName("NOME").ProviderFlags |= TProviderFlag::pfInWhere;
    // Key and flagged fields are joined in field order, so ID becomes :P1 and NOME :P2.
    TDeltaRow row{TUpdateKind::ukDelete, fields, before, before};
    EXPECT_EQ(provider.StatementFor(row, TUpdateMode::upWhereAll).SQL,
              "DELETE FROM VORPA.TESTE_ITEM WHERE ID = :P1 AND NOME = :P2");
    // No field to find the row by: refused, never a statement for every row.
    for (TField *f : fields)
        f->ProviderFlags &= ~TProviderFlags(TProviderFlag::pfInKey);
    // NOME still carries pfInWhere here, but key-only mode does not count that flag, so without a
    // key field there is no condition left and the provider throws.
    EXPECT_THROW(provider.StatementFor(row, TUpdateMode::upWhereKeyOnly), EUpdateError);
}

TEST(FirstTable, IsTheTableAfterTheOutermostFrom)
{
    EXPECT_EQ(FirstTableOf("SELECT A FROM VORPA_PEC.REGISTRO_ABATE R, X"), "VORPA_PEC.REGISTRO_ABATE");
    // The FROM inside the parentheses and the one inside the string literal are both passed over,
    // and a line break separates the keyword from the table as well as a space does.
    EXPECT_EQ(FirstTableOf("SELECT (SELECT 1 FROM DUAL) A, 'from x' FROM\n  T1 WHERE 1=1"), "T1");
    // FROM counts as a whole word only, so FROMAGE does not match and the result is empty.
    EXPECT_EQ(FirstTableOf("SELECT 1 AS FROMAGE"), "");
    // A quoted name, a block comment and a line comment can each contain FROM without ending the
    // search.
    EXPECT_EQ(FirstTableOf("SELECT 1 \"FROM X\" /* FROM Y */ -- FROM Z\n FROM T"), "T");
    TQuery q;
    q.SetSQL(QStringLiteral("SELECT * FROM A JOIN B ON 1=1"));
    TDataSetProvider p(&q);
    // The name comes from the query's text until UpdateTableName is set, which then takes
    // precedence. This is how updates to a join can be directed at its second table.
    EXPECT_EQ(p.TableName(), "A");
    p.UpdateTableName = QStringLiteral("VORPA.B");
    EXPECT_EQ(p.TableName(), "VORPA.B");
}

TEST_F(DataSetTest, ApplyUpdatesWritesOnlyWhatChangedAndLeavesOtherSessionsChangesAlone)
{
    cds.Open();
    // Opening leaves the cursor on the first row, ID 1, so no Locate is needed before this edit.
    cds.Edit();
    cds.FieldByName("NOME").SetAsString("Um alterado");
    cds.Post();
    cds.Locate("ID", 3);
    cds.Delete();
    cds.Append();
    cds.FieldByName("ID").SetAsInteger(4);
    cds.FieldByName("NOME").SetAsString("Quatro");
    cds.Post();
    // One modified, one deleted and one inserted row make three log entries. Posting fills the log
    // without touching the table, as the next read of the stored name shows.
    EXPECT_EQ(cds.ChangeCount(), 3);
    // Another session changes a field this one did not touch.
    owner("UPDATE VORPA.TESTE_ITEM SET QTD = 11 WHERE ID = 1");
    EXPECT_EQ(stored(1, "NOME").toString(), "Um");

    // The argument is the number of failures tolerated, with -1 for no limit; the result is the
    // number of rows that failed. Rows written successfully leave the log.
    EXPECT_EQ(cds.ApplyUpdates(0), 0);
    EXPECT_EQ(cds.ChangeCount(), 0);
    EXPECT_EQ(stored(1, "NOME").toString(), "Um alterado");
    // The update sets NOME alone and finds the row by its key, so the other session's 11 survives.
    // Writing all the fields back would have restored the 1.5 loaded earlier.
    EXPECT_DOUBLE_EQ(stored(1, "QTD").toDouble(), 11) << "only the changed field was written";
    EXPECT_EQ(owner("SELECT COUNT(*) FROM VORPA.TESTE_ITEM WHERE ID = 3").toInt(), 0);
    EXPECT_EQ(stored(4, "NOME").toString(), "Quatro");
}

TEST_F(DataSetTest, AChangeOfFieldsLeftOutOfStatementsSendsNothing)
{
    cds.Open();
    SetFlagField(cds, {QStringLiteral("OBS")}, {});
    owner("DELETE FROM VORPA.TESTE_ITEM WHERE ID = 1"); // would show as a conflict if anything were sent
    cds.Edit();
    cds.FieldByName("OBS").SetAsString("marca");
    cds.Post();
    cds.OnReconcileError = [](ClientDataSet &, const EUpdateError &e, TUpdateKind, TReconcileAction &) {
        ADD_FAILURE() << "reconciled: " << e.Message().toStdString();
    };
    EXPECT_EQ(cds.ApplyUpdates(0), 0);
    // The change leaves the log although no statement was sent for it; otherwise it would stay
    // pending through each later ApplyUpdates.
    EXPECT_EQ(cds.ChangeCount(), 0);
}

TEST_F(DataSetTest, ARowChangedByAnotherSessionReachesTheReconcileEventWithAllThreeValues)
{
    provider.UpdateMode = TUpdateMode::upWhereAll;
    cds.Open();
    // Makes the old QTD part of the WHERE clause. The update then looks for 1.5 while the table
    // holds 7, matches no row and is refused; found by key alone, the row would have been updated
    // without a conflict.
    cds.FieldByName("QTD").ProviderFlags |= TProviderFlag::pfInWhere;
    cds.Edit();
    cds.FieldByName("NOME").SetAsString("Meu");
    cds.Post();
    owner("UPDATE VORPA.TESTE_ITEM SET QTD = 7 WHERE ID = 1");
    QList<Seen> seen;
    cds.OnReconcileError = recorder(seen, TReconcileAction::raSkip);
    EXPECT_EQ(cds.ApplyUpdates(-1), 1);
    ASSERT_EQ(seen.size(), 1);
    const Seen &s = seen[0];
    EXPECT_EQ(s.kind, TUpdateKind::ukModify);
    EXPECT_EQ(s.message, "Record not found or changed by another user");
    EXPECT_EQ(s.newValues["NOME"].toString(), "Meu");
    // New values exist only for fields this row changed, and current values only for fields whose
    // stored value differs from the one loaded. Here NOME has just the first and QTD just the
    // second.
    EXPECT_TRUE(VarIsUnassigned(s.newValues["QTD"])) << "not changed by this row";
    EXPECT_EQ(s.oldValues["NOME"].toString(), "Um");
    EXPECT_DOUBLE_EQ(s.curValues["QTD"].toDouble(), 7);
    EXPECT_TRUE(VarIsUnassigned(s.curValues["NOME"])) << "nobody else changed it";
    EXPECT_TRUE(VarIsUnassigned(s.curValues["OBS"]));
    EXPECT_TRUE(s.oldValues["OBS"].isNull() && !VarIsUnassigned(s.oldValues["OBS"])) << "Null is not Unassigned";
    // Skipped: the change waits in the log, nothing was written.
    EXPECT_EQ(cds.ChangeCount(), 1);
    EXPECT_EQ(stored(1, "NOME").toString(), "Um");
    EXPECT_TRUE(VarIsUnassigned(cds.FieldByName("QTD").CurValue())) << "only while reconciling";
}

TEST_F(DataSetTest, TheReconcileActionDecidesWhatHappensToTheRow)
{
    // Skip and abort keep the change pending. Cancel returns to the values as loaded, so QTD shows
    // 1.5 while the table has 7, whereas refresh takes the 7 from the table. Merge accepts the
    // stored 7 as the row's basis, sends the name again and succeeds, so it is not counted as an
    // error.
    const struct {
        const char *name;
        TReconcileAction action;
        int errors;
        int changesLeft;
        const char *nomeInTable;
        double qtdInTable;
        const char *nomeInDataSet;
        double qtdInDataSet;
    } cases[] = {
        {"skip", TReconcileAction::raSkip, 1, 1, "Um", 7, "Meu", 1.5},
        {"abort", TReconcileAction::raAbort, 1, 1, "Um", 7, "Meu", 1.5},
        {"cancel", TReconcileAction::raCancel, 1, 0, "Um", 7, "Um", 1.5},
        {"refresh", TReconcileAction::raRefresh, 1, 0, "Um", 7, "Um", 7},
        {"merge", TReconcileAction::raMerge, 0, 0, "Meu", 7, "Meu", 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case left QTD at 7. Without this reset the row would be loaded with 7, the
        // later update to 7 would change nothing and no conflict would arise.
        owner("UPDATE VORPA.TESTE_ITEM SET NOME = 'Um', QTD = 1.5 WHERE ID = 1");
        provider.UpdateMode = TUpdateMode::upWhereAll;
        cds.Close();
        cds.Open();
        cds.FieldByName("QTD").ProviderFlags |= TProviderFlag::pfInWhere;
        cds.Edit();
        cds.FieldByName("NOME").SetAsString("Meu");
        cds.Post();
        owner("UPDATE VORPA.TESTE_ITEM SET QTD = 7 WHERE ID = 1");
        QList<Seen> seen;
        cds.OnReconcileError = recorder(seen, c.action);
        EXPECT_EQ(cds.ApplyUpdates(-1), c.errors);
        // One call in each case, merge included: its second attempt goes through without asking
        // the handler again.
        EXPECT_EQ(seen.size(), 1);
        EXPECT_EQ(cds.ChangeCount(), c.changesLeft);
        EXPECT_EQ(stored(1, "NOME").toString(), QLatin1String(c.nomeInTable));
        EXPECT_DOUBLE_EQ(stored(1, "QTD").toDouble(), c.qtdInTable);
        ASSERT_TRUE(cds.Locate("ID", 1));
        EXPECT_EQ(cds.FieldByName("NOME").AsString(), QLatin1String(c.nomeInDataSet));
        EXPECT_DOUBLE_EQ(cds.FieldByName("QTD").AsFloat(), c.qtdInDataSet);
        // Skip and abort leave their change in the log; it is dropped here so that the next case
        // starts with an empty one.
        cds.CancelUpdates();
    }
}

TEST_F(DataSetTest, ACorrectionIsWrittenInsteadOfTheRefusedValue)
{
    cds.Open();
    cds.Edit();
    cds.FieldByName("NOME").SetAsString("Dois"); // the table allows each name once
    cds.Post();
    QList<Seen> seen;
    // The handler replaces the new value and asks for another attempt. The corrected row is
    // written in the same ApplyUpdates, so the call reports no errors.
    cds.OnReconcileError = recorder(seen, TReconcileAction::raCorrect, [](ClientDataSet &ds) {
        ds.FieldByName("NOME").SetNewValue(QStringLiteral("Um corrigido"));
    });
    EXPECT_EQ(cds.ApplyUpdates(0), 0);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen[0].message.startsWith("ORA-00001")) << seen[0].message.toStdString();
    EXPECT_TRUE(VarIsUnassigned(seen[0].curValues["NOME"])) << "the row itself was not changed by anyone";
    EXPECT_EQ(stored(1, "NOME").toString(), "Um corrigido");
    EXPECT_EQ(cds.FieldByName("NOME").AsString(), "Um corrigido");
    EXPECT_EQ(cds.ChangeCount(), 0);

    // A handler that asks to correct without correcting anything does not loop.
    cds.Edit();
    cds.FieldByName("NOME").SetAsString("Dois");
    cds.Post();
    seen.clear();
    cds.OnReconcileError = recorder(seen, TReconcileAction::raCorrect);
    // The second refusal is final: the handler is called once, the row counts as one error and its
    // change stays in the log.
    EXPECT_EQ(cds.ApplyUpdates(-1), 1);
    EXPECT_EQ(seen.size(), 1);
    EXPECT_EQ(cds.ChangeCount(), 1);
}

TEST_F(DataSetTest, AbortStopsAtTheRefusedRowAndMaxErrorsLimitsTheFailures)
{
    cds.Open();
    // Updates of rows 1 and 2 can no longer find their row, while the one of row 3 would succeed
    // if it were reached.
    owner("DELETE FROM VORPA.TESTE_ITEM WHERE ID IN (1, 2)");
    for (int id : {1, 2, 3}) {
        cds.Locate("ID", id);
        cds.Edit();
        cds.FieldByName("OBS").SetAsString(QStringLiteral("o%1").arg(id));
        cds.Post();
    }
    QList<Seen> seen;
    cds.OnReconcileError = recorder(seen, TReconcileAction::raAbort);
    // Abort ends the run at row 1 even though the number of errors is unlimited, so row 3 keeps
    // its old OBS.
    EXPECT_EQ(cds.ApplyUpdates(-1), 1);
    EXPECT_EQ(seen.size(), 1);
    EXPECT_EQ(cds.ChangeCount(), 3) << "nothing after the refused row was tried";
    EXPECT_EQ(stored(3, "OBS").toString(), "x");

    seen.clear();
    cds.OnReconcileError = recorder(seen, TReconcileAction::raSkip);
    // With a limit of 0 the first failure already exceeds it, so the run stops at row 1 although
    // the handler answered skip.
    EXPECT_EQ(cds.ApplyUpdates(0), 1);
    EXPECT_EQ(seen.size(), 1) << "stopped after the first failure";
    // Without a limit, rows 1 and 2 fail and stay in the log, and row 3 is written and leaves it.
    EXPECT_EQ(cds.ApplyUpdates(-1), 2);
    EXPECT_EQ(stored(3, "OBS").toString(), "o3");
    EXPECT_EQ(cds.ChangeCount(), 2);
}

TEST_F(DataSetTest, WithoutAHandlerTheRefusalIsThrownAndTheRowKept)
{
    cds.Open();
    cds.Edit();
    // Row 3 already has this name, so the unique constraint refuses the update.
    cds.FieldByName("NOME").SetAsString("Tres");
    cds.Post();
    try {
        cds.ApplyUpdates(0);
        FAIL() << "no error";
    } catch (const EUpdateError &e) {
        EXPECT_TRUE(e.Message().startsWith("ORA-00001")) << e.Message().toStdString();
    }
    EXPECT_EQ(cds.ChangeCount(), 1);
    EXPECT_EQ(cds.FieldByName("NOME").AsString(), "Tres");
}

TEST_F(DataSetTest, AHandlerMayDropEveryChangeReadTheRowAgainAndRaise)
{
    cds.Open();
    // Row 2 is changed before row 3, so its refusal comes first, while the change of row 3 is
    // still waiting to be sent.
    cds.Locate("ID", 2);
    cds.Edit();
    cds.FieldByName("NOME").SetAsString("Um");
    cds.Post();
    cds.Locate("ID", 3);
    cds.Edit();
    cds.FieldByName("OBS").SetAsString("depois");
    cds.Post();
    cds.Locate("ID", 2);
    // The handler empties the log while ApplyUpdates is working through it, then leaves by an
    // exception. The run must end there and not go on to entries that were dropped.
    cds.OnReconcileError = [](ClientDataSet &ds, const EUpdateError &e, TUpdateKind, TReconcileAction &) {
        ds.CancelUpdates();
        ds.RefreshRecord();
        throw EDatabaseError(e.Message());
    };
    EXPECT_THROW(cds.ApplyUpdates(0), EDatabaseError);
    EXPECT_EQ(cds.ChangeCount(), 0);
    EXPECT_EQ(cds.FieldByName("NOME").AsString(), "Dois");
    EXPECT_EQ(stored(3, "OBS").toString(), "x") << "the dropped change was not written afterwards";
    // The data set works on normally.
    cds.Edit();
    cds.FieldByName("OBS").SetAsString("segue");
    cds.Post();
    // Without a handler a refusal would be thrown, so the 0 below also shows that nothing of the
    // failed run remains.
    cds.OnReconcileError = nullptr;
    EXPECT_EQ(cds.ApplyUpdates(0), 0);
    EXPECT_EQ(stored(2, "OBS").toString(), "segue");
}

TEST_F(DataSetTest, ARefusedDeleteOrInsertIsReportedWithItsKind)
{
    cds.Open();
    cds.Locate("ID", 2);
    cds.Delete();
    cds.Append();
    cds.FieldByName("ID").SetAsInteger(1); // the key exists
    cds.FieldByName("NOME").SetAsString("Outro");
    cds.Post();
    owner("UPDATE VORPA.TESTE_ITEM SET ID = 20 WHERE ID = 2"); // the row to delete is gone
    QList<Seen> seen;
    cds.OnReconcileError = recorder(seen, TReconcileAction::raCancel);
    // Both rows are refused, and the handler sees them in the order in which they were changed:
    // the delete, then the insert.
    EXPECT_EQ(cds.ApplyUpdates(-1), 2);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].kind, TUpdateKind::ukDelete);
    // A delete has no new values, so they are Unassigned and not Null.
    EXPECT_TRUE(VarIsUnassigned(seen[0].newValues["NOME"]));
    EXPECT_EQ(seen[0].oldValues["NOME"].toString(), "Dois");
    EXPECT_EQ(seen[1].kind, TUpdateKind::ukInsert);
    EXPECT_EQ(seen[1].newValues["NOME"].toString(), "Outro");
    EXPECT_EQ(seen[1].curValues["NOME"].toString(), "Um") << "the row that holds the key";
    // Cancelled: the deleted row is back, the new one gone.
    EXPECT_EQ(names(), QStringList({"Um", "Dois", "Tres"}));
    EXPECT_EQ(cds.ChangeCount(), 0);
}

TEST_F(DataSetTest, AHandlerThatDropsTheRefusedNewRowMayStillReadItsFields)
{
    cds.Open();
    cds.Append();
    cds.FieldByName("ID").SetAsInteger(1); // the key exists
    cds.FieldByName("NOME").SetAsString("Repetido");
    cds.Post();
    // Starts as a non-null text, so a null afterwards proves that the handler ran and read the
    // field.
    QVariant afterDrop = QStringLiteral("not read");
    cds.OnReconcileError = [&](ClientDataSet &ds, const EUpdateError &, TUpdateKind, TReconcileAction &a) {
        ds.CancelUpdates(); // the new row is gone now
        // The refused row no longer exists, so its field reads as null, and the new value set next
        // has no row to go to.
        afterDrop = ds.FieldByName("NOME").Value();
        ds.FieldByName("NOME").SetNewValue(QStringLiteral("ignored"));
        a = TReconcileAction::raCorrect;
    };
    // The refusal still counts as one error, although raCorrect finds no row left to send again.
    EXPECT_EQ(cds.ApplyUpdates(-1), 1);
    EXPECT_TRUE(afterDrop.isNull());
    EXPECT_EQ(cds.ChangeCount(), 0);
    EXPECT_EQ(names(), QStringList({"Um", "Dois", "Tres"}));
}
