/*
 * Lets the user pick a company and slaughter day, lists that day's lots and starts the operations
 * on them. A search runs through B_LocalizaClick, which checks the date, fills Main_QRY and
 * reopens Main_CDS; Main_CDSAfterOpen then decides whether the reorganization buttons are visible,
 * and the search goes on to enable or disable the undo button. Reorganizing and undoing share
 * dayOperation, differing only in the statement and the texts. The detail and history screens
 * receive this object as their LotContext, so they read its live company, date and rights.
 * quietReload_ is shared by the reload paths to suppress a repeated warning.
 */
#include "forms/eartags/f_manutencaobrincos.h"

#include "data/errors.h"
#include "data/fieldtypes.h"
#include "data/formatsettings.h"
#include "data/helpers.h"
#include "forms/base/dbcontrols.h"
#include "forms/base/dbgrid.h"
#include "forms/base/dialogs.h"
#include "forms/base/guard.h"
#include "forms/base/icons.h"
#include "forms/base/modal.h"
#include "forms/base/vpfiltro.h"
#include "forms/eartags/f_manutencaobrincohistoricosequencia.h"
#include "forms/eartags/lotdetail/f_manutencaobrincosdetalhe.h"
#include "forms/eartags/statements.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

QPointer<TF_ManutencaoBrincos> F_ManutencaoBrincos;
// A QPointer becomes null by itself when the dialog is destroyed, so B_AlteraClick sets it and
// nothing has to clear it.
QPointer<QDialog> F_ManutencaoBrincosDetalhe;

namespace {

// The zero date of the lot list's empty result: it matches no slaughter day.
const QDateTime kZeroDate(dayEpoch(), QTime(0, 0));

} // namespace

TF_ManutencaoBrincos::TF_ManutencaoBrincos(QWidget *owner) : TCF_EntryGrid7(owner)
{
    setObjectName(QStringLiteral("F_ManutencaoBrincos"));
    setWindowTitle(QStringLiteral("Consulta de Rastreabilidade"));

    Main_QRY.SetSQL(QLatin1String(lotbrowser::Main_QRY));
    // Only the types are fixed here; PassaParametroMainQry supplies the values before each search.
    Main_QRY.ParamByName(QStringLiteral("EMPRESA")).DataType = TFieldType::ftFloat;
    Main_QRY.ParamByName(QStringLiteral("DATA")).DataType = TFieldType::ftTimeStamp;
    Q_Empresa.SetSQL(QLatin1String(lotbrowser::Q_Empresa));
    cds_Empresa.SetProvider(&dsp_Empresa);
    Q_VerificaPermissao.SetSQL(QLatin1String(lotbrowser::Q_VerificaPermissao));
    Q_VerificaAbate.SetSQL(QLatin1String(lotbrowser::Q_VerificaAbate));
    Q_VerificaSequenciaOrganizada.SetSQL(QLatin1String(lotbrowser::Q_VerificaSequenciaOrganizada));
    Q_ReorganizaSeq.SetSQL(QLatin1String(lotbrowser::Q_ReorganizaSeq));
    Q_DesfazerReorganizacaoSequencia.SetSQL(QLatin1String(lotbrowser::Q_DesfazerReorganizacaoSequencia));

    // The lot browser's own tool-strip buttons, after the base ones.
    ToolButton1 = AddToolSeparator(QStringLiteral("ToolButton1"));
    b_historicoReorganizacao =
        AddToolButton(QStringLiteral("b_historicoReorganizacao"), QStringLiteral("&Histórico"),
                      QStringLiteral("Lista os Históricos de Reorganização das Sequências"),
                      moduleIcon(QStyle::SP_FileDialogInfoView));
    b_Reorganizar = AddToolButton(QStringLiteral("b_Reorganizar"), QStringLiteral("&Reorganizar Sequência de Abate"),
                                  QStringLiteral("Reorganizar Sequencia de Abate"),
                                  moduleIcon(QStyle::SP_BrowserReload));
    b_DesfazerReorganizacao =
        AddToolButton(QStringLiteral("b_DesfazerReorganizacao"), QStringLiteral("D&esfazer Reorganização Sequência"),
                      QStringLiteral("Desfaz a Reorganização da Sequencia de Abate"),
                      moduleIcon(QStyle::SP_ArrowBack));
    b_Reorganizar->setMinimumWidth(195);
    b_DesfazerReorganizacao->setMinimumWidth(220);
    // The pale disabled colour is needed because a style sheet colour would otherwise also apply
    // to a disabled button, and the undo button is disabled, not hidden, when the day has no
    // reorganization.
    for (QToolButton *b : {b_Reorganizar, b_DesfazerReorganizacao})
        b->setStyleSheet(QStringLiteral("QToolButton { color: red; } QToolButton:disabled { color: #d8a0a0; }"));

    connectGuarded(B_Localiza, &QToolButton::clicked, this, &TF_ManutencaoBrincos::B_LocalizaClick);
    connectGuarded(B_Altera, &QToolButton::clicked, this, &TF_ManutencaoBrincos::B_AlteraClick);
    connectGuarded(b_Reorganizar, &QToolButton::clicked, this, &TF_ManutencaoBrincos::b_ReorganizarClick);
    connectGuarded(b_DesfazerReorganizacao, &QToolButton::clicked, this, &TF_ManutencaoBrincos::b_DesfazerReorganizacaoClick);
    connectGuarded(b_historicoReorganizacao, &QToolButton::clicked, this, &TF_ManutencaoBrincos::b_historicoReorganizacaoClick);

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
    // A search started from the panel gets its parameters from the same method as B_LocalizaClick,
    // including the checks for a partly typed date and a missing company.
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
    // Leaving the date edit reloads the lots, even with the same date; a
    // date typed only in part does not let the focus go.
    connect(cxDateEditDataAbate, &TDateEdit::exited, this, [this] {
        guarded([this] {
            // Read again all the same; the warning is for a day the operator
            // has not been told about yet.
            const bool sameDay = Main_CDS.Active() && loadedCompany_ == company() && loadedDate_ == slaughterDate();
            // The comparison above has to come before the reload, because Main_CDSAfterOpen
            // overwrites loadedCompany_ and loadedDate_. Example: leaving the edit with an
            // unchanged day gives quiet = false and sameDay = true, so the flag is true during the
            // search and false again afterwards; with a new day it stays false and the warning can
            // appear.
            const bool quiet = quietReload_;
            quietReload_ = quiet || sameDay;
            // The destructor puts the earlier value back even when the search throws, for instance
            // the EAbort of requireWholeDate. It restores the saved value rather than false, so a
            // quiet reload already under way stays quiet.
            struct Reset {
                bool &flag;
                bool value;
                ~Reset() { flag = value; }
            } reset{quietReload_, quiet};
            B_LocalizaClick();
        });
    });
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
    // Double-clicking a row does the same as the detail button and respects its disabled state.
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
    // A screen opened from here reads this one (its data sources among
    // them) until it goes: it goes first, also when its release is pending.
    qDeleteAll(findChildren<QDialog *>(Qt::FindDirectChildrenOnly));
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
    // Taking each widget out and inserting it at its index puts the ten listed ones at positions 0
    // to 9 and pushes everything else behind them. Running it again on a later show gives the same
    // order.
    for (int i = 0; i < order.size(); ++i) {
        bar->removeWidget(order[i]);
        bar->insertWidget(i, order[i]);
    }
}

void TF_ManutencaoBrincos::FormShow()
{
    TCF_EntryGrid7::FormShow();
    arrangeToolBar();
    // The date and company must be in place before B_LocalizaClick below, which reads both from
    // the controls.
    cxDateEditDataAbate->SetDate(QDate::currentDate());
    // Asked once: the session's company does not change while the screen opens.
    const int empresaAtual = EmpresaAtual();
    DBLookupComboBoxEmpresa->SetKeyValue(empresaAtual);
    cds_Empresa.Open();
    // The list has just arrived: choose the session's company in it.
    DBLookupComboBoxEmpresa->SetKeyValue(empresaAtual);
    B_LocalizaClick();
    // The rights are read again at each show, so a change to the user's row takes effect the next
    // time the screen is shown.
    Q_VerificaPermissao.Close();
    Q_VerificaPermissao.ParamByName(QStringLiteral("USUARIO")).SetAsString(UsuarioBanco());
    Q_VerificaPermissao.Open();
    Permitido = permission("VISUALIZA_RASTREABILIDADE") == 1;
    // Viewing traceability data is part of the right to reorganize, from the first show on.
    const bool reorganiza = Permitido && mayReorganize();
    b_Reorganizar->setVisible(reorganiza);
    b_DesfazerReorganizacao->setVisible(reorganiza);
}

QVariant TF_ManutencaoBrincos::company() const
{
    return DBLookupComboBoxEmpresa->KeyValue();
}

QDate TF_ManutencaoBrincos::slaughterDate() const
{
    return cxDateEditDataAbate->Date();
}

int TF_ManutencaoBrincos::permission(const char *column) const
{
    // With the query closed the answer is 0, which each right treats as a refusal, so these checks
    // can be called before the rights have been read.
    if (!Q_VerificaPermissao.Active())
        return 0;
    return Q_VerificaPermissao.FieldByName(QLatin1String(column)).AsInteger();
}

bool TF_ManutencaoBrincos::mayReorganize() const
{
    // Exactly 1 is required: a stored 2 is refused here, whereas mayPrintLabels would accept it.
    return permission("PERMITE_REORGANIZAR_SEQ_ABATE") == 1;
}

bool TF_ManutencaoBrincos::mayPrintLabels() const
{
    // Only a stored 0 (or no row) refuses.
    return permission("PERMITE_IMP_ETQ_MAN_BRINCO") != 0;
}

void TF_ManutencaoBrincos::requireWholeDate()
{
    // A date typed only in part is never searched for.
    if (!cxDateEditDataAbate->Acceptable()) {
        dialogs().Beep();
        cxDateEditDataAbate->setFocus(Qt::OtherFocusReason);
        // The exception makes the caller stop as well, so no statement runs with an incomplete
        // date.
        throw EAbort();
    }
}

void TF_ManutencaoBrincos::PassaParametroMainQry()
{
    requireWholeDate();
    const QVariant key = company();
    if (key.isNull())
        throw EModuleError(QStringLiteral("Could not convert variant of type (Null) into type (Double)"));
    Main_QRY.ParamByName(QStringLiteral("EMPRESA")).SetAsFloat(key.toDouble());
    Main_QRY.ParamByName(QStringLiteral("DATA")).SetAsDateOrNull(slaughterDate());
}

void TF_ManutencaoBrincos::B_LocalizaClick()
{
    // Checked before the list is closed, so a partly typed date leaves the loaded lots on the
    // screen. PassaParametroMainQry repeats the check because the filter panel also calls it
    // directly.
    requireWholeDate();
    Main_CDS.Close();
    PassaParametroMainQry();
    // Opening triggers Main_CDSAfterOpen, which sets the visibility of the reorganization buttons;
    // the query below controls only whether the undo button is enabled.
    Main_CDS.Open();
    Q_VerificaSequenciaOrganizada.Close();
    Q_VerificaSequenciaOrganizada.ParamByName(QStringLiteral("EMPRESA")).SetAsFloat(company().toDouble());
    Q_VerificaSequenciaOrganizada.ParamByName(QStringLiteral("DATA_ABATE")).SetAsDateOrNull(slaughterDate());
    Q_VerificaSequenciaOrganizada.Open();
    // Undo is offered only for a day already reorganized: a flag of 1 enables the button, and 0
    // disables it.
    b_DesfazerReorganizacao->setEnabled(
        Q_VerificaSequenciaOrganizada.FieldByName(QStringLiteral("POSSUI_REORGANIZACAO")).AsInteger() == 1);
}

// Runs at each opening of the list, whether from a search or from refreshLots, so the button rules
// live here rather than in the callers. Without a company there is nothing to check, and the
// buttons and the remembered day stay as they were.
void TF_ManutencaoBrincos::Main_CDSAfterOpen(TDataSet &DataSet)
{
    TCF_EntryGrid7::Main_CDSAfterOpen(DataSet);
    if (company().isNull())
        return;
    loadedCompany_ = company();
    loadedDate_ = slaughterDate();
    Q_VerificaAbate.Close();
    // The day is taken from the first lot read, not from the date edit; an empty list has no row
    // to take it from.
    const QDateTime data =
        DataSet.IsEmpty() ? kZeroDate : DataSet.FieldByName(QStringLiteral("DATA")).AsDateTime();
    Q_VerificaAbate.ParamByName(QStringLiteral("DATA_ABATE")).SetAsDateTime(data);
    Q_VerificaAbate.ParamByName(QStringLiteral("EMPRESA")).SetAsFloat(company().toDouble());
    Q_VerificaAbate.Open();
    // Any row returned means the day's slaughter is unfinished, and both buttons are hidden. The
    // quiet flag suppresses only the message, never the hiding.
    if (!Q_VerificaAbate.IsEmpty()) {
        b_Reorganizar->setVisible(false);
        b_DesfazerReorganizacao->setVisible(false);
        if (quietReload_)
            return;
        dialogs().MessageDlg(QStringLiteral("Ainda não terminou o abate dos animais rastreados nesta data (") +
                                 FormatDate(QStringLiteral("dd/mm/yyyy"), data.date()) + QStringLiteral(") !"),
                             TMsgDlgType::Warning, TMsgDlgButtons::OK);
        return;
    }
    // Visibility is worked out again from the rights, so buttons hidden for an unfinished day come
    // back when a finished one is loaded.
    const bool reorganiza = Permitido && mayReorganize();
    b_Reorganizar->setVisible(reorganiza);
    b_DesfazerReorganizacao->setVisible(reorganiza);
}

void TF_ManutencaoBrincos::refreshLots()
{
    quietReload_ = true;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{quietReload_};
    // The qualified call runs the base implementation; an unqualified one would call this override
    // again without end. The flag must still be set while the base reopens the list, since that is
    // when Main_CDSAfterOpen reads it.
    LotContext::refreshLots();
}

void TF_ManutencaoBrincos::dayOperation(TQuery &block, const QString &question, const QString &success)
{
    // Read once, so the day named in the question is the day the statement runs for, whatever
    // happens to the edit while the dialog is open.
    const QDate date = slaughterDate();
    if (dialogs().MessageDlg(question + FormatDate(QStringLiteral("dd/mm/yyyy"), date) + QStringLiteral("?"),
                             TMsgDlgType::Confirmation, TMsgDlgButtons::YesNo) != TModalResult::Yes)
        return;
    try {
        block.ParamByName(QStringLiteral("DATA")).SetAsDateOrNull(date);
        // Set after the value, so that ftDate is the type in force when the block executes, also
        // for a null date.
        block.ParamByName(QStringLiteral("DATA")).DataType = TFieldType::ftDate;
        block.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(company().toDouble());
        block.ExecSQL();
        // Reached only when ExecSQL returned without throwing, so the success text never follows a
        // failed execution.
        dialogs().MessageDlg(success, TMsgDlgType::Warning, TMsgDlgButtons::OK);
    } catch (const EAbort &) {
        // An abort is passed on unchanged instead of being shown as an error. Other exceptions end
        // here as a message, so the button's handler returns normally.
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
    // The detail binds the current lot of the list when it is made.
    auto *detalhe = new TF_ManutencaoBrincosDetalhe(*this, this);
    F_ManutencaoBrincosDetalhe = detalhe;
    // Released once its pending messages are handled, also when showing fails.
    struct Release {
        // The dialog is on the heap and released with deleteLater, so events still queued for it
        // after ShowModal returns find a live object.
        QDialog *form;
        ~Release() { form->deleteLater(); }
    } release{detalhe};
    detalhe->ShowModal();
}

void TF_ManutencaoBrincos::b_historicoReorganizacaoClick()
{
    // This dialog lives on the stack although it has a parent: its destructor removes it from the
    // parent's children on return, so it is not deleted twice.
    TF_ManutencaoBrincoHistoricoSequencia historico(*this, this);
    historico.ShowModal();
}

