#include "forms/eartags/f_manutencaobrincos.h"

#include "data/errors.h"
#include "data/formatsettings.h"
#include "data/helpers.h"
#include "forms/base/dbcontrols.h"
#include "forms/base/dbgrid.h"
#include "forms/base/dialogs.h"
#include "forms/base/modal.h"
#include "forms/base/vpfiltro.h"
#include "forms/eartags/f_manutencaobrincohistoricosequencia.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

QPointer<TF_ManutencaoBrincos> F_ManutencaoBrincos;
QPointer<QDialog> F_ManutencaoBrincosDetalhe;

namespace {

TF_ManutencaoBrincos::TDetalheFactory &detalheFactory()
{
    static TF_ManutencaoBrincos::TDetalheFactory factory;
    return factory;
}

// The zero date of the lot list's empty result: it matches no slaughter day.
const QDateTime kZeroDate(QDate(1899, 12, 30), QTime(0, 0));

const char *kMainQry = R"(SELECT OC.CODIGO_EMPRESA,
       L.DATA,
       SUBSTR(VORPA_PEC.PKG_LOTE_ABATE.PROPRIEDADE_RURAL(OC.ID_ORDEM_COMPRA_GADO),0,200) PROPRIEDADE_RURAL,
       SUBSTR(VORPA_PEC.PKG_LOTE_ABATE.NOME_PECUARISTA(OC.ID_ORDEM_COMPRA_GADO),0,200) PECUARISTA,
       L.ID_LOTE_ABATE,
       OC.ID_ORDEM_COMPRA_GADO,
       L.SEQUENCIA,
       L.NUMERO_LOTE,
       DA.SIGLA SIGLA_PROCEDENCIA,
       DA.UTILIZA_CRONOLOGIA,
       (SELECT SUM(IR.QUANTIDADE)
          FROM VORPA_PEC.ITEM_RECEBIMENTO_GADO IR,
               VORPA_PEC.LOTE_ABATE_CURRAL LO
         WHERE IR.ID_ITEM_RECEBIMENTO_GADO = LO.ID_ITEM_RECEBIMENTO_GADO
           AND LO.RASTREADO                = 1
           AND LO.ID_LOTE_ABATE            = L.ID_LOTE_ABATE) TOTAL_RECEBIDO ,
       L.ID_DESTINO_ABATE,
       CASE WHEN ((L.DATA_ENCERRAMENTO IS NOT NULL) AND (L.USUARIO_ENCERRAMENTO IS NOT NULL)) THEN 1 ELSE 0 END ABATE_ENCERRADO
  FROM VORPA_PEC.DESTINO_ABATE DA,
       VORPA_PEC.ORDEM_COMPRA_GADO OC,
       VORPA_PEC.LOTE_ABATE L
 WHERE L.ID_ORDEM_COMPRA_GADO    = OC.ID_ORDEM_COMPRA_GADO
   AND DA.ID_DESTINO_ABATE(+)    = L.ID_DESTINO_ABATE
   and oc.codigo_empresa = :empresa
   and oc.id_ordem_compra_gado = l.id_ordem_compra_gado
   and l.data = :data
ORDER BY SEQUENCIA)";

const char *kEmpresa = R"(SELECT *
  FROM (
        SELECT CODIGO_EMPRESA,
               TO_CHAR(CODIGO_EMPRESA,'09')||' - '||RAZAO_SOCIAL RAZAO_SOCIAL
          FROM VORPA_FIS.EMPRESA
         WHERE VORPA.PERMISSAO_EMPRESA(EMPRESA.CODIGO_EMPRESA) = 1
       )
ORDER BY RAZAO_SOCIAL)";

const char *kVerificaPermissao = R"(SELECT VISUALIZA_RASTREABILIDADE
      ,PERMITE_IMP_ETQ_MAN_BRINCO
     , PERMITE_REORGANIZAR_SEQ_ABATE
  FROM VORPA_RH.FUNCIONARIO
 WHERE USERNAME = :USUARIO)";

const char *kVerificaAbate = R"(SELECT LO.ID_LOTE_ABATE
  FROM VORPA_PEC.ITEM_RECEBIMENTO_GADO I,
       VORPA_PEC.LOTE_ABATE_CURRAL L,
       VORPA_PEC.GTA G,
       VORPA_PEC.LOTE_ABATE LO,
       VORPA_PEC.ORDEM_COMPRA_GADO OC
 WHERE I.ID_ITEM_RECEBIMENTO_GADO = L.ID_ITEM_RECEBIMENTO_GADO
   AND L.RASTREADO                = 1
   AND I.ID_RECEBIMENTO_GADO      = G.ID_RECEBIMENTO_GADO
   AND LO.ID_LOTE_ABATE           = L.ID_LOTE_ABATE
   AND LO.ID_ORDEM_COMPRA_GADO    = OC.ID_ORDEM_COMPRA_GADO
   AND OC.CODIGO_EMPRESA          = G.CODIGO_EMPRESA
   AND OC.DATA_ABATE              = :DATA_ABATE
   AND G.CODIGO_EMPRESA           = :EMPRESA
   AND LO.DATA_ENCERRAMENTO IS NULL)";

const char *kVerificaSequenciaOrganizada = R"(SELECT 1 POSSUI_REORGANIZACAO
  FROM VORPA_PEC.REGISTRO_ABATE R
      ,VORPA_PEC.LOTE_ABATE L
      ,VORPA_PEC.HISTORICO_SEQ_REGISTRO_ABATE H
 WHERE R.ID_REGISTRO_ABATE = H.ID_REGISTRO_ABATE
   AND L.ID_LOTE_ABATE = R.ID_LOTE_ABATE
   AND L.DATA                      = :DATA_ABATE
   AND H.REORGANIZAR_SEQUENCIA     = 1
   AND R.CODIGO_EMPRESA            = :EMPRESA)";

const char *kReorganizaSeq = R"(BEGIN
   VORPA_PEC.PKG_REGISTRO_ABATE.REORGANIZA_SEQUENCIA(:DATA, :CODIGO_EMPRESA);
   COMMIT;
END;)";

const char *kDesfazerReorganizacao = R"(BEGIN
   VORPA_PEC.PKG_REGISTRO_ABATE.desfazer_reorganizacao_seq(:DATA, :CODIGO_EMPRESA);
   COMMIT;
END;)";

QDateTime dayStart(const QDate &date)
{
    return QDateTime(date, QTime(0, 0));
}

} // namespace

void TF_ManutencaoBrincos::SetDetalheFactory(TDetalheFactory factory)
{
    detalheFactory() = std::move(factory);
}

TF_ManutencaoBrincos::TF_ManutencaoBrincos(QWidget *owner) : TCF_EntryGrid7(owner)
{
    setObjectName(QStringLiteral("F_ManutencaoBrincos"));
    setWindowTitle(QStringLiteral("Consulta de Rastreabilidade"));

    Main_QRY.SetSQL(QLatin1String(kMainQry));
    Main_QRY.ParamByName(QStringLiteral("EMPRESA")).DataType = TFieldType::ftFloat;
    Main_QRY.ParamByName(QStringLiteral("DATA")).DataType = TFieldType::ftTimeStamp;
    Q_Empresa.SetSQL(QLatin1String(kEmpresa));
    cds_Empresa.SetProvider(&dsp_Empresa);
    Q_VerificaPermissao.SetSQL(QLatin1String(kVerificaPermissao));
    Q_VerificaAbate.SetSQL(QLatin1String(kVerificaAbate));
    Q_VerificaSequenciaOrganizada.SetSQL(QLatin1String(kVerificaSequenciaOrganizada));
    Q_ReorganizaSeq.SetSQL(QLatin1String(kReorganizaSeq));
    Q_DesfazerReorganizacaoSequencia.SetSQL(QLatin1String(kDesfazerReorganizacao));

    // The lot browser's own tool-strip buttons, after the base ones.
    ToolButton1 = AddToolSeparator(QStringLiteral("ToolButton1"));
    b_historicoReorganizacao =
        AddToolButton(QStringLiteral("b_historicoReorganizacao"), QStringLiteral("&Histórico"),
                      QStringLiteral("Lista os Históricos de Reorganização das Sequências"),
                      style()->standardIcon(QStyle::SP_FileDialogInfoView));
    b_Reorganizar = AddToolButton(QStringLiteral("b_Reorganizar"), QStringLiteral("&Reorganizar Sequência de Abate"),
                                  QStringLiteral("Reorganizar Sequencia de Abate"),
                                  style()->standardIcon(QStyle::SP_BrowserReload));
    b_DesfazerReorganizacao =
        AddToolButton(QStringLiteral("b_DesfazerReorganizacao"), QStringLiteral("D&esfazer Reorganização Sequência"),
                      QStringLiteral("Desfaz a Reorganização da Sequencia de Abate"),
                      style()->standardIcon(QStyle::SP_ArrowBack));
    b_Reorganizar->setMinimumWidth(195);
    b_DesfazerReorganizacao->setMinimumWidth(220);
    for (QToolButton *b : {b_Reorganizar, b_DesfazerReorganizacao})
        b->setStyleSheet(QStringLiteral("QToolButton { color: red; } QToolButton:disabled { color: #d8a0a0; }"));

    connect(B_Localiza, &QToolButton::clicked, this, [this] { guarded([this] { B_LocalizaClick(); }); });
    connect(B_Altera, &QToolButton::clicked, this, [this] { guarded([this] { B_AlteraClick(); }); });
    connect(b_Reorganizar, &QToolButton::clicked, this, [this] { guarded([this] { b_ReorganizarClick(); }); });
    connect(b_DesfazerReorganizacao, &QToolButton::clicked, this,
            [this] { guarded([this] { b_DesfazerReorganizacaoClick(); }); });
    connect(b_historicoReorganizacao, &QToolButton::clicked, this,
            [this] { guarded([this] { b_historicoReorganizacaoClick(); }); });

    // Filter panel: company and slaughter date.
    auto *layout = new QVBoxLayout(ClientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Panel1 = new TvpFiltro(ClientArea());
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(57);
    Panel1->BrivantoOptions().SetMainTable(&Main_CDS);
    Panel1->BrivantoOptions().SetMsgNotFound(QStringLiteral("<...>"));
    Panel1->BrivantoOptions().SetShowMessage(false);
    Panel1->OnParam = [this](QObject *) { PassaParametroMainQry(); };
    auto *labelEmpresa = new QLabel(QStringLiteral("Empresa"), Panel1);
    labelEmpresa->setGeometry(8, 6, 200, 16);
    DBLookupComboBoxEmpresa = new TDBLookupComboBox(Panel1);
    DBLookupComboBoxEmpresa->setObjectName(QStringLiteral("DBLookupComboBoxEmpresa"));
    DBLookupComboBoxEmpresa->KeyField = QStringLiteral("CODIGO_EMPRESA");
    DBLookupComboBoxEmpresa->ListField = QStringLiteral("RAZAO_SOCIAL");
    DBLookupComboBoxEmpresa->SetListSource(&ds_Empresa);
    DBLookupComboBoxEmpresa->setGeometry(8, 24, 360, 24);
    auto *labelData = new QLabel(QStringLiteral("Data do Abate"), Panel1);
    labelData->setGeometry(384, 6, 120, 16);
    cxDateEditDataAbate = new TDateEdit(Panel1);
    cxDateEditDataAbate->setObjectName(QStringLiteral("cxDateEditDataAbate"));
    cxDateEditDataAbate->setGeometry(384, 24, 120, 24);
    cxDateEditDataAbate->installEventFilter(this);
    layout->addWidget(Panel1);

    cds_brincos = new TDBGrid(ClientArea());
    cds_brincos->setObjectName(QStringLiteral("cds_brincos"));
    cds_brincos->SetDataSource(&Main_DTS);
    cds_brincos->SetReadOnly(true);
    cds_brincos->AddColumn(QStringLiteral("SEQUENCIA")).Caption = QStringLiteral("Sequência");
    cds_brincos->AddColumn(QStringLiteral("PECUARISTA")).Caption = QStringLiteral("Pecuarista");
    cds_brincos->AddColumn(QStringLiteral("PROPRIEDADE_RURAL")).Caption = QStringLiteral("Propriedade Rural");
    cds_brincos->AddColumn(QStringLiteral("ID_ORDEM_COMPRA_GADO")).Caption = QStringLiteral("OC");
    cds_brincos->UpdateColumns();
    cds_brincos->SetFitColumns(true);
    cds_brincos->OnDblClick = [this](TDBGrid &) {
        if (B_Altera->isEnabled())
            B_AlteraClick();
    };
    layout->addWidget(cds_brincos, 1);

    // Client area 927 x 481 under the strip.
    resize(927, 481 + Panel_ToolBar->sizeHint().height());
}

TF_ManutencaoBrincos::~TF_ManutencaoBrincos()
{
    Q_VerificaPermissao.Close();
}

void TF_ManutencaoBrincos::FormCreate()
{
    TCF_EntryGrid7::FormCreate();
    // The grid's look: alternate row shading.
    cds_brincos->setAlternatingRowColors(true);
}

void TF_ManutencaoBrincos::arrangeToolBar()
{
    B_Altera->setText(QStringLiteral("&Detalhe"));
    for (QWidget *w : std::initializer_list<QWidget *>{B_Novo, B_Exclui, B_Print, Template_Separator3})
        w->setVisible(false);
    // Each one right after the previous, from the left edge.
    QHBoxLayout *bar = toolBarLayout();
    const QList<QWidget *> order{Template_Separator1, Panel_Separator_1, B_Altera, B_Localiza,
                                 Template_Separator2, B_Sair, ToolButton1, b_historicoReorganizacao,
                                 b_Reorganizar, b_DesfazerReorganizacao};
    for (int i = 0; i < order.size(); ++i) {
        bar->removeWidget(order[i]);
        bar->insertWidget(i, order[i]);
    }
}

void TF_ManutencaoBrincos::FormShow()
{
    TCF_EntryGrid7::FormShow();
    arrangeToolBar();
    cxDateEditDataAbate->SetDate(QDate::currentDate());
    // Asked once: the session's company does not change while the screen opens.
    const int empresaAtual = EmpresaAtual();
    DBLookupComboBoxEmpresa->SetKeyValue(empresaAtual);
    cds_Empresa.Open();
    // The list has just arrived: choose the session's company in it.
    DBLookupComboBoxEmpresa->SetKeyValue(empresaAtual);
    B_LocalizaClick();
    Q_VerificaPermissao.Close();
    Q_VerificaPermissao.ParamByName(QStringLiteral("USUARIO")).SetAsString(UsuarioBanco());
    Q_VerificaPermissao.Open();
    Permitido = Q_VerificaPermissao.FieldByName(QStringLiteral("VISUALIZA_RASTREABILIDADE")).AsInteger() == 1;
    // Viewing traceability data is part of the right to reorganize, from the first show on.
    const bool reorganiza =
        Permitido && Q_VerificaPermissao.FieldByName(QStringLiteral("PERMITE_REORGANIZAR_SEQ_ABATE")).AsInteger() == 1;
    b_Reorganizar->setVisible(reorganiza);
    b_DesfazerReorganizacao->setVisible(reorganiza);
}

QVariant TF_ManutencaoBrincos::empresa() const
{
    return DBLookupComboBoxEmpresa->KeyValue();
}

void TF_ManutencaoBrincos::PassaParametroMainQry()
{
    const QVariant key = empresa();
    if (key.isNull())
        throw EModuleError(QStringLiteral("Could not convert variant of type (Null) into type (Double)"));
    Main_QRY.ParamByName(QStringLiteral("EMPRESA")).SetAsFloat(key.toDouble());
    const QDate date = cxDateEditDataAbate->Date();
    Main_QRY.ParamByName(QStringLiteral("DATA")).SetValue(date.isValid() ? QVariant(dayStart(date)) : QVariant());
}

void TF_ManutencaoBrincos::B_LocalizaClick()
{
    Main_CDS.Close();
    PassaParametroMainQry();
    Main_CDS.Open();
    Q_VerificaSequenciaOrganizada.Close();
    Q_VerificaSequenciaOrganizada.ParamByName(QStringLiteral("EMPRESA")).SetAsFloat(empresa().toDouble());
    const QDate date = cxDateEditDataAbate->Date();
    Q_VerificaSequenciaOrganizada.ParamByName(QStringLiteral("DATA_ABATE"))
        .SetValue(date.isValid() ? QVariant(dayStart(date)) : QVariant());
    Q_VerificaSequenciaOrganizada.Open();
    b_DesfazerReorganizacao->setEnabled(
        Q_VerificaSequenciaOrganizada.FieldByName(QStringLiteral("POSSUI_REORGANIZACAO")).AsInteger() == 1);
}

void TF_ManutencaoBrincos::Main_CDSAfterOpen(TDataSet &DataSet)
{
    TCF_EntryGrid7::Main_CDSAfterOpen(DataSet);
    if (empresa().isNull())
        return;
    Q_VerificaAbate.Close();
    const QDateTime data =
        DataSet.IsEmpty() ? kZeroDate : DataSet.FieldByName(QStringLiteral("DATA")).AsDateTime();
    Q_VerificaAbate.ParamByName(QStringLiteral("DATA_ABATE")).SetAsDateTime(data);
    Q_VerificaAbate.ParamByName(QStringLiteral("EMPRESA")).SetAsFloat(empresa().toDouble());
    Q_VerificaAbate.Open();
    if (!Q_VerificaAbate.IsEmpty()) {
        b_Reorganizar->setVisible(false);
        b_DesfazerReorganizacao->setVisible(false);
        dialogs().MessageDlg(QStringLiteral("Ainda não terminou o abate dos animais rastreados nesta data (") +
                                 FormatDate(QStringLiteral("dd/mm/yyyy"), data.date()) + QStringLiteral(") !"),
                             TMsgDlgType::Warning, TMsgDlgButtons::OK);
        return;
    }
    const bool reorganiza =
        Permitido && Q_VerificaPermissao.FieldByName(QStringLiteral("PERMITE_REORGANIZAR_SEQ_ABATE")).AsInteger() == 1;
    b_Reorganizar->setVisible(reorganiza);
    b_DesfazerReorganizacao->setVisible(reorganiza);
}

void TF_ManutencaoBrincos::dayOperation(TQuery &block, const QString &question, const QString &success)
{
    const QDate date = cxDateEditDataAbate->Date();
    if (dialogs().MessageDlg(question + FormatDate(QStringLiteral("dd/mm/yyyy"), date) + QStringLiteral("?"),
                             TMsgDlgType::Confirmation, TMsgDlgButtons::YesNo) != TModalResult::Yes)
        return;
    try {
        block.ParamByName(QStringLiteral("DATA")).SetValue(date.isValid() ? QVariant(date) : QVariant());
        block.ParamByName(QStringLiteral("DATA")).DataType = TFieldType::ftDate;
        block.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(empresa().toDouble());
        block.ExecSQL();
        dialogs().MessageDlg(success, TMsgDlgType::Warning, TMsgDlgButtons::OK);
    } catch (const EAbort &) {
        throw;
    } catch (...) {
        dialogs().MessageDlg(QStringLiteral("Erro:") + currentExceptionMessage(), TMsgDlgType::Warning,
                             TMsgDlgButtons::OK);
    }
}

void TF_ManutencaoBrincos::b_ReorganizarClick()
{
    dayOperation(Q_ReorganizaSeq, QStringLiteral("Deseja reorganizar toda a sequência de abate do dia: "),
                 QStringLiteral("Sequência organizada com sucesso!"));
}

void TF_ManutencaoBrincos::b_DesfazerReorganizacaoClick()
{
    dayOperation(Q_DesfazerReorganizacaoSequencia,
                 QStringLiteral("Deseja Desfazer a reorganização de toda a sequência do abate do dia: "),
                 QStringLiteral("Reorganização desfeita com Sucesso!"));
}

void TF_ManutencaoBrincos::B_AlteraClick()
{
    // "Limpar Filtro" closes the list but leaves the button as it was: a
    // closed list has no lot to open.
    if (!Main_CDS.Active())
        throw EModuleError(DataSetMessage(Main_CDS, QStringLiteral("Cannot perform this operation on a closed dataset")));
    const qint64 idLote = Main_CDS.FieldByName(QStringLiteral("ID_LOTE_ABATE")).AsInteger();
    if (!detalheFactory())
        return;
    QDialog *detalhe = detalheFactory()(*this, idLote);
    if (!detalhe)
        return;
    F_ManutencaoBrincosDetalhe = detalhe;
    // Released once its pending messages are handled, also when showing fails.
    struct Release {
        QDialog *form;
        ~Release() { form->deleteLater(); }
    } release{detalhe};
    if (auto *form = qobject_cast<TCF_Global_Form7 *>(detalhe))
        form->ShowModal();
    else
        showModal(detalhe);
}

void TF_ManutencaoBrincos::b_historicoReorganizacaoClick()
{
    TF_ManutencaoBrincoHistoricoSequencia historico(this);
    historico.ShowModal();
}

bool TF_ManutencaoBrincos::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the date edit reloads the lots, even with the same date.
    if (watched == cxDateEditDataAbate && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            guarded([this] { B_LocalizaClick(); });
    }
    return TCF_EntryGrid7::eventFilter(watched, event);
}
