#include "forms/eartags/f_manutencaobrincohistoricosequencia.h"

#include "forms/base/dbcontrols.h"
#include "forms/base/dbgrid.h"
#include "forms/base/modal.h"
#include "forms/base/vpfiltro.h"
#include "forms/eartags/f_manutencaobrincos.h"

#include <QGridLayout>
#include <QLabel>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

const char *kRegistroAbate = R"(SELECT L.SEQUENCIA SEQUENCIA_LOTE ,
       R.DATA_ABATE ,
       E.NOME PECUARISTA ,
       P.DESCRICAO PROPRIEDADE ,
       H.SEQUENCIA_ABATE_ATUAL ,
       H.SEQUENCIA_ABATE_ANTERIOR ,
       R.NUMERO_BRINCO ,
       R.ID_DIA ,
       H.USUARIO_ALTERACAO ,
       H.DATA_ALTERACAO
  FROM VORPA_PEC.REGISTRO_ABATE R
      ,VORPA_PEC.LOTE_ABATE L
      ,VORPA_PEC.HISTORICO_SEQ_REGISTRO_ABATE H
      ,VORPA_PEC.ORDEM_COMPRA_GADO OC
      ,VORPA_PEC.PROPRIEDADE_RURAL P
      ,VORPA_VEN.ENTIDADE E
 WHERE R.ID_REGISTRO_ABATE = H.ID_REGISTRO_ABATE
   AND L.ID_LOTE_ABATE = R.ID_LOTE_ABATE
   AND P.ID_PROPRIEDADE_RURAL = OC.ID_PROPRIEDADE_RURAL
   AND OC.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO
   AND OC.ID_ENTIDADE_PROPRIETARIO = E.ID_ENTIDADE
   AND L.DATA                      = :DATA_ABATE
   AND R.CODIGO_EMPRESA            = :CODIGO_EMPRESA
   AND H.REORGANIZAR_SEQUENCIA     =  :REORGANIZAR_SEQUENCIA
  ORDER BY L.SEQUENCIA, H.SEQUENCIA_ABATE_ATUAL, h.DATA_ALTERACAO DESC)";

QLabel *headerLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: #000080; font-weight: bold;"));
    return l;
}

} // namespace

TF_ManutencaoBrincoHistoricoSequencia::TF_ManutencaoBrincoHistoricoSequencia(TF_ManutencaoBrincos *browser)
    : TCF_Single_Form7(browser), browser_(browser)
{
    setObjectName(QStringLiteral("F_ManutencaoBrincoHistoricoSequencia"));
    setWindowTitle(QStringLiteral("Histórico de Reorganização da Sequência de Abate"));
    Q_RegistroAbate.SetSQL(QLatin1String(kRegistroAbate));
    cds_RegistroAbate.SetProvider(&dsp_RegistroAbate);

    auto *layout = new QVBoxLayout(ClientArea());
    auto *header = new QWidget(ClientArea());
    auto *grid = new QGridLayout(header);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->addWidget(headerLabel(QStringLiteral("Empresa"), header), 0, 0);
    lblEmpresa = new TDBText(header);
    lblEmpresa->setObjectName(QStringLiteral("lblEmpresa"));
    lblEmpresa->setStyleSheet(QStringLiteral("color: #000080; font-weight: bold;"));
    lblEmpresa->SetDataSource(&browser_->ds_Empresa);
    lblEmpresa->SetDataField(QStringLiteral("RAZAO_SOCIAL"));
    grid->addWidget(lblEmpresa, 0, 1);
    grid->addWidget(headerLabel(QStringLiteral("Data Abate"), header), 0, 2);
    lblDataAbate = new TDBText(header);
    lblDataAbate->setObjectName(QStringLiteral("lblDataAbate"));
    lblDataAbate->setStyleSheet(QStringLiteral("color: #000080; font-weight: bold;"));
    lblDataAbate->SetDataSource(&dsRegistroAbate);
    lblDataAbate->SetDataField(QStringLiteral("DATA_ABATE"));
    grid->addWidget(lblDataAbate, 0, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    layout->addWidget(header);

    tabSequencia = new QTabBar(ClientArea());
    tabSequencia->setObjectName(QStringLiteral("tabSequencia"));
    tabSequencia->addTab(QStringLiteral("Sequência Organizada em Lote"));
    tabSequencia->addTab(QStringLiteral("Sequência Organizada Individualmente"));
    tabSequencia->setCurrentIndex(0);
    tabSequencia->setExpanding(false);
    layout->addWidget(tabSequencia);

    grdHistorico = new TDBGrid(ClientArea());
    grdHistorico->setObjectName(QStringLiteral("grdHistorico"));
    grdHistorico->SetDataSource(&dsRegistroAbate);
    grdHistorico->SetReadOnly(true);
    const std::pair<const char *, const char *> columns[] = {
        {"SEQUENCIA_LOTE", "Seq."},
        {"PECUARISTA", "Pecuarista"},
        {"PROPRIEDADE", "Propriedade Rural"},
        {"SEQUENCIA_ABATE_ATUAL", "Seq. Atual"},
        {"SEQUENCIA_ABATE_ANTERIOR", "Seq. Anterior"},
        {"ID_DIA", "Número DIA"},
        {"NUMERO_BRINCO", "Brinco"},
        {"USUARIO_ALTERACAO", "Usuário"},
        {"DATA_ALTERACAO", "Data"},
    };
    for (const auto &[field, caption] : columns)
        grdHistorico->AddColumn(QLatin1String(field)).Caption = QString::fromUtf8(caption);
    grdHistorico->UpdateColumns();
    grdHistorico->SetFitColumns(true);
    layout->addWidget(grdHistorico, 1);

    connect(tabSequencia, &QTabBar::currentChanged, this, [this] { guarded([this] { tabSequenciaChange(); }); });
    // Client area 1016 x 523 under the strip.
    resize(1016, 523 + Panel_ToolBar->sizeHint().height());
}

void TF_ManutencaoBrincoHistoricoSequencia::FormCreate()
{
    TCF_Single_Form7::FormCreate();
    grdHistorico->setAlternatingRowColors(true);
}

void TF_ManutencaoBrincoHistoricoSequencia::FormShow()
{
    tabSequenciaChange();
}

void TF_ManutencaoBrincoHistoricoSequencia::tabSequenciaChange()
{
    cds_RegistroAbate.Close();
    Q_RegistroAbate.ParamByName(QStringLiteral("REORGANIZAR_SEQUENCIA"))
        .SetAsFloat(tabSequencia->currentIndex() == 0 ? 1 : 0);
    const QDate date = browser_->cxDateEditDataAbate->Date();
    TParam &data = Q_RegistroAbate.ParamByName(QStringLiteral("DATA_ABATE"));
    data.DataType = TFieldType::ftDate;
    data.SetValue(date.isValid() ? QVariant(date) : QVariant());
    Q_RegistroAbate.ParamByName(QStringLiteral("CODIGO_EMPRESA"))
        .SetAsFloat(browser_->cds_Empresa.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat());
    cds_RegistroAbate.Open();
}
