/*
 * Builds and drives the screen that edits the slaughter registrations of one lot, with the
 * anomalies and quality occurrences of the current registration in two tabs below. The constructor
 * lays out the widgets and hooks the data set events; FormShow then opens the data and sets
 * columns, tabs and buttons by company parameters and rights. Scrolling to another registration
 * reloads both tabs. Saving goes through cds_BrincosBeforePost, where the rules may refuse the
 * row, and cds_BrincosAfterPost, which applies it to the database and reloads what depends on it.
 * Two flags steer this: vAtualizarHistoricoAnomalia mutes the scroll and save handlers, and
 * p_MarcouEtiqueta keeps the registration set from being reopened.
 */
#include "forms/eartags/lotdetail/f_manutencaobrincosdetalhe.h"

#include "data/errors.h"
#include "data/helpers.h"
#include "forms/base/dbcontrols.h"
#include "forms/base/dbgrid.h"
#include "forms/base/dialogs.h"
#include "forms/base/guard.h"
#include "forms/base/icons.h"
#include "forms/base/vpdatacontrol.h"
#include "forms/eartags/lotcontext.h"
#include "forms/eartags/lotdetail/f_manutencaobrincosdetalheitem.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const char *kHeaderStyle = "color: #000080; font-weight: bold;";

// A flat icon button of the side panels: the hint says what it does.
QToolButton *panelButton(QWidget *panel, const QString &name, const QString &hint, QStyle::StandardPixmap icon)
{
    auto *b = new QToolButton(panel);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setIcon(moduleIcon(icon));
    b->setIconSize(QSize(16, 16));
    b->setAutoRaise(true);
    b->setFixedSize(26, 26);
    // A click leaves the keyboard focus where it was, so pressing a panel button does not by
    // itself take the focus from a cell being edited.
    b->setFocusPolicy(Qt::NoFocus);
    // Needs the layout that buttonPanel made; the buttons stack from top to bottom in the order of
    // the calls.
    panel->layout()->addWidget(b);
    return b;
}

// The fixed width of 30 is the 26 pixels of a panelButton plus the side margins of 2 and 2; a
// wider button needs both numbers changed.
QWidget *buttonPanel(const QString &name, QWidget *parent)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(name);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(2);
    panel->setFixedWidth(30);
    return panel;
}

// To be called after the last panelButton: the stretch takes the spare height and keeps the
// buttons at the top, and a button added later would land below it. The cast holds because
// buttonPanel gives its panels a QVBoxLayout.
void finishPanel(QWidget *panel)
{
    static_cast<QVBoxLayout *>(panel->layout())->addStretch(1);
}

// Returns the address of the column held by the grid. Members such as cbEtiquetas keep that
// address while further columns are added, so AddColumn must not move the existing ones.
TDBGridColumn *column(TDBGrid *grid, const char *field, const char *caption, int width,
                      TDBGridColumnKind kind = TDBGridColumnKind::Text)
{
    TDBGridColumn &c = grid->AddColumn(QLatin1String(field), kind);
    // Captions carry accents and are read as UTF-8; the field names are plain ASCII, for which
    // Latin-1 is enough.
    c.Caption = QString::fromUtf8(caption);
    c.Width = width;
    return &c;
}

void hiddenColumn(TDBGrid *grid, const char *field)
{
    grid->AddColumn(QLatin1String(field)).Visible = false;
}

} // namespace

TF_ManutencaoBrincosDetalhe::TF_ManutencaoBrincosDetalhe(LotContext &context, QWidget *parent)
    : TCF_Single_Form7(parent), context_(context)
{
    setObjectName(QStringLiteral("F_ManutencaoBrincosDetalhe"));
    setWindowTitle(QStringLiteral("Consulta de Rastreabilidade Detalhe"));

    // With no current lot row lotField gives an empty value, and the lot is then set to 0.
    registrations.SetLot(lotField("ID_LOTE_ABATE").toLongLong());
    // The handlers capture this screen, so they are hooked before the first opening in FormShow
    // and emptied again in the destructor.
    cds_Brincos.AfterScroll = [this](TDataSet &d) { cds_BrincosAfterScroll(d); };
    cds_Brincos.BeforeClose = [this](TDataSet &d) { cds_BrincosBeforeClose(d); };
    cds_Brincos.BeforePost = [this](TDataSet &d) { cds_BrincosBeforePost(d); };
    cds_Brincos.AfterPost = [this](TDataSet &d) { cds_BrincosAfterPost(d); };
    cds_Brincos.AfterInsert = [this](TDataSet &d) { cds_BrincosAfterInsert(d); };
    cds_Brincos.OnReconcileError = [this](ClientDataSet &d, const EUpdateError &e, TUpdateKind k, TReconcileAction &a) {
        cds_BrincosReconcileError(d, e, k, a);
    };

    B_CarregarGRF = AddToolButton(QStringLiteral("B_CarregarGRF"), QStringLiteral("&Carregar GRF"),
                                  QStringLiteral("Carregar GRF"), moduleIcon(QStyle::SP_DialogOpenButton));
    B_CarregarGRF->setMinimumWidth(90);

    // The layout must exist before the build methods run: each adds its part through
    // parent->layout(), and the order of the three calls is the order from top to bottom.
    auto *layout = new QVBoxLayout(ClientArea());
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    buildHeader(ClientArea());
    buildRegistrationGrid(ClientArea());
    buildTabs(ClientArea());

    // Connected only after buildTabs, because QTabWidget emits currentChanged when its first tab
    // is added and the handler would then run on a half-built screen.
    connectGuarded(PageControl1, &QTabWidget::currentChanged, this, &TF_ManutencaoBrincosDetalhe::PageControl1Change);

    // Client area 990 x 615 under the strip; the width follows the rights on
    // show. A big lot needs room: the window resizes and maximizes, and the
    // registration grid and the tabs grow with it.
    resize(990, 615 + Panel_ToolBar->sizeHint().height());
    // Qt hides a visible window when its flags change, so the flags are set here, before the first
    // show.
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    setSizeGripEnabled(true);
    // The wiring comes after the build methods because it needs the buttons they create.
    wireMoveAndOccurrenceButtons();
    wireAnomalyButtons();
    wireGrfButton();
    wirePrintingButtons();

    // The detail form is made by this factory and receives this screen by reference, so it must
    // not outlive the screen.
    vpDataControl1 = std::make_unique<TvpDataControl>(this);
    vpDataControl1->SetFormDetail(
        [this](QWidget *p) -> TCF_Global_Form7 * { return new TF_ManutencaoBrincosDetalheItem(*this, p); });
}

// Members are destroyed after this body ends and the child widgets later still, by the base class.
// The handlers are emptied here so that a close during that time cannot call into a screen already
// partly gone.
TF_ManutencaoBrincosDetalhe::~TF_ManutencaoBrincosDetalhe()
{
    // Closing the data sets runs their handlers, which read the screen.
    cds_Brincos.AfterScroll = nullptr;
    cds_Brincos.BeforeClose = nullptr;
    cds_Brincos.BeforePost = nullptr;
    cds_Brincos.AfterPost = nullptr;
    cds_Brincos.AfterInsert = nullptr;
    cds_Brincos.OnReconcileError = nullptr;
    unwireMoveAndOccurrenceEvents();
}

void TF_ManutencaoBrincosDetalhe::buildHeader(QWidget *parent)
{
    auto *header = new QWidget(parent);
    header->setObjectName(QStringLiteral("Panel1"));
    auto *grid = new QGridLayout(header);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(2);
    // Each line holds the address of the member that is to receive its widget, and the loop fills
    // it through r.text: the second line, for example, makes the PECUARISTA text and stores it in
    // lblPecuarista. One more header field is one more line here.
    const struct {
        const char *caption;
        const char *field;
        TDBText **text;
        const char *name;
    } rows[] = {
        {"Sequência:", "SEQUENCIA", &lblSequencia, "lblSequencia"},
        {"Pecuarista:", "PECUARISTA", &lblPecuarista, "lblPecuarista"},
        {"Propriedade Rural:", "PROPRIEDADE_RURAL", &lblPropriedadeRural, "lblPropriedadeRural"},
    };
    int row = 0;
    for (const auto &r : rows) {
        auto *caption = new QLabel(QString::fromUtf8(r.caption), header);
        grid->addWidget(caption, row, 0, Qt::AlignRight);
        auto *text = new TDBText(header);
        text->setObjectName(QLatin1String(r.name));
        text->setStyleSheet(QLatin1String(kHeaderStyle));
        // Bound to the context's own lot row rather than a copy, so the header shows the same row
        // that lotField reads.
        text->SetDataSource(&context_.lotRow());
        text->SetDataField(QLatin1String(r.field));
        grid->addWidget(text, row, 1);
        *r.text = text;
        ++row;
    }
    // The texts take the spare width, which keeps the label and the progress bar of column 2 at
    // the right edge.
    grid->setColumnStretch(1, 1);

    // Label printing shows its progress here.
    lblEtiquetas = new QLabel(QStringLiteral("Gerando Etiquetas"), header);
    lblEtiquetas->setObjectName(QStringLiteral("lblEtiquetas"));
    lblEtiquetas->setVisible(false);
    grid->addWidget(lblEtiquetas, 0, 2);
    Gauge1 = new QProgressBar(header);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setVisible(false);
    Gauge1->setFixedWidth(300);
    grid->addWidget(Gauge1, 1, 2);
    // The motive search's return edit; never shown.
    Edit1 = new QLineEdit(QStringLiteral("."), header);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setVisible(false);
    parent->layout()->addWidget(header);
}

void TF_ManutencaoBrincosDetalhe::buildRegistrationGrid(QWidget *parent)
{
    GroupBoxSequencia = new QGroupBox(QStringLiteral("Sequência de Abate"), parent);
    GroupBoxSequencia->setObjectName(QStringLiteral("GroupBoxSequencia"));
    auto *box = new QHBoxLayout(GroupBoxSequencia);
    box->setContentsMargins(4, 4, 4, 4);
    box->setSpacing(2);

    cxGridGTA = new TDBGrid(GroupBoxSequencia);
    cxGridGTA->setObjectName(QStringLiteral("cxGridGTA"));
    cxGridGTA->SetDataSource(&ds_Brincos);
    // Editing is switched on by the rights when the screen shows.
    cxGridGTA->SetReadOnly(true);
    cxGridGTA->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);

    // A blank caption: an empty one would fall back to the field's name.
    cbEtiquetas = column(cxGridGTA, "ETIQUETA", " ", 31, TDBGridColumnKind::CheckBox);
    // ETIQUETA holds the tick as the number 1 or 0, not as a boolean.
    cbEtiquetas->ValueChecked = 1;
    cbEtiquetas->ValueUnchecked = 0;
    cbEtiquetas->Alignment = Qt::AlignCenter;
    cbEtiquetas->Sortable = false;
    cbEtiquetas->ImmediatePost = true;
    DTVGtaSEQUENCIA_ABATE = column(cxGridGTA, "SEQUENCIA_ABATE", "Seq.", 49);
    DTVGtaSEQUENCIA_ABATE->ReadOnly = true;

    // Both pick lists offer only values free in the lot: the other rows'
    // values are shown as they are.
    DTVGtaNUMERO_DIA = column(cxGridGTA, "NUMERO_DIA", "Número DIA", 123, TDBGridColumnKind::Lookup);
    DTVGtaNUMERO_DIA->ListDataSet = &cds_Dia;
    // Key and shown field are the same, so the cell stores the D.I.A. number itself and not the ID
    // of a record.
    DTVGtaNUMERO_DIA->KeyField = QStringLiteral("NUMERO_DIA");
    DTVGtaNUMERO_DIA->ListField = QStringLiteral("NUMERO_DIA");
    DTVGtaNUMERO_DIA->ShowUnlistedKey = true;
    // The list is read again each time it drops down, so numbers used since the last reload are no
    // longer offered.
    DTVGtaNUMERO_DIA->OnBeforeDropDown = [this](TDBGridColumn &) { DTVGtaNUMERO_DIAPropertiesInitPopup(); };
    DTVGtaNUMERO_BRINCO = column(cxGridGTA, "NUMERO_BRINCO", "Brinco", 124, TDBGridColumnKind::Lookup);
    DTVGtaNUMERO_BRINCO->ListDataSet = &cds_NumeroBrinco;
    // The ear tag list also names its field NUMERO_DIA, although the grid column it fills is
    // NUMERO_BRINCO; both lines must follow the list's name.
    DTVGtaNUMERO_BRINCO->KeyField = QStringLiteral("NUMERO_DIA");
    DTVGtaNUMERO_BRINCO->ListField = QStringLiteral("NUMERO_DIA");
    DTVGtaNUMERO_BRINCO->ShowUnlistedKey = true;
    DTVGtaNUMERO_BRINCO->OnBeforeDropDown = [this](TDBGridColumn &) { DTVGtaNUMERO_BRINCOPropertiesInitPopup(); };

    // Also the only destination column on show when the company does not work per band;
    // applyBandMode then shortens its caption to "Destino".
    grdTipificacaoA = column(cxGridGTA, "ID_TIPIFICACAO", "Destino Banda A", 133, TDBGridColumnKind::Lookup);
    grdTipificacaoA->ListDataSet = &CDS_Tipificacao;
    grdTipificacaoA->KeyField = QStringLiteral("ID_TIPIFICACAO_GADO");
    grdTipificacaoA->ListField = QStringLiteral("DESCRICAO_TIPIFICACAO");
    grdTipificacaoA->ListCaption = QString::fromUtf8("Descrição");
    grdTipificacaoA->ImmediatePost = true;
    grdTipificacaoB = column(cxGridGTA, "ID_TIPIFICACAO_B", "Destino Banda B", 140, TDBGridColumnKind::Lookup);
    grdTipificacaoB->ListDataSet = &CDS_TipificacaoB;
    grdTipificacaoB->KeyField = QStringLiteral("ID_TIPIFICACAO_GADO");
    grdTipificacaoB->ListField = QStringLiteral("DESCRICAO_TIPIFICACAO");
    grdTipificacaoB->ListCaption = QString::fromUtf8("Descrição");
    grdTipificacaoB->ImmediatePost = true;
    DTVGtaSITUACAO = column(cxGridGTA, "SITUACAO", "Situação", 91);
    DTVGtaSITUACAO->ReadOnly = true;
    // The three keys stay available as grid columns without being shown to the operator.
    hiddenColumn(cxGridGTA, "ID_LOTE_ABATE");
    hiddenColumn(cxGridGTA, "ID_ORDEM_COMPRA_GADO");
    hiddenColumn(cxGridGTA, "ID_REGISTRO_ABATE");
    DTVGtaColumn1 = column(cxGridGTA, "SEXO", "Sexo", 42, TDBGridColumnKind::Combo);
    DTVGtaColumn1->Items = {{QStringLiteral("M"), QStringLiteral("M")}, {QStringLiteral("F"), QStringLiteral("F")}};
    DTVGtaColumn2 = column(cxGridGTA, "ID_IDADE", "Idade", 116, TDBGridColumnKind::Lookup);
    DTVGtaColumn2->ListDataSet = &cdsIdade;
    DTVGtaColumn2->KeyField = QStringLiteral("ID_IDADE");
    DTVGtaColumn2->ListField = QStringLiteral("DESCRICAO");
    DTVGtaColumn2->ListCaption = QString::fromUtf8("Descrição");
    DTVGtaID_RACA = column(cxGridGTA, "ID_RACA", "Raça", 107, TDBGridColumnKind::Lookup);
    DTVGtaID_RACA->ListDataSet = &CDS_Raca;
    DTVGtaID_RACA->KeyField = QStringLiteral("ID_RACA");
    DTVGtaID_RACA->ListField = QStringLiteral("DESCRICAO");
    DTVGtaID_RACA->ListCaption = QString::fromUtf8("Descrição");
    DTVGtaCRACHA = &cxGridGTA->AddColumn(QStringLiteral("CRACHA"));
    DTVGtaCRACHA->Visible = false;
    // On a narrower form the descriptions give way, never the numbers.
    for (TDBGridColumn *c : {cbEtiquetas, DTVGtaSEQUENCIA_ABATE, DTVGtaNUMERO_DIA, DTVGtaNUMERO_BRINCO, DTVGtaColumn1})
        c->KeepWidth = true;
    // Called once the columns are defined; applyRights and applyBandMode call it again after
    // changing what is visible or a caption.
    cxGridGTA->UpdateColumns();
    cxGridGTA->ShrinkToFit = true;
    cxGridGTA->SetFitColumns(true);
    box->addWidget(cxGridGTA, 1);

    Panel2 = buttonPanel(QStringLiteral("Panel2"), GroupBoxSequencia);
    b_Exclui = panelButton(Panel2, QStringLiteral("b_Exclui"), QStringLiteral("Exclui DIA do Lote."), QStyle::SP_TrashIcon);
    b_SelecionarTodos = panelButton(Panel2, QStringLiteral("b_SelecionarTodos"), QStringLiteral("Selecionar Todos"),
                                    QStyle::SP_DialogApplyButton);
    b_DesmarcarTodos = panelButton(Panel2, QStringLiteral("b_DesmarcarTodos"), QStringLiteral("Desmarcar Todos"),
                                   QStyle::SP_DialogCancelButton);
    b_InverterSelecao = panelButton(Panel2, QStringLiteral("b_InverterSelecao"), QStringLiteral("Inverter Seleção"),
                                    QStyle::SP_BrowserReload);
    b_Imprime = panelButton(Panel2, QStringLiteral("b_Imprime"), QStringLiteral("Imprime Etiquetas."),
                            QStyle::SP_FileDialogDetailedView);
    b_AdiantaSeq = panelButton(Panel2, QStringLiteral("b_AdiantaSeq"),
                               QStringLiteral("Adianta Ordem de Abate do Lote Selecinado"), QStyle::SP_ArrowUp);
    b_RetardaSeq = panelButton(Panel2, QStringLiteral("b_RetardaSeq"),
                               QStringLiteral("Retarda a Sequência de Abate do Lote Selecionado"), QStyle::SP_ArrowDown);
    finishPanel(Panel2);
    box->addWidget(Panel2);
    parent->layout()->addWidget(GroupBoxSequencia);
    // The 3 here stands against the 2 given to the tabs in buildTabs: of 500 pixels to share,
    // about 300 go to the registrations and 200 to the tabs. The cast relies on the QVBoxLayout
    // made in the constructor.
    static_cast<QVBoxLayout *>(parent->layout())->setStretchFactor(GroupBoxSequencia, 3);
}

void TF_ManutencaoBrincosDetalhe::buildTabs(QWidget *parent)
{
    PageControl1 = new QTabWidget(parent);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    tabAnomalias = new QWidget(PageControl1);
    tabAnomalias->setObjectName(QStringLiteral("tabAnomalias"));
    auto *anomalyLayout = new QHBoxLayout(tabAnomalias);
    anomalyLayout->setContentsMargins(2, 2, 2, 2);
    cxGrid1 = new TDBGrid(tabAnomalias);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->SetDataSource(&anomalies.ds_HistoricoAnomalia);
    // Editable for operators who may edit (applyRights).
    cxGrid1->SetReadOnly(true);
    cxGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // Shown only when the company uses REBAIXAMENTO_PROCEDENCIA; FormShow decides that.
    cxGrid1DBTableView1PontoControle = column(cxGrid1, "PONTO_CONTROLE", "Ponto Controle", 150, TDBGridColumnKind::Lookup);
    cxGrid1DBTableView1PontoControle->ListDataSet = &cdsPontoControle;
    cxGrid1DBTableView1PontoControle->KeyField = QStringLiteral("PONTO_CONTROLE");
    cxGrid1DBTableView1PontoControle->ListField = QStringLiteral("DESCRICAO");
    cxGrid1DBTableView1PontoControle->ListCaption = QString::fromUtf8("Descrição");
    grdBanda = column(cxGrid1, "BANDA", "Banda", 60, TDBGridColumnKind::Combo);
    grdBanda->Items = {{QStringLiteral("AB"), QStringLiteral("AB")},
                       {QStringLiteral("A"), QStringLiteral("A")},
                       {QStringLiteral("B"), QStringLiteral("B")}};
    cxGrid1DBTableView1Column1 =
        column(cxGrid1, "MOTIVO_DESCLASSIFICACAO", "Motivo Desclassificação", 220, TDBGridColumnKind::ButtonEdit);
    cxGrid1DBTableView1Column1->UpperCase = true;
    // Its search button is reachable on stored rows too; the save refuses changing them.
    cxGrid1DBTableView1Column1->EditsStoredRows = true;
    // Result and origin are for reading only; of this grid the operator fills in the control
    // point, the band and the motive.
    cxGrid1DBTableView1Column2 = column(cxGrid1, "RESULTADO_CLASSIFICACAO", "Resultado Desclassificação", 180);
    cxGrid1DBTableView1Column2->ReadOnly = true;
    cxGrid1DBTableView1Column3 = column(cxGrid1, "PROCEDENCIA", "Procedência", 220);
    cxGrid1DBTableView1Column3->ReadOnly = true;
    cxGrid1->UpdateColumns();
    cxGrid1->SetFitColumns(true);
    anomalyLayout->addWidget(cxGrid1, 1);
    Panel4 = buttonPanel(QStringLiteral("Panel4"), tabAnomalias);
    b_adicionaAnomalia = panelButton(Panel4, QStringLiteral("b_adicionaAnomalia"), QStringLiteral("Incluir Anomalia"),
                                     QStyle::SP_FileIcon);
    SpeedButton1 = panelButton(Panel4, QStringLiteral("SpeedButton1"), QStringLiteral("Gravar Anomalia"),
                               QStyle::SP_DialogSaveButton);
    b_excluiAnomalia = panelButton(Panel4, QStringLiteral("b_excluiAnomalia"), QStringLiteral("Excluir Anomalia"),
                                   QStyle::SP_TrashIcon);
    finishPanel(Panel4);
    anomalyLayout->addWidget(Panel4);
    PageControl1->addTab(tabAnomalias, QStringLiteral("Anomalias"));

    tabOcorrencias = new QWidget(PageControl1);
    tabOcorrencias->setObjectName(QStringLiteral("tabOcorrencias"));
    auto *occurrenceLayout = new QHBoxLayout(tabOcorrencias);
    occurrenceLayout->setContentsMargins(2, 2, 2, 2);
    cxGridOcorrenciaQualidade = new TDBGrid(tabOcorrencias);
    cxGridOcorrenciaQualidade->setObjectName(QStringLiteral("cxGridOcorrenciaQualidade"));
    cxGridOcorrenciaQualidade->SetDataSource(&occurrences.ds_OcorrenciaQualidade);
    // The occurrence rules make it editable.
    cxGridOcorrenciaQualidade->SetReadOnly(true);
    cxGridOcorrenciaQualidade->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    hiddenColumn(cxGridOcorrenciaQualidade, "ID_REGISTRO_ABATE_OCORRENCIA");
    hiddenColumn(cxGridOcorrenciaQualidade, "ID_REGISTRO_ABATE");
    TDBGridColumn *banda = column(cxGridOcorrenciaQualidade, "BANDA", "Banda", 80, TDBGridColumnKind::Combo);
    banda->Items = {{QStringLiteral("A"), QStringLiteral("A")},
                    {QStringLiteral("B"), QStringLiteral("B")},
                    {QStringLiteral("AB"), QStringLiteral("AB")}};
    TDBGridColumn *ocorrencia =
        column(cxGridOcorrenciaQualidade, "ID_OCORRENCIA_QUALIDADE", "Ocorrência", 200, TDBGridColumnKind::Lookup);
    // The cell stores ID_OCORRENCIA_QUALIDADE while the operator sees and picks the code from the
    // list.
    ocorrencia->ListDataSet = &cds_Ocorrencia;
    ocorrencia->KeyField = QStringLiteral("ID_OCORRENCIA_QUALIDADE");
    ocorrencia->ListField = QStringLiteral("CODIGO");
    ocorrencia->ListCaption = QString::fromUtf8("Código");
    cxGridOcorrenciaQualidade->UpdateColumns();
    cxGridOcorrenciaQualidade->SetFitColumns(true);
    occurrenceLayout->addWidget(cxGridOcorrenciaQualidade, 1);
    Panel5 = buttonPanel(QStringLiteral("Panel5"), tabOcorrencias);
    btnInserirOcorrencias = panelButton(Panel5, QStringLiteral("btnInserirOcorrencias"),
                                        QStringLiteral("Incluir Ocorrências"), QStyle::SP_FileIcon);
    btnSalvarOcorrencia = panelButton(Panel5, QStringLiteral("btnSalvarOcorrencia"),
                                      QStringLiteral("Gravar Ocorrência Qualidade"), QStyle::SP_DialogSaveButton);
    btnExcluirOcorrencias = panelButton(Panel5, QStringLiteral("btnExcluirOcorrencias"),
                                        QStringLiteral("Excluir Ocorrências"), QStyle::SP_TrashIcon);
    finishPanel(Panel5);
    occurrenceLayout->addWidget(Panel5);
    PageControl1->addTab(tabOcorrencias, QStringLiteral("Ocorrências Qualidade"));

    parent->layout()->addWidget(PageControl1);
    static_cast<QVBoxLayout *>(parent->layout())->setStretchFactor(PageControl1, 2);
}

// Gives an empty value when there is no data set, it is closed or it has no current row, so
// callers need no check of their own: toLongLong and toInt then give 0 and toString an empty text.
QVariant TF_ManutencaoBrincosDetalhe::lotField(const char *field) const
{
    TDataSet *lots = context_.lotRow().DataSet();
    if (!lots || !lots->Active() || lots->CurrentRow() < 0)
        return {};
    return lots->FieldByName(QLatin1String(field)).Value();
}

void TF_ManutencaoBrincosDetalhe::FormCreate()
{
    TCF_Single_Form7::FormCreate();
    // The shared grid look: alternate row shading.
    cxGridGTA->setAlternatingRowColors(true);
}

void TF_ManutencaoBrincosDetalhe::openRegistrations()
{
    // While this is false cds_BrincosAfterScroll returns at once, so closing and opening do not
    // reload the tabs row by row. FormShow reloads them once itself afterwards.
    vAtualizarHistoricoAnomalia = false;
    try {
        cds_Brincos.Close();
        cds_Brincos.Open();
    } catch (const EAbort &) {
    } catch (...) {
        // The opening goes on, but an empty grid must not pass for a lot
        // without animals.
        vAtualizarHistoricoAnomalia = true;
        // The bare throw raises the caught exception again inside guarded, which reports it. This
        // works only within the catch block: with no exception in hand, a bare throw ends the
        // program.
        guarded([] { throw; });
    }
    vAtualizarHistoricoAnomalia = true;
}

void TF_ManutencaoBrincosDetalhe::FormShow()
{
    Edit1->setEnabled(false);
    // Cleared before the opening, since a mark left set would make cds_BrincosAfterScroll and the
    // reopening in RecarregaAnomalias do nothing.
    p_MarcouEtiqueta = false;
    // Handed on to the rules by prepareRules at each save; the sequence type below is read only
    // when a registration is inserted.
    vVersaoRastreabilidade = ValorConfiguracao(QStringLiteral("Versao_Rastreabilidade")).toInt();
    vTipoSequenciaAbate = ValorConfiguracao(QStringLiteral("TIPO_SEQUENCIA_ABATE")).toString();
    vInserindoVariasAnomalia = false;
    vInserindoEmMultiplosRegistrosAnomalias = false;
    vInserindoEmMultiplosRegistrosOcorrencia = false;

    openRegistrations();
    // Needed because the scroll handler was muted during the opening; without it the tab would not
    // hold the first registration's anomalies.
    anomalies.Reopen(registrations.CurrentKey());

    // Tabs, columns and band mode follow the browser's company ...
    parameters.Open(context_.company());
    // The tab is looked up by its widget, so its position may change without touching this code.
    const int ocorrencias = PageControl1->indexOf(tabOcorrencias);
    if (!parameters.Uses("UTILIZA_APONTAMENTO_OCORRENCIA")) {
        PageControl1->setTabVisible(ocorrencias, false);
    } else {
        occurrences.ReopenOccurrences(registrations.CurrentKey());
        PageControl1->setTabVisible(ocorrencias, true);
        occurrences.ReopenCodes();
    }

    // Runs after the registrations are open, because the reload is given the current
    // registration's key.
    RecarregaListasDiaBrinco();
    catalogues.Reopen();
    applyRights();
    // The codes land in SiglaRastreabilidade; the verification sees them only when prepareRules
    // copies them at the next save.
    CarregaSiglaRastreabilidade(lotField("ID_DESTINO_ABATE"));
    PageControl1->setCurrentWidget(tabAnomalias);

    // The column has no update of its own here: applyBandMode, two lines down, calls UpdateColumns
    // for this grid and so must stay after it.
    cxGrid1DBTableView1PontoControle->Visible = parameters.Uses("REBAIXAMENTO_PROCEDENCIA");
    anomalies.ReopenControlPoints();
    applyBandMode();

    // ... while labels and the registration rules use the session's company.
    parameters.Open(EmpresaAtual());
    // From here parameters.Uses answers for the session's company, so any question about the
    // browser's company has to be asked above. The purchase parameters below still go by the
    // browser's company.
    parameters.OpenGrf();
    parameters.OpenPurchaseParameters(context_.company());
}

void TF_ManutencaoBrincosDetalhe::applyRights()
{
    // This right governs more than viewing: it also unlocks typing in both grids, the label column
    // and the anomaly, label and delete buttons.
    const bool permitido = context_.mayView();
    cxGridGTA->SetReadOnly(!permitido);
    // Only the row the anomaly buttons open takes typing (no auto edit).
    cxGrid1->SetReadOnly(!permitido);
    cbEtiquetas->Visible = permitido;
    cxGridGTA->UpdateColumns();
    // The default width follows the rights; the operator may still resize or maximize.
    resize(permitido ? 1000 : 910, height());
    // Moving a lot row up or down takes both rights; mayReorganize alone shows nothing.
    b_AdiantaSeq->setVisible(permitido && context_.mayReorganize());
    b_RetardaSeq->setVisible(permitido && context_.mayReorganize());
    for (QToolButton *b : {b_Imprime, b_adicionaAnomalia, b_excluiAnomalia, SpeedButton1})
        b->setVisible(permitido);
    // Deleting a D.I.A. from the lot writes like the other buttons do.
    b_Exclui->setVisible(permitido);
    // With AutoEdit on, typing in a cell puts the registration in edit state without a separate
    // edit command.
    ds_Brincos.AutoEdit = permitido;
}

// Answers for whichever company parameters was last opened with, so FormShow calls it before
// switching to the session's company.
void TF_ManutencaoBrincosDetalhe::applyBandMode()
{
    const bool perBand = parameters.Uses("UTILIZA_DESCLASSIFICACAO_BANDA");
    grdBanda->Visible = perBand;
    grdTipificacaoB->Visible = perBand;
    grdTipificacaoA->Caption = perBand ? QStringLiteral("Destino Banda A") : QStringLiteral("Destino");
    grdTipificacaoB->Caption = QStringLiteral("Destino Banda B");
    cxGridGTA->UpdateColumns();
    cxGrid1->UpdateColumns();
    // The band column is given the focus only when it is visible.
    if (perBand)
        cxGrid1->SetFocusedColumn(QStringLiteral("BANDA"));
}

// Called when the screen shows, before either list drops down and after a saved registration,
// which are the moments when the free numbers may have changed.
void TF_ManutencaoBrincosDetalhe::RecarregaListasDiaBrinco()
{
    // The lot the screen was opened for: the same as the current
    // registration's, and still known when the lot has no registration.
    pickLists.Reload(registrations.Lot(), context_.company(), context_.slaughterDate(), registrations.CurrentKey());
}

void TF_ManutencaoBrincosDetalhe::CarregaSiglaRastreabilidade(const QVariant &idDestinoAbate)
{
    traceabilityCodes.Load(idDestinoAbate, SiglaRastreabilidade);
}

void TF_ManutencaoBrincosDetalhe::cds_BrincosAfterScroll(TDataSet &)
{
    // Both flags mean that the screen is moving through rows by itself or is marking labels;
    // reloading the tabs for each such step would be wasted work.
    if (!vAtualizarHistoricoAnomalia || p_MarcouEtiqueta)
        return;
    // The scroll has already happened, so this is the key of the row arrived at. Open anomaly and
    // occurrence edits are posted before each reopening, which would otherwise lose them.
    const qint64 registro = registrations.CurrentKey();
    anomalies.PostPending();
    anomalies.Reopen(registro);
    occurrences.PostPending();
    occurrences.RecarregaOcorrencias(registro);
    // Kept for the next save: cds_BrincosBeforePost passes it to the rules together with the row.
    vUltimoPontoControle = registrations.Current(QStringLiteral("ULTIMO_PONTO_ATUALIZADO")).toString();
}

void TF_ManutencaoBrincosDetalhe::cds_BrincosBeforeClose(TDataSet &)
{
    // The current row is gone once the set closes, so its key is kept here for the Locate in
    // RecarregaAnomalias. A double holds whole numbers exactly up to 9007199254740992.
    id_registro_abate = double(registrations.CurrentKey());
}

// Read afresh from the lot row at each call, so after context_.refreshLots the copy carries the
// current ABATE_ENCERRADO. Without a lot row the two flags are 0 and the other values empty.
lotdetail::LotRow TF_ManutencaoBrincosDetalhe::currentLot() const
{
    lotdetail::LotRow lot;
    lot.idLoteAbate = lotField("ID_LOTE_ABATE");
    lot.data = lotField("DATA");
    lot.codigoEmpresa = lotField("CODIGO_EMPRESA");
    lot.abateEncerrado = lotField("ABATE_ENCERRADO").toInt();
    lot.utilizaCronologia = lotField("UTILIZA_CRONOLOGIA").toInt();
    return lot;
}

// Must run before each AntesDeGravar: the rules keep their own copies of these values and do not
// follow later changes on the screen.
void TF_ManutencaoBrincosDetalhe::prepareRules()
{
    rules.versaoRastreabilidade = vVersaoRastreabilidade;
    // The session company's parameters, as the opening left them.
    rules.bandMode = parameters.Uses("UTILIZA_DESCLASSIFICACAO_BANDA");
    // Purchase parameters that are closed or have no row count as 0.
    rules.acertoPorIdadeAnimal = Q_ParametrosCompraGado.Active() && !Q_ParametrosCompraGado.IsEmpty()
                                     ? int(Q_ParametrosCompraGado.FieldByName(QStringLiteral("ACERTO_POR_IDADE_ANIMAL")).AsInteger())
                                     : 0;
    rules.siglaProcedencia = lotField("SIGLA_PROCEDENCIA").toString();
    rules.verification.SiglaRastreabilidade = SiglaRastreabilidade;
}

bool TF_ManutencaoBrincosDetalhe::RegistroFoiAlterado(TDataSet &DataSet) const
{
    return lotdetail::RegistrationRules::RegistroFoiAlterado(DataSet);
}

void TF_ManutencaoBrincosDetalhe::cds_BrincosBeforePost(TDataSet &DataSet)
{
    if (!RegistroFoiAlterado(DataSet)) {
        // Tells cds_BrincosAfterPost that nothing changed: it then only sets the flag back to true
        // and skips the apply and the reloads.
        vAtualizarHistoricoAnomalia = false;
        return;
    }
    // A lot closed meanwhile must be seen as closed.
    context_.refreshLots();
    // After the refresh, because SIGLA_PROCEDENCIA is taken from the lot row.
    prepareRules();
    // No refusal lets the post go on; otherwise the form of the refusal chooses the dialog, and
    // the post is stopped below.
    const std::optional<lotdetail::Refusal> refusal = rules.AntesDeGravar(DataSet, currentLot(), vUltimoPontoControle);
    if (!refusal)
        return;
    switch (refusal->form) {
    case lotdetail::Refusal::Form::Warning:
        dialogs().MessageDlg(refusal->text, TMsgDlgType::Warning, TMsgDlgButtons::OK);
        break;
    case lotdetail::Refusal::Form::Error:
        dialogs().OsMessageBox(refusal->text, QStringLiteral(".:: Erro ::."), TMessageBoxIcon::Error,
                               TMsgDlgButtons::OK);
        break;
    case lotdetail::Refusal::Form::Advertencia:
        dialogs().OsMessageBox(refusal->text, QString::fromUtf8(lotdetail::DiaVerification::kAdvertencia),
                               TMessageBoxIcon::Warning, TMsgDlgButtons::OK);
        break;
    }
    // Some refusals also throw the operator's changes away; with the others the row stays in edit
    // state so that it can be corrected.
    if (refusal->cancelEdit)
        DataSet.Cancel();
    // The message has been shown, so the post is stopped with the silent exception. Simply
    // returning would let the refused row be saved.
    throw EAbort();
}

void TF_ManutencaoBrincosDetalhe::cds_BrincosAfterPost(TDataSet &DataSet)
{
    if (!vAtualizarHistoricoAnomalia) {
        vAtualizarHistoricoAnomalia = true;
        return;
    }
    // A refused row raises from the apply; what follows needs the row written.
    if (cds_Brincos.ApplyUpdates(0) > 0)
        return;
    // Follow-up work of the rules, run only once the row is in the database.
    rules.DepoisDeAplicar(DataSet, currentLot());
    // While labels are being marked the set is not read again, here or in RecarregaAnomalias.
    if (!p_MarcouEtiqueta)
        cds_Brincos.Refresh();
    RecarregaListasDiaBrinco();
    // An anomaly still being typed is posted and applied now, because RecarregaAnomalias reopens
    // that set and would drop it.
    const TDataSetState anomaly = cds_HistoricoAnomalia.State();
    if (anomaly == TDataSetState::dsEdit || anomaly == TDataSetState::dsInsert) {
        cds_HistoricoAnomalia.Post();
        cds_HistoricoAnomalia.ApplyUpdates(0);
    }
    RecarregaAnomalias();
}

void TF_ManutencaoBrincosDetalhe::cds_BrincosAfterInsert(TDataSet &DataSet)
{
    // Only the sequence type "E" passes the session's company to the rules; any other setting
    // passes 0.
    const int company = vTipoSequenciaAbate == QLatin1String("E") ? EmpresaAtual() : 0;
    try {
        rules.NovoRegistro(DataSet, currentLot(), context_.slaughterDate(), company);
    } catch (...) {
        // No half-filled row stays behind a failing default.
        DataSet.Cancel();
        // Raised again after the cancel so that the operator still learns why the insert failed.
        throw;
    }
}

void TF_ManutencaoBrincosDetalhe::cds_BrincosReconcileError(ClientDataSet &DataSet, const EUpdateError &E,
                                                            TUpdateKind, TReconcileAction &Action)
{
    // No choice is offered: a row the database refused (changed or deleted
    // at another station) must never show a change it does not hold.
    Action = TReconcileAction::raAbort;
    // Read before CancelUpdates, which may move the current row or put a deleted one back.
    const QVariant refused = DataSet.FieldByName(QStringLiteral("ID_REGISTRO_ABATE")).Value();
    DataSet.CancelUpdates();
    // The refused row is the one read again, also a deletion just put back.
    DataSet.Locate(QStringLiteral("ID_REGISTRO_ABATE"), refused);
    // Replaces the row's values with what the database holds now, so that the operator starts
    // again from another station's change.
    DataSet.RefreshRecord();
    // Leaves through ApplyUpdates, so cds_BrincosAfterPost stops before DepoisDeAplicar and the
    // reloads.
    throw EDatabaseError(E.Message());
}

void TF_ManutencaoBrincosDetalhe::RecarregaAnomalias()
{
    if (!p_MarcouEtiqueta) {
        // Closing stores the key through cds_BrincosBeforeClose and Locate returns to it: from
        // registration 812, the set closes with 812 kept, opens on its first row and goes back to
        // 812.
        cds_Brincos.Close();
        cds_Brincos.Open();
        cds_Brincos.Locate(QStringLiteral("ID_REGISTRO_ABATE"), id_registro_abate);
    }
    anomalies.Reopen(registrations.CurrentKey());
    // Ends the label marking, so that scrolling reloads the tabs again.
    p_MarcouEtiqueta = false;
}

void TF_ManutencaoBrincosDetalhe::DTVGtaNUMERO_DIAPropertiesInitPopup()
{
    RecarregaListasDiaBrinco();
}

void TF_ManutencaoBrincosDetalhe::DTVGtaNUMERO_BRINCOPropertiesInitPopup()
{
    RecarregaListasDiaBrinco();
}

void TF_ManutencaoBrincosDetalhe::PageControl1Change()
{
    // Only the occurrence tab is read again when it is selected; the anomalies already follow the
    // current registration.
    if (PageControl1->currentWidget() != tabOcorrencias)
        return;
    occurrences.ReopenCodes();
    occurrences.ReopenOccurrences(registrations.CurrentKey());
}

void TF_ManutencaoBrincosDetalhe::B_SairClick()
{
    // A value still in a cell editor belongs to the registration.
    cxGridGTA->PostEditor();
    // Before the registration, whose save ends by reopening the anomaly set.
    anomalies.PostPending();
    // Post is called only in edit or insert state. If the rules refuse the row, the exception
    // leaves this method before the base click runs, and the screen stays open.
    if (registrations.Editing())
        cds_Brincos.Post();
    occurrences.PostPending();
    TCF_Single_Form7::B_SairClick();
}

bool TF_ManutencaoBrincosDetalhe::FormCloseQuery()
{
    // Moves a value still in the cell editor into the row first, so that Editing takes it into
    // account.
    cxGridGTA->PostEditor();
    if (!registrations.Editing())
        return true;
    switch (dialogs().OsMessageBox(QStringLiteral("Dados não salvos!\rDeseja salvar os dados?"),
                                   QStringLiteral(".:: Confirmação ::."), TMessageBoxIcon::Question,
                                   TMsgDlgButtons::YesNoCancel)) {
    case TModalResult::Yes:
        // A refused or failed save raises here, so true is not returned and closeEvent keeps the
        // screen open.
        cds_Brincos.Post();
        return true;
    case TModalResult::No:
        cds_Brincos.Cancel();
        return true;
    default:
        // Cancelling the question keeps the screen open with the edit untouched.
        return false;
    }
}

void TF_ManutencaoBrincosDetalhe::showEvent(QShowEvent *event)
{
    TCF_Single_Form7::showEvent(event);
    // The base screens keep the size they open with; a lot needs room.
    setMinimumSize(640, 400);
    // QWIDGETSIZE_MAX is Qt's value for no limit. Both sizes are set after the base showEvent so
    // that they replace the ones it leaves.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void TF_ManutencaoBrincosDetalhe::closeEvent(QCloseEvent *event)
{
    // Starts as false so that an exception caught by guarded, which skips the assignment, counts
    // as a refusal to close.
    bool mayClose = false;
    // A refused post shows its message (or none) and keeps the screen open.
    guarded([&] { mayClose = FormCloseQuery(); });
    if (mayClose)
        TCF_Single_Form7::closeEvent(event);
    else
        event->ignore();
}
