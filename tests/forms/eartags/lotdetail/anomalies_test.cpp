// The anomalies of the lot detail: the checks of a save with their messages,
// what a save writes, the copy to the marked registrations (with a copy
// failing in the middle), the motive search, and the removal of one anomaly
// and of the same motive from every marked registration with its refusals.
#include "lotdetail_fixture.h"

#include "forms/base/dbgrid.h"
#include "forms/base/guard.h"
#include "forms/base/pesquisaglobal_vp.h"
#include "forms/base/vppesquisa.h"
#include "forms/eartags/lotdetail/anomalyrules.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSqlDriver>

using namespace lotdetailtest;

namespace {

// Lot 1 of company 1 (destination UE): registrations 1, 2 and 3 have the
// D.I.A.s 1, 2 and 3 and no anomaly; 25 has HEM at DIF on half B; 30 is
// typified FRIO, whose motive is CIS.
class AnomalyTest : public DetailTest {
protected:
    // Each test starts as OPERADOR with version 0; a test that needs another version or other
    // parameters sets them before it opens the screen.
    void SetUp() override
    {
        DetailTest::SetUp();
        login(kOperador);
        version(0);
    }

    // There is no WHERE, so every row of the table gets the version.
    void version(int v) { owner(QStringLiteral("UPDATE VORPA.CONFIG_VORPA SET VERSAO_RASTREABILIDADE = %1").arg(v)); }
    // Both settings are written in one go, so a test that wants to change one must also state the
    // other: parameters(1, 0) keeps control points and turns the halves off.
    void parameters(int controlPoints, int bandMode)
    {
        owner(QStringLiteral("UPDATE VORPA_PEC.PARAMETROS SET REBAIXAMENTO_PROCEDENCIA = %1, UTILIZA_DESCLASSIFICACAO_BANDA = %2 "
                             "WHERE CODIGO_EMPRESA = 1")
                  .arg(controlPoints)
                  .arg(bandMode));
    }
    // The rule sits on the driver of the application's connection and makes statements containing
    // the given text fail with the given error. The owner's connection has its own driver, so the
    // reading helpers still work. An empty rule ends it.
    void fault(const QString &rule) { lib->DBXConnection().driver()->setProperty("fault", rule); }
    // Writes past the screen with MANUAL 0 and result NE. That tells a prepared row from one the
    // screen saved: "LESAO|AB|CUR|0|NE" here against "LESAO|AB|CUR|1|EX" after a save. The caller
    // picks an id that is still free; the tests use 900 and up.
    void stored(int registro, const char *motivo, const char *ponto, const char *banda, int idHistorico)
    {
        owner(QStringLiteral("INSERT INTO VORPA_PEC.HISTORICO_ANOMALIA (ID_HISTORICO_ANOMALIA, ID_REGISTRO_ABATE, MOTIVO_DESCLASSIFICACAO, "
                             "RESULTADO_CLASSIFICACAO, PONTO_CONTROLE, BANDA, MANUAL) VALUES (%1, %2, '%3', 'NE', '%4', '%5', 0)")
                  .arg(idHistorico)
                  .arg(registro)
                  .arg(QLatin1String(motivo), QLatin1String(ponto), QLatin1String(banda)));
    }

    // Each row reads motive|band|point|manual|result, with "-" for a missing control point. The
    // order is by motive and then band, so two rows alike in both have no fixed order.
    QStringList anomalies(int registro)
    {
        return ownerRows(QStringLiteral("SELECT MOTIVO_DESCLASSIFICACAO, BANDA, NVL(PONTO_CONTROLE, '-'), MANUAL, RESULTADO_CLASSIFICACAO "
                                        "FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = %1 ORDER BY 1, 2")
                             .arg(registro));
    }
    // The D.I.A.-level rows, then the D.I.A.'s own flag and motive.
    QStringList dia(int idDia)
    {
        // The last entry comes from the D.I.A. itself and starts with "DIA". One without any
        // disqualification therefore gives the single entry "DIA|0|null", and one disqualified for
        // LESAO gives "LESAO|EX" followed by "DIA|1|LESAO".
        return ownerRows(QStringLiteral("SELECT MOTIVO_DESCLASSIFICACAO, RESULTADO_CLASSIFICACAO FROM VORPA_PEC.HISTORICO_ANOMALIA_DIA "
                                        "WHERE ID_DIA = %1 ORDER BY 1")
                             .arg(idDia)) +
               ownerRows(QStringLiteral("SELECT 'DIA', NVL(DESCLASSIFICADO, 0), NVL(MOTIVO_DESCLASSIFICACAO, 'null') FROM VORPA_PEC.DIA "
                                        "WHERE ID_DIA = %1")
                             .arg(idDia));
    }
    // A registration without a motive gives "null"; an empty string means that no row was found.
    QString governing(int registro)
    {
        return ownerRows(QStringLiteral("SELECT NVL(MOTIVO_DESCLASSIFICACAO, 'null') FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = %1")
                             .arg(registro))
            .value(0);
    }

    std::unique_ptr<TF_ManutencaoBrincosDetalhe> openAt(int registro)
    {
        auto d = openDetail(0);
        EXPECT_TRUE(d->cds_Brincos.Locate(QStringLiteral("ID_REGISTRO_ABATE"), registro));
        // Drops whatever was recorded while the screens opened, so the message counts in the tests
        // start here. Expectations are therefore set after this call.
        scripted.Reset();
        return d;
    }
    // Label marks stay in memory.
    static void mark(TF_ManutencaoBrincosDetalhe &d, std::initializer_list<int> registros)
    {
        // Marking moves the cursor, so the current registration is remembered and located again at
        // the end. Add and remove start from the registration the cursor stands on.
        const QVariant current = d.cds_Brincos.FieldByName(QStringLiteral("ID_REGISTRO_ABATE")).Value();
        for (int r : registros) {
            // ASSERT only leaves this helper, not the test that called it; the test goes on with
            // the marks made so far.
            ASSERT_TRUE(d.cds_Brincos.Locate(QStringLiteral("ID_REGISTRO_ABATE"), r));
            d.cds_Brincos.Edit();
            d.cds_Brincos.FieldByName(QStringLiteral("ETIQUETA")).SetValue(1);
            d.cds_Brincos.Post();
        }
        ASSERT_TRUE(d.cds_Brincos.Locate(QStringLiteral("ID_REGISTRO_ABATE"), current));
    }
    static double currentRegistration(TF_ManutencaoBrincosDetalhe &d)
    {
        return d.cds_Brincos.FieldByName(QStringLiteral("ID_REGISTRO_ABATE")).Value().toDouble();
    }
    // "Incluir Anomalia", then the row's cells as typed.
    static void add(TF_ManutencaoBrincosDetalhe &d, const char *ponto, const char *banda, const char *motivo)
    {
        // The handlers run inside guarded, which turns an exception into a recorded message, as
        // the operator would see it, instead of ending the test.
        guarded([&] { d.b_adicionaAnomaliaClick(); });
        TDataSet &h = d.cds_HistoricoAnomalia;
        // No new row was opened, for instance because the copy question was answered with No. The
        // helper then returns quietly and leaves it to the test to notice.
        if (h.State() != TDataSetState::dsInsert)
            return;
        // An empty argument stands for a cell left blank and is written as NULL. The values go
        // straight to the fields, so the handlers of the grid cells do not run; tests of those
        // handlers go through the grid or call them.
        h.FieldByName(QStringLiteral("PONTO_CONTROLE")).SetValue(*ponto ? QVariant(QLatin1String(ponto)) : QVariant());
        h.FieldByName(QStringLiteral("BANDA")).SetValue(QLatin1String(banda));
        h.FieldByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO")).SetValue(*motivo ? QVariant(QLatin1String(motivo)) : QVariant());
    }
    static void save(TF_ManutencaoBrincosDetalhe &d)
    {
        guarded([&] { d.SpeedButton1Click(); });
    }
    static void remove(TF_ManutencaoBrincosDetalhe &d)
    {
        guarded([&] { d.b_excluiAnomaliaClick(); });
    }
    // All kinds of message in the order they appeared. Where a click asks first, the question is
    // entry 0 and a refusal that follows is entry 1.
    QStringList shownTexts() const
    {
        QStringList texts;
        for (const TRecordedMessage &m : scripted.Messages())
            texts << m.text;
        return texts;
    }
};

// Every case breaks one rule and opens its own screen. The existing HEM row of registration 25
// provides the duplicate, and registration 1 serves all the others.
TEST_F(AnomalyTest, EachSaveCheckRefusesWithItsMessageAndStoresNothing)
{
    const char kBandText[] =
        " Para o Ponto de Controle Curral, Calha ou Cronologia, é necessário informar a banda \"AB\" - (Ambas) ";
    const struct {
        const char *name;
        int registro;
        const char *ponto, *banda, *motivo;
        TMessageKind kind;
        const char *text;
    } cases[] = {
        {"empty motive", 1, "DIF", "A", "", TMessageKind::OsMessageBox, "Informe um Motivo!"},
        {"unknown motive", 1, "DIF", "A", "XYZ", TMessageKind::OsMessageBox, "Motivo não cadastrado ou inativo!"},
        {"inactive motive", 1, "CUR", "AB", "FRAT", TMessageKind::OsMessageBox, "Motivo não cadastrado ou inativo!"},
        {"motive not visible at the point", 1, "CUR", "AB", "HEM", TMessageKind::OsMessageBox,
         "Motivo não cadastrado ou inativo!"},
        {"motive already recorded", 25, "DIF", "B", "HEM", TMessageKind::OsMessageBox,
         "Este Motivo já foi Informado para esta Sequência de Abate "},
        {"no control point", 1, "", "A", "PESO", TMessageKind::OsMessageBox, "É Necessário informar o Ponto de Controle"},
        {"active only by default", 1, "FIN", "A", "OUTROS", TMessageKind::OsMessageBox,
         "É Necessário informar um motivo compativel com a visibilidade do Ponto de Controle"},
        {"half at the corral", 1, "CUR", "A", "PESO", TMessageKind::OsMessageBox, kBandText},
        {"condemnation on a typified carcass", 1, "DIF", "A", "CIS", TMessageKind::MessageDlg,
         "Esta Anomalia não pode ser Inserida!  \n Altere a Tipificação"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto d = openAt(c.registro);
        // Taken from the table before the row is added, since registration 25 already has an
        // anomaly and "nothing stored" cannot mean an empty list there.
        const QStringList before = anomalies(c.registro);
        add(*d, c.ponto, c.banda, c.motivo);
        EXPECT_FALSE(d->cxGridGTA->isEnabled()) << "locked while the row is pending";
        scripted.Expect(c.kind);
        save(*d);
        // Exactly one message shows that the first failed check ends the save. It has to be an
        // ASSERT, because first() below needs a non-empty list.
        ASSERT_EQ(scripted.Messages().size(), 1);
        const TRecordedMessage &m = scripted.Messages().first();
        // The expected texts carry accents in UTF-8; reading them as Latin-1 would break the
        // comparison.
        EXPECT_EQ(m.text, QString::fromUtf8(c.text));
        if (c.kind == TMessageKind::OsMessageBox) {
            EXPECT_EQ(m.caption, QStringLiteral("Atenção!"));
            EXPECT_EQ(m.icon, TMessageBoxIcon::Warning);
        } else {
            EXPECT_EQ(m.type, TMsgDlgType::Warning);
        }
        EXPECT_EQ(d->cds_HistoricoAnomalia.State(), TDataSetState::dsBrowse) << "the row is discarded";
        EXPECT_TRUE(d->cxGridGTA->isEnabled());
        EXPECT_TRUE(d->Panel2->isEnabled());
        EXPECT_EQ(anomalies(c.registro), before);
        // The detail goes before the browser it was opened from, and both go before the next case
        // opens new ones.
        d.reset();
        browser.reset();
        scripted.Reset();
    }
}

// The data set is put into edit state instead of insert, which is what the save refuses.
// Afterwards the field shows HEM again, so the edit is dropped in memory too and not just kept out
// of the table.
TEST_F(AnomalyTest, AStoredAnomalyIsNeverChangedInPlace)
{
    auto d = openAt(25);
    const QStringList before = anomalies(25);
    d->cds_HistoricoAnomalia.Edit();
    d->cds_HistoricoAnomalia.FieldByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO")).SetValue(QStringLiteral("ABS"));
    scripted.Expect(TMessageKind::MessageDlg);
    save(*d);
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Opreração não Permitida!\nExclua a Anomalia e Insira Novamente .")});
    EXPECT_EQ(anomalies(25), before);
    EXPECT_EQ(d->cds_HistoricoAnomalia.FieldByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO")).AsString(), "HEM");
}

TEST_F(AnomalyTest, ASaveStoresTheRowAndTheGoverningMotive)
{
    auto d = openAt(1);
    add(*d, "FIN", "A", "PESO");
    // The manual mark is set when the row is created, before anything is saved.
    EXPECT_EQ(d->cds_HistoricoAnomalia.FieldByName(QStringLiteral("MANUAL")).AsInteger(), 1);
    save(*d);
    EXPECT_TRUE(scripted.Messages().isEmpty()) << shownTexts().join(QLatin1Char('/')).toStdString();
    EXPECT_EQ(anomalies(1), QStringList{QStringLiteral("PESO|A|FIN|1|EX")});
    EXPECT_EQ(governing(1), "PESO");
    EXPECT_EQ(dia(1), QStringList{QStringLiteral("DIA|0|null")}) << "only the corral reaches the D.I.A.";
    EXPECT_EQ(currentRegistration(*d), 1);
    // The list on the screen holds the new row once, matching the table.
    EXPECT_EQ(values(d->cds_HistoricoAnomalia, "MOTIVO_DESCLASSIFICACAO"), QStringList{QStringLiteral("PESO")});
    EXPECT_TRUE(d->cxGridGTA->isEnabled());
    EXPECT_TRUE(d->Panel2->isEnabled());
}

// Same input as the save under version 0 and the same result expected: the additional checks must
// neither show a message nor lead to a second row.
TEST_F(AnomalyTest, WithTheDiaChecksASaveStillStoresOnce)
{
    version(2);
    auto d = openAt(1);
    add(*d, "FIN", "A", "PESO");
    save(*d);
    EXPECT_TRUE(scripted.Messages().isEmpty()) << shownTexts().join(QLatin1Char('/')).toStdString();
    EXPECT_EQ(anomalies(1), QStringList{QStringLiteral("PESO|A|FIN|1|EX")});
    EXPECT_EQ(governing(1), "PESO");
}

// The cell is given "A", yet "AB" is stored: with the halves switched off the typed band does not
// count.
TEST_F(AnomalyTest, WithoutHalvesTheBandIsAlwaysBoth)
{
    parameters(1, 0);
    auto d = openAt(1);
    add(*d, "FIN", "A", "PESO");
    save(*d);
    EXPECT_EQ(anomalies(1), QStringList{QStringLiteral("PESO|AB|FIN|1|EX")});
}

TEST_F(AnomalyTest, WithoutControlPointsTheRowHasNone)
{
    parameters(0, 1);
    auto d = openAt(1);
    // The button is pressed without the add helper, which would also write a band. Only the motive
    // is filled in below, so the "AB" in the stored row comes from the screen.
    guarded([&] { d->b_adicionaAnomaliaClick(); });
    EXPECT_TRUE(d->cds_HistoricoAnomalia.FieldByName(QStringLiteral("PONTO_CONTROLE")).IsNull());
    d->cds_HistoricoAnomalia.FieldByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO")).SetValue(QStringLiteral("HEM"));
    save(*d);
    EXPECT_EQ(anomalies(1), QStringList{QStringLiteral("HEM|AB|-|1|EX")});
}

TEST_F(AnomalyTest, ANewRowAtThePhPointStartsWithThePhMotive)
{
    auto d = openAt(1);
    // The new row takes its start from the last control point used. Lower case is deliberate here:
    // "ph" must work like "PH".
    d->vUltimoPontoControle = QStringLiteral("ph");
    guarded([&] { d->b_adicionaAnomaliaClick(); });
    TDataSet &h = d->cds_HistoricoAnomalia;
    EXPECT_EQ(h.FieldByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO")).AsString(), "PH");
    EXPECT_EQ(h.FieldByName(QStringLiteral("RESULTADO_CLASSIFICACAO")).AsString(), "NE");
    EXPECT_EQ(h.FieldByName(QStringLiteral("BANDA")).AsString(), "AB");
    // The pending row is discarded so that the next click starts a new one.
    h.Cancel();

    // Choosing the point in the cell does the same.
    guarded([&] { d->b_adicionaAnomaliaClick(); });
    h.FieldByName(QStringLiteral("PONTO_CONTROLE")).SetValue(QStringLiteral("pH"));
    // Setting the field does not run the cell's handler, so it is called by hand. It also turns
    // the typed "pH" into "PH".
    d->cxGrid1PontoControleValueChanged();
    EXPECT_EQ(h.FieldByName(QStringLiteral("PONTO_CONTROLE")).AsString(), "PH");
    EXPECT_EQ(h.FieldByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO")).AsString(), "PH");
}

TEST_F(AnomalyTest, ATypedMotiveBringsItsResultAndDestination)
{
    // Lot 1 goes to UE: CIS disqualifies there (downgraded to MI), HEM does
    // not, ZZZ has no rule.
    const struct {
        const char *motivo;
        const char *resultado;
        const char *procedencia;
    } cases[] = {
        {"CIS", "NE", "MERCADO INTERNO"},
        {"HEM", "EX", "UNIÃO EUROPEIA"},
        {"ZZZ", "EX", ""},
    };
    // One screen serves all cases, because each pass cancels its row and nothing is stored.
    auto d = openAt(1);
    int motiveColumn = -1;
    // The model wants a column number, while the form only offers the column object. The number is
    // looked up by address, so moving columns does not break the test.
    for (int c = 0; c < d->cxGrid1->ColumnCount(); ++c)
        if (&d->cxGrid1->Column(c) == d->cxGrid1DBTableView1Column1)
            motiveColumn = c;
    ASSERT_GE(motiveColumn, 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.motivo);
        // The motive is left blank here, so that it can be entered through the grid below.
        add(*d, "DIF", "A", "");
        QAbstractItemModel *model = d->cxGrid1->model();
        const int row = d->cxGrid1->FocusedDisplayRow();
        ASSERT_GE(row, 0);
        // Writing through the model takes the path of a typed cell, which is what fills in the
        // result and the destination.
        ASSERT_TRUE(model->setData(model->index(row, motiveColumn), QString::fromLatin1(c.motivo), Qt::EditRole));
        TDataSet &h = d->cds_HistoricoAnomalia;
        EXPECT_EQ(h.FieldByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO")).AsString(), c.motivo);
        EXPECT_EQ(h.FieldByName(QStringLiteral("RESULTADO_CLASSIFICACAO")).AsString(), c.resultado);
        EXPECT_EQ(h.FieldByName(QStringLiteral("PROCEDENCIA")).AsString(), QString::fromUtf8(c.procedencia));
        // The row's control point is kept as the last one used, from which a later new row starts.
        EXPECT_EQ(d->vUltimoPontoControle, "DIF");
        h.Cancel();
    }
    EXPECT_TRUE(anomalies(1).isEmpty()) << "typing alone writes nothing";
}

// The corral point is the one that reaches the D.I.A.: it gets a row of its own, its flag and the
// motive. The save at FIN above leaves it at "DIA|0|null".
TEST_F(AnomalyTest, ACorralAnomalyDisqualifiesTheDia)
{
    auto d = openAt(1);
    add(*d, "CUR", "AB", "LESAO");
    save(*d);
    EXPECT_EQ(anomalies(1), QStringList{QStringLiteral("LESAO|AB|CUR|1|EX")});
    EXPECT_EQ(dia(1), QStringList({QStringLiteral("LESAO|EX"), QStringLiteral("DIA|1|LESAO")}));
}

// The cases follow the order of the writes: anomaly row, governing motive, D.I.A. record. A
// failing step stops the ones after it, while the rows written before it stay, so cases two and
// three still expect the anomaly row.
TEST_F(AnomalyTest, EachWriteStepOfASaveFailsForReal)
{
    const struct {
        const char *name;
        const char *text;
        QStringList rows;
        QStringList diaRows;
    } cases[] = {
        {"the anomaly row", "INSERT INTO VORPA_PEC.HISTORICO_ANOMALIA", {}, {QStringLiteral("DIA|0|null")}},
        {"the governing motive", "REGISTRO_ABATE SET", {QStringLiteral("LESAO|AB|CUR|1|EX")}, {QStringLiteral("DIA|0|null")}},
        {"the D.I.A. record", "HISTORICO_ANOMALIA_DIA(", {QStringLiteral("LESAO|AB|CUR|1|EX")}, {QStringLiteral("DIA|0|null")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto d = openAt(1);
        add(*d, "CUR", "AB", "LESAO");
        // The fault is picked by a piece of the statement's text, so a change in how these
        // statements are written can leave a case without its failure.
        fault(QStringLiteral("ORA-01031@text=%1").arg(QLatin1String(c.text)));
        scripted.ExpectExceptions();
        save(*d);
        // Ended right after the save, so that neither closing the screen nor the next case meets
        // it.
        fault(QString());
        const QList<TRecordedMessage> errors = scripted.Messages(TMessageKind::Exception);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.first().text.contains(QStringLiteral("ORA-01031"))) << errors.first().text.toStdString();
        EXPECT_EQ(anomalies(1), c.rows);
        EXPECT_EQ(dia(1), c.diaRows);
        d.reset();
        browser.reset();
        scripted.Reset();
        // Cases two and three leave the LESAO row behind. If it stayed, the next save would be
        // refused as a motive already recorded and would never reach its faulty step.
        owner(QStringLiteral("DELETE FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = 1"));
    }
}

// --- Copies to the marked registrations ---------------------------------------------

TEST_F(AnomalyTest, OneMarkedRegistrationAsksNothing)
{
    auto d = openAt(1);
    // The mark is on 2 while the cursor stands on 1. A single mark does not start a copy, so the
    // save concerns the current registration alone.
    mark(*d, {2});
    add(*d, "FIN", "A", "PESO");
    save(*d);
    EXPECT_TRUE(scripted.Messages().isEmpty());
    EXPECT_EQ(anomalies(1).size(), 1);
    EXPECT_TRUE(anomalies(2).isEmpty());
}

// The question comes with the click on the add button, not with the save. No therefore also drops
// the row for the current registration, and the data set never stays in insert state.
TEST_F(AnomalyTest, NoToTheCopyQuestionRecordsNothing)
{
    auto d = openAt(1);
    mark(*d, {1, 2});
    scripted.Expect(TMessageKind::MessageDlg, TModalResult::No);
    guarded([&] { d->b_adicionaAnomaliaClick(); });
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Deseja gerar esta anomalia para todos os resgistros selecionados ?")});
    EXPECT_EQ(scripted.Messages().first().type, TMsgDlgType::Confirmation);
    EXPECT_EQ(d->cds_HistoricoAnomalia.State(), TDataSetState::dsBrowse);
    EXPECT_TRUE(d->cxGridGTA->isEnabled());
    EXPECT_TRUE(anomalies(1).isEmpty());
}

TEST_F(AnomalyTest, ANewAnomalyIsCopiedToEveryMarkedRegistration)
{
    auto d = openAt(2);
    mark(*d, {1, 2, 3});
    stored(3, "LESAO", "CUR", "AB", 900); // already there: skipped without a word
    // Expected before add, since the question appears while the new row is being opened.
    scripted.Expect(TMessageKind::MessageDlg, TModalResult::Yes);
    add(*d, "CUR", "AB", "LESAO");
    save(*d);
    EXPECT_EQ(scripted.Messages().size(), 1) << shownTexts().join(QLatin1Char('/')).toStdString();
    for (int r : {1, 2})
        EXPECT_EQ(anomalies(r), QStringList{QStringLiteral("LESAO|AB|CUR|1|EX")}) << r;
    // MANUAL 0 and NE show that this is still the prepared row: the copy neither replaced it nor
    // added a second one.
    EXPECT_EQ(anomalies(3), QStringList{QStringLiteral("LESAO|AB|CUR|0|NE")});
    for (int r : {1, 2})
        EXPECT_EQ(governing(r), "LESAO") << r;
    EXPECT_EQ(dia(1), QStringList({QStringLiteral("LESAO|EX"), QStringLiteral("DIA|1|LESAO")}));
    EXPECT_EQ(dia(2), QStringList({QStringLiteral("LESAO|EX"), QStringLiteral("DIA|1|LESAO")}));
    EXPECT_EQ(dia(3), QStringList{QStringLiteral("DIA|0|null")}) << "a skipped copy leaves the D.I.A. alone";
    EXPECT_EQ(currentRegistration(*d), 2) << "back where the operator was";
    // The flags that steer the copy loop must be off again once it has ended, as they belong to
    // the form and outlive the save.
    EXPECT_FALSE(d->MotivoDesclassificacao);
    EXPECT_FALSE(d->vInserindoEmMultiplosRegistrosAnomalias);
    EXPECT_FALSE(d->vInserindoVariasAnomalia);
    EXPECT_FALSE(d->lblEtiquetas->isVisible());
    EXPECT_TRUE(d->cxGridGTA->isEnabled());
}

// CIS is accepted for the current registration 2 and refused for 1 and 3, each with its own
// message, hence two more expected dialogs. Unlike a motive already recorded, this refusal is not
// passed over in silence, and it does not stop the loop.
TEST_F(AnomalyTest, ACopyRefusedForAnotherReasonShowsItsMessage)
{
    // Only registration 2 is not typified: the condemnation is refused on the others.
    owner(QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET ID_TIPIFICACAO = 0 WHERE ID_REGISTRO_ABATE = 2"));
    auto d = openAt(2);
    mark(*d, {1, 2, 3});
    scripted.Expect(TMessageKind::MessageDlg, TModalResult::Yes);
    add(*d, "DIF", "A", "CIS");
    scripted.Expect(TMessageKind::MessageDlg);
    scripted.Expect(TMessageKind::MessageDlg);
    save(*d);
    const QString refused = QString::fromUtf8("Esta Anomalia não pode ser Inserida!  \n Altere a Tipificação");
    // Entry 0 is the copy question and is left out of the comparison.
    EXPECT_EQ(shownTexts().mid(1), QStringList({refused, refused}));
    EXPECT_EQ(anomalies(2), QStringList{QStringLiteral("CIS|A|DIF|1|NE")});
    EXPECT_TRUE(anomalies(1).isEmpty());
    EXPECT_TRUE(anomalies(3).isEmpty());
    EXPECT_EQ(currentRegistration(*d), 2);
}

TEST_F(AnomalyTest, ACopyFailingInTheMiddleIsReportedOnceAndTheLoopGoesOn)
{
    // Five marked registrations (sequences 1 to 4 and 8); the database
    // refuses anomalies while the loop stands on the third.
    auto d = openAt(1);
    mark(*d, {1, 2, 3, 4, 8});
    const TDataSet::TDataSetNotifyEvent scroll = d->cds_Brincos.AfterScroll;
    // The form's own handler is copied first and still runs, because the screen depends on it when
    // the row changes. The fault is then on only while the cursor stands on registration 3: moving
    // from 2 to 3 sets it, moving on to 4 clears it.
    d->cds_Brincos.AfterScroll = [&, scroll](TDataSet &ds) {
        scroll(ds);
        const bool third = ds.FieldByName(QStringLiteral("ID_REGISTRO_ABATE")).Value().toInt() == 3;
        fault(third ? QStringLiteral("ORA-01031@text=INSERT INTO VORPA_PEC.HISTORICO_ANOMALIA") : QString());
    };
    scripted.Expect(TMessageKind::MessageDlg, TModalResult::Yes);
    add(*d, "CUR", "AB", "LESAO");
    scripted.Expect(TMessageKind::MessageDlg);
    save(*d);
    fault(QString());
    ASSERT_EQ(scripted.Messages().size(), 2) << shownTexts().join(QLatin1Char('/')).toStdString();
    const TRecordedMessage &m = scripted.Messages().at(1);
    EXPECT_EQ(m.type, TMsgDlgType::Error);
    // As the occurrence copy says it: "Erro:", then one line per failed registration.
    EXPECT_TRUE(m.text.startsWith(QStringLiteral("Erro:\nSeq. 3: ORA-01031"))) << m.text.toStdString();
    // One line break means one failed registration, as the heading is followed by a line for each;
    // two failures would give two breaks.
    EXPECT_EQ(m.text.count(QLatin1Char('\n')), 1) << m.text.toStdString();
    EXPECT_EQ(m.text.count(QStringLiteral("ORA-")), 1) << m.text.toStdString();
    for (int r : {1, 2, 4, 8}) {
        EXPECT_EQ(anomalies(r), QStringList{QStringLiteral("LESAO|AB|CUR|1|EX")}) << r;
        EXPECT_EQ(dia(r), QStringList({QStringLiteral("LESAO|EX"), QStringLiteral("DIA|1|LESAO")})) << r;
    }
    EXPECT_TRUE(anomalies(3).isEmpty());
    EXPECT_EQ(dia(3), QStringList{QStringLiteral("DIA|0|null")}) << "a failed copy leaves the D.I.A. alone";
    EXPECT_EQ(ownerRows(QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE MOTIVO_DESCLASSIFICACAO = 'LESAO' "
                                  "AND ID_REGISTRO_ABATE IN (1, 2, 3, 4, 8)")),
              QStringList{QStringLiteral("4")})
        << "exactly the four saved copies";
    EXPECT_EQ(currentRegistration(*d), 1);
    EXPECT_FALSE(d->Gauge1->isVisible());
    EXPECT_TRUE(d->cxGridGTA->isEnabled());
}

TEST_F(AnomalyTest, TheCopyAndRemovalLoopsStepTheGaugeAtEveryGridRow)
{
    // Counts PESO on the two marked registrations together: 2 after the copy, 0 after the removal.
    const QString peso = QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.HISTORICO_ANOMALIA "
                                        "WHERE MOTIVO_DESCLASSIFICACAO = 'PESO' AND ID_REGISTRO_ABATE IN (1, 8)");
    const struct {
        const char *name;
        bool copy;
        int pesoAfter;
    } cases[] = {
        {"copy", true, 2},
        {"removal", false, 0},
    };
    // The order of the cases matters: the removal takes away the rows that the copy has just
    // stored.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto d = openAt(1);
        // Two marked rows far apart: the rows between them step the gauge too.
        mark(*d, {1, 8});
        // Has to exist before the loop starts, in order to see the gauge's paints from the first
        // step on.
        GaugePaints paints(d->Gauge1);
        scripted.Expect(TMessageKind::MessageDlg, TModalResult::Yes);
        if (c.copy) {
            add(*d, "FIN", "A", "PESO");
            save(*d);
        } else {
            remove(*d);
        }
        EXPECT_EQ(scripted.Messages().size(), 1) << shownTexts().join(QLatin1Char('/')).toStdString();
        EXPECT_EQ(owner(peso).toInt(), c.pesoAfter);
        // The steps count from 0, so a grid of 10 rows has a maximum of 9.
        EXPECT_EQ(d->Gauge1->maximum(), d->cxGridGTA->DisplayRowCount() - 1);
        // The list of values is only there to make a failure readable.
        QStringList painted;
        for (int v : paints.values)
            painted << QString::number(v);
        EXPECT_TRUE(paints.everyStepPainted()) << painted.join(u',').toStdString();
        EXPECT_FALSE(d->Gauge1->isVisible());
        scripted.Reset();
        d.reset();
        browser.reset();
    }
}

// --- The motive search ----------------------------------------------------------------

TEST_F(AnomalyTest, TheMotiveSearchListsTheMotivesVisibleAtThePoint)
{
    auto d = openAt(1);
    add(*d, "CUR", "AB", "");
    QString statement;
    // Runs in place of the operator while the search is open. It notes the statement, puts the
    // cursor on LESAO and accepts; the accepted row is what the screen takes over.
    onModal = [&](QDialog *dialog) {
        auto *search = static_cast<TF_PesquisaGlobal_vp *>(dialog);
        statement = d->vpPesquisa2->BrivantoOptions().SQL();
        EXPECT_TRUE(search->cdsPesquisa.Locate(QStringLiteral("Sigla"), QStringLiteral("LESAO")));
        return int(QDialog::Accepted);
    };
    guarded([&] { d->cxGrid1MotivoButtonClick(); });
    // Inactive motives are left out by the first condition; the last line depends on the control
    // point of the pending row, here CUR.
    EXPECT_EQ(statement, QStringLiteral("SELECT SIGLA \"Sigla\", DESCRICAO \"Descrição\"\n"
                                        "  FROM VORPA_PEC.MOTIVO_DESCLASSIFICACAO M\n"
                                        " WHERE NVL(M.ATIVO, 1) = 1\n"
                                        "   AND NVL(M.VISIB_CURRAL, 0) = 1"));
    TDataSet &h = d->cds_HistoricoAnomalia;
    EXPECT_EQ(h.FieldByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO")).AsString(), "LESAO");
    // A motive picked in the search gets its result just like a typed one.
    EXPECT_EQ(h.FieldByName(QStringLiteral("RESULTADO_CLASSIFICACAO")).AsString(), "EX");
    EXPECT_FALSE(d->Edit1->isEnabled());

    // Cancelled: the motive stays.
    onModal = [](QDialog *) { return int(QDialog::Rejected); };
    guarded([&] { d->cxGrid1MotivoButtonClick(); });
    EXPECT_EQ(h.FieldByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO")).AsString(), "LESAO");
    EXPECT_EQ(d->Edit1->text(), ".");
}

TEST_F(AnomalyTest, TheMotiveSearchNeedsAControlPoint)
{
    auto d = openAt(1);
    add(*d, "", "AB", "");
    // Counted after the screens are open, so that only a search opened by the click below would
    // change the number.
    const qsizetype modals = testsupport::ScreenTest::shown.size();
    scripted.Expect(TMessageKind::MessageDlg);
    guarded([&] { d->cxGrid1MotivoButtonClick(); });
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("É Necessário informar o ponto de controle!")});
    EXPECT_EQ(testsupport::ScreenTest::shown.size(), modals) << "no search opened";
}

// Each known point selects the motives by its own column. An unknown point such as XYZ gives an
// empty line, which adds no condition.
TEST_F(AnomalyTest, VisibilityLinesOfEachControlPoint)
{
    const std::pair<const char *, const char *> lines[] = {
        {"CUR", "   AND NVL(M.VISIB_CURRAL, 0) = 1"},     {"CAL", "   AND NVL(M.VISIB_CALHA, 0) = 1"},
        {"CRO", "   AND NVL(M.VISIB_CRONOLOGIA, 0) = 1"}, {"DIF", "   AND NVL(M.VISIB_DIF, 0) = 1"},
        {"FIN", "   AND NVL(M.VISIB_CLASSFINAL, 0) = 1"}, {"CAM", "   AND NVL(M.VISIB_CAMARA, 0) = 1"},
        {"PH", "   AND NVL(M.VISIB_PH, 0) = 1"},          {"XYZ", ""},
    };
    for (const auto &[ponto, line] : lines)
        EXPECT_EQ(lotdetail::AnomalyRules::VisibilityLine(QLatin1String(ponto)), QLatin1String(line)) << ponto;
}

// --- Removal ------------------------------------------------------------------------------

TEST_F(AnomalyTest, RemovingOneAnomaly)
{
    // Nothing is marked, so the question speaks of this one anomaly and the loop over the marked
    // registrations stays out of it.
    auto d = openAt(25);
    scripted.Expect(TMessageKind::MessageDlg, TModalResult::Yes);
    remove(*d);
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Deseja excluir esta Anomalia?")});
    EXPECT_TRUE(anomalies(25).isEmpty());
    EXPECT_EQ(currentRegistration(*d), 25) << "the grid stays on the registration";
    EXPECT_EQ(d->cds_HistoricoAnomalia.RecordCount(), 0);
    // The registration remembered for the removal is cleared once it is done.
    EXPECT_EQ(d->id_registro_abate, 0);
}

TEST_F(AnomalyTest, NoToTheRemovalQuestionKeepsTheAnomaly)
{
    auto d = openAt(25);
    scripted.Expect(TMessageKind::MessageDlg, TModalResult::No);
    remove(*d);
    EXPECT_EQ(anomalies(25).size(), 1);
}

TEST_F(AnomalyTest, RemovalRefusalsKeepTheRowAndTheDia)
{
    // The lot's GTA disqualified it for LESAO; registration 1 carries it at the corral.
    owner(QStringLiteral("INSERT INTO VORPA_PEC.HISTORICO_ANOMALIA_GTA (ID_GTA, MOTIVO_DESCLASSIFICACAO) VALUES (1, 'LESAO')"));
    // The state a corral anomaly leaves behind is built by hand in three parts: the row of the
    // registration, the row of the D.I.A., and its flag with the motive. A refused removal has to
    // leave all three alone.
    stored(1, "LESAO", "CUR", "AB", 900);
    owner(QStringLiteral("INSERT INTO VORPA_PEC.HISTORICO_ANOMALIA_DIA (ID_HISTORICO_ANOMALIA_DIA, ID_DIA, RESULTADO_CLASSIFICACAO, "
                         "MOTIVO_DESCLASSIFICACAO) VALUES (900, 1, 'NE', 'LESAO')"));
    owner(QStringLiteral("UPDATE VORPA_PEC.DIA SET DESCLASSIFICADO = 1, MOTIVO_DESCLASSIFICACAO = 'LESAO' WHERE ID_DIA = 1"));
    parameters(1, 0); // the corral row goes through the data set
    const struct {
        const char *name;
        int registro;
        const char *text;
    } cases[] = {
        {"the typification's motive", 30, "Esta Anomalia não pode ser Excluida!  \n Altere a Tipificação"},
        {"a motive of the lot's GTA", 1,
         "Esta Anomalia não pode ser Excluida, pois foi desclassificada o lote na GTA!  \n Altere a GTA."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = anomalies(c.registro);
        const QStringList diaBefore = dia(c.registro);
        auto d = openAt(c.registro);
        // The question comes before the check, so Yes is answered first and the refusal follows as
        // a second dialog.
        scripted.Expect(TMessageKind::MessageDlg, TModalResult::Yes);
        scripted.Expect(TMessageKind::MessageDlg);
        remove(*d);
        // value(1) gives an empty text when the refusal is missing, so the comparison fails
        // instead of reading past the end of the list.
        EXPECT_EQ(shownTexts().value(1), QString::fromUtf8(c.text));
        EXPECT_EQ(anomalies(c.registro), before) << "not even marked as manual";
        EXPECT_EQ(dia(c.registro), diaBefore) << "the D.I.A. keeps its disqualification";
        EXPECT_EQ(d->cds_HistoricoAnomalia.RecordCount(), before.size());
        d.reset();
        browser.reset();
        scripted.Reset();
    }
    // Names the state outright, so that the comparison with diaBefore cannot pass on a D.I.A. that
    // was never disqualified.
    EXPECT_EQ(dia(1), QStringList({QStringLiteral("LESAO|NE"), QStringLiteral("DIA|1|LESAO")}));
}

// The halves are in use here, as no call to parameters turns them off. A corral anomaly then goes
// by a direct delete that covers all bands, not through the data set as in the refusal test above.
TEST_F(AnomalyTest, WithHalvesACorralAnomalyIsRemovedInEveryBandDirectly)
{
    // The GTA refusal does not apply on this path.
    owner(QStringLiteral("INSERT INTO VORPA_PEC.HISTORICO_ANOMALIA_GTA (ID_GTA, MOTIVO_DESCLASSIFICACAO) VALUES (1, 'LESAO')"));
    auto d = openAt(1);
    add(*d, "CUR", "AB", "LESAO");
    save(*d);
    // A second row in another band, written past the screen. Its disappearance shows that the
    // removal is not limited to the band of the selected row.
    stored(1, "LESAO", "CUR", "B", 901);
    // Confirms that the D.I.A. was disqualified beforehand; otherwise the "DIA|0|null" at the end
    // would prove nothing.
    ASSERT_EQ(dia(1), QStringList({QStringLiteral("LESAO|EX"), QStringLiteral("DIA|1|LESAO")}));
    scripted.Expect(TMessageKind::MessageDlg, TModalResult::Yes);
    remove(*d);
    EXPECT_EQ(scripted.Messages().size(), 1) << shownTexts().join(QLatin1Char('/')).toStdString();
    EXPECT_TRUE(anomalies(1).isEmpty());
    EXPECT_EQ(dia(1), QStringList{QStringLiteral("DIA|0|null")});
}

TEST_F(AnomalyTest, RemovingAPhAnomalyReclassifiesItsHalf)
{
    // Both halves above the limit: a reclassification of a half records its pH anomaly again.
    owner(QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET PH_A = 6.1, PH_B = 6.2 WHERE ID_REGISTRO_ABATE = 1"));
    const struct {
        const char *banda;
        QStringList after;
    } cases[] = {
        {"A", {QStringLiteral("PH|A")}},
        {"B", {QStringLiteral("PH|B")}},
        {"AB", {QStringLiteral("PH|A"), QStringLiteral("PH|B")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.banda);
        // Every case ends with pH rows recorded again, so they are cleared before the next one
        // stores its own.
        owner(QStringLiteral("DELETE FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = 1"));
        stored(1, "PH", "PH", c.banda, 900);
        auto d = openAt(1);
        scripted.Expect(TMessageKind::MessageDlg, TModalResult::Yes);
        // With band A the removal deletes the row and then reclassifies half A, whose 6.1 brings
        // back "PH|A". Half B is above the limit as well, yet no "PH|B" appears, so only the
        // removed half was reclassified. A row for "AB" comes back as one row per half.
        remove(*d);
        EXPECT_EQ(ownerRows(QStringLiteral("SELECT MOTIVO_DESCLASSIFICACAO, BANDA FROM VORPA_PEC.HISTORICO_ANOMALIA "
                                           "WHERE ID_REGISTRO_ABATE = 1 ORDER BY 2")),
                  c.after);
        d.reset();
        browser.reset();
        scripted.Reset();
    }
    // The code tells the reclassification which half to take: 1 for A, 2 for B and 0 for both. An
    // empty band counts as both.
    for (const auto &[banda, code] : {std::pair{"A", 1}, std::pair{"B", 2}, std::pair{"AB", 0}, std::pair{"", 0}})
        EXPECT_EQ(lotdetail::AnomalyRules::PhBandCode(QLatin1String(banda)), code) << banda;
}

// The question is asked even when there is no row to remove; after Yes the click ends in one
// exception and the table stays as it was.
TEST_F(AnomalyTest, RemovalOnAnEmptyListChangesNothing)
{
    auto d = openAt(1);
    const QStringList before = anomalies(1);
    scripted.Expect(TMessageKind::MessageDlg, TModalResult::Yes);
    scripted.ExpectExceptions();
    remove(*d);
    EXPECT_EQ(scripted.Messages(TMessageKind::Exception).size(), 1);
    EXPECT_EQ(anomalies(1), before);
}

TEST_F(AnomalyTest, AFailingWriteOfARemovalReachesTheOperator)
{
    auto d = openAt(25);
    // Set after the screen is open, so that only the delete of the removal meets it.
    fault(QStringLiteral("ORA-01031@text=DELETE FROM VORPA_PEC.HISTORICO_ANOMALIA"));
    scripted.Expect(TMessageKind::MessageDlg, TModalResult::Yes);
    scripted.ExpectExceptions();
    remove(*d);
    fault(QString());
    ASSERT_EQ(scripted.Messages(TMessageKind::Exception).size(), 1);
    EXPECT_TRUE(scripted.Messages(TMessageKind::Exception).first().text.contains(QStringLiteral("ORA-01031")));
    EXPECT_EQ(anomalies(25).size(), 1);
}

TEST_F(AnomalyTest, RemovingAMotiveFromEveryMarkedRegistration)
{
    // Gives HEM to registration 1 with id 901 and twice to registration 3: the pass for 2 is
    // redirected there with id 902, and the pass for 3 adds id 903.
    for (int r : {1, 2, 3})
        stored(r == 2 ? 3 : r, "HEM", "DIF", "A", 900 + r);
    // Registration 2 has none; 3 has it twice (only the first goes).
    auto d = openAt(1);
    mark(*d, {1, 2, 3});
    scripted.Expect(TMessageKind::MessageDlg, TModalResult::Yes);
    remove(*d);
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Deseja excluir esta anomalia para todos os resgistros selecionados?")});
    EXPECT_TRUE(anomalies(1).isEmpty());
    // One of the two rows is left, because the loop removes a single match per registration.
    // Registration 2 has no match and is passed over without a message.
    EXPECT_EQ(anomalies(3).size(), 1);
    EXPECT_EQ(currentRegistration(*d), 3) << "on the last registration it was removed from";
    EXPECT_FALSE(d->MotivoDesclassificacao);
    EXPECT_FALSE(d->lblEtiquetas->isVisible());
}

TEST_F(AnomalyTest, ARefusalInTheMiddleOfTheMarkedRemovalEndsIt)
{
    // 30 is typified FRIO, whose motive is CIS: its CIS rows may not go.
    ASSERT_EQ(ownerRows(QStringLiteral("SELECT ID_LOTE_ABATE FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE IN (1, 30, 31) "
                                       "GROUP BY ID_LOTE_ABATE")),
              QStringList{QStringLiteral("1")});
    // The ids become 901 and 931, both apart from the CIS rows that registration 30 already has.
    for (int r : {1, 31})
        stored(r, "CIS", "DIF", "A", 900 + r);
    const QStringList before30 = anomalies(30);
    ASSERT_EQ(before30, QStringList({QStringLiteral("CIS|A|DIF|0|NE"), QStringLiteral("CIS|B|DIF|0|NE")}));
    auto d = openAt(1);
    mark(*d, {1, 30, 31});
    scripted.Expect(TMessageKind::MessageDlg, TModalResult::Yes);
    // The loop clears 1, is refused on 30 and does not get to 31, so one refusal is expected. A
    // refused copy, in contrast, lets its loop go on.
    scripted.Expect(TMessageKind::MessageDlg);
    remove(*d);
    EXPECT_EQ(shownTexts().value(1), QString::fromUtf8("Esta Anomalia não pode ser Excluida!  \n Altere a Tipificação"));
    EXPECT_EQ(scripted.Messages().size(), 2) << shownTexts().join(QLatin1Char('/')).toStdString();
    EXPECT_TRUE(anomalies(1).isEmpty()) << "removed before the refusal";
    EXPECT_EQ(anomalies(30), before30) << "refused: not even marked as manual";
    EXPECT_EQ(anomalies(31), QStringList{QStringLiteral("CIS|A|DIF|0|NE")}) << "the refusal ended the loop";
    EXPECT_EQ(currentRegistration(*d), 1) << "on the last registration it was removed from";
    EXPECT_FALSE(d->MotivoDesclassificacao);
    EXPECT_FALSE(d->lblEtiquetas->isVisible());
    EXPECT_FALSE(d->Gauge1->isVisible());
}

} // namespace
