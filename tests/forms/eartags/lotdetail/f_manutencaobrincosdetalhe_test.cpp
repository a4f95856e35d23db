// The lot detail against the sample day: opening, rights, band mode, the
// company parameters, pick lists, row and tab changes and closing.
#include "lotdetail_fixture.h"

#include "forms/base/dbgriddelegates.h"
#include "forms/eartags/lotdetail/f_manutencaobrincosdetalhe.h"

#include <QLineEdit>
#include <QSqlDriver>
#include <QTabWidget>

using namespace lotdetailtest;

namespace {

// Row 0 of the browser is lot 1, whose sample data has 36 registrations. The texts are read
// through the grid's display and not from the dataset, so the coded columns (ID_TIPIFICACAO,
// ID_RACA, ID_IDADE) are checked together with the pick lists that turn their keys into words.
TEST_F(DetailTest, OpensTheLotsRegistrationsInSequenceWithTheBrowsersLotInTheHeader)
{
    login(kOperador);
    auto detail = openDetail(0);
    EXPECT_EQ(detail->windowTitle(), "Consulta de Rastreabilidade Detalhe");
    EXPECT_EQ(detail->lblSequencia->text(), "1");
    EXPECT_EQ(detail->lblPecuarista->text(), QStringLiteral("AGROPECUÁRIA SÃO BENTO LTDA"));
    EXPECT_EQ(detail->lblPropriedadeRural->text(), "FAZENDA SANTA RITA");

    TDBGrid &grid = *detail->cxGridGTA;
    // An assertion and not an expectation, because the lines below read display rows 0, 1 and 4,
    // which a shorter grid would not have.
    ASSERT_EQ(grid.DisplayRowCount(), 36);
    EXPECT_EQ(grid.DisplayText(0, QStringLiteral("SEQUENCIA_ABATE")), "1");
    EXPECT_EQ(grid.DisplayText(0, QStringLiteral("NUMERO_DIA")), "105521001126482");
    EXPECT_EQ(grid.DisplayText(1, QStringLiteral("NUMERO_DIA")), "105521001205675")
        << "a D.I.A. the pick list no longer offers shows as itself";
    EXPECT_EQ(grid.DisplayText(4, QStringLiteral("NUMERO_BRINCO")), "443244");
    EXPECT_EQ(grid.DisplayText(0, QStringLiteral("ID_TIPIFICACAO")), "LIBERADO");
    EXPECT_EQ(grid.DisplayText(0, QStringLiteral("ID_RACA")), "NELORE");
    EXPECT_EQ(grid.DisplayText(0, QStringLiteral("ID_IDADE")), "25 A 30 MESES (2 DENTES)");
    EXPECT_EQ(grid.DisplayText(0, QStringLiteral("SITUACAO")), "Conforme");
    EXPECT_EQ(grid.FocusedDisplayRow(), 0);

    // Captions and widths in the grid's order; the keys and badge hidden.
    QStringList captions;
    QList<int> widths;
    // Hidden columns are skipped, so both lists get one entry for each visible column and stay
    // aligned: ten captions against ten widths. A new, hidden or moved column breaks the
    // comparison even when its own caption and width are right.
    for (int c = 0; c < grid.ColumnCount(); ++c) {
        if (grid.isColumnHidden(c))
            continue;
        // Trimming makes a caption of blanks compare as the empty first entry.
        captions << grid.model()->headerData(c, Qt::Horizontal).toString().trimmed();
        widths << grid.Column(c).Width;
    }
    EXPECT_EQ(captions, QStringList({"", "Seq.", "Número DIA", "Brinco", "Destino Banda A", "Destino Banda B", "Situação",
                                     "Sexo", "Idade", "Raça"}));
    EXPECT_EQ(widths, QList<int>({31, 49, 123, 124, 133, 140, 91, 42, 116, 107}));
    for (const char *field : {"ID_LOTE_ABATE", "ID_ORDEM_COMPRA_GADO", "ID_REGISTRO_ABATE", "CRACHA"})
        EXPECT_FALSE(columnShown(grid, field)) << field;

    // The form's state after the opening.
    EXPECT_EQ(detail->vVersaoRastreabilidade, 2);
    EXPECT_EQ(detail->vTipoSequenciaAbate, "E");
    EXPECT_TRUE(detail->vAtualizarHistoricoAnomalia);
    EXPECT_FALSE(detail->p_MarcouEtiqueta);
    EXPECT_FALSE(detail->Edit1->isEnabled());
    EXPECT_EQ(detail->SiglaRastreabilidade.NR, "NR-UE");
    EXPECT_EQ(detail->SiglaRastreabilidade.SB, "SB-UE");
    EXPECT_EQ(detail->SiglaRastreabilidade.SB_EX, "SBEX-UE");
    EXPECT_EQ(detail->PageControl1->currentWidget(), detail->tabAnomalias);
    EXPECT_TRUE(detail->cds_HistoricoAnomalia.Active());
    // Active with zero records means that the query ran and found nothing. A query that was never
    // opened would fail the line above instead.
    EXPECT_EQ(detail->cds_HistoricoAnomalia.RecordCount(), 0) << "the first registration has no anomaly";
    EXPECT_EQ(values(detail->cdsIdade, "ID_IDADE").size(), 6);
    EXPECT_EQ(values(detail->CDS_Raca, "ID_RACA").size(), 7);
    EXPECT_EQ(values(detail->CDS_Tipificacao, "DESCRICAO_TIPIFICACAO").first(), "CONSERVA");
    EXPECT_EQ(values(detail->CDS_TipificacaoB, "DESCRICAO_TIPIFICACAO").size(), 7);
    EXPECT_EQ(values(detail->cdsPontoControle, "PONTO_CONTROLE").size(), 7);
    EXPECT_EQ(values(detail->Q_ParametrosCompraGado, "ACERTO_POR_IDADE_ANIMAL"), QStringList({"1"}));
    EXPECT_EQ(values(detail->Q_Grf, "ID_PACOTE_GRF"), QStringList({"1", "2"}));

    // The registration key is the only one the provider locates by; the
    // joined and screen-only fields are never written.
    const TProviderFlags key = TProviderFlags(TProviderFlag::pfInUpdate) | TProviderFlag::pfInWhere | TProviderFlag::pfInKey;
    EXPECT_EQ(detail->cds_Brincos.FieldByName(QStringLiteral("ID_REGISTRO_ABATE")).ProviderFlags, key);
    // The flags are compared exactly. The ear tag number may be written but takes no part in
    // finding the row, so an update still finds its registration by ID_REGISTRO_ABATE after the
    // number has changed.
    EXPECT_EQ(detail->cds_Brincos.FieldByName(QStringLiteral("NUMERO_BRINCO")).ProviderFlags,
              TProviderFlags(TProviderFlag::pfInUpdate));
    for (const QString &field : RegistrationList::ScreenOnlyFields())
        EXPECT_EQ(detail->cds_Brincos.FieldByName(field).ProviderFlags, TProviderFlags()) << field.toStdString();
    EXPECT_EQ(detail->dsp_Brincos.TableName(), "VORPA_PEC.REGISTRO_ABATE");
    EXPECT_TRUE(scripted.Messages().isEmpty());
}

TEST_F(DetailTest, ALotWithoutRegistrationsOffersTheLotsFreeDiasAndTheCodes)
{
    login(kOperador);
    scripted.Expect(TMessageKind::MessageDlg); // the browser: the day is not finished
    auto detail = openDetail(1, kDayInProgress);
    // Drops the browser's expected question, so that the check for no messages at the end covers
    // the detail alone.
    scripted.Reset();
    EXPECT_EQ(detail->lblSequencia->text(), "2");
    ASSERT_TRUE(detail->cds_Brincos.Active());
    EXPECT_EQ(detail->cxGridGTA->DisplayRowCount(), 0);
    EXPECT_TRUE(detail->cds_HistoricoAnomalia.Active());
    EXPECT_EQ(detail->cds_HistoricoAnomalia.RecordCount(), 0);

    // Built from the table in descending key order, 244 down to 235, because the comparison with
    // the pick lists is also one of order. With one number for each key, the D.I.A. list has 10 +
    // 1 entries and the ear tag list 10 + 3, the fixed entries coming last in both.
    QStringList free;
    for (int dia = 244; dia >= 235; --dia)
        free << ownerRows(QStringLiteral("SELECT NUMERO_DIA FROM VORPA_PEC.DIA WHERE ID_DIA = %1").arg(dia));
    EXPECT_EQ(values(detail->cds_Dia, "NUMERO_DIA"), free + QStringList({"Sem DIA"}));
    EXPECT_EQ(values(detail->cds_NumeroBrinco, "NUMERO_DIA"), free + QStringList({"SB", "SB-EX", "NR"}))
        << "the lot's destination has no identifications of its own";
    // The codes depend on the lot: this one uses the plain forms, while the first lot of the
    // sample day uses the same codes with the suffix -UE.
    EXPECT_EQ(detail->SiglaRastreabilidade.NR, "NR");
    EXPECT_EQ(detail->SiglaRastreabilidade.SB, "SB");
    EXPECT_EQ(detail->SiglaRastreabilidade.SB_EX, "SB-EX");
    EXPECT_TRUE(scripted.Messages().isEmpty());
}

// The three logins show that editing and the sequence buttons are separate rights. Editing needs
// Permitido alone. The sequence buttons need Permitido and the reorganize right: the second case
// has the reorganize right stored and the third has Permitido, and neither gets the buttons.
TEST_F(DetailTest, RightsComeFromTheBrowser)
{
    const struct {
        const char *name;
        Login who;
        bool editable, sequenceButtons;
    } cases[] = {
        {"every right", kOperador, true, true},
        {"no Permitido, reorganize right stored", kConsulta, false, false},
        {"Permitido without the reorganize right", kSemImpressao, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        login(c.who);
        auto detail = openDetail(0);
        TF_ManutencaoBrincosDetalhe &d = *detail;
        EXPECT_EQ(d.width(), c.editable ? 1000 : 910);
        EXPECT_EQ(!d.cxGridGTA->ReadOnly(), c.editable);
        EXPECT_EQ(!d.cxGrid1->ReadOnly(), c.editable) << "a new anomaly is typed into its grid";
        EXPECT_EQ(d.ds_Brincos.AutoEdit, c.editable);
        EXPECT_EQ(columnShown(*d.cxGridGTA, "ETIQUETA"), c.editable);
        EXPECT_EQ(shown(d, d.b_AdiantaSeq), c.sequenceButtons);
        EXPECT_EQ(shown(d, d.b_RetardaSeq), c.sequenceButtons);
        // A range-for over a braced list needs a single element type, so the pointers are cast to
        // their common base QWidget.
        for (QWidget *b : {static_cast<QWidget *>(d.b_Imprime), static_cast<QWidget *>(d.b_adicionaAnomalia),
                           static_cast<QWidget *>(d.b_excluiAnomalia), static_cast<QWidget *>(d.SpeedButton1)})
            EXPECT_EQ(shown(d, b), c.editable) << b->objectName().toStdString();
        EXPECT_EQ(shown(d, d.b_Exclui), c.editable) << "deleting writes like the other buttons";
        // The selection buttons are shown to every login of the table, with or without the right
        // to edit.
        for (QWidget *b : {d.b_SelecionarTodos, d.b_DesmarcarTodos, d.b_InverterSelecao})
            EXPECT_TRUE(shown(d, b)) << b->objectName().toStdString();

        // Typing into the grid edits the registration only with the right.
        TDBGridModel &model = d.cxGridGTA->Model();
        // The column is looked up by its field name, so the check does not depend on the position
        // of the columns. The sequence and the status below stay closed to typing even for a login
        // that may edit.
        const int sexo = model.ColumnOfField(QStringLiteral("SEXO"));
        EXPECT_EQ(model.CellEditable(0, sexo), c.editable);
        EXPECT_FALSE(model.CellEditable(0, model.ColumnOfField(QStringLiteral("SEQUENCIA_ABATE"))));
        EXPECT_FALSE(model.CellEditable(0, model.ColumnOfField(QStringLiteral("SITUACAO"))));
        EXPECT_TRUE(scripted.Messages().isEmpty());
    }
}

// The browser's company and the session's company are varied independently. The first two cases
// have them equal and could not tell which one a setting follows; the two mixed cases can.
TEST_F(DetailTest, BandModeAndTabsFollowTheBrowsersCompany)
{
    const struct {
        const char *name;
        const char *sessionCompany;
        // Index into the browser's company choice, counted from zero: 0 is company 1 and 1 is
        // company 2.
        int browserCompanyIndex;
        bool perBand;
        // Parameters of the session's company, read again at the end.
        int layout;
        QStringList grf;
        // This value goes with the browser's company, unlike the layout and the package list
        // above. With the browser on 2 and the session on 1 the layout is 1 and the packages are 1
        // and 2, but this is "0".
        QString acerto;
    } cases[] = {
        {"company 1 per band", "1", 0, true, 1, {"1", "2"}, "1"},
        {"company 2 whole carcass", "2", 1, false, 2, {}, "0"},
        // The browser's company decides the screen, the session's company
        // the parameters the labels and registration rules read afterwards.
        {"browser on 2, session on 1", "1", 1, false, 1, {"1", "2"}, "0"},
        {"browser on 1, session on 2", "2", 0, true, 2, {}, "1"},
    };
    // The first registration of each company's first lot gets an anomaly,
    // so that the anomaly grid has a row to focus.
    owner(QStringLiteral("INSERT INTO VORPA_PEC.HISTORICO_ANOMALIA (ID_HISTORICO_ANOMALIA, ID_REGISTRO_ABATE, "
                         "MOTIVO_DESCLASSIFICACAO, RESULTADO_CLASSIFICACAO, PONTO_CONTROLE, BANDA, MANUAL) "
                         "SELECT 900 + ID_LOTE_ABATE, MIN(ID_REGISTRO_ABATE), 'HEM', 'EX', 'DIF', 'AB', 1 "
                         "FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_LOTE_ABATE IN (1, 9) GROUP BY ID_LOTE_ABATE"));
    // The insert runs once, before the first opening, and serves all four cases. Grouping by lot
    // gives one anomaly each for lots 1 and 9, with the keys 901 and 909 (900 plus the lot).
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        loginTo(kOperador, QLatin1String(c.sessionCompany));
        auto detail = openDetail(0, kSampleDay, c.browserCompanyIndex);
        TF_ManutencaoBrincosDetalhe &d = *detail;
        // Stops the case if the browser did not take the company. The checks below would otherwise
        // compare the screen of one company with the expectations of another.
        ASSERT_EQ(browser->company().toInt(), c.browserCompanyIndex + 1);
        EXPECT_EQ(columnShown(*d.cxGridGTA, "ID_TIPIFICACAO_B"), c.perBand);
        EXPECT_EQ(d.cxGridGTA->model()->headerData(d.cxGridGTA->Model().ColumnOfField(QStringLiteral("ID_TIPIFICACAO")),
                                                   Qt::Horizontal),
                  c.perBand ? "Destino Banda A" : "Destino");
        EXPECT_EQ(columnShown(*d.cxGrid1, "BANDA"), c.perBand);
        EXPECT_EQ(columnShown(*d.cxGrid1, "PONTO_CONTROLE"), c.perBand) << "company 1 uses control points, 2 not";
        // The focus is checked only where BANDA is visible. The pointer is asserted first because
        // the next line dereferences it.
        if (c.perBand) {
            ASSERT_TRUE(d.cxGrid1->FocusedColumn());
            EXPECT_EQ(d.cxGrid1->FocusedColumn()->FieldName, "BANDA");
        }
        // A hidden tab keeps its place in the tab widget, so its index can be looked up in the
        // cases that hide it too.
        const int tab = d.PageControl1->indexOf(d.tabOcorrencias);
        EXPECT_EQ(d.PageControl1->isTabVisible(tab), c.perBand) << "occurrences: company 1 only";
        // The tab and its data go together: where the tab is hidden, neither of the two occurrence
        // datasets is opened.
        EXPECT_EQ(d.cds_OcorrenciaQualidade.Active(), c.perBand);
        EXPECT_EQ(d.cds_Ocorrencia.Active(), c.perBand);

        EXPECT_EQ(d.parameters.Value("LAYOUT_ETIQUETA_CLASSIFICACAO"), c.layout);
        EXPECT_EQ(values(d.Q_Grf, "ID_PACOTE_GRF"), c.grf);
        EXPECT_EQ(values(d.Q_ParametrosCompraGado, "ACERTO_POR_IDADE_ANIMAL"), QStringList({c.acerto}))
            << "the purchase parameter is the browser's company's";
        // The detail was opened from the browser, so it is destroyed first. Dropping the browser
        // as well keeps its company choice and login out of the next case. The message check comes
        // last so that it also covers both teardowns.
        detail.reset();
        browser.reset();
        EXPECT_TRUE(scripted.Messages().isEmpty());
    }
}

// With its parameters row, company 1 shows the band column, the control points and the occurrence
// tab. Without the row all three are off and the opening still finishes without a message. The row
// is deleted before the detail opens, so the detail itself meets the gap.
TEST_F(DetailTest, ACompanyWithoutParametersReadsThemAsZero)
{
    login(kOperador);
    owner(QStringLiteral("DELETE FROM VORPA_PEC.PARAMETROS WHERE CODIGO_EMPRESA = 1"));
    auto detail = openDetail(0);
    EXPECT_FALSE(columnShown(*detail->cxGridGTA, "ID_TIPIFICACAO_B"));
    EXPECT_FALSE(columnShown(*detail->cxGrid1, "PONTO_CONTROLE"));
    EXPECT_FALSE(detail->PageControl1->isTabVisible(detail->PageControl1->indexOf(detail->tabOcorrencias)));
    // The package query must have been opened and be empty; a query skipped because of the absent
    // row would fail here.
    EXPECT_TRUE(detail->Q_Grf.Active());
    EXPECT_EQ(detail->Q_Grf.RecordCount(), 0);
    EXPECT_TRUE(scripted.Messages().isEmpty());
}

// A number in use is offered only to the registration that holds it. Registration 1 gets its own
// 105521001126482 beside the free 105521001997570. Registration 5 holds 105521001443244 as its
// D.I.A., so registration 1 does not see that number in the D.I.A. list, but does see it among the
// ear tags, because registration 5 wears the short tag 443244.
TEST_F(DetailTest, PickListsOfferFreeValuesAndTheCurrentRegistrationsOwn)
{
    login(kOperador);
    auto detail = openDetail(0);
    TF_ManutencaoBrincosDetalhe &d = *detail;
    const struct {
        const char *name;
        int registro;
        QStringList dias, brincos;
    } cases[] = {
        {"first registration", 1,
         {"105521001997570", "105521001126482", "Sem DIA"},
         {"105521001997570", "105521001443244", "105521001126482", "SB-UE", "SBEX-UE", "NR-UE"}},
        // Its ear tag is short: the D.I.A. number stays free as an ear tag.
        {"short ear tag", 5,
         {"105521001997570", "105521001443244", "Sem DIA"},
         {"105521001997570", "105521001443244", "443244", "SB-UE", "SBEX-UE", "NR-UE"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(d.cds_Brincos.Locate(QStringLiteral("ID_REGISTRO_ABATE"), c.registro));
        // The handler of the D.I.A. column refreshes both lists, which is why the ear tag list can
        // be checked after it without calling the other handler.
        d.DTVGtaNUMERO_DIAPropertiesInitPopup();
        EXPECT_EQ(values(d.cds_Dia, "NUMERO_DIA"), c.dias);
        EXPECT_EQ(values(d.cds_NumeroBrinco, "NUMERO_DIA"), c.brincos);
        EXPECT_FALSE(values(d.cds_Dia, "NUMERO_DIA").contains("105521001205675")) << "the second animal's D.I.A.";
    }
    EXPECT_TRUE(scripted.Messages().isEmpty());
}

TEST_F(DetailTest, ARegistrationWithAPlainCodeDoesNotOfferItsOwnEntry)
{
    login(kOperador);
    auto detail = openDetail(6); // lot 7: plain SB and SB-EX
    TF_ManutencaoBrincosDetalhe &d = *detail;
    // Registration 192 has ear tag SB-EX and D.I.A. 162.
    const QString dia162 = ownerRows(QStringLiteral("SELECT NUMERO_DIA FROM VORPA_PEC.DIA WHERE ID_DIA = 162")).value(0);
    ASSERT_TRUE(d.cds_Brincos.Locate(QStringLiteral("ID_REGISTRO_ABATE"), 192));
    d.DTVGtaNUMERO_BRINCOPropertiesInitPopup();
    // The registration does have D.I.A. 162, but with a plain code as its ear tag that number is
    // not offered back to it.
    EXPECT_FALSE(values(d.cds_Dia, "NUMERO_DIA").contains(dia162));
    // A registration's own ear tag is normally added to the list, as 443244 is for registration 5.
    // Here that would put SB-EX in twice, once as the tag and once as the code.
    EXPECT_EQ(values(d.cds_NumeroBrinco, "NUMERO_DIA").count(QStringLiteral("SB-EX")), 1) << "only as the code";
    // Skips the first two entries and compares all that remain, so the list must have exactly five
    // entries and end with the codes in this order.
    EXPECT_EQ(values(d.cds_NumeroBrinco, "NUMERO_DIA").mid(2), QStringList({"SB", "SB-EX", "NR"}));

    // Another registration of the lot with a D.I.A. of its own offers it.
    const QString other = ownerRows(QStringLiteral(
        "SELECT MIN(ID_REGISTRO_ABATE) FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_LOTE_ABATE = 7 AND ID_DIA IS NOT NULL "
        "AND NUMERO_BRINCO NOT IN ('SB', 'SB-EX', 'NR')")).value(0);
    const QString otherDia = ownerRows(QStringLiteral(
        "SELECT D.NUMERO_DIA FROM VORPA_PEC.REGISTRO_ABATE R, VORPA_PEC.DIA D WHERE R.ID_DIA = D.ID_DIA "
        "AND R.ID_REGISTRO_ABATE = %1").arg(other)).value(0);
    // The counterpart to registration 192: same lot, but with an ear tag that is no code, so its
    // own D.I.A. has to be in the list.
    ASSERT_TRUE(d.cds_Brincos.Locate(QStringLiteral("ID_REGISTRO_ABATE"), other.toInt()));
    d.DTVGtaNUMERO_DIAPropertiesInitPopup();
    EXPECT_TRUE(values(d.cds_Dia, "NUMERO_DIA").contains(otherDia));
    EXPECT_TRUE(scripted.Messages().isEmpty());
}

TEST_F(DetailTest, DroppingDownAPickListReloadsItForTheCurrentRow)
{
    login(kOperador);
    auto detail = openDetail(0);
    TF_ManutencaoBrincosDetalhe &d = *detail;
    activate(&d);
    TDBGrid &grid = *d.cxGridGTA;
    for (const char *field : {"NUMERO_DIA", "NUMERO_BRINCO"}) {
        SCOPED_TRACE(field);
        // Each pass starts with the lists loaded for registration 1, so a parameter of 5 further
        // down proves a reload.
        grid.FocusDisplayRow(4); // registration 5
        const QModelIndex cell = grid.model()->index(4, grid.Model().ColumnOfField(QLatin1String(field)));
        grid.setCurrentIndex(cell);
        grid.edit(cell);
        auto *box = grid.findChild<TDBGridComboBox *>();
        ASSERT_TRUE(box);
        // The editor's list is the current row's from the start: a closed box
        // takes typed and arrow-key choices as well.
        EXPECT_EQ(d.Q_Dia.ParamByName(QStringLiteral("ID_REGISTRO_ABATE")).Value().toInt(), 5);
        EXPECT_EQ(d.Q_NumeroBrinco.ParamByName(QStringLiteral("ID_REGISTRO_ABATE")).Value().toInt(), 5);
        // This number suits both passes: it is registration 5's own D.I.A. and is also free as an
        // ear tag.
        EXPECT_GE(box->IndexOfValue(QStringLiteral("105521001443244")), 0);
        // The checks are repeated because dropping down loads the lists again while the editor is
        // open. The reload must stay on registration 5 and must not lose the value.
        box->showPopup();
        EXPECT_EQ(d.Q_Dia.ParamByName(QStringLiteral("ID_REGISTRO_ABATE")).Value().toInt(), 5);
        EXPECT_EQ(d.Q_NumeroBrinco.ParamByName(QStringLiteral("ID_REGISTRO_ABATE")).Value().toInt(), 5);
        EXPECT_GE(box->IndexOfValue(QStringLiteral("105521001443244")), 0);
        box->hidePopup();
        // The editor is finished first and the dataset cancelled after it, so that anything the
        // editor hands over is dropped and the row change below has no edit to post.
        grid.PostEditor();
        d.cds_Brincos.Cancel();
        // Back to the first registration's lists for the next column.
        grid.FocusDisplayRow(0);
        // Without this the parameters would still hold 5, and the second field's checks would pass
        // even if its editor loaded nothing.
        d.RecarregaListasDiaBrinco();
    }
    EXPECT_TRUE(scripted.Messages().isEmpty());
}

TEST_F(DetailTest, ARowChangeReloadsTheAnomaliesAndOccurrencesUnlessLabelsAreBeingMarked)
{
    login(kOperador);
    auto detail = openDetail(0);
    TF_ManutencaoBrincosDetalhe &d = *detail;
    // Reads the key bound to the anomaly query, which tells whose anomalies were loaded last. A
    // record count could not, since two registrations may have the same number of anomalies.
    auto anomalyRegistration = [&] {
        return d.anomalies.Q_HistoricoAnomalia.ParamByName(QStringLiteral("id_registro_abate")).Value().toInt();
    };
    ASSERT_EQ(anomalyRegistration(), 1);
    TDBGrid &grid = *d.cxGridGTA;

    grid.FocusDisplayRow(4); // registration 5: one anomaly at the bleeding rail
    EXPECT_EQ(anomalyRegistration(), 5);
    ASSERT_EQ(d.cds_HistoricoAnomalia.RecordCount(), 1);
    EXPECT_EQ(d.cxGrid1->DisplayText(0, QStringLiteral("MOTIVO_DESCLASSIFICACAO")), "B#D.I.A.");
    EXPECT_EQ(d.occurrences.Q_OcorrenciaQualidade.ParamByName(QStringLiteral("ID_REGISTRO_ABATE")).Value().toInt(), 5);
    EXPECT_EQ(d.vUltimoPontoControle,
              ownerRows(QStringLiteral("SELECT ULTIMO_PONTO_ATUALIZADO FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 5"))
                  .value(0));

    // Bulk label marking moves through the rows without reloading.
    d.p_MarcouEtiqueta = true;
    // A value no registration has. A reload would overwrite it, so finding it unchanged after the
    // move shows that the row change was skipped as a whole and not just for the anomaly query.
    d.vUltimoPontoControle = QStringLiteral("marker");
    grid.FocusDisplayRow(0);
    EXPECT_EQ(anomalyRegistration(), 5);
    EXPECT_EQ(d.cds_HistoricoAnomalia.RecordCount(), 1);
    EXPECT_EQ(d.vUltimoPontoControle, "marker");
    d.p_MarcouEtiqueta = false;

    // Closing the registrations remembers the current one.
    grid.FocusDisplayRow(2);
    // Read before the close, because afterwards there is no current row to ask. The form must have
    // kept the same key in id_registro_abate.
    const double current = d.registrations.CurrentKey();
    d.cds_Brincos.Close();
    EXPECT_EQ(d.id_registro_abate, current);
    EXPECT_TRUE(scripted.Messages().isEmpty());
}

TEST_F(DetailTest, TheOccurrenceTabReloadsTheCurrentRegistrationsOccurrences)
{
    login(kOperador);
    auto detail = openDetail(0);
    TF_ManutencaoBrincosDetalhe &d = *detail;
    ASSERT_TRUE(d.cds_Brincos.Locate(QStringLiteral("ID_REGISTRO_ABATE"), 12));
    // Another session records an occurrence meanwhile: the tab shows it.
    owner(QStringLiteral("INSERT INTO VORPA_PEC.REGISTRO_ABATE_OCORRENCIA (ID_REGISTRO_ABATE_OCORRENCIA, ID_REGISTRO_ABATE, "
                         "ID_OCORRENCIA_QUALIDADE, BANDA) VALUES (900, 12, 3, 'A')"));
    // Still 1 although the table now has two rows: the dataset holds what was loaded when the row
    // became current. This makes the 2 after the tab change proof of a reload.
    EXPECT_EQ(d.cds_OcorrenciaQualidade.RecordCount(), 1);
    d.PageControl1->setCurrentWidget(d.tabOcorrencias);
    EXPECT_EQ(d.cds_OcorrenciaQualidade.RecordCount(), 2);
    EXPECT_EQ(values(d.cds_OcorrenciaQualidade, "BANDA"), QStringList({"AB", "A"}));
    EXPECT_EQ(d.cxGridOcorrenciaQualidade->DisplayText(0, QStringLiteral("ID_OCORRENCIA_QUALIDADE")), "CONTUS");
    EXPECT_TRUE(scripted.Messages().isEmpty());
}

TEST_F(DetailTest, AFailingRegistrationLoadIsShownAndTheOpeningGoesOn)
{
    login(kOperador);
    // The browser and the detail are created by hand here, because the fault has to be set between
    // them: after the browser has loaded its lots and before the detail runs its queries.
    browser = browse();
    browser->cds_brincos->FocusDisplayRow(0);
    QSqlDatabase db = lib->DBXConnection();
    // The registration query alone fails: the text is in no other statement.
    db.driver()->setProperty("fault", QStringLiteral("ORA-00942@text=0 ETIQUETA"));
    scripted.ExpectExceptions();
    TF_ManutencaoBrincosDetalhe detail(*browser);
    detail.Show();
    // Removed before the checks, so that the count read from the table at the end cannot meet the
    // fault.
    db.driver()->setProperty("fault", QString());

    // The operator is told; the grid is not an empty lot.
    const QList<TRecordedMessage> errors = scripted.Messages(TMessageKind::Exception);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].text.contains(QStringLiteral("ORA-00942"))) << errors[0].text.toStdString();
    // Counts messages of every kind, so the one exception must not be followed by a second notice
    // from the rest of the opening.
    EXPECT_EQ(scripted.Messages().size(), 1);
    // This is what separates a failed load from an empty lot. Both show no rows, but for a lot
    // without registrations the dataset is active.
    EXPECT_FALSE(detail.cds_Brincos.Active());
    EXPECT_EQ(detail.cxGridGTA->DisplayRowCount(), 0);

    // The rest of the opening ran, as for a lot seen from no registration.
    EXPECT_TRUE(detail.isVisible());
    EXPECT_TRUE(detail.vAtualizarHistoricoAnomalia);
    EXPECT_TRUE(detail.cds_HistoricoAnomalia.Active());
    // With no current registration only the free number and the fixed entry remain. A normal
    // opening of this lot also offers 105521001126482, the first registration's own.
    EXPECT_EQ(values(detail.cds_Dia, "NUMERO_DIA"), QStringList({"105521001997570", "Sem DIA"}));
    EXPECT_EQ(detail.SiglaRastreabilidade.NR, "NR-UE");
    EXPECT_TRUE(columnShown(*detail.cxGridGTA, "ID_TIPIFICACAO_B"));
    EXPECT_EQ(values(detail.Q_Grf, "ID_PACOTE_GRF"), QStringList({"1", "2"}));
    EXPECT_TRUE(detail.Q_ParametrosCompraGado.Active());

    // Nothing was written by the failed opening.
    EXPECT_EQ(ownerRows(QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_LOTE_ABATE = 1")),
              QStringList({"36"}));
}

// Adds a look at the stored row, so that the closing tests can tell an edit held in the dataset
// from one that reached the table.
class DetailCloseTest : public DetailTest {
protected:
    // Gives an empty string when the registration does not exist, which matches neither "M" nor
    // "F" and so fails the comparison.
    QString ownerSex(int registro)
    {
        return ownerRows(QStringLiteral("SELECT SEXO FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = %1").arg(registro))
            .value(0);
    }
};

TEST_F(DetailCloseTest, ClosingWithAPendingEditAsksWhetherToSave)
{
    const struct {
        const char *name;
        TModalResult answer;
        bool closes;
        TDataSetState state;
        const char *sexo;
        // Entries left in the change log after the close. Yes leaves 1 because the edit is posted
        // to the dataset but not applied to the table; a discarded or still open edit was never
        // posted and counts 0.
        int changes;
    } cases[] = {
        {"Yes posts and closes", TModalResult::Yes, true, TDataSetState::dsBrowse, "F", 1},
        {"No discards and closes", TModalResult::No, true, TDataSetState::dsBrowse, "M", 0},
        {"Cancel keeps the screen and the edit", TModalResult::Cancel, false, TDataSetState::dsEdit, "F", 0},
    };
    login(kOperador);
    ASSERT_EQ(ownerSex(1), "M");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto detail = openDetail(0);
        TF_ManutencaoBrincosDetalhe &d = *detail;
        int beforePost = 0, afterPost = 0;
        // These assignments replace any handlers the form has set, so the post only counts and
        // nothing applies the change log. That is why Yes ends with one change and the table still
        // at "M", and why each case can start from "M" again. With the form's own handlers in
        // place, the Sair test below ends with no changes and "F".
        d.cds_Brincos.BeforePost = [&](TDataSet &) { ++beforePost; };
        d.cds_Brincos.AfterPost = [&](TDataSet &) { ++afterPost; };
        d.cxGridGTA->Model().SetCellValue(0, d.cxGridGTA->Model().ColumnOfField(QStringLiteral("SEXO")), QStringLiteral("F"));
        ASSERT_EQ(d.cds_Brincos.State(), TDataSetState::dsEdit);

        scripted.Expect(TMessageKind::OsMessageBox, c.answer);
        // QWidget::close returns false when the widget refuses to close, which is how Cancel shows
        // here. The answer has to be scripted beforehand because the question is asked during this
        // call.
        EXPECT_EQ(d.close(), c.closes);
        ASSERT_EQ(scripted.Messages().size(), 1);
        const TRecordedMessage &m = scripted.Messages()[0];
        EXPECT_EQ(m.text, "Dados não salvos!\rDeseja salvar os dados?");
        EXPECT_EQ(m.caption, ".:: Confirmação ::.");
        EXPECT_EQ(m.icon, TMessageBoxIcon::Question);
        EXPECT_EQ(m.buttons, TMsgDlgButtons::YesNoCancel);
        EXPECT_EQ(d.isVisible(), !c.closes);
        EXPECT_EQ(d.cds_Brincos.State(), c.state);
        EXPECT_EQ(d.cds_Brincos.FieldByName(QStringLiteral("SEXO")).AsString(), c.sexo);
        EXPECT_EQ(d.cds_Brincos.ChangeCount(), c.changes);
        EXPECT_EQ(beforePost, c.answer == TModalResult::Yes ? 1 : 0);
        EXPECT_EQ(afterPost, beforePost);
        EXPECT_EQ(ownerSex(1), "M") << "the registration rules apply the change log, not the close";
        scripted.Reset();
        // After the Cancel answer the edit is still open. It is dropped here so that the teardown
        // starts with nothing pending.
        d.cds_Brincos.Cancel();
        detail.reset();
        browser.reset();
    }
}

TEST_F(DetailCloseTest, ClosingWithoutAPendingEditAsksNothing)
{
    login(kOperador);
    auto detail = openDetail(0);
    EXPECT_TRUE(detail->close());
    EXPECT_TRUE(scripted.Messages().isEmpty());
}

// The form's own post handlers stay in place here, so the edit goes all the way: posted by Sair,
// applied to the table, and the change log empty again.
TEST_F(DetailCloseTest, SairPostsThePendingEditsWithoutAsking)
{
    login(kOperador);
    auto detail = openDetail(0);
    TF_ManutencaoBrincosDetalhe &d = *detail;
    d.cxGridGTA->Model().SetCellValue(0, d.cxGridGTA->Model().ColumnOfField(QStringLiteral("SEXO")), QStringLiteral("F"));
    d.B_Sair->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.cds_Brincos.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(d.cds_Brincos.ChangeCount(), 0) << "the post's rules applied it";
    EXPECT_EQ(ownerSex(1), "F");
    EXPECT_TRUE(scripted.Messages().isEmpty());
}

TEST_F(DetailCloseTest, ABlockedPostKeepsTheScreenOpenWithTheEdit)
{
    login(kOperador);
    auto detail = openDetail(0);
    TF_ManutencaoBrincosDetalhe &d = *detail;
    // EAbort is the silent exception: it stops the post without a message, so the empty message
    // list below is part of what is tested. The handler stays set for both attempts.
    d.cds_Brincos.BeforePost = [](TDataSet &) { throw EAbort(); };
    d.cxGridGTA->Model().SetCellValue(0, d.cxGridGTA->Model().ColumnOfField(QStringLiteral("SEXO")), QStringLiteral("F"));
    // Sair stops at the refused post ...
    d.B_Sair->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(scripted.Messages().isEmpty());
    // ... and so does Yes to the question.
    scripted.Expect(TMessageKind::OsMessageBox, TModalResult::Yes);
    // The refused post also stops the close. The edit survives both attempts with its value, so
    // the operator can correct it or give it up.
    EXPECT_FALSE(d.close());
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.cds_Brincos.State(), TDataSetState::dsEdit);
    EXPECT_EQ(d.cds_Brincos.FieldByName(QStringLiteral("SEXO")).AsString(), "F");
    d.cds_Brincos.Cancel();
}

} // namespace
