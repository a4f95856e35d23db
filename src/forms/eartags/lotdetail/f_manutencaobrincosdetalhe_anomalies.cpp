// The "Anomalias" tab of the lot detail: new anomalies with their checks,
// their copy to the marked registrations, the motive search and removal.
#include "forms/eartags/lotdetail/f_manutencaobrincosdetalhe.h"

#include "data/errors.h"
#include "data/helpers.h"
#include "forms/base/dbgrid.h"
#include "forms/base/dialogs.h"
#include "forms/base/guard.h"
#include "forms/base/pesquisaglobal_vp.h"
#include "forms/base/vppesquisa.h"
#include "forms/eartags/lotdetail/occurrencerules.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

namespace {

// The names below serve both the grid reads through RowValue and the data set fields. ETIQUETA
// holds the mark of a registration row, and a row counts as marked only when its text is "1".
const QString kEtiqueta = QStringLiteral("ETIQUETA");
const QString kIdRegistro = QStringLiteral("ID_REGISTRO_ABATE");
const QString kMotivo = QStringLiteral("MOTIVO_DESCLASSIFICACAO");
const QString kResultado = QStringLiteral("RESULTADO_CLASSIFICACAO");
const QString kPonto = QStringLiteral("PONTO_CONTROLE");
const QString kBanda = QStringLiteral("BANDA");

// True for an edit as well as for an insert not yet posted, so the click handlers can finish or
// drop whichever is open before they go on.
bool pending(const TDataSet &d)
{
    return d.State() == TDataSetState::dsEdit || d.State() == TDataSetState::dsInsert;
}

// Null reads as 0, so a missing key and a zero key look alike. The tests for idDia > 0 rely on
// this to skip registrations without a D.I.A.
double number(const QVariant &v)
{
    return v.isNull() ? 0.0 : v.toDouble();
}

} // namespace

// The buttons, the grid columns and tabAnomalias must exist before this runs, since all are used
// here. The data set events are assigned, not added, so each event has this one handler.
void TF_ManutencaoBrincosDetalhe::wireAnomalyButtons()
{
    connectGuarded(b_adicionaAnomalia, &QToolButton::clicked, this, &TF_ManutencaoBrincosDetalhe::b_adicionaAnomaliaClick);
    connectGuarded(SpeedButton1, &QToolButton::clicked, this, &TF_ManutencaoBrincosDetalhe::SpeedButton1Click);
    connectGuarded(b_excluiAnomalia, &QToolButton::clicked, this, &TF_ManutencaoBrincosDetalhe::b_excluiAnomaliaClick);

    cds_HistoricoAnomalia.AfterInsert = [this](TDataSet &d) { cds_HistoricoAnomaliaAfterInsert(d); };
    cds_HistoricoAnomalia.BeforePost = [this](TDataSet &d) { cds_HistoricoAnomaliaBeforePost(d); };
    cds_HistoricoAnomalia.AfterPost = [this](TDataSet &d) { cds_HistoricoAnomaliaAfterPost(d); };
    cds_HistoricoAnomalia.AfterCancel = [this](TDataSet &d) { cds_HistoricoAnomaliaAfterCancel(d); };
    cds_HistoricoAnomalia.BeforeDelete = [this](TDataSet &d) { cds_HistoricoAnomaliaBeforeDelete(d); };
    cds_HistoricoAnomalia.AfterDelete = [this](TDataSet &d) { cds_HistoricoAnomaliaAfterDelete(d); };

    cxGrid1DBTableView1PontoControle->OnEditValueChanged = [this](TDBGridColumn &) { cxGrid1PontoControleValueChanged(); };
    cxGrid1DBTableView1Column1->OnEditValueChanged = [this](TDBGridColumn &) { cxGrid1MotivoValueChanged(); };
    cxGrid1DBTableView1Column1->OnButtonClick = [this](TDBGridColumn &, int) { cxGrid1MotivoButtonClick(); };

    // The motive search; hidden, it answers the cell's button and F3.
    vpPesquisa2 = new TvpPesquisa(tabAnomalias);
    vpPesquisa2->setObjectName(QStringLiteral("vpPesquisa2"));
    vpPesquisa2->setVisible(false);
    // The chosen motive comes back through Edit1, where vpPesquisa2Click reads it.
    vpPesquisa2->BrivantoOptions().SetReturn(Edit1);
    vpPesquisa2->BrivantoOptions().Result = 1;
    vpPesquisa2->BrivantoOptions().ResultDesc = 2;
    vpPesquisa2->OnClick = [this](TvpPesquisa &) { vpPesquisa2Click(); };
}

// Copies the company's settings and the current SiglaRastreabilidade into the rule objects. It is
// called again ahead of the checks, because the rules keep their own copies and would otherwise
// work with the values of an earlier call.
void TF_ManutencaoBrincosDetalhe::prepareAnomalyRules()
{
    anomalyRules.controlPoints = parameters.Uses("REBAIXAMENTO_PROCEDENCIA");
    anomalyRules.bandMode = parameters.Uses("UTILIZA_DESCLASSIFICACAO_BANDA");
    // The same parameter is used twice: as a yes or no for the control points above, and here as a
    // number, since the classification wants its value.
    rules.classification.rebaixamentoProcedencia = int(parameters.Value("REBAIXAMENTO_PROCEDENCIA"));
    rules.classification.SiglaRastreabilidade = SiglaRastreabilidade;
}

// Takes the keys of the current registration by value, so the result stays good after the cursor
// moves. It describes whichever row cds_Brincos is on, so position the data set first.
lotdetail::AnomalyOwner TF_ManutencaoBrincosDetalhe::anomalyOwner() const
{
    lotdetail::AnomalyOwner o;
    o.idRegistroAbate = number(cds_Brincos.FieldByName(kIdRegistro).Value());
    o.idLoteAbate = number(cds_Brincos.FieldByName(QStringLiteral("ID_LOTE_ABATE")).Value());
    o.idDia = number(cds_Brincos.FieldByName(QStringLiteral("ID_DIA")).Value());
    o.idTipificacao = number(cds_Brincos.FieldByName(QStringLiteral("ID_TIPIFICACAO")).Value());
    o.idTipificacaoB = number(cds_Brincos.FieldByName(QStringLiteral("ID_TIPIFICACAO_B")).Value());
    o.numeroBrinco = cds_Brincos.FieldByName(QStringLiteral("NUMERO_BRINCO")).AsString();
    return o;
}

// Looks the motive up for the current registration and the band of the current anomaly row. The
// answer is kept in vUltimoPontoControle, which cds_HistoricoAnomaliaAfterInsert offers as the
// control point of the next new row.
void TF_ManutencaoBrincosDetalhe::buscaResultadoAnomalia(const QString &motivo)
{
    prepareAnomalyRules();
    const lotdetail::AnomalyOwner o = anomalyOwner();
    vUltimoPontoControle = rules.classification
                               .BuscaResultadoMotivo(cds_HistoricoAnomalia, o.idRegistroAbate, o.numeroBrinco, motivo,
                                                     cds_HistoricoAnomalia.FieldByName(kBanda).AsString(), o.idLoteAbate)
                               .toString();
}

// Only shows the message; the caller has to abort. A refusal flagged silentForCopies is swallowed
// while the copy loop runs, so that the operator need not confirm a box for each registration
// passed over.
void TF_ManutencaoBrincosDetalhe::showAnomalyRefusal(const lotdetail::AnomalyRefusal &refusal)
{
    if (refusal.silentForCopies && vInserindoVariasAnomalia)
        return;
    if (refusal.form == lotdetail::AnomalyRefusal::Form::Warning)
        dialogs().MessageDlg(refusal.text, TMsgDlgType::Warning, TMsgDlgButtons::OK);
    else
        dialogs().OsMessageBox(refusal.text, QString::fromUtf8(lotdetail::AnomalyRules::kAtencao),
                               TMessageBoxIcon::Warning, TMsgDlgButtons::OK);
}

// Collects the marked rows with their display positions in ascending order. The copy and removal
// loops depend on that order, as they walk the grid once and compare only with the next entry.
QList<TF_ManutencaoBrincosDetalhe::MarkedRegistration> TF_ManutencaoBrincosDetalhe::registrosMarcados() const
{
    QList<MarkedRegistration> marked;
    for (int row = 0; row < cxGridGTA->DisplayRowCount(); ++row) {
        if (cxGridGTA->RowValue(row, kEtiqueta).toString() != QLatin1String("1"))
            continue;
        marked.append({row, number(cxGridGTA->RowValue(row, kIdRegistro)),
                       cxGridGTA->RowValue(row, QStringLiteral("SEQUENCIA_ABATE")).toString()});
    }
    return marked;
}

// One mark is not enough: with a single marked row the tab works on the current registration
// alone. The counter rises only on marked rows and the scan stops at the second, so marks on rows
// 2 and 5 end it at row 5.
bool TF_ManutencaoBrincosDetalhe::VariosRegistrosMarcados() const
{
    int marked = 0;
    for (int row = 0; row < cxGridGTA->DisplayRowCount(); ++row)
        if (cxGridGTA->RowValue(row, kEtiqueta).toString() == QLatin1String("1") && ++marked == 2)
            return true;
    return false;
}

void TF_ManutencaoBrincosDetalhe::startAnomalyProgress(const QString &text)
{
    lblEtiquetas->setText(text);
    lblEtiquetas->setVisible(true);
    Gauge1->setVisible(true);
    // The gauge counts from 0, so 5 rows give a maximum of 4. An empty grid would give -1 and is
    // held at 0.
    Gauge1->setMaximum(std::max(0, cxGridGTA->DisplayRowCount() - 1));
    Gauge1->setValue(0);
    // Needs a matching closeAnomalyProgress on every way out, exceptions included, or the controls
    // bound to the registrations stay disabled.
    cds_Brincos.DisableControls();
}

void TF_ManutencaoBrincosDetalhe::closeAnomalyProgress()
{
    lblEtiquetas->setVisible(false);
    Gauge1->setVisible(false);
    cds_Brincos.EnableControls();
    // Lets the screen repaint but keeps clicks and keys waiting, so no other handler can start
    // while a save or removal is still on the call stack.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// --- New anomaly and its save ----------------------------------------------

void TF_ManutencaoBrincosDetalhe::b_adicionaAnomaliaClick()
{
    // The open registration edit goes first, then an unfinished anomaly. If the anomaly's post is
    // refused, EAbort leaves the method here and no further row is appended.
    if (pending(cds_Brincos))
        cds_Brincos.Post();
    if (pending(cds_HistoricoAnomalia))
        cds_HistoricoAnomalia.Post();
    cds_HistoricoAnomalia.Append();
    // The operator types into the new row at once (unless the copy question discarded it).
    if (cds_HistoricoAnomalia.State() == TDataSetState::dsInsert)
        cxGrid1->EditFirstCell();
}

void TF_ManutencaoBrincosDetalhe::cds_HistoricoAnomaliaAfterInsert(TDataSet &DataSet)
{
    // The registration grid and its buttons stay locked while the new row is open, so the current
    // registration cannot change under it. Posting or cancelling the row unlocks them.
    cxGridGTA->setEnabled(false);
    Panel2->setEnabled(false);
    try {
        DataSet.FieldByName(QStringLiteral("ID_HISTORICO_ANOMALIA"))
            .SetValue(ProximoValorSequencia(QStringLiteral("vorpa_pec.sq_historico_anomalia")));
    } catch (...) {
        // No row without a key stays behind, nor a grid locked for it.
        DataSet.Cancel();
        throw;
    }
    DataSet.FieldByName(kIdRegistro).SetValue(cds_Brincos.FieldByName(kIdRegistro).Value());
    DataSet.FieldByName(QStringLiteral("MANUAL")).SetValue(1);
    DataSet.FieldByName(kBanda).SetAsString(QStringLiteral("AB"));
    if (!parameters.Uses("REBAIXAMENTO_PROCEDENCIA")) {
        DataSet.FieldByName(kPonto).Clear();
    } else {
        // An empty remembered point is stored as null, not as an empty text.
        DataSet.FieldByName(kPonto).SetValue(vUltimoPontoControle.isEmpty() ? QVariant() : QVariant(vUltimoPontoControle));
        // For the point PH the motive is PH too, so both are filled and looked up at once, in line
        // with what cxGrid1PontoControleValueChanged does for a typed point.
        if (vUltimoPontoControle.toUpper() == QLatin1String("PH")) {
            DataSet.FieldByName(kMotivo).SetAsString(QStringLiteral("PH"));
            buscaResultadoAnomalia(QStringLiteral("PH"));
        }
    }
    // Rows appended by the copy loop stop here. The question was already answered for the source
    // row, and the flag cleared below must stay set until the loop ends.
    if (vInserindoVariasAnomalia)
        return;
    vInserindoEmMultiplosRegistrosAnomalias = false;
    if (!VariosRegistrosMarcados())
        return;
    // Yes only sets the flag; the copies are made after this row has been posted. No discards the
    // new row altogether, so it is not saved for the current registration either.
    if (dialogs().MessageDlg(QStringLiteral("Deseja gerar esta anomalia para todos os resgistros selecionados ?"),
                             TMsgDlgType::Confirmation, TMsgDlgButtons::YesNo) == TModalResult::Yes)
        vInserindoEmMultiplosRegistrosAnomalias = true;
    else
        DataSet.Cancel();
}

void TF_ManutencaoBrincosDetalhe::cds_HistoricoAnomaliaBeforePost(TDataSet &DataSet)
{
    // Remembered now because the data set has left the insert state by the time
    // cds_HistoricoAnomaliaAfterPost has to tell an insert from an edit.
    vModoInsert = DataSet.State() == TDataSetState::dsInsert;
    const auto refuse = [&](const lotdetail::AnomalyRefusal &refusal) {
        // Cancelling comes first, as its event unlocks the registration grid before the message
        // appears. The EAbort then stops the post without a second message.
        DataSet.Cancel();
        showAnomalyRefusal(refusal);
        throw EAbort();
    };
    // A stored anomaly cannot be changed by posting an edit. As refuse throws, everything below
    // deals with inserts only.
    if (DataSet.State() == TDataSetState::dsEdit)
        refuse(lotdetail::AnomalyRules::EditRefusal());
    const QString motivo = DataSet.FieldByName(kMotivo).AsString();
    if (!motivo.isEmpty())
        buscaResultadoAnomalia(motivo);
    // Needed here as well, because an empty motive skips the lookup above and with it the refresh
    // of the rules.
    prepareAnomalyRules();
    if (std::optional<lotdetail::AnomalyRefusal> refusal =
            anomalyRules.CheckSave(DataSet, anomalyOwner(), rules.classification))
        refuse(*refusal);
}

// Runs for the operator's own row and again for each copy. It applies the anomaly, runs the D.I.A.
// checks, posts the registration and stores its governing motive; only an operator's insert goes
// on to the copies.
void TF_ManutencaoBrincosDetalhe::cds_HistoricoAnomaliaAfterPost(TDataSet &DataSet)
{
    // An open quality occurrence also hangs on the current registration, so the lock stays until
    // that one is finished too.
    if (!pending(cds_OcorrenciaQualidade)) {
        cxGridGTA->setEnabled(true);
        Panel2->setEnabled(true);
    }
    cds_HistoricoAnomalia.ApplyUpdates(0);
    if (!pending(cds_Brincos))
        cds_Brincos.Edit();
    // Read before the registration is posted, because the reloads after that post may move the
    // cursor. The motive below must still reach this registration.
    const double registro = number(cds_Brincos.FieldByName(kIdRegistro).Value());
    if (vVersaoRastreabilidade == 2) {
        prepareRules();
        // The checks have to be stored first, since GeraAnomaliasDIA runs on the same verification
        // object straight afterwards.
        rules.verification.checks = rules.classification.VerificaAnomaliasDIA(cds_Brincos, rules.siglaProcedencia);
        if (const std::optional<QString> refused = rules.verification.GeraAnomaliasDIA(
                cds_Brincos, number(cds_Brincos.FieldByName(QStringLiteral("ID_LOTE_ABATE")).Value()), vUltimoPontoControle)) {
            dialogs().OsMessageBox(*refused, QString::fromUtf8(lotdetail::DiaVerification::kAdvertencia),
                                   TMessageBoxIcon::Warning, TMsgDlgButtons::OK);
            // The anomaly has already been applied at this point. The abort skips the governing
            // motive, the copies and the D.I.A. entry that follow.
            throw EAbort();
        }
    }
    // Determined after ApplyUpdates, so the new anomaly is already applied when the governing
    // motive is chosen.
    const QString governante = anomalyRules.MotivoGovernante(registro);
    if (pending(cds_Brincos))
        cds_Brincos.Post();
    rules.classification.AtualizaMotivoRegistroAbate(governante, registro);

    // A copy must end here, or it would start the copy loop again from inside itself. The loop
    // writes the D.I.A. entry of each copy on its own.
    if (!vModoInsert || vInserindoVariasAnomalia)
        return;
    // The row as saved: the copy loop reloads the list under it.
    TMotivoDesclassificacao salvo;
    salvo.SIGLA = DataSet.FieldByName(kMotivo).AsString();
    salvo.RESULTADO = DataSet.FieldByName(kResultado).AsString();
    salvo.PONTO_CONTROLE = DataSet.FieldByName(kPonto).AsString();
    salvo.BANDA = DataSet.FieldByName(kBanda).AsString();
    if (vInserindoEmMultiplosRegistrosAnomalias) {
        if (!MotivoDesclassificacao)
            MotivoDesclassificacao = std::make_unique<TMotivoDesclassificacao>();
        *MotivoDesclassificacao = salvo;
        copiaAnomaliaParaMarcados();
    }
    // Read after the copy loop, whose closing step has gone back to the source registration, so
    // this is the D.I.A. of that one. A null ID_DIA becomes 0 and writes nothing.
    const double idDia = number(cds_Brincos.FieldByName(QStringLiteral("ID_DIA")).Value());
    if (salvo.PONTO_CONTROLE == QLatin1String("CUR") && idDia > 0)
        anomalyRules.InsereAnomaliaDIA(idDia, salvo.RESULTADO, salvo.SIGLA);
}

// Walks the whole grid once and appends the saved anomaly to each marked registration. One that
// fails is noted and the walk goes on, so a single bad row does not stop the rest.
void TF_ManutencaoBrincosDetalhe::copiaAnomaliaParaMarcados()
{
    const double lembrado = number(cds_Brincos.FieldByName(kIdRegistro).Value());
    const QList<MarkedRegistration> marked = registrosMarcados();
    const TMotivoDesclassificacao copia = *MotivoDesclassificacao;
    // Reported as the occurrence copy reports its failures.
    lotdetail::CopyFailures erros;
    startAnomalyProgress(QStringLiteral("Gerando Anomalias"));
    // Shared by the normal and the failing way out. The cursor returns to the source registration
    // while the controls are still disabled, so the grid does not show the jump.
    const auto closing = [&] {
        cds_Brincos.Locate(kIdRegistro, lembrado);
        MotivoDesclassificacao.reset();
        closeAnomalyProgress();
        vInserindoEmMultiplosRegistrosAnomalias = false;
    };
    const int rows = cxGridGTA->DisplayRowCount();
    auto next = marked.cbegin();
    try {
        // Every grid row steps the gauge, marked or not.
        for (int row = 0; row < rows; progressStep(), ++row) {
            // Pairs the grid walk with the list of marks. With marks on display rows 1 and 3 of 5,
            // row 0 does nothing, row 1 matches and moves next to the entry for 3, row 2 waits,
            // row 3 matches and row 4 finds the list used up. The step sits in the loop header, so
            // continue still moves the gauge.
            if (next == marked.cend() || next->displayRow != row)
                continue;
            const MarkedRegistration &m = *next++;
            // Has to come before Append: the insert event and the save checks take their keys from
            // the current registration.
            cds_Brincos.Locate(kIdRegistro, m.id);
            // While set, the insert event asks nothing, refusals flagged for copies stay silent,
            // and the post event stops before it would copy again.
            vInserindoVariasAnomalia = true;
            try {
                cds_HistoricoAnomalia.Append();
                cds_HistoricoAnomalia.FieldByName(kIdRegistro).SetValue(m.id);
                // These values are written after Append because the insert event has just filled
                // in its own defaults, such as band AB and the last control point.
                cds_HistoricoAnomalia.FieldByName(kResultado).SetAsString(copia.RESULTADO);
                cds_HistoricoAnomalia.FieldByName(kMotivo).SetAsString(copia.SIGLA);
                cds_HistoricoAnomalia.FieldByName(kPonto).SetValue(copia.PONTO_CONTROLE.isEmpty() ? QVariant()
                                                                                                : QVariant(copia.PONTO_CONTROLE));
                cds_HistoricoAnomalia.FieldByName(kBanda).SetAsString(copia.BANDA);
                vUltimoPontoControle = copia.PONTO_CONTROLE;
                cds_HistoricoAnomalia.Post();
                // Only a copy that was stored disqualifies the D.I.A.
                const double idDia = number(cds_Brincos.FieldByName(QStringLiteral("ID_DIA")).Value());
                if (copia.PONTO_CONTROLE == QLatin1String("CUR") && idDia > 0)
                    anomalyRules.InsereAnomaliaDIA(idDia, copia.RESULTADO, copia.SIGLA);
            } catch (const EAbort &) {
                // A refused copy: its message, if any, was shown.
            } catch (...) {
                erros.Add(m.sequencia, currentExceptionMessage());
                // A failed copy is removed at each stage it may have reached: the open row, a
                // posted row not yet applied, and the edit of the registration. Otherwise the next
                // copy's ApplyUpdates would send the failed row again.
                if (pending(cds_HistoricoAnomalia))
                    cds_HistoricoAnomalia.Cancel();
                cds_HistoricoAnomalia.CancelUpdates();
                if (pending(cds_Brincos))
                    cds_Brincos.Cancel();
            }
            vInserindoVariasAnomalia = false;
        }
    } catch (...) {
        vInserindoVariasAnomalia = false;
        closing();
        throw;
    }
    // The screen is restored before the failures are shown, all together in one message under
    // their sequence numbers.
    closing();
    if (!erros.Empty())
        dialogs().MessageDlg(erros.Text(), TMsgDlgType::Error, TMsgDlgButtons::OK);
}

// Undoes the lock set by the insert event. A failed key, a No to the copy question and a refused
// save all go through Cancel and count on this.
void TF_ManutencaoBrincosDetalhe::cds_HistoricoAnomaliaAfterCancel(TDataSet &)
{
    cxGridGTA->setEnabled(true);
    Panel2->setEnabled(true);
}

void TF_ManutencaoBrincosDetalhe::SpeedButton1Click()
{
    // A refused post leaves by EAbort, so the list is then not reopened.
    if (pending(cds_HistoricoAnomalia))
        cds_HistoricoAnomalia.Post();
    // Closed and opened again with the parameter it has.
    anomalies.Reopen(qint64(number(anomalies.Q_HistoricoAnomalia.ParamByName(QStringLiteral("id_registro_abate")).Value())));
}

// --- Grid cells and the motive search ----------------------------------------

void TF_ManutencaoBrincosDetalhe::cxGrid1PontoControleValueChanged()
{
    TField &ponto = cds_HistoricoAnomalia.FieldByName(kPonto);
    // Typed in any case, "ph" counts: the motive becomes PH and the point itself is rewritten in
    // capitals.
    if (ponto.AsString().toUpper() != QLatin1String("PH"))
        return;
    cds_HistoricoAnomalia.FieldByName(kMotivo).SetAsString(QStringLiteral("PH"));
    ponto.SetAsString(QStringLiteral("PH"));
}

void TF_ManutencaoBrincosDetalhe::cxGrid1MotivoValueChanged()
{
    buscaResultadoAnomalia(cds_HistoricoAnomalia.FieldByName(kMotivo).AsString());
}

void TF_ManutencaoBrincosDetalhe::cxGrid1MotivoButtonClick()
{
    prepareAnomalyRules();
    vppesquisa::TBrivanto &options = vpPesquisa2->BrivantoOptions();
    options.Connection = QString();
    // A row still being inserted is added to the record count. A new row in an empty list gives 0
    // + 1, so its point is read; an empty list without one gives 0 and leaves the point empty.
    const QString ponto = cds_HistoricoAnomalia.Active() && cds_HistoricoAnomalia.RecordCount() + (pending(cds_HistoricoAnomalia) ? 1 : 0) > 0
                              ? cds_HistoricoAnomalia.FieldByName(kPonto).AsString()
                              : QString();
    // The search is built for one control point, so when the company works with control points it
    // cannot start without one.
    if (anomalyRules.controlPoints && ponto.isEmpty()) {
        dialogs().MessageDlg(QString::fromUtf8("É Necessário informar o ponto de controle!"), TMsgDlgType::Warning,
                             TMsgDlgButtons::OK);
        return;
    }
    options.SetSQL(anomalyRules.MotiveSearchSQL(ponto));
    // The dot stands for nothing chosen. If it is still there when vpPesquisa2Click runs, the
    // motive cell is left alone.
    Edit1->setText(QStringLiteral("."));
    // Enabled only while the search runs, and disabled again on an exception as well.
    Edit1->setEnabled(true);
    try {
        if (cds_HistoricoAnomalia.State() == TDataSetState::dsBrowse)
            cds_HistoricoAnomalia.Edit();
        vpPesquisa2->Click();
    } catch (...) {
        Edit1->setEnabled(false);
        throw;
    }
    Edit1->setEnabled(false);
}

// Takes over the chosen motive and looks it up in the same way as a motive typed into the cell.
void TF_ManutencaoBrincosDetalhe::vpPesquisa2Click()
{
    if (Edit1->text() == QLatin1String("."))
        return;
    cds_HistoricoAnomalia.FieldByName(kMotivo).SetAsString(Edit1->text());
    buscaResultadoAnomalia(Edit1->text());
}

// --- Removal -------------------------------------------------------------------

void TF_ManutencaoBrincosDetalhe::ExcluiAnomaliaAtual()
{
    if (cds_HistoricoAnomalia.IsEmpty()) {
        // Nothing to remove: the data set says so.
        cds_HistoricoAnomalia.Delete();
        return;
    }
    prepareAnomalyRules();
    // Everything about the row is read up front, because the steps after the removal still need it
    // when the row is gone.
    const double registro = number(cds_HistoricoAnomalia.FieldByName(kIdRegistro).Value());
    const QString motivo = cds_HistoricoAnomalia.FieldByName(kMotivo).AsString();
    const QString ponto = cds_HistoricoAnomalia.FieldByName(kPonto).AsString();
    const QString banda = cds_HistoricoAnomalia.FieldByName(kBanda).AsString();
    const lotdetail::AnomalyOwner owner = anomalyOwner();
    // In band mode the points CUR, CRO and CAL are removed for all bands at once and skip
    // CheckRemoval. The spelling must match exactly, unlike the CAM and PH test further down.
    const bool direto = anomalyRules.bandMode &&
                        (ponto == QLatin1String("CUR") || ponto == QLatin1String("CRO") || ponto == QLatin1String("CAL"));
    // The refusals come before anything is written, so a refused removal
    // leaves the D.I.A. and the marking as they were.
    if (!direto) {
        if (std::optional<lotdetail::AnomalyRefusal> refusal = anomalyRules.CheckRemoval(motivo, owner)) {
            showAnomalyRefusal(*refusal);
            throw EAbort();
        }
    }
    // The counterpart of the save, which writes a D.I.A. entry for the point CUR when the
    // registration has a D.I.A.
    if (ponto == QLatin1String("CUR"))
        anomalyRules.ExcluiAnomaliaDIA(owner.idDia, motivo);
    const QString pontoMaiusculo = ponto.toUpper();
    const bool ph = pontoMaiusculo == QLatin1String("CAM") || pontoMaiusculo == QLatin1String("PH");
    // This way goes past the client data set: its delete events do not run, and the list needs a
    // reload to show the change.
    if (direto) {
        const QString todas = QLatin1String(lotdetail::Classification::kTodasBandas);
        rules.classification.MarcaAnomaliaManual(motivo, todas, registro);
        rules.classification.ExcluiHistoricoAnomalia(motivo, todas, registro);
    } else {
        rules.classification.MarcaAnomaliaManual(motivo, banda, registro);
        // Spares the delete event a second CheckRemoval. It is cleared on failure too, so a later
        // delete that starts elsewhere is checked again.
        removalChecked_ = true;
        try {
            cds_HistoricoAnomalia.Delete();
        } catch (...) {
            removalChecked_ = false;
            throw;
        }
        removalChecked_ = false;
    }
    // Comes last, so the pH classification is redone when the anomaly has already been removed.
    if (ph)
        anomalyRules.ClassificaPH(registro, banda);
}

// Also covers deletes that do not come through ExcluiAnomaliaAtual, which is why it can run the
// removal check itself. Throwing EAbort here keeps the row.
void TF_ManutencaoBrincosDetalhe::cds_HistoricoAnomaliaBeforeDelete(TDataSet &DataSet)
{
    prepareAnomalyRules();
    const lotdetail::AnomalyOwner owner = anomalyOwner();
    const QString motivo = DataSet.FieldByName(kMotivo).AsString();
    if (!removalChecked_) {
        if (std::optional<lotdetail::AnomalyRefusal> refusal = anomalyRules.CheckRemoval(motivo, owner)) {
            showAnomalyRefusal(*refusal);
            throw EAbort();
        }
    }
    anomalyRules.ExcluiDiaDoMotivo(owner.idDia, motivo);
    // Kept for cds_HistoricoAnomaliaAfterDelete, which can no longer read the deleted row.
    deleted_.SIGLA = motivo;
    deleted_.PONTO_CONTROLE = DataSet.FieldByName(kPonto).AsString();
}

// Completes the delete: the D.I.A. entry of a CUR anomaly goes first, then the deletion is applied
// to the database and the registration grid is released.
void TF_ManutencaoBrincosDetalhe::cds_HistoricoAnomaliaAfterDelete(TDataSet &)
{
    if (deleted_.PONTO_CONTROLE == QLatin1String("CUR"))
        anomalyRules.ExcluiAnomaliaDIA(anomalyOwner().idDia, deleted_.SIGLA);
    cds_HistoricoAnomalia.ApplyUpdates(0);
    cxGridGTA->setEnabled(true);
}

void TF_ManutencaoBrincosDetalhe::b_excluiAnomaliaClick()
{
    if (pending(cds_Brincos))
        cds_Brincos.Post();
    // From two marks on, the removal covers the marked registrations and asks its own question.
    if (VariosRegistrosMarcados()) {
        excluiAnomaliaDosMarcados();
        return;
    }
    if (dialogs().MessageDlg(QStringLiteral("Deseja excluir esta Anomalia?"), TMsgDlgType::Confirmation,
                             TMsgDlgButtons::YesNo) != TModalResult::Yes) {
        id_registro_abate = 0;
        return;
    }
    // An open row without a motive is merely dropped, as there is nothing stored to remove. One
    // with a motive is saved first, so that the removal below works on a stored row; a refused
    // save ends the click.
    if (pending(cds_HistoricoAnomalia)) {
        if (cds_HistoricoAnomalia.FieldByName(kMotivo).AsString().isEmpty()) {
            cds_HistoricoAnomalia.Cancel();
            return;
        }
        cds_HistoricoAnomalia.Post();
    }
    ExcluiAnomaliaAtual();
    // Tells RecarregaAnomalias which registration to return to. It is cleared afterwards so that
    // no later reload goes back to it.
    id_registro_abate = number(cds_Brincos.FieldByName(kIdRegistro).Value());
    RecarregaAnomalias();
    id_registro_abate = 0;
}

// Removes from every marked registration the anomaly with the current row's motive. Only the
// motive is compared, not band or control point, and registrations without it are passed over.
void TF_ManutencaoBrincosDetalhe::excluiAnomaliaDosMarcados()
{
    if (dialogs().MessageDlg(QStringLiteral("Deseja excluir esta anomalia para todos os resgistros selecionados?"),
                             TMsgDlgType::Confirmation, TMsgDlgButtons::YesNo) != TModalResult::Yes)
        return;
    const auto closing = [&] {
        // The loop sets this key after each successful removal, so the screen ends on the last
        // registration that lost an anomaly. With three marks and the motive found in the first
        // two, that is the second.
        cds_Brincos.Locate(kIdRegistro, id_registro_abate);
        MotivoDesclassificacao.reset();
        closeAnomalyProgress();
    };
    // Leaves before startAnomalyProgress, so it hides the gauge by hand. Calling closing here
    // would enable controls that were never disabled.
    if (pending(cds_HistoricoAnomalia) && cds_HistoricoAnomalia.FieldByName(kMotivo).AsString().isEmpty()) {
        cds_HistoricoAnomalia.Cancel();
        cds_Brincos.Locate(kIdRegistro, id_registro_abate);
        lblEtiquetas->setVisible(false);
        Gauge1->setVisible(false);
        return;
    }
    if (!MotivoDesclassificacao)
        MotivoDesclassificacao = std::make_unique<TMotivoDesclassificacao>();
    // With the list closed or empty the texts stay empty, and no field is read without a row.
    const bool hasRow = cds_HistoricoAnomalia.Active() && !cds_HistoricoAnomalia.IsEmpty();
    MotivoDesclassificacao->RESULTADO = hasRow ? cds_HistoricoAnomalia.FieldByName(kResultado).AsString() : QString();
    MotivoDesclassificacao->SIGLA = hasRow ? cds_HistoricoAnomalia.FieldByName(kMotivo).AsString() : QString();
    const QList<MarkedRegistration> marked = registrosMarcados();
    startAnomalyProgress(QStringLiteral("Apagando Anomalias"));
    const int rows = cxGridGTA->DisplayRowCount();
    auto next = marked.cbegin();
    try {
        // Same pairing of grid rows and marks as in the copy loop, so unmarked rows step the gauge
        // too.
        for (int row = 0; row < rows; progressStep(), ++row) {
            if (next == marked.cend() || next->displayRow != row)
                continue;
            const MarkedRegistration &m = *next++;
            cds_Brincos.Locate(kIdRegistro, m.id);
            if (cds_HistoricoAnomalia.Locate(kMotivo, MotivoDesclassificacao->SIGLA)) {
                ExcluiAnomaliaAtual();
                id_registro_abate = m.id;
            }
        }
    } catch (...) {
        // Unlike a refused copy, a refused removal ends the whole loop. Registrations already
        // handled keep their removal, and the screen is restored before the exception goes on.
        closing();
        throw;
    }
    closing();
}
