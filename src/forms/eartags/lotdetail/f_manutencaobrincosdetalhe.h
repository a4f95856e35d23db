#pragma once
// The lot detail: the slaughter registrations of one lot with their D.I.A.,
// ear tag, destinations, sex, age class and breed, and for the current
// registration its anomalies and quality occurrences. Opened from the lot
// browser, whose company, day, lot and rights it reads throughout.
#include "forms/base/baseforms.h"
#include "forms/eartags/lotdetail/anomalylist.h"
#include "forms/eartags/lotdetail/anomalyrules.h"
#include "forms/eartags/lotdetail/companyparameters.h"
#include "forms/eartags/lotdetail/labelprinting.h"
#include "forms/eartags/lotdetail/occurrencelist.h"
#include "forms/eartags/lotdetail/picklists.h"
#include "forms/eartags/lotdetail/registrationcatalogues.h"
#include "forms/eartags/lotdetail/registrationlist.h"
#include "forms/eartags/lotdetail/registrationrules.h"
#include "forms/eartags/lotdetail/sequencemoves.h"
#include "forms/eartags/lotdetail/traceabilitycodes.h"

class LotContext;
class QCloseEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTabWidget;
class TDBGrid;
class TDBGridColumn;
class TDBText;
class TvpDataControl;
class TvpPesquisa;

class TF_ManutencaoBrincosDetalhe : public TCF_Single_Form7 {
    Q_OBJECT

public:
    // The lot is the context's current lot row at construction. The context
    // (the lot browser, or whatever stands for it) must outlive the screen.
    explicit TF_ManutencaoBrincosDetalhe(LotContext &context, QWidget *parent = nullptr);
    ~TF_ManutencaoBrincosDetalhe() override;

    // What the screen's data sets belong to; the components below are theirs.
    RegistrationList registrations;
    PickLists pickLists;
    RegistrationCatalogues catalogues;
    CompanyParameters parameters;
    TraceabilityCodes traceabilityCodes;
    AnomalyList anomalies;
    OccurrenceList occurrences;
    // The rules a registration's post goes through.
    lotdetail::RegistrationRules rules;

    TQuery &Q_Brincos = registrations.Q_Brincos;
    TDataSetProvider &dsp_Brincos = registrations.dsp_Brincos;
    ClientDataSet &cds_Brincos = registrations.cds_Brincos;
    TDataSource &ds_Brincos = registrations.ds_Brincos;
    TQuery &Q_Dia = pickLists.Q_Dia;
    ClientDataSet &cds_Dia = pickLists.cds_Dia;
    TDataSource &ds_Dia = pickLists.ds_Dia;
    TQuery &Q_NumeroBrinco = pickLists.Q_NumeroBrinco;
    ClientDataSet &cds_NumeroBrinco = pickLists.cds_NumeroBrinco;
    TDataSource &ds_NumeroBrinco = pickLists.ds_NumeroBrinco;
    ClientDataSet &CDS_Tipificacao = catalogues.CDS_Tipificacao;
    ClientDataSet &CDS_TipificacaoB = catalogues.CDS_TipificacaoB;
    ClientDataSet &cdsIdade = catalogues.cdsIdade;
    ClientDataSet &CDS_Raca = catalogues.CDS_Raca;
    TQuery &Q_Parametros = parameters.Q_Parametros;
    TQuery &Q_ParametrosCompraGado = parameters.Q_ParametrosCompraGado;
    TQuery &Q_Grf = parameters.Q_Grf;
    TQuery &Q_SiglaRastreabilidade = traceabilityCodes.Q_SiglaRastreabilidade;
    ClientDataSet &cds_HistoricoAnomalia = anomalies.cds_HistoricoAnomalia;
    ClientDataSet &cdsPontoControle = anomalies.cdsPontoControle;
    ClientDataSet &cds_OcorrenciaQualidade = occurrences.cds_OcorrenciaQualidade;
    ClientDataSet &cds_Ocorrencia = occurrences.cds_Ocorrencia;

    // Tool strip.
    QToolButton *B_CarregarGRF = nullptr;

    // Header: the browser's lot.
    TDBText *lblSequencia = nullptr;
    TDBText *lblPecuarista = nullptr;
    TDBText *lblPropriedadeRural = nullptr;
    QLabel *lblEtiquetas = nullptr;
    QProgressBar *Gauge1 = nullptr;
    QLineEdit *Edit1 = nullptr;

    // Registrations.
    QGroupBox *GroupBoxSequencia = nullptr;
    TDBGrid *cxGridGTA = nullptr;
    TDBGridColumn *cbEtiquetas = nullptr;
    TDBGridColumn *DTVGtaSEQUENCIA_ABATE = nullptr;
    TDBGridColumn *DTVGtaNUMERO_DIA = nullptr;
    TDBGridColumn *DTVGtaNUMERO_BRINCO = nullptr;
    TDBGridColumn *grdTipificacaoA = nullptr;
    TDBGridColumn *grdTipificacaoB = nullptr;
    TDBGridColumn *DTVGtaSITUACAO = nullptr;
    TDBGridColumn *DTVGtaColumn1 = nullptr;
    TDBGridColumn *DTVGtaColumn2 = nullptr;
    TDBGridColumn *DTVGtaID_RACA = nullptr;
    TDBGridColumn *DTVGtaCRACHA = nullptr;
    QWidget *Panel2 = nullptr;
    QToolButton *b_Exclui = nullptr;
    QToolButton *b_SelecionarTodos = nullptr;
    QToolButton *b_DesmarcarTodos = nullptr;
    QToolButton *b_InverterSelecao = nullptr;
    QToolButton *b_Imprime = nullptr;
    QToolButton *b_AdiantaSeq = nullptr;
    QToolButton *b_RetardaSeq = nullptr;

    // Anomalies and quality occurrences of the current registration.
    QTabWidget *PageControl1 = nullptr;
    QWidget *tabAnomalias = nullptr;
    QWidget *tabOcorrencias = nullptr;
    TDBGrid *cxGrid1 = nullptr;
    TDBGridColumn *cxGrid1DBTableView1PontoControle = nullptr;
    TDBGridColumn *grdBanda = nullptr;
    TDBGridColumn *cxGrid1DBTableView1Column1 = nullptr;
    TDBGridColumn *cxGrid1DBTableView1Column2 = nullptr;
    TDBGridColumn *cxGrid1DBTableView1Column3 = nullptr;
    QWidget *Panel4 = nullptr;
    QToolButton *b_adicionaAnomalia = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QToolButton *b_excluiAnomalia = nullptr;
    TDBGrid *cxGridOcorrenciaQualidade = nullptr;
    QWidget *Panel5 = nullptr;
    QToolButton *btnInserirOcorrencias = nullptr;
    QToolButton *btnSalvarOcorrencia = nullptr;
    QToolButton *btnExcluirOcorrencias = nullptr;

    // Form state.
    int vVersaoRastreabilidade = 0;
    QString vTipoSequenciaAbate;
    bool vAtualizarHistoricoAnomalia = false;
    bool p_MarcouEtiqueta = false;
    QString vUltimoPontoControle;
    double id_registro_abate = 0;
    TSiglaRastreabilidade SiglaRastreabilidade;
    bool vInserindoVariasAnomalia = false;
    bool vInserindoEmMultiplosRegistrosAnomalias = false;
    bool vInserindoEmMultiplosRegistrosOcorrencia = false;

    // The pick lists again, seen from the current registration.
    void RecarregaListasDiaBrinco();
    void CarregaSiglaRastreabilidade(const QVariant &idDestinoAbate);

    void cds_BrincosAfterScroll(TDataSet &DataSet);
    void cds_BrincosBeforeClose(TDataSet &DataSet);
    void DTVGtaNUMERO_DIAPropertiesInitPopup();
    void DTVGtaNUMERO_BRINCOPropertiesInitPopup();
    void PageControl1Change();
    void B_SairClick() override;
    // Whether the screen may close; asks about a pending registration edit.
    bool FormCloseQuery();

    // The registration editing rules: a post without relevant change stays
    // in memory; any other is checked, written, applied and followed by the
    // reloads. A refused post shows its message and aborts silently.
    bool RegistroFoiAlterado(TDataSet &DataSet) const;
    void cds_BrincosBeforePost(TDataSet &DataSet);
    void cds_BrincosAfterPost(TDataSet &DataSet);
    void cds_BrincosAfterInsert(TDataSet &DataSet);
    // A row the database refuses: every pending change is dropped, the row
    // read again and the database's message raised.
    void cds_BrincosReconcileError(ClientDataSet &DataSet, const EUpdateError &E, TUpdateKind UpdateKind,
                                   TReconcileAction &Action);
    // The registrations again at the remembered one (unless labels are being
    // marked), and the current registration's anomalies.
    void RecarregaAnomalias();

    // The "Anomalias" tab: adding, saving, copying to the marked
    // registrations and removing anomalies of the current registration.
    lotdetail::AnomalyRules anomalyRules;
    TvpPesquisa *vpPesquisa2 = nullptr;
    // The anomaly or occurrence save in progress is an insert.
    bool vModoInsert = false;
    // Scratch copy of the anomaly a multi-registration loop works with.
    std::unique_ptr<TMotivoDesclassificacao> MotivoDesclassificacao;
    void wireAnomalyButtons();
    void b_adicionaAnomaliaClick();
    void SpeedButton1Click();
    void b_excluiAnomaliaClick();
    bool VariosRegistrosMarcados() const;
    void cds_HistoricoAnomaliaAfterInsert(TDataSet &DataSet);
    void cds_HistoricoAnomaliaBeforePost(TDataSet &DataSet);
    void cds_HistoricoAnomaliaAfterPost(TDataSet &DataSet);
    void cds_HistoricoAnomaliaAfterCancel(TDataSet &DataSet);
    void cds_HistoricoAnomaliaBeforeDelete(TDataSet &DataSet);
    void cds_HistoricoAnomaliaAfterDelete(TDataSet &DataSet);
    void cxGrid1PontoControleValueChanged();
    void cxGrid1MotivoValueChanged();
    void cxGrid1MotivoButtonClick();
    void vpPesquisa2Click();
    // Removes the current anomaly row of the current registration.
    void ExcluiAnomaliaAtual();

private:
    struct MarkedRegistration {
        int displayRow = 0;
        double id = 0;
        QString sequencia;
    };
    QList<MarkedRegistration> registrosMarcados() const;
    lotdetail::AnomalyOwner anomalyOwner() const;
    void prepareAnomalyRules();
    void buscaResultadoAnomalia(const QString &motivo);
    void showAnomalyRefusal(const lotdetail::AnomalyRefusal &refusal);
    void startAnomalyProgress(const QString &text);
    void closeAnomalyProgress();
    void copiaAnomaliaParaMarcados();
    void excluiAnomaliaDosMarcados();
    // The removal checks already ran for the row being deleted.
    bool removalChecked_ = false;
    TMotivoDesclassificacao deleted_;

public:

    LotContext &Context() const { return context_; }

    // Sequence moves, removal from the lot and the quality occurrences.
    lotdetail::SequenceMoves sequenceMoves;
    TQuery &Q_AdiantaSequencia = sequenceMoves.Q_AdiantaSequencia;
    TQuery &Q_RetardaSequencia = sequenceMoves.Q_RetardaSequencia;
    void b_AdiantaSeqClick();
    void b_RetardaSeqClick();
    void b_ExcluiClick();
    void cds_BrincosBeforeDelete(TDataSet &DataSet);
    void cds_BrincosAfterDelete(TDataSet &DataSet);
    void btnInserirOcorrenciasClick();
    void btnSalvarOcorrenciaClick();
    void btnExcluirOcorrenciasClick();
    void cds_OcorrenciaQualidadeAfterInsert(TDataSet &DataSet);
    void cds_OcorrenciaQualidadeBeforePost(TDataSet &DataSet);
    void cds_OcorrenciaQualidadeAfterPost(TDataSet &DataSet);
    void cds_OcorrenciaQualidadeAfterCancel(TDataSet &DataSet);
    void cds_OcorrenciaQualidadeAfterDelete(TDataSet &DataSet);
    // The current registration's occurrences, then the occurrence codes.
    void RecarregaOcorrencias();
    // The marked registrations' keys, in display order.
    QList<qint64> markedRegistrations() const;
    void wireMoveAndOccurrenceButtons();
    void unwireMoveAndOccurrenceEvents();
    // "&Carregar GRF": the GRF packages of the company's label layout.
    void wireGrfButton();
    void B_CarregarGRFClick();
    void moveSequence(lotdetail::SequenceMove move);
    // Posts a pending registration edit with the full rules; false when the
    // post was refused or its write did not happen.
    bool postPendingRegistration();
    void occurrenceLoopStarts(const char *text);
    // One grid row of a copy or removal loop done: the gauge steps and the
    // screen repaints.
    void progressStep();
    void occurrenceLoopEnds(double backTo);
    void copyOccurrenceToMarked();
    void deleteOccurrenceFromMarked();

    // Carcass labels: the marks of the registration grid and their printing.
    lotdetail::LabelPrinting labelPrinting{parameters};
    TQuery &Q_SQL = labelPrinting.Q_SQL;
    // The port chosen in the print dialog; empty until its first OK.
    QString porta;
    void wirePrintingButtons();
    void cbEtiquetasPropertiesEditValueChanged();
    void b_SelecionarTodosClick();
    void b_DesmarcarTodosClick();
    void b_InverterSelecaoClick();
    void b_ImprimeClick();
    // The labels of one marked row; a refusal of the company's label
    // parameters shows its warning and aborts silently.
    void GeraEtiquetas(const QString &cracha, const QVariant &idCarcacaPesagem, const QVariant &imprimiu);
    // "Visualizar" of the print dialog: the first label of the first marked
    // row with the dialog's pieces and bands; nothing is sent or written.
    void VisualizaEtiqueta(const QList<int> &pecas, const QStringList &bandas);
    enum class MarkChange { Mark, Unmark, Invert };
    void marcaEtiquetas(MarkChange change);

protected:
    void FormCreate() override;
    void FormShow() override;
    void closeEvent(QCloseEvent *event) override;
    // Unlike the other screens, this one may be resized and maximized.
    void showEvent(QShowEvent *event) override;

private:
    void buildHeader(QWidget *parent);
    void buildRegistrationGrid(QWidget *parent);
    void buildTabs(QWidget *parent);
    void openRegistrations();
    void applyRights();
    void applyBandMode();
    QVariant lotField(const char *field) const;
    // The browser's lot as the rules read it, and the rules' settings as they stand.
    lotdetail::LotRow currentLot() const;
    void prepareRules();

    LotContext &context_;

public:
    // The record control, with the registration entry window as its detail
    // form; no data set and no buttons are given to it here. Declared last:
    // its window lets go of ds_Brincos before the data sets go.
    std::unique_ptr<TvpDataControl> vpDataControl1;
};
