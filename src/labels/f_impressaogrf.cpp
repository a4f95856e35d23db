#include "labels/f_impressaogrf.h"

#include "data/errors.h"
#include "data/helpers.h"
#include "forms/base/dbgrid.h"
#include "forms/base/dialogs.h"
#include "forms/base/guard.h"
#include "forms/base/icons.h"
#include "labels/f_portaimpressao.h"
#include "labels/grfstatements.h"
#include "labels/printerport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>
#include <memory>
#include <utility>

namespace grf {

QString keyText(const QVariant &value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (ok && std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e15)
        return QString::number(qint64(number));
    return value.toString().trimmed();
}

void preselectPackages(TDataSet &packages, const QSet<QString> &linked)
{
    TField &key = packages.FieldByName(QStringLiteral("ID_PACOTE_GRF"));
    TField &mark = packages.FieldByName(QStringLiteral("SELECIONADO"));
    for (packages.First(); !packages.Eof(); packages.Next()) {
        if (!linked.contains(keyText(key.Value())))
            continue;
        packages.Edit();
        mark.SetValue(1);
        packages.Post();
    }
}

QString successLine(const QString &fileName)
{
    return QStringLiteral("SUCESSO: Arquivo ") + fileName + QStringLiteral(" OK!");
}

QString failureLine(const QString &message, const QString &fileName)
{
    return QStringLiteral("FALHA: ") + message + QStringLiteral(". Arquivo ") + fileName;
}

QString accessDeniedLine(const QString &fileName)
{
    return QStringLiteral("FALHA: Acesso Negado. Arquivo ") + fileName;
}

} // namespace grf

namespace {

// The silent abort of a refused port, with what the file's failure line says.
class EInvalidPort : public EAbort {
public:
    explicit EInvalidPort(QString message) : message_(std::move(message)) {}
    const QString &Message() const { return message_; }

private:
    QString message_;
};

constexpr int kListaLayout = 99;
constexpr int kListaPacotes = 1;

QString portIniPath()
{
    return QDir::current().filePath(QLatin1String(kPortIniFileName));
}

// The exit button goes last on the strip, after the form's own buttons.
void exitButtonLast(QHBoxLayout *strip, QToolButton *exit)
{
    strip->removeWidget(exit);
    strip->insertWidget(strip->count() - 1, exit);
}

QToolButton *sideButton(QWidget *parent, const QString &name, const QString &hint, QStyle::StandardPixmap icon)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setIcon(moduleIcon(icon));
    b->setIconSize(QSize(16, 16));
    b->setAutoRaise(true);
    b->setFixedSize(26, 26);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

TDBGridColumn &column(TDBGrid *grid, const char *field, const QString &caption, int width,
                      TDBGridColumnKind kind = TDBGridColumnKind::Text)
{
    TDBGridColumn &c = grid->AddColumn(QLatin1String(field), kind);
    c.Caption = caption;
    c.Width = width;
    c.ReadOnly = kind != TDBGridColumnKind::CheckBox;
    if (kind == TDBGridColumnKind::CheckBox) {
        c.ImmediatePost = true;
        c.Sortable = false;
        c.KeepWidth = true;
    }
    return c;
}

} // namespace

// ------------------------------------------------------------ TF_ImpressaoGRF7

TF_ImpressaoGRF7::TF_ImpressaoGRF7(QWidget *parent) : TCF_Single_Form7(parent)
{
    setObjectName(QStringLiteral("F_ImpressaoGRF7"));
    setWindowTitle(QStringLiteral("Impressão Etiquetas GRF"));
    Q_Grf.SetSQL(QLatin1String(grf::Q_Grf));
    Q_ExpGRF.SetSQL(QLatin1String(grf::Q_ExpGRF));
    Q_Layout.SetSQL(QLatin1String(grf::Q_Layout));
    Q_GrfItem.SetSQL(QLatin1String(grf::Q_GrfItem));

    btnConfirmar = AddToolButton(QStringLiteral("btnConfirmar"), QStringLiteral("&Arquivos"),
                                 QStringLiteral("Envia .GRF para a Impressora"),
                                 moduleIcon(QStyle::SP_FileDialogContentsView));
    btnPorta = AddToolButton(QStringLiteral("btnPorta"), QStringLiteral("&Porta"), QStringLiteral("Porta Impressora"),
                             moduleIcon(QStyle::SP_ComputerIcon));
    exitButtonLast(toolBarLayout(), B_Sair);
    Sair1->setShortcut(QKeySequence(Qt::Key_Escape));
    connectGuarded(btnConfirmar, &QToolButton::clicked, this, &TF_ImpressaoGRF7::btnConfirmarClick);
    connectGuarded(btnPorta, &QToolButton::clicked, this, &TF_ImpressaoGRF7::btnPortaClick);

    auto *layout = new QVBoxLayout(ClientArea());
    layout->setContentsMargins(4, 4, 4, 4);
    PageControl1 = new QTabWidget(ClientArea());
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1);

    tabPacotes = new QWidget(PageControl1);
    tabPacotes->setObjectName(QStringLiteral("tabPacotes"));
    auto *pacotes = new QHBoxLayout(tabPacotes);
    pacotes->setContentsMargins(2, 2, 2, 2);
    cxGridPacotes = new TDBGrid(tabPacotes);
    cxGridPacotes->setObjectName(QStringLiteral("cxGridPacotes"));
    cxGridPacotes->SetDataSource(&ds_Grf);
    column(cxGridPacotes, "SELECIONADO", QStringLiteral(" "), 30, TDBGridColumnKind::CheckBox);
    column(cxGridPacotes, "ID_PACOTE_GRF", QStringLiteral("Código Pacote"), 100);
    column(cxGridPacotes, "DESCRICAO", QStringLiteral("Descrição Pacote"), 360);
    cxGridPacotes->SetReadOnly(false);
    cxGridPacotes->UpdateColumns();
    cxGridPacotes->SetFitColumns(true);
    pacotes->addWidget(cxGridPacotes, 1);
    auto *side = new QWidget(tabPacotes);
    side->setObjectName(QStringLiteral("Panel_Selecao"));
    auto *sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(2, 0, 2, 0);
    sideLayout->setSpacing(2);
    b_SelecionarTodos = sideButton(side, QStringLiteral("b_SelecionarTodos"), QStringLiteral("Selecionar Todos"),
                                   QStyle::SP_DialogYesButton);
    b_DesmarcarTodos = sideButton(side, QStringLiteral("b_DesmarcarTodos"), QStringLiteral("Desmarcar Todos"),
                                  QStyle::SP_DialogNoButton);
    b_InverterSelecao = sideButton(side, QStringLiteral("b_InverterSelecao"), QStringLiteral("Inverter Seleção"),
                                   QStyle::SP_BrowserReload);
    for (QToolButton *b : {b_SelecionarTodos, b_DesmarcarTodos, b_InverterSelecao})
        sideLayout->addWidget(b);
    sideLayout->addStretch(1);
    pacotes->addWidget(side);
    connectGuarded(b_SelecionarTodos, &QToolButton::clicked, this, &TF_ImpressaoGRF7::b_SelecionarTodosClick);
    connectGuarded(b_DesmarcarTodos, &QToolButton::clicked, this, &TF_ImpressaoGRF7::b_DesmarcarTodosClick);
    connectGuarded(b_InverterSelecao, &QToolButton::clicked, this, &TF_ImpressaoGRF7::b_InverterSelecaoClick);
    PageControl1->addTab(tabPacotes, QStringLiteral("Pacotes"));

    tabLayouts = new QWidget(PageControl1);
    tabLayouts->setObjectName(QStringLiteral("tabLayouts"));
    auto *layouts = new QVBoxLayout(tabLayouts);
    layouts->setContentsMargins(2, 2, 2, 2);
    cxGridLayouts = new TDBGrid(tabLayouts);
    cxGridLayouts->setObjectName(QStringLiteral("cxGridLayouts"));
    cxGridLayouts->SetDataSource(&ds_Layout);
    column(cxGridLayouts, "ID_LAYOUT_EXP", QStringLiteral("Código"), 80);
    column(cxGridLayouts, "DESCRICAO", QStringLiteral("Descrição"), 380);
    cxGridLayouts->SetReadOnly(true);
    cxGridLayouts->UpdateColumns();
    cxGridLayouts->SetFitColumns(true);
    layouts->addWidget(cxGridLayouts);
    PageControl1->addTab(tabLayouts, QStringLiteral("Layouts Utilizados"));

    resize(560, 380);
}

TF_ImpressaoGRF7::~TF_ImpressaoGRF7()
{
    // The grids go before the data sources they show.
    delete cxGridPacotes;
    delete cxGridLayouts;
}

void TF_ImpressaoGRF7::FormShow()
{
    Q_Grf.Close();
    Q_Grf.Open();
    Q_Layout.Close();
    Q_Layout.Open();
    btnConfirmar->setEnabled(!Q_Grf.IsEmpty());
    if (!Q_Grf.IsEmpty()) {
        cxGridPacotes->BeginUpdate();
        try {
            Q_ExpGRF.Close();
            Q_ExpGRF.Open();
            // Every linked package is marked, whatever else the links hold:
            // a link to a package that is gone, or the same package twice,
            // leaves the other links as they are.
            QSet<QString> linked;
            const TField &key = Q_ExpGRF.FieldByName(QStringLiteral("ID_PACOTE_GRF"));
            for (Q_ExpGRF.First(); !Q_ExpGRF.Eof(); Q_ExpGRF.Next())
                linked.insert(grf::keyText(key.Value()));
            grf::preselectPackages(Q_Grf, linked);
        } catch (...) {
            cxGridPacotes->EndUpdate();
            throw;
        }
        cxGridPacotes->EndUpdate();
        Q_Grf.First();
    }
    PageControl1->setCurrentWidget(tabPacotes);
}

void TF_ImpressaoGRF7::MarcaPacotes(int valor)
{
    TField &mark = Q_Grf.FieldByName(QStringLiteral("SELECIONADO"));
    for (int row = 0; row < cxGridPacotes->DisplayRowCount(); ++row) {
        cxGridPacotes->FocusDisplayRow(row);
        Q_Grf.Edit();
        mark.SetValue(valor);
        Q_Grf.Post();
    }
}

void TF_ImpressaoGRF7::InverteSelecaoPacotes()
{
    TField &mark = Q_Grf.FieldByName(QStringLiteral("SELECIONADO"));
    for (int row = 0; row < cxGridPacotes->DisplayRowCount(); ++row) {
        cxGridPacotes->FocusDisplayRow(row);
        Q_Grf.Edit();
        mark.SetValue(mark.AsInteger() != 0 ? 0 : 1);
        Q_Grf.Post();
    }
}

void TF_ImpressaoGRF7::b_SelecionarTodosClick()
{
    MarcaPacotes(1);
}

void TF_ImpressaoGRF7::b_DesmarcarTodosClick()
{
    MarcaPacotes(0);
}

void TF_ImpressaoGRF7::b_InverterSelecaoClick()
{
    InverteSelecaoPacotes();
}

void TF_ImpressaoGRF7::btnPortaClick()
{
    TF_PortaImpressao7 porta(this);
    porta.ShowModal();
}

void TF_ImpressaoGRF7::btnConfirmarClick()
{
    LimpaClausulaIn(kListaPacotes);
    if (!QFile::exists(portIniPath())) {
        dialogs().MessageDlg(QStringLiteral("A porta de impressão não foi selecionada!"), TMsgDlgType::Error,
                             TMsgDlgButtons::OK);
        throw EAbort();
    }
    const QString porta = ReadPortIni(portIniPath());

    Q_Grf.CheckBrowseMode();
    const TField &mark = Q_Grf.FieldByName(QStringLiteral("SELECIONADO"));
    const TField &key = Q_Grf.FieldByName(QStringLiteral("ID_PACOTE_GRF"));
    for (int row = 0; row < cxGridPacotes->DisplayRowCount(); ++row) {
        const int dataRow = cxGridPacotes->DataRowOfDisplayRow(row);
        if (Q_Grf.RowValue(dataRow, mark.Index()).toInt() == 1)
            InsereClausulaIn(kListaPacotes, Q_Grf.RowValue(dataRow, key.Index()).toDouble());
    }
    Q_Grf.First();

    Q_GrfItem.Close();
    Q_GrfItem.Open();
    if (Q_GrfItem.IsEmpty()) {
        dialogs().MessageDlg(QStringLiteral("É Necessário selecionar ao menos um pacote com arquivo!"),
                             TMsgDlgType::Warning, TMsgDlgButtons::OK);
        throw EAbort();
    }
    TF_ImpressaoGRF7_Enviar enviar(this);
    enviar.sPorta = porta;
    enviar.ShowModal();
}

void TF_ImpressaoGRF7::B_SairClick()
{
    TCF_Single_Form7::B_SairClick();
    LimpaClausulaIn(kListaLayout);
    close();
}

// ------------------------------------------------------------ TF_ImpressaoGRF7_Enviar

TF_ImpressaoGRF7_Enviar::TF_ImpressaoGRF7_Enviar(TF_ImpressaoGRF7 *owner)
    : TCF_Single_Form7(owner), Q_GrfItem(owner->Q_GrfItem)
{
    setObjectName(QStringLiteral("F_ImpressaoGRF7_Enviar"));
    setWindowTitle(QStringLiteral("Selecionar Arquivos"));
    Q_ArqGRF.SetSQL(QLatin1String(grf::Q_ArqGRF));

    btnConfirmar = AddToolButton(QStringLiteral("btnConfirmar"), QStringLiteral("&Enviar"),
                                 QStringLiteral("Envia .GRF para a Impressora"),
                                 moduleIcon(QStyle::SP_ArrowRight));
    exitButtonLast(toolBarLayout(), B_Sair);
    connectGuarded(btnConfirmar, &QToolButton::clicked, this, &TF_ImpressaoGRF7_Enviar::btnConfirmarClick);

    auto *layout = new QVBoxLayout(ClientArea());
    layout->setContentsMargins(4, 4, 4, 4);
    lblPorta = new QLabel(ClientArea());
    lblPorta->setObjectName(QStringLiteral("lblPorta"));
    layout->addWidget(lblPorta);
    auto *split = new QSplitter(Qt::Vertical, ClientArea());
    split->setObjectName(QStringLiteral("Splitter1"));
    cxGridArquivos = new TDBGrid(split);
    cxGridArquivos->setObjectName(QStringLiteral("cxGridArquivos"));
    cxGridArquivos->SetDataSource(&owner->ds_GrfItem);
    column(cxGridArquivos, "SELECIONADO", QStringLiteral(" "), 30, TDBGridColumnKind::CheckBox);
    column(cxGridArquivos, "NOME_ARQUIVO", QStringLiteral("Arquivo GRF"), 150);
    column(cxGridArquivos, "ID_ARQUIVOS_GRF", QStringLiteral("ID"), 50);
    column(cxGridArquivos, "DESCRICAO_PACOTE", QStringLiteral("Pacote"), 170);
    column(cxGridArquivos, "STATUS", QStringLiteral("Status"), 160);
    cxGridArquivos->SetReadOnly(false);
    cxGridArquivos->UpdateColumns();
    cxGridArquivos->SetFitColumns(true);
    // A failed file stands out among the sent ones.
    cxGridArquivos->SetRowStyle([this](int row) {
        TDBGridRowStyle style;
        const TField *status = Q_GrfItem.FindField(QStringLiteral("STATUS"));
        if (status && Q_GrfItem.RowValue(row, status->Index()).toString().trimmed() == QLatin1String("Falhou"))
            style.Foreground = QColor(0xC0, 0, 0);
        return style;
    });
    Memo1 = new QPlainTextEdit(split);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    split->addWidget(cxGridArquivos);
    split->addWidget(Memo1);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    layout->addWidget(split);
    resize(640, 420);
}

TF_ImpressaoGRF7_Enviar::~TF_ImpressaoGRF7_Enviar()
{
    delete cxGridArquivos;
}

void TF_ImpressaoGRF7_Enviar::FormShow()
{
    lblPorta->setText(QStringLiteral("Porta: ") + sPorta);
}

void TF_ImpressaoGRF7_Enviar::recordFailure(const QString &line)
{
    Memo1->appendPlainText(line);
    Q_GrfItem.Edit();
    Q_GrfItem.FieldByName(QStringLiteral("STATUS")).SetValue(QStringLiteral("Falhou"));
    Q_GrfItem.Post();
}

bool TF_ImpressaoGRF7_Enviar::sendCurrentFile(const QString &estacao)
{
    const QString nome = Q_GrfItem.FieldByName(QStringLiteral("NOME_ARQUIVO")).AsString();
    if (sPorta.trimmed().compare(QLatin1String("GENERIC"), Qt::CaseInsensitive) == 0) {
        const QString message = QStringLiteral("Porta inválida! (") + sPorta + QStringLiteral(")");
        dialogs().MessageDlg(message, TMsgDlgType::Error, TMsgDlgButtons::OK);
        throw EInvalidPort(message);
    }
    labels::PrinterPort port(sPorta, labels::OutputKind::GrfFile, labels::deploymentPorts());
    try {
        port.open();
    } catch (const labels::EPortError &) {
        recordFailure(grf::accessDeniedLine(nome));
        return false;
    }
    Q_ArqGRF.Close();
    Q_ArqGRF.ParamByName(QStringLiteral("ID_ARQUIVOS_GRF"))
        .SetAsFloat(Q_GrfItem.FieldByName(QStringLiteral("ID_ARQUIVOS_GRF")).Value().toDouble());
    Q_ArqGRF.Open();
    // As stored: no line end of our own.
    port.write(Q_ArqGRF.FieldByName(QStringLiteral("ARQUIVO")).AsString().toUtf8());
    port.close();

    Memo1->appendPlainText(grf::successLine(nome));
    Q_GrfItem.Edit();
    Q_GrfItem.FieldByName(QStringLiteral("SELECIONADO")).SetValue(0);
    Q_GrfItem.FieldByName(QStringLiteral("STATUS")).SetValue(QStringLiteral("Enviado com sucesso!"));
    Q_GrfItem.Post();

    TQuery log;
    log.SetSQL(grf::LogBlock());
    log.ParamByName(QStringLiteral("id_arquivos_grf"))
        .SetAsFloat(Q_GrfItem.FieldByName(QStringLiteral("ID_ARQUIVOS_GRF")).Value().toDouble());
    log.ParamByName(QStringLiteral("descricao_pacote"))
        .SetValue(Q_GrfItem.FieldByName(QStringLiteral("DESCRICAO_PACOTE")).AsString());
    log.ParamByName(QStringLiteral("nome_arquivo")).SetValue(nome);
    log.ParamByName(QStringLiteral("estacao_trabalho")).SetValue(estacao);
    log.ParamByName(QStringLiteral("porta_impressao")).SetValue(sPorta);
    log.ExecSQL();
    return true;
}

void TF_ImpressaoGRF7_Enviar::btnConfirmarClick()
{
    Memo1->clear();
    Q_GrfItem.CheckBrowseMode();
    const TField &mark = Q_GrfItem.FieldByName(QStringLiteral("SELECIONADO"));
    if (!Q_GrfItem.Locate(QStringLiteral("SELECIONADO"), 1)) {
        dialogs().MessageDlg(QStringLiteral("É Necessário selecionar ao menos um arquivo!"), TMsgDlgType::Warning,
                             TMsgDlgButtons::OK);
        throw EAbort();
    }
    const QString estacao = NomeEstacaoTrabalho();
    int falhas = 0;
    for (Q_GrfItem.First(); !Q_GrfItem.Eof(); Q_GrfItem.Next()) {
        if (mark.AsInteger() != 1)
            continue;
        const QString nome = Q_GrfItem.FieldByName(QStringLiteral("NOME_ARQUIVO")).AsString();
        try {
            if (!sendCurrentFile(estacao))
                ++falhas;
        } catch (const EInvalidPort &e) {
            recordFailure(grf::failureLine(e.Message(), nome));
            ++falhas;
        } catch (...) {
            recordFailure(grf::failureLine(currentExceptionMessage(), nome));
            ++falhas;
        }
        Q_ArqGRF.Close();
        // The operator sees each file's outcome as it comes.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    Q_GrfItem.First();
    if (falhas > 0)
        dialogs().MessageDlg(QStringLiteral("Procedimento de Envio concluído com falhas, verifique e tente novamente!"),
                             TMsgDlgType::Warning, TMsgDlgButtons::OK);
    else
        dialogs().MessageDlg(QStringLiteral("Procedimento de Envio concluído!"), TMsgDlgType::Information,
                             TMsgDlgButtons::OK);
}
