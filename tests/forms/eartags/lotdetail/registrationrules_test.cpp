// The rules a registration's post goes through on the lot detail: what counts
// as a change, the refusals and that a refused post writes nothing, the
// destination change per band, what follows the written post, the new row's
// defaults, the update conflict, and each write step failing for real.
#include "lotdetail_fixture.h"

#include "forms/base/dbgrid.h"
#include "forms/base/dbgridmodel.h"
#include "forms/base/guard.h"
#include "forms/eartags/lotdetail/statements.h"

#include <QSqlDriver>

using namespace lotdetailtest;

namespace {

// The accented letters are stored as UTF-8 bytes, so the expected texts are built with
// QString::fromUtf8. With fromLatin1 an accented letter would become two characters and the
// comparison would fail.
const char kDestinoEncerrado[] = "Atenção! Não é possível alterar o Destino em Lotes com Abate Encerrado!";
const char kIdadeEncerrado[] = "Atenção! Não é possível alterar a Idade em Lotes com Abate Encerrado!";
const char kIdadeNaoPermitida[] = "Idade não permitida para o gênero informado";

// Registration 1 of lot 1: destination LIBERADO (1) in both bands, final
// classification at UE (1), weighing 1, age class 3, species 1, male.
const int kRegistro = 1;

// Arrangement and checking go through owner and ownerRows, while the post under test runs through
// the form's dataset. What a test reads back is therefore the state of the tables, not what the
// form believes it wrote.
class RulesTest : public DetailTest {
protected:
    // The override replaces the base SetUp, so it has to call it, and before the login. A test
    // that needs another company logs in again, as the new row's test does for company 2.
    void SetUp() override
    {
        DetailTest::SetUp();
        login(kOperador);
    }

    // The D.I.A. verification has tests of its own; most cases here leave it out.
    void version(int v) { owner(QStringLiteral("UPDATE VORPA.CONFIG_VORPA SET VERSAO_RASTREABILIDADE = %1").arg(v)); }
    // Lot 1 not closed, without the browser warning of an unfinished day.
    void openLot1() { owner(QStringLiteral("UPDATE VORPA_PEC.LOTE_ABATE SET USUARIO_ENCERRAMENTO = NULL WHERE ID_LOTE_ABATE = 1")); }
    // Touches the parameters of company 1 alone, the company of lot 1. The tests call it before
    // the detail is opened. With the mode on, a destination change counts for one band and its
    // anomaly is recorded as A or B; with it off the anomaly is recorded as AB.
    void bandMode(bool on)
    {
        owner(QStringLiteral("UPDATE VORPA_PEC.PARAMETROS SET UTILIZA_DESCLASSIFICACAO_BANDA = %1 WHERE CODIGO_EMPRESA = 1")
                  .arg(on ? 1 : 0));
    }
    // Makes a matching statement fail. The rule is the error text, then "@text=" and a piece of
    // the statement: "ORA-20100: ...@text=VERIFICA_CRONOLOGIA" fails the statement containing that
    // name. The rule stays on the driver until an empty string replaces it, so tests set it just
    // before the post and clear it right after.
    void fault(const QString &rule) { lib->DBXConnection().driver()->setProperty("fault", rule); }
    // A running total for the connection, so a single reading says nothing; take it before and
    // after the action and compare the two.
    qint64 trips() { return lib->DBXConnection().driver()->property("roundTrips").toLongLong(); }

    // Everything a post may write for lot 1, as the owner sees it.
    QStringList snapshot()
    {
        // The leading 'R', 'H' and 'P' keep rows of the three tables apart in the joined list, and
        // ORDER BY 2 sorts by key so that two snapshots compare equal when nothing changed.
        // Registrations are limited to lot 1, but anomalies and weighings are taken whole, so a
        // write to another lot's rows in those two tables shows as well.
        return ownerRows(QStringLiteral(
                   "SELECT 'R', ID_REGISTRO_ABATE, ID_DIA, NUMERO_BRINCO, ID_TIPIFICACAO, ID_TIPIFICACAO_B, SEXO, ID_IDADE, "
                   "ID_RACA, MOTIVO_DESCLASSIFICACAO, ULTIMO_PONTO_ATUALIZADO, DATA_ABATE, CODIGO_EMPRESA "
                   "FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_LOTE_ABATE = 1 ORDER BY 2")) +
               ownerRows(QStringLiteral(
                   "SELECT 'H', ID_HISTORICO_ANOMALIA, ID_REGISTRO_ABATE, MOTIVO_DESCLASSIFICACAO, BANDA, PONTO_CONTROLE, "
                   "MANUAL, RESULTADO_CLASSIFICACAO FROM VORPA_PEC.HISTORICO_ANOMALIA ORDER BY 2")) +
               ownerRows(QStringLiteral("SELECT 'P', ID_CARCACA_PESAGEM, ID_TIPIFICACAO_GADO, ID_TIPIFICACAO_GADO_B "
                                        "FROM VORPA_PEC.CARCACA_PESAGEM ORDER BY 2"));
    }
    QStringList anomalies(int registro)
    {
        // A row comes back with its columns joined by bars: "CIS|A|DIF|1|NE" is motive CIS, band
        // A, control point DIF, MANUAL 1, result NE. Sorting by motive and band gives lists with
        // several rows a fixed order.
        return ownerRows(QStringLiteral("SELECT MOTIVO_DESCLASSIFICACAO, BANDA, PONTO_CONTROLE, MANUAL, RESULTADO_CLASSIFICACAO "
                                        "FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = %1 ORDER BY 1, 2")
                             .arg(registro));
    }
    QString weighing(int pesagem)
    {
        // Gives band A's destination, then band B's, so "3|1" means that band A moved to 3 and
        // band B stayed at 1. A weighing that does not exist gives an empty string, through
        // value(0).
        return ownerRows(QStringLiteral("SELECT ID_TIPIFICACAO_GADO, ID_TIPIFICACAO_GADO_B FROM VORPA_PEC.CARCACA_PESAGEM "
                                        "WHERE ID_CARCACA_PESAGEM = %1")
                             .arg(pesagem))
            .value(0);
    }
    QString stored(int registro, const char *column)
    {
        // NVL turns a null column into the text "null", which keeps it apart from a registration
        // that is not there: that one gives an empty string. The column name is pasted into the
        // SQL, so pass a plain column name.
        return ownerRows(QStringLiteral("SELECT NVL(TO_CHAR(%1), 'null') FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = %2")
                             .arg(QLatin1String(column))
                             .arg(registro))
            .value(0);
    }

    // Opens the detail and stands on the given registration. The Reset comes last and drops
    // whatever was recorded while loading, so message counts in the tests start from zero;
    // expectations for the post have to be set after this call.
    std::unique_ptr<TF_ManutencaoBrincosDetalhe> openAt(int registro)
    {
        auto d = openDetail(0);
        EXPECT_TRUE(d->cds_Brincos.Locate(QStringLiteral("ID_REGISTRO_ABATE"), registro));
        scripted.Reset();
        return d;
    }
    // Puts the current row in edit state before assigning, so several calls in a row collect in
    // one edit and go out with one post. The row has to be located first, because the change lands
    // on whichever row is current.
    static void set(TF_ManutencaoBrincosDetalhe &d, const char *field, const QVariant &value)
    {
        d.cds_Brincos.Edit();
        d.cds_Brincos.FieldByName(QLatin1String(field)).SetValue(value);
    }
    // Posts as the grid does: a refusal is silent, any other error reaches
    // the default display.
    static void post(TF_ManutencaoBrincosDetalhe &d)
    {
        // Without guarded the exception would leave the test body, and the checks after the post
        // would not run.
        guarded([&] { d.cds_Brincos.Post(); });
    }
    QStringList errors() const
    {
        // Picks the messages of kind Exception, in the order they were shown. Refusals shown by
        // MessageDlg or a message box are not in this list; tests look for those in
        // scripted.Messages().
        QStringList texts;
        for (const TRecordedMessage &m : scripted.Messages(TMessageKind::Exception))
            texts << m.text;
        return texts;
    }
};

TEST_F(RulesTest, APostWithoutRelevantChangeStaysInMemory)
{
    // Two kinds of harmless edit: a value equal to the one held (sex M, breed 1, an empty motive)
    // and a real change in a field that does not count. Species 2 differs from the stored 1, and
    // still the post must not reach the database.
    const struct {
        const char *name;
        const char *field;
        QVariant value;
    } cases[] = {
        {"the label mark", "ETIQUETA", 1},
        {"the same sex again", "SEXO", QStringLiteral("M")},
        {"the same breed again", "ID_RACA", 1},
        {"empty to empty", "MOTIVO_DESCLASSIFICACAO", QString()},
        {"a field the rules do not weigh", "ID_ESPECIE", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto d = openAt(kRegistro);
        const QStringList before = snapshot();
        // Read after the load and the snapshot, so the difference covers the edit and the post
        // alone.
        const qint64 start = trips();
        set(*d, c.field, c.value);
        post(*d);
        EXPECT_EQ(trips(), start) << "nothing read, written or refreshed";
        EXPECT_EQ(d->cds_Brincos.State(), TDataSetState::dsBrowse);
        EXPECT_EQ(d->cds_Brincos.FieldByName(QLatin1String(c.field)).Value().toString(), c.value.toString());
        EXPECT_TRUE(d->vAtualizarHistoricoAnomalia) << "set back by the after-post";
        EXPECT_EQ(snapshot(), before);
        EXPECT_TRUE(scripted.Messages().isEmpty());
        // The detail goes first, then the browser, so the next case opens both anew instead of
        // working on rows this case has touched.
        d.reset();
        browser.reset();
    }
}

TEST_F(RulesTest, ARelevantChangeIsBroughtInLineWithTheLotAppliedAndReloaded)
{
    version(0);
    auto d = openAt(kRegistro);
    // Set on the form and not in the row: it has to turn up in ULTIMO_PONTO_ATUALIZADO below,
    // which shows that the post fills that column itself. Likewise the 7 put into CODIGO_EMPRESA
    // must give way to the lot's 1.
    d->vUltimoPontoControle = QStringLiteral("FIN");
    set(*d, "SEXO", QStringLiteral("F"));
    // Values the post takes from the lot, whatever the row held.
    d->cds_Brincos.FieldByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(7);
    post(*d);

    EXPECT_TRUE(scripted.Messages().isEmpty());
    EXPECT_EQ(d->cds_Brincos.State(), TDataSetState::dsBrowse);
    // No pending change is left: the row was sent to the database and not just posted in memory,
    // as happens with an edit that does not count.
    EXPECT_EQ(d->cds_Brincos.ChangeCount(), 0);
    EXPECT_EQ(stored(kRegistro, "SEXO"), "F");
    EXPECT_EQ(stored(kRegistro, "CODIGO_EMPRESA"), "1");
    EXPECT_EQ(stored(kRegistro, "ULTIMO_PONTO_ATUALIZADO"), "FIN");
    // Reloaded at the same registration.
    EXPECT_EQ(d->registrations.CurrentKey(), kRegistro);
    EXPECT_EQ(d->cds_Brincos.FieldByName(QStringLiteral("SEXO")).AsString(), "F");
    // The lot has 36 registrations, and the reload must replace the rows in memory rather than add
    // to them.
    EXPECT_EQ(d->cds_Brincos.RecordCount(), 36);
}

TEST_F(RulesTest, APostReadsTheBrowsersLotsAgainWithoutRepeatingItsWarning)
{
    version(0);
    const QString kWarning = QStringLiteral("Ainda não terminou o abate dos animais rastreados nesta data (%1) !");
    // The two cases come to the same end by different ways. A day in progress warns at the load
    // and hides the reorganize buttons from the start; a finished day loads silently with the
    // buttons shown, and they must disappear once the post's reading finds lot 1 open again.
    const struct {
        const char *name;
        QDate day;
        bool warnedAtLoad;
        int reopenedMeanwhile; // a lot another station reopens after the load; 0: none
    } cases[] = {
        {"a day in progress", kDayInProgress, true, 0},
        {"a finished day whose lot is reopened meanwhile", kSampleDay, false, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Runs for both cases, so that the sample day counts as finished when it is loaded. The
        // second case then opens one lot again by itself.
        closeSampleDay();
        if (c.warnedAtLoad)
            scripted.Expect(TMessageKind::MessageDlg);
        auto d = openDetail(0, c.day);
        EXPECT_EQ(scripted.Messages().size(), c.warnedAtLoad ? 1 : 0);
        EXPECT_EQ(reorganizeShown(*browser), !c.warnedAtLoad);
        // Has to come after the load and before the post: earlier, the load itself would give the
        // warning; later, the post's reading would still find the day finished.
        if (c.reopenedMeanwhile)
            reopenLot(c.reopenedMeanwhile);
        scripted.Reset();
        // This test opens the detail by day instead of by registration, so the key of the row it
        // happens to stand on is kept for the check after the reload.
        const int registro = d->registrations.CurrentKey();
        set(*d, "SEXO", QStringLiteral("F"));
        post(*d);
        EXPECT_TRUE(scripted.Messages().isEmpty()) << "the operator was told when the day was loaded";
        EXPECT_EQ(stored(registro, "SEXO"), "F");
        EXPECT_FALSE(reorganizeShown(*browser)) << "the buttons follow the day at every reading";
        // The browser's lots were read again, and its current row must still be the lot shown in
        // the detail.
        EXPECT_EQ(browser->Main_CDS.FieldByName(QStringLiteral("ID_LOTE_ABATE")).AsInteger(),
                  d->registrations.Current(QStringLiteral("ID_LOTE_ABATE")).toInt());
        // The operator's own search says it again.
        scripted.Expect(TMessageKind::MessageDlg);
        browser->B_LocalizaClick();
        ASSERT_EQ(scripted.Messages().size(), 1);
        EXPECT_EQ(scripted.Messages()[0].text, kWarning.arg(c.day.toString(QStringLiteral("dd/MM/yyyy"))));
        scripted.Reset();
        d.reset();
        browser.reset();
    }
}

TEST_F(RulesTest, TheDiaNumberSetsTheDiaKey)
{
    version(0);
    // An empty idDia stands for the key looked up in freeDia below, which is not written into the
    // table because it is known only at run time.
    const struct {
        const char *name;
        QString numeroDia;
        const char *idDia;
    } cases[] = {
        {"Sem DIA clears the key", QStringLiteral("Sem DIA"), "null"},
        {"a number no D.I.A. has leaves the key", QStringLiteral("999999999999999"), "1"},
        {"a free D.I.A. of the lot takes its key", QStringLiteral("105521001997570"), ""},
    };
    const QString freeDia =
        owner(QStringLiteral("SELECT ID_DIA FROM VORPA_PEC.DIA WHERE NUMERO_DIA = '105521001997570'")).toString();
    // Stops here if the sample lacks this D.I.A.; otherwise the third case would compare against
    // an empty key and fail for a misleading reason.
    ASSERT_FALSE(freeDia.isEmpty());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from key 1 tells the outcomes apart: "null" means cleared, "1" means left
        // alone. It also undoes what the case before has stored.
        owner(QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET ID_DIA = 1 WHERE ID_REGISTRO_ABATE = 1"));
        auto d = openAt(kRegistro);
        set(*d, "NUMERO_DIA", c.numeroDia);
        post(*d);
        EXPECT_TRUE(scripted.Messages().isEmpty());
        // The first character of idDia decides: for "" it is the terminating zero, so the expected
        // value is freeDia; for "null" and "1" the text itself is expected.
        EXPECT_EQ(stored(kRegistro, "ID_DIA"), *c.idDia ? QString::fromLatin1(c.idDia) : freeDia);
        d.reset();
        browser.reset();
    }
}

// One field assignment of a case. The cases keep these in a vector and assign them in that order,
// which lets a case type band B before band A and show that the order of typing does not decide
// which refusal comes first.
struct Edit {
    const char *field;
    QVariant value;
};

TEST_F(RulesTest, ARefusedPostShowsItsMessageAndWritesNothing)
{
    version(0);
    // The table fixes the order of the checks as well as their texts. Where two edits are wrong,
    // only one message may appear: destination before age, band A before band B. In the last case
    // band B's 7 is inactive, yet the closed lot's text for band A is what shows.
    const struct {
        const char *name;
        bool lotOpen;
        bool perBand;
        std::vector<Edit> edits;
        TMessageKind kind;
        const char *caption; // message boxes only
        QString text;
        // True where the refusal leaves the row in edit state with the typed values, to be
        // corrected and posted again. False for the inactive destinations, where the refusal
        // throws the whole edit away.
        bool editKept;
    } cases[] = {
        {"band A destination on a closed lot", false, true, {{"ID_TIPIFICACAO", 2}}, TMessageKind::MessageDlg, "",
         QString::fromUtf8(kDestinoEncerrado), true},
        {"band B destination on a closed lot", false, true, {{"ID_TIPIFICACAO_B", 3}}, TMessageKind::MessageDlg, "",
         QString::fromUtf8(kDestinoEncerrado), true},
        {"inactive destination, one band", true, false, {{"SEXO", QStringLiteral("F")}, {"ID_TIPIFICACAO", 6}},
         TMessageKind::OsMessageBox, ".:: Erro ::.", QStringLiteral("O Destino está inativo. Verifique"), false},
        {"inactive band A destination", true, true, {{"SEXO", QStringLiteral("F")}, {"ID_TIPIFICACAO", 6}},
         TMessageKind::OsMessageBox, ".:: Erro ::.", QStringLiteral("O Destino Banda A está inativo. Verifique"), false},
        {"inactive band B destination", true, true, {{"ID_TIPIFICACAO_B", 7}}, TMessageKind::OsMessageBox, ".:: Erro ::.",
         QStringLiteral("O Destino Banda B está inativo. Verifique"), false},
        {"age class on a closed lot", false, true, {{"ID_IDADE", 2}}, TMessageKind::MessageDlg, "",
         QString::fromUtf8(kIdadeEncerrado), true},
        {"age class the genus does not allow", true, true, {{"ID_IDADE", 1}}, TMessageKind::OsMessageBox,
         ".:: Erro ::.", QString::fromUtf8(kIdadeNaoPermitida), true},
        // The destination change would write, but the age check refuses later.
        {"valid destination change with a refused age", true, true, {{"ID_TIPIFICACAO", 3}, {"ID_IDADE", 1}},
         TMessageKind::OsMessageBox, ".:: Erro ::.", QString::fromUtf8(kIdadeNaoPermitida), true},
        {"the destination's refusal comes before the age's", true, true, {{"ID_IDADE", 1}, {"ID_TIPIFICACAO", 6}},
         TMessageKind::OsMessageBox, ".:: Erro ::.", QStringLiteral("O Destino Banda A está inativo. Verifique"), false},
        {"band A's refusal comes before band B's", false, true, {{"ID_TIPIFICACAO_B", 7}, {"ID_TIPIFICACAO", 3}},
         TMessageKind::MessageDlg, "", QString::fromUtf8(kDestinoEncerrado), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A lot counts as closed when USUARIO_ENCERRAMENTO holds a user and as open when it is
        // null. Both states are written explicitly, so no case depends on what the previous one
        // left.
        owner(QStringLiteral("UPDATE VORPA_PEC.LOTE_ABATE SET USUARIO_ENCERRAMENTO = %1 WHERE ID_LOTE_ABATE = 1")
                  .arg(c.lotOpen ? QStringLiteral("NULL") : QStringLiteral("'OPERADOR'")));
        bandMode(c.perBand);
        auto d = openAt(kRegistro);
        // Taken after the case's own arrangement and the load, so a later difference can come only
        // from the edits and the post.
        const QStringList before = snapshot();
        for (const Edit &e : c.edits)
            set(*d, e.field, e.value);
        scripted.Expect(c.kind);
        post(*d);

        // An ASSERT and not an EXPECT, because the next line indexes the first message, which must
        // exist. The count of exactly one also shows that a refusal stops the checks that follow.
        ASSERT_EQ(scripted.Messages().size(), 1);
        const TRecordedMessage &m = scripted.Messages()[0];
        EXPECT_EQ(m.kind, c.kind);
        EXPECT_EQ(m.text, c.text);
        // The two kinds of dialog carry different details: MessageDlg is checked by its type, the
        // message box by caption and icon. The empty captions in the table are therefore never
        // compared.
        if (c.kind == TMessageKind::MessageDlg) {
            EXPECT_EQ(m.type, TMsgDlgType::Warning);
        } else {
            EXPECT_EQ(m.caption, QString::fromUtf8(c.caption));
            EXPECT_EQ(m.icon, TMessageBoxIcon::Error);
        }
        EXPECT_EQ(m.buttons, TMsgDlgButtons::OK);
        EXPECT_EQ(snapshot(), before) << "a refused post writes nothing";
        if (c.editKept) {
            EXPECT_EQ(d->cds_Brincos.State(), TDataSetState::dsEdit);
            for (const Edit &e : c.edits)
                EXPECT_EQ(d->cds_Brincos.FieldByName(QLatin1String(e.field)).Value().toString(), e.value.toString());
            // Drops the edit the refusal has kept, so the form is not destroyed with a row still
            // in edit state.
            d->cds_Brincos.Cancel();
        } else {
            EXPECT_EQ(d->cds_Brincos.State(), TDataSetState::dsBrowse);
            // Two of these cases also typed F as the sex, which is valid by itself. Finding M
            // again shows that the post gave up the row and not just the rejected destination.
            EXPECT_EQ(d->cds_Brincos.FieldByName(QStringLiteral("SEXO")).AsString(), "M") << "the whole row reverted";
            EXPECT_EQ(d->cds_Brincos.FieldByName(QStringLiteral("ID_TIPIFICACAO")).AsInteger(), 1);
        }
        scripted.Reset();
        d.reset();
        browser.reset();
    }
}

TEST_F(RulesTest, SexAndBreedMayChangeOnAClosedLot)
{
    version(0);
    // openLot1 is not called, so the lot stays closed as the sample has it. The refusals for a
    // closed lot concern destination and age class; these two fields must pass.
    auto d = openAt(kRegistro);
    set(*d, "SEXO", QStringLiteral("F"));
    set(*d, "ID_RACA", 3);
    post(*d);
    EXPECT_TRUE(scripted.Messages().isEmpty());
    EXPECT_EQ(stored(kRegistro, "SEXO") + stored(kRegistro, "ID_RACA"), "F3");
}

TEST_F(RulesTest, TheGridPostsOnLeavingARowAndAtOnceForADestination)
{
    version(0);
    openLot1();
    auto d = openAt(kRegistro);
    TDBGridModel &model = d->cxGridGTA->Model();
    // The steps below use display rows, and this pins row 0 to the registration openAt located. A
    // different start would make the move to row 1 test something else.
    ASSERT_EQ(d->cxGridGTA->FocusedDisplayRow(), 0);

    // A typed sex is posted when the operator moves to the next row ...
    model.SetCellValue(0, model.ColumnOfField(QStringLiteral("SEXO")), QStringLiteral("F"));
    EXPECT_EQ(d->cds_Brincos.State(), TDataSetState::dsEdit);
    // Moving the focus is what posts. The post reloads the dataset in the middle of the move, so
    // the checks below make sure that the grid ends on row 1, registration 2, and is not thrown
    // back to the row just saved.
    d->cxGridGTA->FocusDisplayRow(1);
    EXPECT_EQ(stored(kRegistro, "SEXO"), "F");
    EXPECT_EQ(d->cxGridGTA->FocusedDisplayRow(), 1) << "the reload keeps the row moved to";
    EXPECT_EQ(d->registrations.CurrentKey(), 2);

    // ... a destination as soon as it is picked.
    model.SetCellValue(1, model.ColumnOfField(QStringLiteral("ID_TIPIFICACAO")), 3);
    // No focus move and no explicit post came before this: picking the destination alone took the
    // row out of edit state and into the database.
    EXPECT_EQ(d->cds_Brincos.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(stored(2, "ID_TIPIFICACAO"), "3");
    EXPECT_EQ(anomalies(2), QStringList({"CIS|A|DIF|1|NE"}));
    EXPECT_EQ(d->cxGridGTA->DisplayText(1, QStringLiteral("ID_TIPIFICACAO")), "TRATAMENTO PELO FRIO");
    EXPECT_EQ(d->cxGridGTA->DisplayText(0, QStringLiteral("SEXO")), "F");
    EXPECT_TRUE(scripted.Messages().isEmpty());
}

TEST_F(RulesTest, ARetryAfterARefusalWritesTheDestinationChangeOnce)
{
    version(0);
    openLot1();
    auto d = openAt(kRegistro);
    set(*d, "ID_TIPIFICACAO", 3);
    set(*d, "ID_IDADE", 1);
    scripted.Expect(TMessageKind::OsMessageBox);
    post(*d);
    // Destination 3 was acceptable and would have recorded an anomaly and changed the weighing,
    // but age class 1 was refused. Both must still be as before, which requires the checks to
    // finish before the first write.
    EXPECT_EQ(anomalies(kRegistro), QStringList());
    EXPECT_EQ(weighing(1), "1|1");

    // The operator corrects the age and posts again.
    d->cds_Brincos.FieldByName(QStringLiteral("ID_IDADE")).SetValue(2);
    post(*d);
    // Still the one message of the first attempt; the second post went through silently.
    EXPECT_EQ(scripted.Messages().size(), 1);
    // One row and not two: had the refused attempt written its anomaly, the retry would have added
    // a second.
    EXPECT_EQ(anomalies(kRegistro), QStringList({"CIS|A|DIF|1|NE"}));
    EXPECT_EQ(weighing(1), "3|1");
    // The two stored values joined: destination 3 and age class 2.
    EXPECT_EQ(stored(kRegistro, "ID_TIPIFICACAO") + stored(kRegistro, "ID_IDADE"), "32");
}

TEST_F(RulesTest, ADestinationChangeKeepsTheAnomalyHistoryAndTheWeighingInStep)
{
    version(0);
    openLot1();
    // The anomaly needs two things: the new destination brings a motive (3 gives CIS at DIF, 5
    // gives CAQ at FIN), and the destination in PROCEDENCIA_CLASSFINAL has a rule for that motive
    // with DESCLASSIFICA 1. The weighing does not depend on this: it follows the new destination
    // in the changed band whenever one is linked.
    const struct {
        const char *name;
        bool perBand;
        int registro;
        const char *field;
        int destino;
        const char *arrange; // owner statement run first, or empty
        QStringList anomalies;
        int pesagem;
        const char *weighing;
    } cases[] = {
        {"band A to a condemning destination", true, 1, "ID_TIPIFICACAO", 3, "", {"CIS|A|DIF|1|NE"}, 1, "3|1"},
        {"band B to a condemning destination", true, 1, "ID_TIPIFICACAO_B", 3, "", {"CIS|B|DIF|1|NE"}, 1, "1|3"},
        {"one band: the anomaly is AB", false, 1, "ID_TIPIFICACAO", 3, "", {"CIS|AB|DIF|1|NE"}, 1, "3|1"},
        {"condemning at the final classification", true, 1, "ID_TIPIFICACAO", 5, "", {"CAQ|A|FIN|1|NE"}, 1, "5|1"},
        {"a destination that does not condemn", true, 1, "ID_TIPIFICACAO", 2, "", {}, 1, "2|1"},
        {"the final destination has no rule for the motive", true, 1, "ID_TIPIFICACAO", 3,
         "UPDATE VORPA_PEC.REGISTRO_ABATE SET PROCEDENCIA_CLASSFINAL = 5 WHERE ID_REGISTRO_ABATE = 1", {}, 1, "3|1"},
        {"the final destination's rule does not disqualify", true, 1, "ID_TIPIFICACAO", 3,
         "UPDATE VORPA_PEC.DESTINO_ABATE_MOTIVO SET DESCLASSIFICA = 0 WHERE ID_DESTINO_ABATE = 1 AND MOTIVO_DESCLASSIFICACAO = 'CIS'",
         {}, 1, "3|1"},
        {"band A back: band A's old motive goes, band B's stays", true, 30, "ID_TIPIFICACAO", 1, "",
         {"CIS|B|DIF|0|NE"}, 30, "1|3"},
        {"one band back: the old motive goes from every band", false, 30, "ID_TIPIFICACAO", 1, "", {}, 30, "1|3"},
        {"no weighing linked", true, 1, "ID_TIPIFICACAO", 2,
         "UPDATE VORPA_PEC.REGISTRO_ABATE SET ID_CARCACA_PESAGEM = NULL WHERE ID_REGISTRO_ABATE = 1", {}, 1, "1|1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case from the sample's rows.
        owner(QStringLiteral("DELETE FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE IN (1, 30)"));
        // Gives registration 30 a CIS anomaly in band A and one in band B, with keys 1001 and
        // 1002. MANUAL 0 marks them as arranged here: a surviving row reads "CIS|B|DIF|0|NE",
        // while one recorded by the post carries 1.
        owner(QStringLiteral("INSERT INTO VORPA_PEC.HISTORICO_ANOMALIA (ID_HISTORICO_ANOMALIA, ID_REGISTRO_ABATE, "
                             "RESULTADO_CLASSIFICACAO, MOTIVO_DESCLASSIFICACAO, PONTO_CONTROLE, BANDA, MANUAL) "
                             "SELECT 1000 + ROWNUM, 30, 'NE', 'CIS', 'DIF', B, 0 FROM (SELECT 'A' B FROM DUAL UNION ALL SELECT 'B' FROM DUAL)"));
        // DECODE gives 3 to registration 30 and 1 to registration 1, so 30 starts out condemned in
        // both bands and 1 in neither. The weighing key is set to the registration's own, which is
        // why pesagem repeats registro in the table; this also restores the link that the last
        // case removes.
        owner(QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET ID_TIPIFICACAO = DECODE(ID_REGISTRO_ABATE, 30, 3, 1), "
                             "ID_TIPIFICACAO_B = DECODE(ID_REGISTRO_ABATE, 30, 3, 1), PROCEDENCIA_CLASSFINAL = 1, "
                             "ID_CARCACA_PESAGEM = ID_REGISTRO_ABATE WHERE ID_REGISTRO_ABATE IN (1, 30)"));
        owner(QStringLiteral("UPDATE VORPA_PEC.CARCACA_PESAGEM SET ID_TIPIFICACAO_GADO = DECODE(ID_CARCACA_PESAGEM, 30, 3, 1), "
                             "ID_TIPIFICACAO_GADO_B = DECODE(ID_CARCACA_PESAGEM, 30, 3, 1) WHERE ID_CARCACA_PESAGEM IN (1, 30)"));
        // Undoes the case that sets a rule's DESCLASSIFICA to 0, which would otherwise keep the
        // later cases from recording anomalies.
        owner(QStringLiteral("UPDATE VORPA_PEC.DESTINO_ABATE_MOTIVO SET DESCLASSIFICA = 1"));
        bandMode(c.perBand);
        // Runs after the common reset, which would overwrite it otherwise, and before the detail
        // is opened, so that the form reads the arranged values.
        if (*c.arrange)
            owner(QLatin1String(c.arrange));

        auto d = openAt(c.registro);
        set(*d, c.field, c.destino);
        post(*d);
        EXPECT_TRUE(scripted.Messages().isEmpty());
        EXPECT_EQ(anomalies(c.registro), c.anomalies);
        EXPECT_EQ(weighing(c.pesagem), c.weighing);
        EXPECT_EQ(stored(c.registro, c.field), QString::number(c.destino));
        d.reset();
        browser.reset();
    }
}

TEST_F(RulesTest, ANewRowGetsTheNextSequenceAndBadgeOfTheDate)
{
    // The badge is built from the sequence: 1000 plus the number, a slash, the number. Sequence 23
    // gives "1023/23" and 231 gives "1231/231". The same session in company 2 gets either number,
    // depending on TIPO_SEQUENCIA_ABATE alone.
    const struct {
        const char *name;
        const char *tipo;
        int sequencia;
        const char *cracha;
    } cases[] = {
        {"numbered within the session's company", "E", 23, "1023/23"},
        {"numbered across every company", "G", 231, "1231/231"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        owner(QStringLiteral("UPDATE VORPA.CONFIG_VORPA SET TIPO_SEQUENCIA_ABATE = '%1'").arg(QLatin1String(c.tipo)));
        loginTo(kOperador, QStringLiteral("2"));
        auto d = openDetail(0);
        scripted.Reset();
        // Despite its name this is the highest key in use. The new row's key must be greater, and
        // the check does not ask for the very next number.
        const QVariant nextKey = owner(QStringLiteral("SELECT MAX(ID_REGISTRO_ABATE) FROM VORPA_PEC.REGISTRO_ABATE"));
        d->cds_Brincos.Append();
        const TDataSet &r = d->cds_Brincos;
        EXPECT_EQ(r.State(), TDataSetState::dsInsert);
        EXPECT_GT(r.FieldByName(QStringLiteral("ID_REGISTRO_ABATE")).AsInteger(), nextKey.toLongLong());
        EXPECT_EQ(r.FieldByName(QStringLiteral("SEQUENCIA_ABATE")).AsInteger(), c.sequencia);
        EXPECT_EQ(r.FieldByName(QStringLiteral("CRACHA")).AsString(), c.cracha);
        EXPECT_EQ(r.FieldByName(QStringLiteral("ID_LOTE_ABATE")).AsInteger(), 9) << "company 2's first lot";
        EXPECT_EQ(r.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsInteger(), 2) << "the lot's company";
        EXPECT_EQ(r.FieldByName(QStringLiteral("DATA_ABATE")).AsDateTime().date(), kSampleDay);
        EXPECT_EQ(r.FieldByName(QStringLiteral("MANUAL")).AsInteger(), 1);
        EXPECT_EQ(r.FieldByName(QStringLiteral("CODIGO_IDADE")).AsInteger(), 1);
        EXPECT_EQ(r.FieldByName(QStringLiteral("SEXO")).AsString(), "M");
        // The defaults are all set by Append, before any post, so the row can be dropped without
        // being written.
        d->cds_Brincos.Cancel();
        d.reset();
        browser.reset();
    }
}

TEST_F(RulesTest, ANewRowIsCheckedForItsAgeAndInserted)
{
    version(0);
    openLot1();
    auto d = openAt(kRegistro);
    d->cds_Brincos.Append();
    // Known before the post because Append assigns it. It serves to show that the refused row is
    // absent and later to find the inserted one.
    const qint64 key = d->cds_Brincos.FieldByName(QStringLiteral("ID_REGISTRO_ABATE")).AsInteger();
    // Without an age class the genus refuses it.
    scripted.Expect(TMessageKind::OsMessageBox);
    d->cds_Brincos.FieldByName(QStringLiteral("ID_ESPECIE")).SetValue(1);
    post(*d);
    ASSERT_EQ(scripted.Messages().size(), 1);
    EXPECT_EQ(scripted.Messages()[0].text, QString::fromUtf8(kIdadeNaoPermitida));
    EXPECT_EQ(owner(QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = %1").arg(key)).toInt(), 0);

    // The refusal left the new row in place, so the missing age class is filled in on the same row
    // and no second Append is needed.
    d->cds_Brincos.FieldByName(QStringLiteral("ID_IDADE")).SetValue(2);
    d->cds_Brincos.FieldByName(QStringLiteral("NUMERO_BRINCO")).SetValue(QStringLiteral("777001"));
    post(*d);
    EXPECT_EQ(scripted.Messages().size(), 1);
    // Expected: lot 1, sequence 231, badge 1231/231, MANUAL 1, sex M, age class 2 and the typed
    // ear tag. Only the last two were entered by hand; the rest are defaults that must survive the
    // refusal and the second post.
    EXPECT_EQ(ownerRows(QStringLiteral("SELECT ID_LOTE_ABATE, SEQUENCIA_ABATE, CRACHA, MANUAL, SEXO, ID_IDADE, NUMERO_BRINCO "
                                       "FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = %1")
                            .arg(key)),
              QStringList({"1|231|1231/231|1|M|2|777001"}));
    // The 36 registrations of the lot plus the new one, after the reload.
    EXPECT_EQ(d->cds_Brincos.RecordCount(), 37);
    EXPECT_EQ(d->registrations.CurrentKey(), key);
}

TEST_F(RulesTest, TheChronologyCheckRunsForVersionOneOnTrackedDestinations)
{
    // Made to fail, so that running it shows.
    const QString chronology = QStringLiteral("ORA-20100: animal fora da cronologia@text=VERIFICA_CRONOLOGIA");
    // The check runs when three conditions hold together: version 1, a destination with
    // UTILIZA_CRONOLOGIA 1, and either a D.I.A. or the ear tag SBEX-UE. From the first case, the
    // next three break one condition at a time, and the last brings the check back through the ear
    // tag although there is no D.I.A.
    const struct {
        const char *name;
        int versao;
        int cronologia;
        bool withDia;
        const char *brinco; // null: unchanged
        bool runs;
    } cases[] = {
        {"version 1, destination with chronology, a D.I.A.", 1, 1, true, nullptr, true},
        {"version 2", 2, 1, true, nullptr, false},
        {"destination without chronology", 1, 0, true, nullptr, false},
        {"no D.I.A.", 1, 1, false, "443244", false},
        {"no D.I.A., the SB-EX identification", 1, 1, false, "SBEX-UE", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        version(c.versao);
        owner(QStringLiteral("UPDATE VORPA_PEC.DESTINO_ABATE SET UTILIZA_CRONOLOGIA = %1 WHERE ID_DESTINO_ABATE = 1").arg(c.cronologia));
        // SEXO goes back to M because the previous case stored F; otherwise setting F would be no
        // change, the post would stay in memory and the check could not run in any case.
        owner(QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET ID_DIA = %1, SEXO = 'M' WHERE ID_REGISTRO_ABATE = 1")
                  .arg(c.withDia ? QStringLiteral("1") : QStringLiteral("NULL")));
        auto d = openAt(kRegistro);
        if (c.versao == 2)
            d->rules.versaoRastreabilidade = 2; // the verification runs; its own tests cover it
        set(*d, "SEXO", QStringLiteral("F"));
        if (!c.withDia)
            set(*d, "NUMERO_DIA", QStringLiteral("Sem DIA"));
        if (c.brinco)
            set(*d, "NUMERO_BRINCO", QLatin1String(c.brinco));
        // Set after the load and cleared straight after the post, so the failure can hit only a
        // statement of the post. Where the check is not due the rule matches nothing, and the
        // empty error list proves that it did not run.
        fault(chronology);
        if (c.runs)
            scripted.ExpectExceptions();
        post(*d);
        fault(QString());
        EXPECT_EQ(errors(), c.runs ? QStringList({"ORA-20100: animal fora da cronologia"}) : QStringList());
        EXPECT_EQ(stored(kRegistro, "SEXO"), "F") << "applied before the check";
        scripted.Reset();
        d.reset();
        browser.reset();
    }
}

TEST_F(RulesTest, AFailingWriteStepShowsTheErrorAndLeavesWhatWasCommitted)
{
    // Version 1 makes the chronology check part of the post, as one of the steps to fail below
    // needs it.
    version(1);
    openLot1();
    // The table shows how far a post has come when a step fails. If the weighing fails, the
    // anomaly is already committed, but the weighing reads 1|1 and the row is still unsaved with
    // destination 1 stored. If the chronology or pH step fails, anomaly, weighing and row are all
    // written, so the row is back in browse state. A failure in the first three leaves no trace.
    const struct {
        const char *name;
        QString failing;       // text of the failing statement
        QStringList anomalies; // of registration 1 afterwards
        const char *weighing;
        const char *destination; // stored afterwards
        bool rowPending;         // the row still in edit state
    } cases[] = {
        {"marking the old motive", QStringLiteral("UPDATE VORPA_PEC.HISTORICO_ANOMALIA SET MANUAL"), {}, "1|1", "1", true},
        {"removing the old motive", QStringLiteral("delete from VORPA_PEC.HISTORICO_ANOMALIA"), {}, "1|1", "1", true},
        {"recording the new anomaly", QStringLiteral("INSERT /*PRG# 7570*/ INTO vorpa_pec.historico_anomalia"), {}, "1|1", "1", true},
        {"the carcass weighing", QStringLiteral("UPDATE VORPA_PEC.CARCACA_PESAGEM"), {"CIS|A|DIF|1|NE"}, "1|1", "1", true},
        {"the chronology check", QStringLiteral("VERIFICA_CRONOLOGIA"), {"CIS|A|DIF|1|NE"}, "3|1", "3", false},
        {"the pH classification", QStringLiteral("Classifica_PH"), {"CIS|A|DIF|1|NE"}, "3|1", "3", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The later cases leave an anomaly, a weighing and a stored destination committed. These
        // three statements take registration 1 back to destination 1; without them choosing 3
        // again would not be a change.
        owner(QStringLiteral("DELETE FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = 1"));
        owner(QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET ID_TIPIFICACAO = 1 WHERE ID_REGISTRO_ABATE = 1"));
        owner(QStringLiteral("UPDATE VORPA_PEC.CARCACA_PESAGEM SET ID_TIPIFICACAO_GADO = 1 WHERE ID_CARCACA_PESAGEM = 1"));
        auto d = openAt(kRegistro);
        set(*d, "ID_TIPIFICACAO", 3);
        fault(QStringLiteral("ORA-01031: insufficient privileges@text=") + c.failing);
        scripted.ExpectExceptions();
        post(*d);
        fault(QString());
        EXPECT_EQ(errors(), QStringList({"ORA-01031: insufficient privileges"}));
        EXPECT_EQ(anomalies(kRegistro), c.anomalies);
        EXPECT_EQ(weighing(1), c.weighing);
        EXPECT_EQ(stored(kRegistro, "ID_TIPIFICACAO"), c.destination);
        // Edit state means the row itself never reached the database, so the operator can still
        // post or cancel it; browse state means it was applied before the failing step.
        EXPECT_EQ(d->cds_Brincos.State(), c.rowPending ? TDataSetState::dsEdit : TDataSetState::dsBrowse);
        if (c.rowPending)
            d->cds_Brincos.Cancel();
        scripted.Reset();
        d.reset();
        browser.reset();
    }
}

TEST_F(RulesTest, ADuplicateDiaRefusesThePostBeforeTheDestinationChangeWrites)
{
    // Version 2 brings in the D.I.A. verification, which the tests with version 0 leave out.
    version(2);
    openLot1();
    auto d = openAt(kRegistro);
    const QStringList before = snapshot();
    set(*d, "ID_TIPIFICACAO", 3);
    // Registration 2's D.I.A.
    set(*d, "NUMERO_DIA", QStringLiteral("105521001205675"));
    scripted.Expect(TMessageKind::OsMessageBox);
    post(*d);
    ASSERT_EQ(scripted.Messages().size(), 1);
    const TRecordedMessage &m = scripted.Messages()[0];
    EXPECT_EQ(m.text, QStringLiteral("O DIA \"105521001205675\" já existe!"));
    EXPECT_EQ(m.caption, ".:: Advertência ::.");
    EXPECT_EQ(m.icon, TMessageBoxIcon::Warning);
    // Destination 3 on an open lot would by itself have added a CIS anomaly and changed the
    // weighing to 3|1. Equal snapshots show that the duplicate is found before those writes begin.
    EXPECT_EQ(snapshot(), before) << "neither the anomaly nor the weighing of the destination change";
    EXPECT_EQ(d->cds_Brincos.State(), TDataSetState::dsEdit);
    d->cds_Brincos.Cancel();
}

TEST_F(RulesTest, AnEarTagCorrectedToTheDiaNumberWithdrawsTheDiaAnomaly)
{
    version(2);
    // Registration 5 carries ear tag 443244, the short form of its D.I.A.
    auto d = openAt(5);
    // The anomaly has to be there at the start, or its absence after the post would prove nothing.
    ASSERT_EQ(anomalies(5), QStringList({"B#D.I.A.|AB|CAL|0|NE"}));
    set(*d, "NUMERO_BRINCO", QStringLiteral("105521001443244"));
    post(*d);
    EXPECT_TRUE(scripted.Messages().isEmpty());
    EXPECT_EQ(anomalies(5), QStringList());
    EXPECT_EQ(stored(5, "NUMERO_BRINCO"), "105521001443244");
    // The motive on the registration goes together with the anomaly row; leaving it would keep the
    // carcass marked for a reason no longer recorded.
    EXPECT_EQ(stored(5, "MOTIVO_DESCLASSIFICACAO"), "null");
}

TEST_F(RulesTest, TheDiaAnomalyRecordedByAPostGovernsTheStoredMotive)
{
    version(2);
    // Registration 2: no anomaly, its ear tag is its D.I.A. number.
    ASSERT_EQ(anomalies(2), QStringList());
    // Changing the ear tag to 105521009999999 breaks its match with the D.I.A. number, the reverse
    // of the correction in the test before.
    auto d = openAt(2);
    set(*d, "NUMERO_BRINCO", QStringLiteral("105521009999999"));
    post(*d);
    EXPECT_TRUE(scripted.Messages().isEmpty());
    // MANUAL is 1 on this anomaly because a post recorded it; the same motive in the sample, on
    // registration 5, carries 0.
    EXPECT_EQ(anomalies(2), QStringList({"B#D.I.A.|AB|CAL|1|NE"}));
    // The checks after it that do not hold leave it the carcass's motive.
    EXPECT_EQ(stored(2, "MOTIVO_DESCLASSIFICACAO"), "B#D.I.A.");
    EXPECT_EQ(d->cds_Brincos.FieldByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO")).AsString(), "B#D.I.A.");
}

// Another station changed, locked or deleted the registration between the
// read and the post: the database's word stands, no choice is offered.
class ConflictTest : public RulesTest {
protected:
    // Returned by reference, so the test can empty the list just before the post and look only at
    // the dialogs shown by it.
    QStringList &dialogsShown() { return testsupport::ScreenTest::shown; }
};

TEST_F(ConflictTest, ARefusedRowIsReadAgainAndTheDatabasesMessageShownWithoutTheConflictDialog)
{
    version(0);
    const QString kGone = QStringLiteral("Record not found or changed by another user");
    const QString kBusy = QStringLiteral("ORA-00054: resource busy and acquire with NOWAIT specified");
    // The deletion is played by moving the registration to key 9001. The post no longer finds key
    // 1, just as after a real delete, but the row survives, so the test can check that it was not
    // written to and put it back afterwards.
    const struct {
        const char *name;
        const char *meanwhile; // the other station's write, as the owner
        const char *fault;     // the database refusing the module's update; nullptr: none
        const char *field;
        QVariant value;
        QString shown;
        bool rowListed;     // the registration still in the grid afterwards
        const char *stored; // RESULTADO_CLASSIFICACAO|ID_RACA|SEXO of the registration as stored
    } cases[] = {
        {"deleted at another station", "UPDATE VORPA_PEC.REGISTRO_ABATE SET ID_REGISTRO_ABATE = 9001 WHERE ID_REGISTRO_ABATE = 1",
         nullptr, "SEXO", QStringLiteral("F"), kGone, false, "<gone>"},
        {"classified and locked by the line",
         "UPDATE VORPA_PEC.REGISTRO_ABATE SET RESULTADO_CLASSIFICACAO = 'NE' WHERE ID_REGISTRO_ABATE = 1",
         "ORA-00054: resource busy and acquire with NOWAIT specified@text=UPDATE VORPA_PEC.REGISTRO_ABATE SET", "ID_RACA",
         3, kBusy, true, "NE|1|M"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the classification and breed another case may have stored, so that breed 3 is a
        // change and 'NE' can come only from the write made meanwhile.
        owner(QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET RESULTADO_CLASSIFICACAO = NULL, ID_RACA = 1 WHERE ID_REGISTRO_ABATE = 1"));
        auto d = openAt(kRegistro);
        // A label mark posted in memory on another row.
        d->cds_Brincos.Locate(QStringLiteral("ID_REGISTRO_ABATE"), 2);
        set(*d, "ETIQUETA", 1);
        // The label mark alone is not a relevant change, so this post stays in memory and leaves
        // the mark for the failing post to deal with.
        post(*d);
        d->cds_Brincos.Locate(QStringLiteral("ID_REGISTRO_ABATE"), kRegistro);
        // Has to run after the load and before the post: the form then holds the old row while the
        // table already has the new state.
        owner(QLatin1String(c.meanwhile));
        set(*d, c.field, c.value);
        dialogsShown().clear();
        if (c.fault)
            fault(QLatin1String(c.fault));
        scripted.ExpectExceptions();
        post(*d);
        fault(QString());

        EXPECT_EQ(errors(), QStringList({c.shown}));
        EXPECT_EQ(dialogsShown(), QStringList()) << "the conflict dialog is not offered";
        EXPECT_EQ(d->cds_Brincos.ChangeCount(), 0) << "every pending change dropped";
        EXPECT_EQ(d->cds_Brincos.State(), TDataSetState::dsBrowse);
        // With no row under key 1 the list is empty and value(0, ...) supplies "<gone>", the text
        // the first case expects.
        const QString row = ownerRows(QStringLiteral("SELECT NVL(RESULTADO_CLASSIFICACAO, 'null') || '|' || ID_RACA || '|' || SEXO "
                                                     "FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 1"))
                                .value(0, QStringLiteral("<gone>"));
        EXPECT_EQ(row, QLatin1String(c.stored));
        if (!c.rowListed) {
            EXPECT_EQ(stored(9001, "SEXO"), "M") << "nothing written over the other side's row";
        }
        // Locate serves as the check and also moves to the row when it is found, which the field
        // checks below rely on.
        EXPECT_EQ(d->cds_Brincos.Locate(QStringLiteral("ID_REGISTRO_ABATE"), kRegistro), c.rowListed);
        if (c.rowListed) {
            // The row as the database holds it: the line's classification, the old breed.
            EXPECT_EQ(d->cds_Brincos.FieldByName(QStringLiteral("RESULTADO_CLASSIFICACAO")).AsString(), "NE");
            EXPECT_EQ(d->cds_Brincos.FieldByName(QStringLiteral("ID_RACA")).AsString(), "1");
        }
        EXPECT_TRUE(d->cds_Brincos.Locate(QStringLiteral("ID_REGISTRO_ABATE"), 2));
        EXPECT_EQ(d->cds_Brincos.FieldByName(QStringLiteral("ETIQUETA")).AsInteger(), 1)
            << "a label mark is the screen's own, nothing the database refused";
        // Gives registration 1 its key back for the next case; where nothing was moved to 9001 it
        // changes no row.
        owner(QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET ID_REGISTRO_ABATE = 1 WHERE ID_REGISTRO_ABATE = 9001"));
        scripted.Reset();
        d.reset();
        browser.reset();
    }
}

} // namespace
