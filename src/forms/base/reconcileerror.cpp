/*
 * Builds and runs the modal dialog for one refused row and turns the operator's choice into a
 * reconcile action. The constructor reads the row's values into FDataFields as texts, then lays
 * out the columns, then the actions, then fills the grid; the order matters, since the columns
 * decide which actions are offered and the selected action decides what the grid shows. Choosing
 * an action or ticking a box rebuilds the grid from FDataFields. Typed corrections wait there too,
 * and reach the fields only after OK with the correcting action selected.
 */
#include "forms/base/reconcileerror.h"

#include "forms/base/guard.h"
#include "forms/base/icons.h"
#include "forms/base/modal.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

namespace {

// Stands for an unassigned value and is also compared as text: a field whose CurValue differs from
// it counts as conflicting, and one whose NewValue equals it as not altered.
const QString kUnchanged = QStringLiteral("<Inalterado>");

} // namespace

// The unassigned test comes first, so an untouched blob reads as unchanged and not as binary. A
// value the field cannot turn into text shows the error's message in its cell, so one bad value
// does not keep the dialog from opening.
QString TextoValor(const TField *field, const QVariant &value)
{
    if (VarIsUnassigned(value))
        return kUnchanged;
    // Blobs are the only binary kind our fields have.
    if (field->DataType() == TFieldType::ftBlob)
        return QStringLiteral("(Binary)");
    try {
        return field->TextOf(value);
    } catch (...) {
        return currentExceptionMessage();
    }
}

QString updateKindName(TUpdateKind kind)
{
    switch (kind) {
    case TUpdateKind::ukModify: return QStringLiteral("Alteração");
    case TUpdateKind::ukInsert: return QStringLiteral("Inclusão");
    case TUpdateKind::ukDelete: return QStringLiteral("Exclusão");
    }
    return QString();
}

QString actionName(TReconcileAction action)
{
    switch (action) {
    case TReconcileAction::raSkip: return QStringLiteral("Pular");
    case TReconcileAction::raAbort: return QStringLiteral("Abortar");
    case TReconcileAction::raMerge: return QStringLiteral("Juntar");
    case TReconcileAction::raCorrect: return QStringLiteral("Corrigir");
    case TReconcileAction::raCancel: return QStringLiteral("Cancelar");
    case TReconcileAction::raRefresh: return QStringLiteral("Atualizar");
    }
    return QString();
}

TReconcileErrorForm::TReconcileErrorForm(TDataSet *DataSet, TUpdateKind UpdateKind, const EUpdateError &Error,
                                         QWidget *parent)
    : QDialog(parent), FDataSet(DataSet), FUpdateKind(UpdateKind), FError(Error)
{
    setWindowTitle(QStringLiteral("Erro"));
    setSizeGripEnabled(true);

    auto *icone = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icone->setPixmap(moduleIcon(QStyle::SP_MessageBoxWarning).pixmap(iconSize, iconSize));
    icone->setAlignment(Qt::AlignTop);
    LB_Tipo = new QLabel(this);
    LB_Tipo->setObjectName(QStringLiteral("LB_Tipo"));
    QFont bold = LB_Tipo->font();
    bold.setBold(true);
    LB_Tipo->setFont(bold);
    M_Erro = new QPlainTextEdit(this);
    M_Erro->setObjectName(QStringLiteral("M_Erro"));
    M_Erro->setReadOnly(true);
    M_Erro->setMaximumHeight(M_Erro->fontMetrics().lineSpacing() * 4 + 12);

    G_Campos = new QTableWidget(this);
    G_Campos->setObjectName(QStringLiteral("G_Campos"));
    G_Campos->verticalHeader()->hide();
    G_Campos->setSelectionMode(QAbstractItemView::SingleSelection);
    G_Campos->setSelectionBehavior(QAbstractItemView::SelectItems);
    G_Campos->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    G_Campos->horizontalHeader()->setStretchLastSection(false);
    G_Campos->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int rowHeight = QFontMetrics(G_Campos->font()).size(Qt::TextSingleLine, QStringLiteral("SWgjp")).height() + 7;
    G_Campos->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    G_Campos->verticalHeader()->setMinimumSectionSize(rowHeight);
    G_Campos->verticalHeader()->setDefaultSectionSize(rowHeight);
    // The viewport gets the resize events of the area the cells share, so the filter sits there
    // and not on the grid itself.
    G_Campos->viewport()->installEventFilter(this);

    L_Acoes = new QListWidget(this);
    L_Acoes->setObjectName(QStringLiteral("L_Acoes"));
    L_Acoes->setSelectionMode(QAbstractItemView::SingleSelection);
    CB_SomenteConflitantes = new QCheckBox(QStringLiteral("Mostrar somente campos conflitantes"), this);
    CB_SomenteConflitantes->setObjectName(QStringLiteral("CB_SomenteConflitantes"));
    CB_SomenteConflitantes->setEnabled(false);
    CB_TodosAlterados = new QCheckBox(QStringLiteral("Mostrar todos campos alterados"), this);
    CB_TodosAlterados->setObjectName(QStringLiteral("CB_TodosAlterados"));
    CB_TodosAlterados->setEnabled(false);
    B_OK = new QPushButton(QStringLiteral("OK"), this);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_OK->setDefault(true);
    // It stops applying the change log: "Cancelar" is already the action
    // that drops one row's change.
    B_Cancelar = new QPushButton(QStringLiteral("Abortar"), this);
    B_Cancelar->setObjectName(QStringLiteral("B_Cancelar"));

    auto *topo = new QHBoxLayout;
    topo->addWidget(icone);
    auto *erro = new QVBoxLayout;
    erro->addWidget(LB_Tipo);
    erro->addWidget(M_Erro);
    topo->addLayout(erro, 1);
    auto *opcoes = new QVBoxLayout;
    opcoes->addWidget(CB_SomenteConflitantes);
    opcoes->addWidget(CB_TodosAlterados);
    opcoes->addStretch(1);
    auto *botoes = new QVBoxLayout;
    botoes->addWidget(B_OK);
    botoes->addWidget(B_Cancelar);
    botoes->addStretch(1);
    auto *rodape = new QHBoxLayout;
    L_Acoes->setMaximumHeight(L_Acoes->fontMetrics().lineSpacing() * 6 + 12);
    rodape->addWidget(L_Acoes);
    rodape->addLayout(opcoes, 1);
    rodape->addLayout(botoes);
    auto *tudo = new QVBoxLayout(this);
    tudo->addLayout(topo);
    tudo->addWidget(G_Campos, 1);
    tudo->addLayout(rodape);
    resize(560, 420);

    connect(B_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(B_Cancelar, &QPushButton::clicked, this, &QDialog::reject);

    if (FDataSet) {
        CarregaCampos();
        MontaColunas();
        setWindowTitle(QStringLiteral("Erro na Atualização - ") + FDataSet->Name());
        LB_Tipo->setText(updateKindName(FUpdateKind));
        QString texto = FError.Message();
        if (!FError.Context().isEmpty())
            texto += QLatin1Char('\n') + FError.Context();
        M_Erro->setPlainText(texto);
        // A column index above 0 means the column exists, so each box is usable only where its
        // column is shown; the conflict filter starts ticked when there is a conflict.
        CB_SomenteConflitantes->setEnabled(FCurColIdx > 0);
        CB_SomenteConflitantes->setChecked(FCurColIdx > 0);
        CB_TodosAlterados->setEnabled(FNewColIdx > 0);
        CB_TodosAlterados->setChecked(false);
        MontaAcoes();
        // Filled now too, so the grid is right whoever shows the dialog.
        DisplayFieldValues();
    }

    // Connected after the first fill, so setting the boxes and the list above does not rebuild the
    // grid once per change.
    connectGuarded(L_Acoes, &QListWidget::currentRowChanged, this, &TReconcileErrorForm::DisplayFieldValues);
    connectGuarded(CB_SomenteConflitantes, &QCheckBox::toggled, this, &TReconcileErrorForm::DisplayFieldValues);
    connectGuarded(CB_TodosAlterados, &QCheckBox::toggled, this, &TReconcileErrorForm::DisplayFieldValues);
    connect(G_Campos, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem *item) { guarded([this, item] { CellChanged(item); }); });
}

TReconcileErrorForm::~TReconcileErrorForm()
{
    // The children outlive this part of the object: a cell editor closing
    // while the grid goes away commits its text, and that must not reach a
    // handler of a form already half destroyed.
    for (QObject *child : std::initializer_list<QObject *>{G_Campos, L_Acoes, CB_SomenteConflitantes,
                                                           CB_TodosAlterados, B_OK, B_Cancelar})
        disconnect(child, nullptr, this, nullptr);
    G_Campos->viewport()->removeEventFilter(this);
}

// Copies the values of the data fields as texts once, so later fills of the grid read the copy and
// not the data set. The text a delete or an insert lacks stays empty, which is not the same as
// unchanged.
void TReconcileErrorForm::CarregaCampos()
{
    FDataFields.clear();
    for (int i = 0; i < FDataSet->FieldCount(); ++i) {
        TField *f = FDataSet->Fields(i);
        if (f->FieldKind() != TFieldKind::fkData)
            continue;
        TFieldData d;
        d.Field = f;
        if (FUpdateKind != TUpdateKind::ukDelete)
            d.NewValue = TextoValor(f, f->NewValue());
        if (FUpdateKind != TUpdateKind::ukInsert)
            d.OldValue = TextoValor(f, f->OldValue());
        d.CurValue = TextoValor(f, f->CurValue());
        FDataFields.append(d);
    }
}

// Index 0 belongs to the name column, so 0 in one of the three indexes means that column is
// absent. A modification with a conflict gets new 1, conflicting 2 and original 3, four columns in
// all; without a conflict the original moves to 2. A delete gets original 1 and, with a conflict,
// conflicting 2; an insert never has an original column.
void TReconcileErrorForm::MontaColunas()
{
    bool conflito = false;
    for (const TFieldData &d : FDataFields)
        conflito = conflito || d.CurValue != kUnchanged;
    QStringList titulos{QStringLiteral("Nome do Campo")};
    FNewColIdx = FCurColIdx = FOldColIdx = 0;
    if (FUpdateKind == TUpdateKind::ukDelete) {
        FOldColIdx = int(titulos.size());
        titulos << QStringLiteral("Valor Original");
    } else {
        FNewColIdx = int(titulos.size());
        titulos << updateKindName(FUpdateKind) + QStringLiteral(" do Valor");
    }
    if (conflito) {
        FCurColIdx = int(titulos.size());
        titulos << QStringLiteral("Valor Conflitante");
    }
    if (FUpdateKind == TUpdateKind::ukModify) {
        FOldColIdx = int(titulos.size());
        titulos << QStringLiteral("Valor Original");
    }
    G_Campos->setColumnCount(int(titulos.size()));
    G_Campos->setHorizontalHeaderLabels(titulos);
    // The names column keeps one width while rows are filtered.
    const QFontMetrics fm(G_Campos->font());
    int largura = fm.horizontalAdvance(titulos[0]);
    for (const TFieldData &d : FDataFields)
        largura = qMax(largura, fm.horizontalAdvance(d.Field->DisplayLabel()));
    G_Campos->setColumnWidth(0, largura + 16);
}

// Refreshing and merging need a differing database value, so they are offered only when there is a
// conflict column; MontaColunas must have run before.
void TReconcileErrorForm::MontaAcoes()
{
    QList<TReconcileAction> acoes{TReconcileAction::raSkip, TReconcileAction::raCancel, TReconcileAction::raCorrect};
    if (FCurColIdx > 0)
        acoes << TReconcileAction::raRefresh << TReconcileAction::raMerge;
    const QSignalBlocker block(L_Acoes);
    L_Acoes->clear();
    for (TReconcileAction a : acoes) {
        auto *item = new QListWidgetItem(actionName(a), L_Acoes);
        item->setData(Qt::UserRole, int(a));
    }
    L_Acoes->setCurrentRow(0);
}

TReconcileAction TReconcileErrorForm::Acao() const
{
    const QListWidgetItem *item = L_Acoes->currentItem();
    return item ? TReconcileAction(item->data(Qt::UserRole).toInt()) : TReconcileAction::raSkip;
}

// Rebuilds the rows for the action and filters now selected. While it writes, filling_ makes
// CellChanged ignore the itemChanged signals its own cells raise; Done clears the flag on leaving,
// also after an exception, as otherwise later typing would be lost.
void TReconcileErrorForm::DisplayFieldValues()
{
    if (!FDataSet)
        return;
    filling_ = true;
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{filling_};

    const int colunas = G_Campos->columnCount();
    const auto celula = [this](int row, int col, const QString &text, bool editable) {
        auto *item = new QTableWidgetItem(text);
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (editable)
            flags |= Qt::ItemIsEditable;
        item->setFlags(flags);
        G_Campos->setItem(row, col, item);
    };
    // The grid starts as one placeholder row mapped to -1. The first field that passes the filters
    // overwrites that row, and each further one adds a row: the third match has row 2 and makes
    // the count 3. When nothing passes, the placeholder stays.
    G_Campos->setRowCount(1);
    celula(0, 0, QStringLiteral("<Sem Registros>"), false);
    for (int c = 1; c < colunas; ++c)
        celula(0, c, QString(), false);
    rowField_ = {-1};

    const TReconcileAction acao = Acao();
    int row = 0;
    for (int i = 0; i < FDataFields.size(); ++i) {
        const TFieldData &d = FDataFields[i];
        if (CB_SomenteConflitantes->isChecked() && d.CurValue == kUnchanged)
            continue;
        if (CB_TodosAlterados->isChecked() && d.NewValue == kUnchanged)
            continue;
        if (row > 0)
            G_Campos->setRowCount(row + 1);
        celula(row, 0, d.Field->DisplayLabel(), false);
        if (FNewColIdx > 0) {
            // Only correcting shows the typed text; it stays in FDataFields meanwhile, so going to
            // another action and back shows it again. Under cancelling and refreshing the column
            // reads unchanged for the listed fields.
            QString novo = d.NewValue;
            if (acao == TReconcileAction::raCorrect && d.Edited)
                novo = d.EditValue;
            else if (acao == TReconcileAction::raCancel || acao == TReconcileAction::raRefresh)
                novo = kUnchanged;
            celula(row, FNewColIdx, novo, acao == TReconcileAction::raCorrect);
        }
        if (FCurColIdx > 0)
            celula(row, FCurColIdx, d.CurValue, false);
        if (FOldColIdx > 0) {
            // Under merging and refreshing the original column shows the conflicting value where
            // there is one; the other fields keep their own original.
            const bool doBanco = (acao == TReconcileAction::raMerge || acao == TReconcileAction::raRefresh) &&
                                 d.CurValue != kUnchanged;
            celula(row, FOldColIdx, doBanco ? d.CurValue : d.OldValue, false);
        }
        if (row > 0)
            rowField_.append(i);
        else
            rowField_[0] = i;
        ++row;
    }
    AjustaColunas();
}

// Shares the width left by the name column among the value columns, less one pixel each: a 400
// pixel viewport with 100 for the names and three value columns gives 100 each, set as 99. The
// horizontal scroll bar is off, so the columns have to fit.
void TReconcileErrorForm::AjustaColunas()
{
    const int valores = G_Campos->columnCount() - 1;
    if (valores <= 0)
        return;
    const int parte = (G_Campos->viewport()->width() - G_Campos->columnWidth(0)) / valores;
    for (int c = 1; c <= valores; ++c)
        G_Campos->setColumnWidth(c, qMax(parte - 1, 0));
}

// Takes a correction only when the operator typed it: not during a fill, in the new value's
// column, under the correcting action and on a row that stands for a field. The text goes to
// FDataFields and the field itself is left alone.
void TReconcileErrorForm::CellChanged(QTableWidgetItem *item)
{
    if (filling_ || !item || item->column() != FNewColIdx || FNewColIdx == 0)
        return;
    if (Acao() != TReconcileAction::raCorrect)
        return;
    const int row = item->row();
    if (row < 0 || row >= rowField_.size() || rowField_[row] < 0)
        return;
    TFieldData &d = FDataFields[rowField_[row]];
    d.EditValue = item->text();
    d.Edited = true;
}

// Fields without an edit are left out, so their new values stay as they were.
void TReconcileErrorForm::GravaCorrecoes()
{
    for (const TFieldData &d : FDataFields)
        if (d.Edited)
            d.Field->SetNewValue(d.EditValue);
}

// The grid gets its real width only when shown, so the rows and column widths are worked out
// again.
void TReconcileErrorForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    guarded([this] { DisplayFieldValues(); });
}

bool TReconcileErrorForm::eventFilter(QObject *watched, QEvent *event)
{
    // The value columns follow the grid's width.
    if (watched == G_Campos->viewport() && event->type() == QEvent::Resize)
        AjustaColunas();
    return QDialog::eventFilter(watched, event);
}

// Anything but OK, closing the window included, aborts. Corrections are written only when
// correcting is still selected at the end, so text typed before switching to another action is
// dropped.
TReconcileAction TrataErroReconciliacao(TDataSet *DataSet, TUpdateKind UpdateKind, const EUpdateError &Error)
{
    const std::unique_ptr<TReconcileErrorForm> form(TReconcileErrorForm::CreateForm(DataSet, UpdateKind, Error));
    if (showModal(form.get()) != QDialog::Accepted)
        return TReconcileAction::raAbort;
    const TReconcileAction acao = form->Acao();
    if (acao == TReconcileAction::raCorrect)
        form->GravaCorrecoes();
    return acao;
}

// The handler captures nothing, so it may be copied and kept freely; the answer goes back through
// the action argument.
ClientDataSet::TReconcileErrorEvent ReconcileWithDialog()
{
    return [](ClientDataSet &dataSet, const EUpdateError &error, TUpdateKind kind, TReconcileAction &action) {
        action = TrataErroReconciliacao(&dataSet, kind, error);
    };
}
