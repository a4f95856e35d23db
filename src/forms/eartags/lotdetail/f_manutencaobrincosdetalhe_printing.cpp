// Carcass labels from the lot detail: the marks of the registration grid
// (one row, all, none, inverted) and the printing of the marked
// registrations through the print dialog.
#include "forms/eartags/lotdetail/f_manutencaobrincosdetalhe.h"

#include "data/errors.h"
#include "forms/base/dbgrid.h"
#include "forms/base/dialogs.h"
#include "forms/base/guard.h"
#include "forms/eartags/lotcontext.h"
#include "labels/f_mensagem.h"
#include "labels/f_visualizaetiqueta.h"
#include "labels/printerstatus.h"
#include "labels/zpl/zplrenderer.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <optional>

namespace {

const QString kEtiqueta = QStringLiteral("ETIQUETA");
const QString kCracha = QStringLiteral("CRACHA");

constexpr char kSemPermissao[] =
    "Atenção! Usuário sem permissão para imprimir Etiquetas através deste programa!\r"
    "Verifique as permissões do Usuário no Cadastro de Entidades Aba \"Permissões\" - \"Produção\"";
constexpr char kConfirmaImpressao[] = "Deseja imprimir a(s) etiqueta(s) do(s) registro(s) selecionado(s)?";
// The sentence, padded as the dialog's panel has always shown it.
constexpr char kSelecionePorta[] = "Selecione a porta da Impressora                 ";
constexpr char kNenhumMarcado[] = "É necessário selecionar o(s) registro(s) que deseja imprimir as etiquetas.";
constexpr char kGerandoEtiquetas[] = "Gerando Etiquetas";
constexpr char kSemEtiquetaNaSelecao[] =
    "Nenhuma etiqueta do registro selecionado corresponde às peças e bandas escolhidas.";

// The screen's gauge as the label writers drive it.
class GaugeProgress : public TLabelProgress {
public:
    explicit GaugeProgress(QProgressBar *gauge) : gauge_(gauge) {}
    void Start(int maximum, int position) override
    {
        gauge_->setMaximum(maximum);
        gauge_->setValue(position);
        gauge_->setVisible(true);
        gauge_->repaint();
    }
    void Advance(int by) override
    {
        gauge_->setValue(gauge_->value() + by);
        gauge_->repaint();
    }
    void Finish() override { gauge_->setVisible(false); }

private:
    QProgressBar *gauge_;
};

// After a run that stopped, the registrations again as stored, with the
// operator's marks and current row kept: the rows printed before the error
// show as printed, so a retry is not taken for a first printing.
void showStoredPrintState(TF_ManutencaoBrincosDetalhe &form)
{
    ClientDataSet &cds = form.cds_Brincos;
    if (!cds.Active())
        return;
    const QString key = QStringLiteral("ID_REGISTRO_ABATE");
    const int keyIndex = cds.FieldByName(key).Index();
    const int markIndex = cds.FieldByName(kEtiqueta).Index();
    QList<QVariant> marks;
    for (int row = 0; row < cds.RecordCount(); ++row)
        if (cds.RowValue(row, markIndex).toInt() == 1)
            marks << cds.RowValue(row, keyIndex);
    const qint64 current = form.registrations.CurrentKey();
    form.p_MarcouEtiqueta = false;
    form.RecarregaAnomalias();
    // The marks are the screen's own: put back in memory, as marking does.
    form.p_MarcouEtiqueta = true;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{form.p_MarcouEtiqueta};
    for (const QVariant &id : std::as_const(marks)) {
        if (!cds.Locate(key, id))
            continue;
        cds.Edit();
        cds.FieldByName(kEtiqueta).SetValue(1);
        cds.Post();
    }
    cds.Locate(key, double(current));
}

} // namespace

void TF_ManutencaoBrincosDetalhe::wirePrintingButtons()
{
    connectGuarded(b_SelecionarTodos, &QToolButton::clicked, this, &TF_ManutencaoBrincosDetalhe::b_SelecionarTodosClick);
    connectGuarded(b_DesmarcarTodos, &QToolButton::clicked, this, &TF_ManutencaoBrincosDetalhe::b_DesmarcarTodosClick);
    connectGuarded(b_InverterSelecao, &QToolButton::clicked, this, &TF_ManutencaoBrincosDetalhe::b_InverterSelecaoClick);
    connectGuarded(b_Imprime, &QToolButton::clicked, this, &TF_ManutencaoBrincosDetalhe::b_ImprimeClick);
    // A click on the mark toggles the row's field and posts the row itself;
    // the cell's own write is then not needed.
    cbEtiquetas->OnValidate = [this](TDBGridColumn &, QVariant &) {
        cbEtiquetasPropertiesEditValueChanged();
        throw EAbort();
    };
}

// ------------------------------------------------------------ marks

void TF_ManutencaoBrincosDetalhe::cbEtiquetasPropertiesEditValueChanged()
{
    cds_Brincos.Edit();
    TField &mark = cds_Brincos.FieldByName(kEtiqueta);
    mark.SetValue(mark.AsInteger() == 0 ? 1 : 0);
    cds_Brincos.Post();
}

void TF_ManutencaoBrincosDetalhe::marcaEtiquetas(MarkChange change)
{
    // A value still in a cell editor is saved as any edit is, with what
    // follows a save, before the marking skips it: the row then shows what
    // the database holds.
    cxGridGTA->PostEditor();
    if (registrations.Editing())
        cds_Brincos.Post();
    const int current = cds_Brincos.CurrentRow();
    p_MarcouEtiqueta = true;
    // The grid has no groups to expand; its rows as shown, hidden ones left out.
    QStringList crachas;
    for (int row = 0; row < cxGridGTA->DisplayRowCount(); ++row)
        crachas << cxGridGTA->RowValue(row, kCracha).toString();
    if (!crachas.isEmpty())
        cxGridGTA->FocusDisplayRow(0);
    // The first registration of each badge, found in one walk over the rows
    // (marking changes no badge and moves no row).
    const int crachaIndex = cds_Brincos.FieldByName(kCracha).Index();
    QHash<QString, int> firstOf;
    int firstWithout = -1;
    for (int row = 0; row < cds_Brincos.RowCount(); ++row) {
        const QVariant badge = cds_Brincos.RowValue(row, crachaIndex);
        if (badge.isNull()) {
            if (firstWithout < 0)
                firstWithout = row;
        } else if (!firstOf.contains(badge.toString())) {
            firstOf.insert(badge.toString(), row);
        }
    }
    cxGridGTA->BeginUpdate();
    try {
        for (const QString &cracha : std::as_const(crachas)) {
            const int row = cracha.isEmpty() ? firstWithout : firstOf.value(cracha, -1);
            if (row < 0)
                continue;
            cds_Brincos.GotoRow(row);
            cds_Brincos.Edit();
            TField &mark = cds_Brincos.FieldByName(kEtiqueta);
            switch (change) {
            case MarkChange::Mark: mark.SetValue(1); break;
            case MarkChange::Unmark: mark.SetValue(0); break;
            case MarkChange::Invert: mark.SetValue(mark.AsInteger() == 0 ? 1 : 0); break;
            }
            cds_Brincos.Post();
        }
        // The registration current before is current again: the anomaly and
        // occurrence lists, which the marking left alone, are still its own.
        if (current >= 0 && current < cds_Brincos.RowCount())
            cds_Brincos.GotoRow(current);
    } catch (...) {
        cxGridGTA->EndUpdate();
        p_MarcouEtiqueta = false;
        throw;
    }
    cxGridGTA->EndUpdate();
    p_MarcouEtiqueta = false;
}

void TF_ManutencaoBrincosDetalhe::b_SelecionarTodosClick()
{
    marcaEtiquetas(MarkChange::Mark);
}

void TF_ManutencaoBrincosDetalhe::b_DesmarcarTodosClick()
{
    marcaEtiquetas(MarkChange::Unmark);
}

void TF_ManutencaoBrincosDetalhe::b_InverterSelecaoClick()
{
    marcaEtiquetas(MarkChange::Invert);
}

// ------------------------------------------------------------ printing

void TF_ManutencaoBrincosDetalhe::b_ImprimeClick()
{
    if (!context_.mayPrintLabels()) {
        dialogs().OsMessageBox(QString::fromUtf8(kSemPermissao), QStringLiteral("Atenção"), TMessageBoxIcon::Warning,
                               TMsgDlgButtons::OK);
        return;
    }
    // A value still in a cell editor belongs to its row.
    cxGridGTA->PostEditor();
    if (dialogs().MessageDlg(QString::fromUtf8(kConfirmaImpressao), TMsgDlgType::Confirmation, TMsgDlgButtons::YesNo)
        != TModalResult::Yes)
        return;

    {
        TF_Mensagem7 dialog(this);
        dialog.SetMensagem(QString::fromUtf8(kSelecionePorta));
        dialog.ComboBox1->setVisible(true);
        dialog.p_manutencao = true;
        dialog.OnVisualizar = [this](TF_Mensagem7 &d) { VisualizaEtiqueta(d.PecasMarcadas(), d.BandasMarcadas()); };
        dialog.ShowModal();
        // Closed without OK: nothing is printed and the earlier choices stay.
        if (!dialog.vConfirmado)
            return;
        porta = dialog.porta;
    }
    repaint();

    struct Marked {
        QString cracha;
        QVariant idCarcacaPesagem;
        QVariant imprimiu;
    };
    QList<Marked> marked;
    for (int row = 0; row < cxGridGTA->DisplayRowCount(); ++row) {
        if (cxGridGTA->RowValue(row, kEtiqueta).toString() != QLatin1String("1"))
            continue;
        marked.append({cxGridGTA->DisplayText(row, kCracha), cxGridGTA->RowValue(row, QStringLiteral("ID_CARCACA_PESAGEM")),
                       cxGridGTA->RowValue(row, QStringLiteral("IMPRIMIU"))});
    }
    try {
        // A printer that cannot print stops the run before its first label.
        std::optional<labels::PrinterRun> run;
        if (!marked.isEmpty())
            run.emplace(porta);
        for (const Marked &m : std::as_const(marked))
            GeraEtiquetas(m.cracha, m.idCarcacaPesagem, m.imprimiu);
    } catch (...) {
        // The error is what the operator must read; a grid that cannot be
        // read again now stays as it was.
        try {
            showStoredPrintState(*this);
        } catch (...) {
        }
        throw;
    }

    if (marked.isEmpty()) {
        dialogs().MessageDlg(QString::fromUtf8(kNenhumMarcado), TMsgDlgType::Error, TMsgDlgButtons::OK);
        cxGridGTA->setFocus();
        throw EAbort();
    }
    // The new printed flags show, and every mark goes.
    RecarregaAnomalias();
}

void TF_ManutencaoBrincosDetalhe::GeraEtiquetas(const QString &cracha, const QVariant &idCarcacaPesagem,
                                                const QVariant &imprimiu)
{
    lblEtiquetas->setText(QString::fromUtf8(kGerandoEtiquetas));
    lblEtiquetas->setVisible(true);
    Gauge1->setVisible(true);
    repaint();
    const auto closing = [this] {
        lblEtiquetas->setVisible(false);
        Gauge1->setVisible(false);
    };

    lotdetail::LabelJob job;
    job.cracha = cracha;
    job.idCarcacaPesagem = idCarcacaPesagem;
    job.imprimiu = imprimiu.isNull() ? 0 : imprimiu.toInt();
    job.empresa = context_.company();
    job.dataAbate = context_.slaughterDate();
    job.porta = porta;
    GaugeProgress gauge(Gauge1);
    std::optional<QString> refusal;
    try {
        refusal = labelPrinting.GeraEtiquetas(job, &gauge);
    } catch (...) {
        closing();
        throw;
    }
    closing();
    if (refusal) {
        dialogs().MessageDlg(*refusal, TMsgDlgType::Warning, TMsgDlgButtons::OK);
        throw EAbort();
    }
}

void TF_ManutencaoBrincosDetalhe::VisualizaEtiqueta(const QList<int> &pecas, const QStringList &bandas)
{
    int row = 0;
    while (row < cxGridGTA->DisplayRowCount() && cxGridGTA->RowValue(row, kEtiqueta).toString() != QLatin1String("1"))
        ++row;
    if (row == cxGridGTA->DisplayRowCount()) {
        dialogs().MessageDlg(QString::fromUtf8(kNenhumMarcado), TMsgDlgType::Information, TMsgDlgButtons::OK);
        return;
    }
    lotdetail::LabelJob job;
    job.cracha = cxGridGTA->DisplayText(row, kCracha);
    job.idCarcacaPesagem = cxGridGTA->RowValue(row, QStringLiteral("ID_CARCACA_PESAGEM"));
    job.empresa = context_.company();
    job.dataAbate = context_.slaughterDate();
    const lotdetail::LabelPreview preview = labelPrinting.Visualiza(job, pecas, bandas);
    if (preview.refusal) {
        dialogs().MessageDlg(*preview.refusal, TMsgDlgType::Warning, TMsgDlgButtons::OK);
        return;
    }
    if (!preview.found) {
        dialogs().MessageDlg(QString::fromUtf8(kSemEtiquetaNaSelecao), TMsgDlgType::Information, TMsgDlgButtons::OK);
        return;
    }
    labels::zpl::ZplRenderer renderer(preview.dpi);
    QStringList problems;
    labels::zpl::loadLayoutGraphics(renderer.graphics(), preview.layout, &problems);
    const labels::zpl::RenderResult picture = renderer.render(preview.zpl);
    problems += picture.errors;
    TF_VisualizaEtiqueta window(this);
    window.SetEtiqueta(picture.image, preview.dpi, picture.skipped, problems);
    window.ShowModal();
}
