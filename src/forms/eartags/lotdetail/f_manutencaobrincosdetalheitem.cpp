/*
 * Builds an entry window whose controls are bound to the lot detail's registration source and to
 * the lot browser's row, while the choices come from three lists the window owns. The constructor
 * only wires queries, providers, lists and controls; it opens nothing. FormShow opens the lists,
 * so it has to run before the combos have anything to offer. The D.I.A. list depends on order,
 * lot, company and slaughter date and is bound again at each show, whereas the other two lists are
 * given no parameters.
 */
#include "forms/eartags/lotdetail/f_manutencaobrincosdetalheitem.h"

#include "forms/base/dbcontrols.h"
#include "forms/eartags/lotcontext.h"
#include "forms/eartags/lotdetail/f_manutencaobrincosdetalhe.h"
#include "forms/eartags/lotdetail/statements.h"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

const char *kHeaderStyle = "color: #000080; font-weight: bold;";

// The D.I.A. key the window shows before the registration row refreshes it: "SB".
constexpr int kDiaShownAtShow = 0;

} // namespace

TF_ManutencaoBrincosDetalheItem::TF_ManutencaoBrincosDetalheItem(TF_ManutencaoBrincosDetalhe &detalhe,
                                                                 QWidget *parent)
    : TCF_DetailGrid7(parent), detalhe_(detalhe)
{
    setObjectName(QStringLiteral("F_ManutencaoBrincosDetalheItem"));
    setWindowTitle(QStringLiteral("Consulta de Rastreabilidade Detalhe Item"));

    Q_Dia.SetSQL(QString::fromUtf8(lotdetail::detailitem::Q_Dia));
    cds_Dia.SetProvider(&dsp_Dia);
    // The hook is installed before the first open because it looks its fields up on the opened
    // list. FormShow reopens that list at each show, so the caption and the required marks are set
    // again then.
    cds_Dia.AfterOpen = [](TDataSet &list) {
        TField &numero = list.FieldByName(QStringLiteral("NUMERO_DIA"));
        numero.SetDisplayLabel(QStringLiteral("D.I.A."));
        numero.Required = true;
        list.FieldByName(QStringLiteral("ID_DIA")).Required = true;
    };
    Q_Tipificacao.SetSQL(QString::fromUtf8(lotdetail::detailitem::Q_Tipificacao));
    cds_Tipificacao.SetProvider(&dsp_Tipificacao);
    Q_Idade.SetSQL(QString::fromUtf8(lotdetail::detailitem::Q_Idade));
    cdsIdade.SetProvider(&dspIdade);

    // The bound controls are given this object's address, so it must still exist when the
    // destructor deletes them.
    TDataSource &registration = detalhe_.ds_Brincos;
    auto *form = new QFormLayout(ClientArea());
    form->setContentsMargins(16, 12, 16, 12);
    form->setVerticalSpacing(8);

    dateText = new TDBText(ClientArea());
    dateText->setObjectName(QStringLiteral("DBTextDataAbate"));
    dateText->setStyleSheet(QLatin1String(kHeaderStyle));
    dateText->SetDataSource(&registration);
    dateText->SetDataField(QStringLiteral("DATA_ABATE"));
    form->addRow(QStringLiteral("Data do Abate"), dateText);

    lotText = new TDBText(ClientArea());
    lotText->setObjectName(QStringLiteral("DBTextLote"));
    lotText->setStyleSheet(QLatin1String(kHeaderStyle));
    // This is the one control bound to the lot browser's row; the others read the registration
    // source.
    lotText->SetDataSource(&detalhe_.Context().lotRow());
    lotText->SetDataField(QStringLiteral("SEQUENCIA"));
    form->addRow(QStringLiteral("Lote:"), lotText);

    DBLookupComboBoxDIA = new TDBLookupComboBox(ClientArea());
    DBLookupComboBoxDIA->setObjectName(QStringLiteral("DBLookupComboBoxDIA"));
    DBLookupComboBoxDIA->KeyField = QStringLiteral("ID_DIA");
    DBLookupComboBoxDIA->ListField = QStringLiteral("NUMERO_DIA");
    DBLookupComboBoxDIA->SetListSource(&ds_Dia);
    DBLookupComboBoxDIA->SetDataSource(&registration);
    DBLookupComboBoxDIA->SetDataField(QStringLiteral("ID_DIA"));
    form->addRow(QStringLiteral("DIA"), DBLookupComboBoxDIA);

    sexGroup = new TDBRadioGroup(ClientArea());
    sexGroup->setObjectName(QStringLiteral("DBRadioGroupSexo"));
    sexGroup->setTitle(QStringLiteral("Sexo"));
    sexGroup->SetColumns(2);
    sexGroup->SetItems({QStringLiteral("Macho"), QStringLiteral("Fêmea")});
    // Values pair with the captions by position: Macho stores M and Fêmea stores F. Both lists
    // must keep the same order and length.
    sexGroup->SetValues({QStringLiteral("M"), QStringLiteral("F")});
    sexGroup->SetDataSource(&registration);
    sexGroup->SetDataField(QStringLiteral("SEXO"));
    form->addRow(sexGroup);

    dbLkpIdade = new TDBLookupComboBox(ClientArea());
    dbLkpIdade->setObjectName(QStringLiteral("dbLkpIdade"));
    dbLkpIdade->KeyField = QStringLiteral("ID_IDADE");
    dbLkpIdade->ListField = QStringLiteral("DESCRICAO");
    dbLkpIdade->SetListSource(&dsIdade);
    dbLkpIdade->SetDataSource(&registration);
    dbLkpIdade->SetDataField(QStringLiteral("ID_IDADE"));
    form->addRow(QStringLiteral("Idade"), dbLkpIdade);

    destinationCombo = new TDBLookupComboBox(ClientArea());
    destinationCombo->setObjectName(QStringLiteral("DBLookupComboBoxDestino"));
    destinationCombo->KeyField = QStringLiteral("ID_TIPIFICACAO_GADO");
    destinationCombo->ListField = QStringLiteral("DESCRICAO");
    destinationCombo->SetListSource(&ds_Tipificacao);
    destinationCombo->SetDataSource(&registration);
    // The key has a different name on each side: ID_TIPIFICACAO_GADO in the list, ID_TIPIFICACAO
    // in the registration.
    destinationCombo->SetDataField(QStringLiteral("ID_TIPIFICACAO"));
    form->addRow(QStringLiteral("Destino"), destinationCombo);

    // Client area 493 x 301 under the strip.
    resize(493, 301 + Panel_ToolBar->sizeHint().height());
}

// C++ destroys members before the base class, and Qt would delete these child widgets only in the
// base destructor, when ds_Dia, ds_Tipificacao and dsIdade are already gone. Deleting them in the
// body reverses that order, so a new bound control needs its own line here.
TF_ManutencaoBrincosDetalheItem::~TF_ManutencaoBrincosDetalheItem()
{
    // The controls leave the lot detail's data source before the lists go.
    delete DBLookupComboBoxDIA;
    delete sexGroup;
    delete dbLkpIdade;
    delete destinationCombo;
    delete dateText;
    delete lotText;
}

void TF_ManutencaoBrincosDetalheItem::FormShow()
{
    cds_Dia.Close();
    LotContext &context = detalhe_.Context();
    TDataSet *lots = context.lotRow().DataSet();
    // A lot counts as chosen only when the data set is present, open and on a row. Otherwise no
    // field is read and the order and lot parameters are bound as null.
    const bool lotChosen = lots && lots->Active() && lots->CurrentRow() >= 0;
    const QVariant oc = lotChosen ? lots->FieldByName(QStringLiteral("ID_ORDEM_COMPRA_GADO")).Value() : QVariant();
    const QVariant lote = lotChosen ? lots->FieldByName(QStringLiteral("ID_LOTE_ABATE")).Value() : QVariant();
    auto floatParam = [this](const char *name, const QVariant &value) {
        TParam &p = Q_Dia.ParamByName(QLatin1String(name));
        p.DataType = TFieldType::ftFloat;
        p.SetValue(value.isNull() ? QVariant() : QVariant(value.toDouble()));
    };
    floatParam("OC", oc);
    floatParam("LOTE", lote);
    // Company and slaughter date come from the context itself, so they are bound even when no lot
    // is chosen.
    floatParam("EMPRESA", context.company());
    TParam &day = Q_Dia.ParamByName(QStringLiteral("DATA"));
    day.DataType = TFieldType::ftDate;
    day.SetAsDateOrNull(context.slaughterDate());
    cds_Dia.Open();

    DBLookupComboBoxDIA->SetKeyValue(kDiaShownAtShow);

    // Opening a list that is still open from the last show would not fetch again, hence the Close
    // before each Open.
    cdsIdade.Close();
    cdsIdade.Open();
    cds_Tipificacao.Close();
    cds_Tipificacao.Open();
}
