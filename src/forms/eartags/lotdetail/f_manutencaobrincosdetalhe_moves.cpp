// The lot detail's slaughter sequence moves, the removal of a registration
// from the lot and the quality occurrences of the current registration.
#include "forms/eartags/lotdetail/f_manutencaobrincosdetalhe.h"

#include "data/errors.h"
#include "forms/base/dbgrid.h"
#include "forms/base/dialogs.h"
#include "forms/base/guard.h"
#include "forms/eartags/lotcontext.h"
#include "forms/eartags/lotdetail/occurrencerules.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPair>
#include <algorithm>
#include <QProgressBar>
#include <QShortcut>

using lotdetail::CopyFailures;
using lotdetail::OccurrenceRules;
using lotdetail::SequenceMove;
using lotdetail::SequenceMoves;

namespace {

bool yes(const char *question)
{
    return dialogs().MessageDlg(QString::fromUtf8(question), TMsgDlgType::Confirmation, TMsgDlgButtons::YesNo) ==
           TModalResult::Yes;
}


// The registrations may be edited again once no occurrence row is pending.
void freeRegistrations(TF_ManutencaoBrincosDetalhe &form)
{
    form.cxGridGTA->setEnabled(true);
    form.Panel2->setEnabled(true);
}

// Writes the occurrence change; whether it succeeds or fails, nothing is
// pending afterwards, so the registrations are free again either way.
void applyOccurrenceChanges(TF_ManutencaoBrincosDetalhe &form)
{
    struct Free {
        TF_ManutencaoBrincosDetalhe &form;
        ~Free() { freeRegistrations(form); }
    } free{form};
    form.cds_OcorrenciaQualidade.ApplyUpdates(0);
}

} // namespace

void TF_ManutencaoBrincosDetalhe::wireMoveAndOccurrenceButtons()
{
    using Self = TF_ManutencaoBrincosDetalhe;
    connectGuarded(b_AdiantaSeq, &QToolButton::clicked, this, &Self::b_AdiantaSeqClick);
    connectGuarded(b_RetardaSeq, &QToolButton::clicked, this, &Self::b_RetardaSeqClick);
    connectGuarded(b_Exclui, &QToolButton::clicked, this, &Self::b_ExcluiClick);
    // The grid's own deleting key: the same question and refusals as the
    // button, and the same right (checked by the handler). A cell editor
    // keeps the key for its text.
    auto *deleteKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete), cxGridGTA);
    deleteKey->setObjectName(QStringLiteral("cxGridGTADeleteKey"));
    deleteKey->setContext(Qt::WidgetWithChildrenShortcut);
    connectGuarded(deleteKey, &QShortcut::activated, this, &Self::b_ExcluiClick);
    connectGuarded(btnInserirOcorrencias, &QToolButton::clicked, this, &Self::btnInserirOcorrenciasClick);
    connectGuarded(btnSalvarOcorrencia, &QToolButton::clicked, this, &Self::btnSalvarOcorrenciaClick);
    connectGuarded(btnExcluirOcorrencias, &QToolButton::clicked, this, &Self::btnExcluirOcorrenciasClick);

    cds_Brincos.BeforeDelete = [this](TDataSet &d) { cds_BrincosBeforeDelete(d); };
    cds_Brincos.AfterDelete = [this](TDataSet &d) { cds_BrincosAfterDelete(d); };
    cds_OcorrenciaQualidade.AfterInsert = [this](TDataSet &d) { cds_OcorrenciaQualidadeAfterInsert(d); };
    cds_OcorrenciaQualidade.BeforePost = [this](TDataSet &d) { cds_OcorrenciaQualidadeBeforePost(d); };
    cds_OcorrenciaQualidade.AfterPost = [this](TDataSet &d) { cds_OcorrenciaQualidadeAfterPost(d); };
    cds_OcorrenciaQualidade.AfterCancel = [this](TDataSet &d) { cds_OcorrenciaQualidadeAfterCancel(d); };
    cds_OcorrenciaQualidade.AfterDelete = [this](TDataSet &d) { cds_OcorrenciaQualidadeAfterDelete(d); };
    // The tab itself is the right: whoever sees it records occurrences.
    cxGridOcorrenciaQualidade->SetReadOnly(false);
}

void TF_ManutencaoBrincosDetalhe::unwireMoveAndOccurrenceEvents()
{
    cds_Brincos.BeforeDelete = nullptr;
    cds_Brincos.AfterDelete = nullptr;
    cds_OcorrenciaQualidade.AfterInsert = nullptr;
    cds_OcorrenciaQualidade.BeforePost = nullptr;
    cds_OcorrenciaQualidade.AfterPost = nullptr;
    cds_OcorrenciaQualidade.AfterCancel = nullptr;
    cds_OcorrenciaQualidade.AfterDelete = nullptr;
}

// ------------------------------------------------------------ sequence moves

void TF_ManutencaoBrincosDetalhe::b_AdiantaSeqClick()
{
    moveSequence(SequenceMove::Advance);
}

void TF_ManutencaoBrincosDetalhe::b_RetardaSeqClick()
{
    moveSequence(SequenceMove::Delay);
}

bool TF_ManutencaoBrincosDetalhe::postPendingRegistration()
{
    cxGridGTA->PostEditor();
    if (!registrations.Editing())
        return true;
    const bool relevant = RegistroFoiAlterado(cds_Brincos);
    // A refusal aborts here, a failing write or a conflict raises its error.
    cds_Brincos.Post();
    return !relevant || cds_Brincos.UpdateStatus() == TUpdateStatus::usUnmodified;
}

void TF_ManutencaoBrincosDetalhe::moveSequence(SequenceMove move)
{
    if (!cds_Brincos.Active() || cds_Brincos.IsEmpty())
        return;
    // The reopening would drop the operator's edit: it goes through the
    // registration rules first, and a refused one stops the move.
    if (!postPendingRegistration())
        return;
    const double id = double(registrations.CurrentKey());
    sequenceMoves.Move(move, id, context_.slaughterDate(), context_.company(),
                       registrations.Current(QStringLiteral("ID_LOTE_ABATE")));
    cds_Brincos.Close();
    cds_Brincos.Open();
    cds_Brincos.Locate(QStringLiteral("ID_REGISTRO_ABATE"), id);
}

// ------------------------------------------------------------ removal from the lot

void TF_ManutencaoBrincosDetalhe::b_ExcluiClick()
{
    // Behind the hidden button: only who may edit removes a registration.
    if (!context_.mayView())
        return;
    if (!cds_Brincos.Active() || cds_Brincos.IsEmpty())
        return;
    if (!yes(SequenceMoves::kConfirmaExclusao))
        return;
    cds_Brincos.Delete();
    cds_Brincos.Close();
    cds_Brincos.Open();
    // No row to move to: the lists of the removed one must go as well.
    if (cds_Brincos.IsEmpty()) {
        anomalies.Reopen(0);
        if (cds_OcorrenciaQualidade.Active())
            occurrences.RecarregaOcorrencias(0);
    }
}

void TF_ManutencaoBrincosDetalhe::cds_BrincosBeforeDelete(TDataSet &DataSet)
{
    if (!SequenceMoves::HasLinkedWeighing(DataSet))
        return;
    dialogs().MessageDlg(QString::fromUtf8(SequenceMoves::kPesagemRelacionada), TMsgDlgType::Warning,
                         TMsgDlgButtons::OK);
    throw EAbort();
}

void TF_ManutencaoBrincosDetalhe::cds_BrincosAfterDelete(TDataSet &)
{
    // A refusal restores the row and raises the database's message.
    cds_Brincos.ApplyUpdates(0);
}

// ------------------------------------------------------------ quality occurrences

QList<qint64> TF_ManutencaoBrincosDetalhe::markedRegistrations() const
{
    QList<qint64> marked;
    for (int row = 0; row < cxGridGTA->DisplayRowCount(); ++row) {
        if (cxGridGTA->RowValue(row, QStringLiteral("ETIQUETA")).toInt() == 1)
            marked << cxGridGTA->RowValue(row, QStringLiteral("ID_REGISTRO_ABATE")).toLongLong();
    }
    return marked;
}

void TF_ManutencaoBrincosDetalhe::RecarregaOcorrencias()
{
    occurrences.RecarregaOcorrencias(registrations.CurrentKey());
}

void TF_ManutencaoBrincosDetalhe::btnInserirOcorrenciasClick()
{
    if (!cds_OcorrenciaQualidade.Active())
        return;
    cds_OcorrenciaQualidade.Append();
    // The operator types into the new row at once (unless the copy question discarded it).
    if (cds_OcorrenciaQualidade.State() == TDataSetState::dsInsert)
        cxGridOcorrenciaQualidade->EditFirstCell();
}

void TF_ManutencaoBrincosDetalhe::btnSalvarOcorrenciaClick()
{
    occurrences.PostPending();
}

void TF_ManutencaoBrincosDetalhe::cds_OcorrenciaQualidadeAfterInsert(TDataSet &DataSet)
{
    try {
        OccurrenceRules::StartRow(DataSet, registrations.CurrentKey());
    } catch (...) {
        DataSet.Cancel();
        throw;
    }
    vInserindoEmMultiplosRegistrosOcorrencia = false;
    // The registrations stay put while the row is pending.
    cxGridGTA->setEnabled(false);
    Panel2->setEnabled(false);
    if (vInserindoVariasAnomalia || markedRegistrations().size() < 2)
        return;
    if (yes(OccurrenceRules::kGerarParaTodos)) {
        vInserindoEmMultiplosRegistrosOcorrencia = true;
        return;
    }
    DataSet.Cancel();
    throw EAbort();
}

void TF_ManutencaoBrincosDetalhe::cds_OcorrenciaQualidadeBeforePost(TDataSet &DataSet)
{
    vModoInsert = DataSet.State() == TDataSetState::dsInsert;
}

void TF_ManutencaoBrincosDetalhe::cds_OcorrenciaQualidadeAfterPost(TDataSet &)
{
    applyOccurrenceChanges(*this);
    if (vModoInsert && vInserindoEmMultiplosRegistrosOcorrencia)
        copyOccurrenceToMarked();
}

void TF_ManutencaoBrincosDetalhe::cds_OcorrenciaQualidadeAfterCancel(TDataSet &)
{
    freeRegistrations(*this);
}

void TF_ManutencaoBrincosDetalhe::cds_OcorrenciaQualidadeAfterDelete(TDataSet &)
{
    applyOccurrenceChanges(*this);
}

void TF_ManutencaoBrincosDetalhe::occurrenceLoopStarts(const char *text)
{
    lblEtiquetas->setText(QString::fromUtf8(text));
    lblEtiquetas->setVisible(true);
    Gauge1->setRange(0, std::max(0, cxGridGTA->DisplayRowCount() - 1));
    Gauge1->setValue(0);
    Gauge1->setVisible(true);
    cds_Brincos.DisableControls();
}

void TF_ManutencaoBrincosDetalhe::progressStep()
{
    Gauge1->setValue(Gauge1->value() + 1);
    lblEtiquetas->repaint();
    Gauge1->repaint();
    // The rest of the screen too, without taking the operator's input.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TF_ManutencaoBrincosDetalhe::occurrenceLoopEnds(double backTo)
{
    // Back where the operator was, then the screen as before, whatever failed.
    const auto restore = [this] {
        lblEtiquetas->setVisible(false);
        Gauge1->setVisible(false);
        cds_Brincos.EnableControls();
        repaint();
    };
    try {
        cds_Brincos.Locate(QStringLiteral("ID_REGISTRO_ABATE"), backTo);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

namespace {

// The grid's rows in display order: each registration and whether it is marked.
QList<QPair<qint64, bool>> gridRows(const TDBGrid &grid)
{
    QList<QPair<qint64, bool>> rows;
    for (int row = 0; row < grid.DisplayRowCount(); ++row)
        rows.append({grid.RowValue(row, QStringLiteral("ID_REGISTRO_ABATE")).toLongLong(),
                     grid.RowValue(row, QStringLiteral("ETIQUETA")).toInt() == 1});
    return rows;
}

} // namespace

void TF_ManutencaoBrincosDetalhe::copyOccurrenceToMarked()
{
    ClientDataSet &list = cds_OcorrenciaQualidade;
    const OccurrenceRules::Occurrence occurrence = OccurrenceRules::Current(list);
    id_registro_abate = double(registrations.CurrentKey());
    const double backTo = id_registro_abate;
    const QList<QPair<qint64, bool>> rows = gridRows(*cxGridGTA);
    CopyFailures failures;
    occurrenceLoopStarts(OccurrenceRules::kGerando);
    try {
        for (const auto &[id, marked] : rows) {
            if (marked && cds_Brincos.Locate(QStringLiteral("ID_REGISTRO_ABATE"), double(id)) &&
                !OccurrenceRules::HasSame(list, occurrence)) {
                vInserindoVariasAnomalia = true;
                try {
                    list.Append();
                    OccurrenceRules::FillCopy(list, id, occurrence);
                    list.Post();
                    RecarregaOcorrencias();
                } catch (const EAbort &) {
                    // A refusal has said what it had to.
                } catch (...) {
                    failures.Add(registrations.Current(QStringLiteral("SEQUENCIA_ABATE")), currentExceptionMessage());
                }
                // A copy that failed leaves nothing behind for the next one.
                const TDataSetState s = list.State();
                if (s == TDataSetState::dsInsert || s == TDataSetState::dsEdit)
                    list.Cancel();
                if (list.ChangeCount() > 0)
                    list.CancelUpdates();
                vInserindoVariasAnomalia = false;
            }
            progressStep();
        }
    } catch (...) {
        vInserindoVariasAnomalia = false;
        occurrenceLoopEnds(backTo);
        vInserindoEmMultiplosRegistrosOcorrencia = false;
        throw;
    }
    occurrenceLoopEnds(backTo);
    vInserindoEmMultiplosRegistrosOcorrencia = false;
    if (!failures.Empty())
        dialogs().MessageDlg(failures.Text(), TMsgDlgType::Error, TMsgDlgButtons::OK);
}

void TF_ManutencaoBrincosDetalhe::btnExcluirOcorrenciasClick()
{
    ClientDataSet &list = cds_OcorrenciaQualidade;
    if (!list.Active())
        return;
    // Asked also over an empty list: the deletion then says there is nothing to delete.
    if (markedRegistrations().size() < 2) {
        if (!yes(OccurrenceRules::kExcluirOcorrencia))
            return;
        occurrences.PostPending();
        list.Delete();
        RecarregaOcorrencias();
        return;
    }
    if (!yes(OccurrenceRules::kExcluirParaTodos))
        return;
    deleteOccurrenceFromMarked();
}

void TF_ManutencaoBrincosDetalhe::deleteOccurrenceFromMarked()
{
    ClientDataSet &list = cds_OcorrenciaQualidade;
    const OccurrenceRules::Occurrence occurrence = OccurrenceRules::Current(list);
    id_registro_abate = double(registrations.CurrentKey());
    const double backTo = id_registro_abate;
    const QList<QPair<qint64, bool>> rows = gridRows(*cxGridGTA);
    occurrenceLoopStarts(OccurrenceRules::kApagando);
    try {
        for (const auto &[id, marked] : rows) {
            if (marked && cds_Brincos.Locate(QStringLiteral("ID_REGISTRO_ABATE"), double(id)) &&
                OccurrenceRules::LocateSameCode(list, occurrence)) {
                list.Delete();
                RecarregaOcorrencias();
            }
            progressStep();
        }
    } catch (...) {
        occurrenceLoopEnds(backTo);
        throw;
    }
    occurrenceLoopEnds(backTo);
}
