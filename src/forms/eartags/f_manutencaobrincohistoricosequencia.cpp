/*
 * Shows, read-only, how the slaughter sequence of one company's day was changed. The constructor
 * chains the query through a provider and client dataset to the grid and the date label, but opens
 * nothing itself. Both the show event and a tab switch go through tabSequenciaChange, which closes
 * the dataset, fills the three parameters from the selected tab and the LotContext, and opens it
 * again. The company name bypasses that chain: its label is bound straight to the context's
 * company row.
 */
#include "forms/eartags/f_manutencaobrincohistoricosequencia.h"

#include "forms/base/dbcontrols.h"
#include "forms/base/dbgrid.h"
#include "forms/base/guard.h"
#include "forms/base/vpfiltro.h"
#include "forms/eartags/lotcontext.h"
#include "forms/eartags/statements.h"

#include <QGridLayout>
#include <QLabel>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

QLabel *headerLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: #000080; font-weight: bold;"));
    return l;
}

} // namespace

TF_ManutencaoBrincoHistoricoSequencia::TF_ManutencaoBrincoHistoricoSequencia(LotContext &context, QWidget *parent)
    : TCF_Single_Form7(parent), context_(context)
{
    setObjectName(QStringLiteral("F_ManutencaoBrincoHistoricoSequencia"));
    setWindowTitle(QStringLiteral("Histórico de Reorganização da Sequência de Abate"));
    Q_RegistroAbate.SetSQL(QLatin1String(reorganizationhistory::Q_RegistroAbate));
    cds_RegistroAbate.SetProvider(&dsp_RegistroAbate);

    auto *layout = new QVBoxLayout(ClientArea());
    auto *header = new QWidget(ClientArea());
    auto *grid = new QGridLayout(header);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->addWidget(headerLabel(QStringLiteral("Empresa"), header), 0, 0);
    lblEmpresa = new TDBText(header);
    lblEmpresa->setObjectName(QStringLiteral("lblEmpresa"));
    lblEmpresa->setStyleSheet(QStringLiteral("color: #000080; font-weight: bold;"));
    lblEmpresa->SetDataSource(&context_.companyRow());
    lblEmpresa->SetDataField(QStringLiteral("RAZAO_SOCIAL"));
    grid->addWidget(lblEmpresa, 0, 1);
    grid->addWidget(headerLabel(QStringLiteral("Data Abate"), header), 0, 2);
    lblDataAbate = new TDBText(header);
    lblDataAbate->setObjectName(QStringLiteral("lblDataAbate"));
    lblDataAbate->setStyleSheet(QStringLiteral("color: #000080; font-weight: bold;"));
    // The date comes from the history rows, not from the context, so a day without history gives
    // this label no row to read.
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
    // Captions hold accented letters and so are decoded as UTF-8; the field names are plain ASCII,
    // for which Latin-1 is enough.
    for (const auto &[field, caption] : columns)
        grdHistorico->AddColumn(QLatin1String(field)).Caption = QString::fromUtf8(caption);
    grdHistorico->UpdateColumns();
    grdHistorico->SetFitColumns(true);
    layout->addWidget(grdHistorico, 1);

    // Connected only after the tabs exist: QTabBar emits currentChanged when its first tab is
    // added, which would otherwise run the query in the middle of construction.
    connectGuarded(tabSequencia, &QTabBar::currentChanged, this, &TF_ManutencaoBrincoHistoricoSequencia::tabSequenciaChange);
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
    // The tab index selects the kind of change: index 0 (whole batch) sends 1, index 1
    // (individual) sends 0.
    Q_RegistroAbate.ParamByName(QStringLiteral("REORGANIZAR_SEQUENCIA"))
        .SetAsFloat(tabSequencia->currentIndex() == 0 ? 1 : 0);
    TParam &data = Q_RegistroAbate.ParamByName(QStringLiteral("DATA_ABATE"));
    // The type is stated explicitly because a cleared date is passed as null, which has no value
    // to show that a date is meant.
    data.DataType = TFieldType::ftDate;
    data.SetAsDateOrNull(context_.slaughterDate());
    // Read from the current row of the company list, so that row must be the chosen company when
    // this runs.
    Q_RegistroAbate.ParamByName(QStringLiteral("CODIGO_EMPRESA"))
        .SetAsFloat(context_.companyRow().DataSet()->FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat());
    cds_RegistroAbate.Open();
}
