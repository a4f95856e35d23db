/*
 * Runs a caller's SELECT as a subquery inside a modal search dialog and hands back what was
 * picked: one column of one row, or a list of texts. Both dialogs build the statement as lines
 * with markers among them, pass it to prepare, show themselves through showModal and read the
 * result before closing cdsPesquisa. The report variant takes its input from parametrosPesquisa,
 * can narrow the list by an active/inactive column and lets rows be marked in a SEL column. The
 * functions at the end keep one instance of each dialog, which exists only between
 * createSearchDialogs and destroySearchDialogs and needs a QApplication.
 */
#include "forms/base/pesquisaglobal7.h"

#include "data/dataset/field.h"
#include "forms/base/dbgrid.h"
#include "forms/base/dialogs.h"
#include "forms/base/guard.h"
#include "forms/base/modal.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

// ---------------------------------------------------------------- TF_PesquisaGlobal7

TF_PesquisaGlobal7::TF_PesquisaGlobal7(QWidget *parent) : SearchDialog(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal7"));
    setWindowTitle(QStringLiteral("Pesquisa"));
}

// With sql "SELECT A FROM T" and orderField " A " the lines are SELECT * FROM (SELECT A FROM T),
// the two markers and ORDER BY "A". A blank orderField leaves the last line out.
QStringList TF_PesquisaGlobal7::statementLines(const QString &sql, const QString &orderField)
{
    QStringList lines{QStringLiteral("SELECT * FROM (") + sql + QLatin1Char(')'), QLatin1String(searchline::kWhereMarker),
                      QLatin1String(searchline::kOrderByMarker)};
    if (!orderField.trimmed().isEmpty())
        lines << QStringLiteral("ORDER BY \"") + orderField.trimmed() + QLatin1Char('"');
    return lines;
}

QString TF_PesquisaGlobal7::orderLine(const QString &fieldName) const
{
    return QStringLiteral("ORDER BY \"") + fieldName + QLatin1Char('"');
}

// Campos is rebuilt from the dataset's fields before the base class sets up the grid, so names
// from an earlier statement do not linger. Columns that offeredForSearch turns down are hidden,
// not removed, so the other columns keep their positions.
void TF_PesquisaGlobal7::configureColumns()
{
    Campos.clear();
    for (int i = 0; i < cdsPesquisa.FieldCount(); ++i)
        Campos << cdsPesquisa.Fields(i)->FieldName();
    SearchDialog::configureColumns();
    for (int i = 0; i < cxGrid1->ColumnCount(); ++i)
        if (!offeredForSearch(cxGrid1->Column(i).FieldName))
            cxGrid1->Column(i).Visible = false;
    cxGrid1->UpdateColumns();
}

QVariant TF_PesquisaGlobal7::Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style, const QString &OrderField)
{
    Word_Search->clear();
    prepare(statementLines(SQL, OrderField), Style, DefaultField, DefaultOperator, true);
    const bool ok = showModal(this) == QDialog::Accepted;
    // Must be read before Close, while the chosen row is still there; cancelling yields an invalid
    // QVariant.
    const QVariant value = ok ? resultValue(ResultField) : QVariant();
    cdsPesquisa.Close();
    return value;
}

// ---------------------------------------------------------------- TF_PesquisaGlobal7Report

namespace {

// Fields past this count get neither a grid column nor an entry in Campos, but they stay in the
// dataset.
constexpr int kMaxColumns = 10;
const QString kSel = QStringLiteral("SEL");

} // namespace

TF_PesquisaGlobal7Report::TF_PesquisaGlobal7Report(QWidget *parent) : SearchDialog(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal7Report"));
    setWindowTitle(QStringLiteral("Pesquisa"));
    Ativos = new QCheckBox(QStringLiteral("Ativos"), searchPanel);
    Inativos = new QCheckBox(QStringLiteral("Inativos"), searchPanel);
    searchPanel->layout()->addWidget(Ativos);
    searchPanel->layout()->addWidget(Inativos);
    auto *marks = new QHBoxLayout;
    B_SelecionarTodos = new QPushButton(QStringLiteral("Selecionar Todos"), this);
    B_DesmarcarTodos = new QPushButton(QStringLiteral("Desmarcar Todos"), this);
    B_InverterSelecao = new QPushButton(QStringLiteral("Inverter Seleção"), this);
    for (QPushButton *b : {B_SelecionarTodos, B_DesmarcarTodos, B_InverterSelecao}) {
        // Keeps Enter from pressing one of the marking buttons while the focus is elsewhere in the
        // dialog.
        b->setAutoDefault(false);
        marks->addWidget(b);
    }
    marks->addStretch();
    // The cast relies on the base class having set a QBoxLayout as the dialog's top-level layout.
    static_cast<QBoxLayout *>(layout())->addLayout(marks);
    connect(B_SelecionarTodos, &QPushButton::clicked, this, [this] { guarded([this] { markAll(1); }); });
    connect(B_DesmarcarTodos, &QPushButton::clicked, this, [this] { guarded([this] { markAll(0); }); });
    connect(B_InverterSelecao, &QPushButton::clicked, this, [this] { guarded([this] { markAll(-1); }); });
    // Connected to clicked, which setChecked does not emit, so Open can preset the boxes without
    // starting a search.
    for (QCheckBox *box : {Ativos, Inativos})
        connect(box, &QCheckBox::clicked, this, [this] { guarded([this] { search(false); }); });
    // With multiple selection a double click also marks its row, so that chosenValues finds it
    // among the marked ones even if the user ticked nothing.
    cxGrid1->OnDblClick = [this](TDBGrid &) {
        if (parametrosPesquisa.utilizaMultiplasSelecao && cdsPesquisa.FindField(kSel) && !cdsPesquisa.IsEmpty()) {
            cdsPesquisa.Edit();
            cdsPesquisa.FieldByName(kSel).SetValue(1);
            cdsPesquisa.Post();
        }
        accept();
    };
    cxGrid1->SetRowStyle([this](int row) {
        TDBGridRowStyle style;
        const int active = activeColumn();
        // isHidden reflects the setVisible call in Open, whether or not the dialog itself is on
        // screen yet; isVisible would also depend on the parents.
        if (active >= 0 && !Ativos->isHidden()) {
            const bool on = cdsPesquisa.RowValue(row, active).toString() == QLatin1String("1");
            style.Foreground = on ? QColor(Qt::black) : QColor(Qt::red);
        }
        return style;
    });
    QPalette p = cxGrid1->palette();
    p.setColor(QPalette::Highlight, QColor(10, 36, 106));
    p.setColor(QPalette::HighlightedText, Qt::white);
    cxGrid1->setPalette(p);
}

QStringList TF_PesquisaGlobal7Report::statementLines(const QString &sql)
{
    // With multiple selection the caller's statement brings the marking column SEL first.
    return {QStringLiteral("SELECT T.*  FROM (") + sql + QStringLiteral(") T "), QLatin1String(searchline::kWhereMarker),
            QLatin1String(searchline::kOrderByMarker)};
}

// Index of the active/inactive field, or -1 when no name is set, the dataset is closed or the
// statement has no such field. Callers take -1 as "no such filter".
int TF_PesquisaGlobal7Report::activeColumn() const
{
    const TField *f = parametrosPesquisa.nomeCampoAtivo.isEmpty() || !cdsPesquisa.Active()
                          ? nullptr
                          : cdsPesquisa.FindField(parametrosPesquisa.nomeCampoAtivo);
    return f ? f->Index() : -1;
}

bool TF_PesquisaGlobal7Report::offeredForSearch(const QString &fieldName) const
{
    return fieldName.compare(kSel, Qt::CaseInsensitive) != 0
           && (parametrosPesquisa.nomeCampoAtivo.isEmpty()
               || fieldName.compare(parametrosPesquisa.nomeCampoAtivo, Qt::CaseInsensitive) != 0);
}

void TF_PesquisaGlobal7Report::configureColumns()
{
    Campos.clear();
    cxGrid1->ClearColumns();
    const bool multiple = parametrosPesquisa.utilizaMultiplasSelecao;
    for (int i = 0; i < cdsPesquisa.FieldCount() && cxGrid1->ColumnCount() < kMaxColumns; ++i) {
        const QString name = cdsPesquisa.Fields(i)->FieldName();
        // SEL becomes a check box only as the very first field and only with multiple selection;
        // anywhere else it is listed as plain text.
        const bool sel = multiple && i == 0 && name.compare(kSel, Qt::CaseInsensitive) == 0;
        TDBGridColumn &c = cxGrid1->AddColumn(name, sel ? TDBGridColumnKind::CheckBox : TDBGridColumnKind::Text);
        if (sel) {
            c.Caption = QStringLiteral(" ");
            c.Sortable = false;
        }
        if (!sel)
            Campos << name;
    }
    // Up to three columns share the grid's width; from four on each gets the width of its contents
    // instead.
    const bool fit = cxGrid1->ColumnCount() <= 3;
    cxGrid1->SetFitColumns(fit);
    cxGrid1->UpdateColumns();
    if (!fit)
        cxGrid1->resizeColumnsToContents();
    if (multiple)
        cxGrid1->SetReadOnly(false);
    // Opening the grid for editing must not open the data: only the check box column accepts
    // changes.
    for (int i = 0; i < cxGrid1->ColumnCount(); ++i)
        cxGrid1->Column(i).ReadOnly = cxGrid1->Column(i).Kind != TDBGridColumnKind::CheckBox;
    cxGrid1->UpdateColumns();
}

// Adds the active/inactive test to the search condition. Returns false, with condition untouched,
// when neither box is ticked; returns true in the other cases, even when there is nothing to add.
bool TF_PesquisaGlobal7Report::extraCondition(QString &condition)
{
    const int active = activeColumn();
    if (active < 0 || !!Ativos->isHidden())
        return true;
    if (!Ativos->isChecked() && !Inativos->isChecked()) {
        const QString q = QStringLiteral("\"");
        dialogs().MessageDlg(QStringLiteral("Informe uma das situações, ") + q + QStringLiteral("Ativo") + q
                                 + QStringLiteral(" ou ") + q + QStringLiteral("Inativo") + q + QStringLiteral(" !"),
                             TMsgDlgType::Information, TMsgDlgButtons::OK);
        return false;
    }
    // Both ticked here, since neither was ruled out above: rows of either state are wanted, so no
    // test is needed.
    if (Ativos->isChecked() == Inativos->isChecked())
        return true;
    const QString column = QLatin1Char('"') + cdsPesquisa.Fields(active)->FieldName() + QLatin1Char('"');
    const QString test = column + (Ativos->isChecked() ? QStringLiteral(" = 1 ") : QStringLiteral(" = 0 "));
    // With only Ativos ticked and a column ATIVO, an empty condition becomes WHERE "ATIVO" = 1,
    // and an existing one gets AND "ATIVO" = 1 appended.
    condition = condition.isEmpty() ? QStringLiteral("WHERE ") + test : condition + QStringLiteral(" AND ") + test;
    return true;
}

void TF_PesquisaGlobal7Report::markAll(int value)
{
    if (!cdsPesquisa.Active() || !cdsPesquisa.FindField(kSel) || cdsPesquisa.IsEmpty())
        return;
    const TBookmark at = cdsPesquisa.GetBookmark();
    // Brings in the rows not fetched yet, so the marking covers the whole result and not just what
    // the grid has loaded.
    cdsPesquisa.FetchAll();
    cdsPesquisa.DisableControls();
    try {
        for (cdsPesquisa.First(); !cdsPesquisa.Eof(); cdsPesquisa.Next()) {
            TField &sel = cdsPesquisa.FieldByName(kSel);
            // Toggling turns 1 into 0 and any other value into 1.
            const int now = value >= 0 ? value : (sel.AsInteger() == 1 ? 0 : 1);
            cdsPesquisa.Edit();
            sel.SetValue(now);
            cdsPesquisa.Post();
        }
        cdsPesquisa.GotoBookmark(at);
    } catch (...) {
        // Each DisableControls needs its EnableControls, also when a post fails; without it the
        // grid would stay cut off from the dataset.
        cdsPesquisa.EnableControls();
        throw;
    }
    cdsPesquisa.EnableControls();
}

void TF_PesquisaGlobal7Report::showEvent(QShowEvent *event)
{
    SearchDialog::showEvent(event);
    // The list comes searched, and a single row is taken at once.
    QPointer<TF_PesquisaGlobal7Report> self(this);
    // Queued so that the search starts from the event loop, after the show handling has finished.
    // The dialog may have been closed by then, hence the check before searching.
    QMetaObject::invokeMethod(this, [self] {
        if (self && self->isVisible())
            guarded([&] { self->search(true); });
    }, Qt::QueuedConnection);
}

// Without multiple selection this is the first field of the current row. With it, the field right
// after SEL is taken from each row marked 1: rows (1, 10), (0, 11), (1, 12) give 10 and 12. An
// empty list means nothing was marked or listed, unlike the nullopt Open returns on cancel.
QStringList TF_PesquisaGlobal7Report::chosenValues()
{
    QStringList values;
    if (!cdsPesquisa.Active() || cdsPesquisa.IsEmpty())
        return values;
    if (!parametrosPesquisa.utilizaMultiplasSelecao || !cdsPesquisa.FindField(kSel)) {
        values << cdsPesquisa.Fields(0)->AsString();
        return values;
    }
    const int column = cdsPesquisa.FieldByName(kSel).Index() + 1;
    if (column >= cdsPesquisa.FieldCount())
        return values;
    cdsPesquisa.CheckBrowseMode();
    cdsPesquisa.FetchAll();
    // A lone row counts as chosen even if it was not marked.
    if (cdsPesquisa.RowCount() == 1)
        return {cdsPesquisa.Fields(column)->TextOf(cdsPesquisa.RowValue(0, column))};
    const int sel = cdsPesquisa.FieldByName(kSel).Index();
    for (int row = 0; row < cdsPesquisa.RowCount(); ++row)
        if (cdsPesquisa.RowValue(row, sel).toInt() == 1)
            values << cdsPesquisa.Fields(column)->TextOf(cdsPesquisa.RowValue(row, column));
    return values;
}

std::optional<QStringList> TF_PesquisaGlobal7Report::Open()
{
    // A copy of the caller's input; the member itself may get a column name below and is reset
    // before Open ends, by return or by exception, so no setting leaks into the next call.
    const TParametrosPesquisa p = parametrosPesquisa;
    std::optional<QStringList> result;
    try {
        // Only a guess from the text, which a name like INATIVO would also satisfy. It does no
        // harm, because activeColumn still requires a field of exactly that name.
        if (p.nomeCampoAtivo.isEmpty() && p.Sql.toUpper().contains(QLatin1String("ATIVO")))
            parametrosPesquisa.nomeCampoAtivo = QStringLiteral("ATIVO");
        Word_Search->clear();
        prepare(statementLines(p.Sql), p.Style, p.DefaultField.toInt(),
                p.DefaultOperator.toInt(), true);
        // Asked after prepare, because activeColumn reports -1 while the dataset is closed.
        const bool withActive = activeColumn() >= 0;
        Ativos->setVisible(withActive);
        Inativos->setVisible(withActive);
        Ativos->setChecked(true);
        Inativos->setChecked(false);
        for (QPushButton *b : {B_SelecionarTodos, B_DesmarcarTodos, B_InverterSelecao})
            b->setVisible(p.utilizaMultiplasSelecao);
        if (showModal(this) == QDialog::Accepted)
            result = chosenValues();
    } catch (...) {
        cdsPesquisa.Close();
        parametrosPesquisa = TParametrosPesquisa();
        throw;
    }
    cdsPesquisa.Close();
    parametrosPesquisa = TParametrosPesquisa();
    return result;
}

// ---------------------------------------------------------------- the module's instances

namespace {

// QPointer turns null when a dialog is deleted elsewhere, so the functions below can tell and make
// a new one.
QPointer<TF_PesquisaGlobal7> pesquisa7;
QPointer<TF_PesquisaGlobal7Report> pesquisa7Report;
bool created = false;

// False both without an application object and with a plain QCoreApplication; a widget can be
// built under neither.
bool haveWidgets()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

} // namespace

void createSearchDialogs()
{
    created = true;
    // Loaded before the host made its application: they come when first asked for.
    if (!haveWidgets())
        return;
    if (!pesquisa7)
        pesquisa7 = new TF_PesquisaGlobal7;
    if (!pesquisa7Report)
        pesquisa7Report = new TF_PesquisaGlobal7Report;
}

void destroySearchDialogs()
{
    // Cleared first, so the accessors return null from here on instead of making a new dialog.
    created = false;
    delete pesquisa7;
    delete pesquisa7Report;
}

TF_PesquisaGlobal7 *F_PesquisaGlobal7()
{
    if (created && !pesquisa7 && haveWidgets())
        pesquisa7 = new TF_PesquisaGlobal7;
    return pesquisa7;
}

TF_PesquisaGlobal7Report *F_PesquisaGlobal7Report()
{
    if (created && !pesquisa7Report && haveWidgets())
        pesquisa7Report = new TF_PesquisaGlobal7Report;
    return pesquisa7Report;
}
