/*
 * Runs a statement and lets the operator pick one of its rows; the order of use is prepare, show,
 * then resultValue. lines_ holds the statement in parts: a search replaces its condition, a sort
 * its ordering, and the list is reopened from the whole text, with the former lines_ put back when
 * that fails. serverSide_ sets the path: off, all rows are read and a search only filters them;
 * on, the search button and the sort go to the database, while typing still filters the rows
 * already read.
 */
#include "forms/base/searchdialog.h"

#include "data/dataset/field.h"
#include "forms/base/dbgrid.h"
#include "forms/base/dialogs.h"
#include "forms/base/guard.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using searchline::LetterCase;

namespace {

// The hourglass while a search runs, put back also after an error.
class WaitCursor {
public:
    // Qt stacks override cursors, so each object must restore exactly once; copying is therefore
    // off.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace

SearchDialog::SearchDialog(QWidget *parent) : QDialog(parent)
{
    auto *layout = new QVBoxLayout(this);

    auto *toolbar = new QHBoxLayout;
    B_OK = new QPushButton(QStringLiteral("&OK"), this);
    B_Cancela = new QPushButton(QStringLiteral("&Cancela"), this);
    B_Localiza = new QPushButton(QStringLiteral("&Localizar"), this);
    B_Localiza->setToolTip(QStringLiteral("Localiza um registro"));
    B_Localiza->setEnabled(false);
    B_Tabela = new QPushButton(QStringLiteral("&Tabela"), this);
    B_Tabela->setVisible(false);
    for (QPushButton *b : {B_OK, B_Cancela, B_Localiza, B_Tabela}) {
        // An auto-default button would take Enter by itself; here Enter goes through the OK
        // shortcut and eventFilter.
        b->setAutoDefault(false);
        toolbar->addWidget(b);
    }
    toolbar->addStretch();
    layout->addLayout(toolbar);

    searchPanel = new QWidget(this);
    auto *panel = new QHBoxLayout(searchPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    ComboBox1 = new QComboBox(searchPanel);
    ComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ComboBox2 = new QComboBox(searchPanel);
    ComboBox2->addItems(searchline::operatorTexts());
    Word_Search = new QLineEdit(searchPanel);
    const auto labelled = [&](const QString &text, QWidget *w) {
        auto *box = new QVBoxLayout;
        auto *label = new QLabel(text, searchPanel);
        label->setBuddy(w);
        box->addWidget(label);
        box->addWidget(w);
        panel->addLayout(box);
    };
    labelled(QStringLiteral("Campo"), ComboBox1);
    labelled(QStringLiteral("Operador"), ComboBox2);
    labelled(QStringLiteral("Procurar por"), Word_Search);
    panel->setStretch(2, 1);
    auto *cases = new QGroupBox(searchPanel);
    auto *casesLayout = new QHBoxLayout(cases);
    RadioMaiuscula = new QRadioButton(QStringLiteral("&Maiúsculas"), cases);
    RadioMinuscula = new QRadioButton(QStringLiteral("Mi&núsculas"), cases);
    RadioIdentico = new QRadioButton(QStringLiteral("&Idêntico"), cases);
    RadioMaiuscula->setChecked(true);
    for (QRadioButton *r : {RadioMaiuscula, RadioMinuscula, RadioIdentico})
        casesLayout->addWidget(r);
    panel->addWidget(cases);
    layout->addWidget(searchPanel);

    cxGrid1 = new TDBGrid(this);
    cxGrid1->SetReadOnly(true);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setAlternatingRowColors(true);
    cxGrid1->SetDataSource(&dtsPesquisa);
    cxGrid1->OnDblClick = [this](TDBGrid &) { accept(); };
    cxGrid1->OnSortChanged = [this](TDBGrid &, const QString &field, Qt::SortOrder) { sortChanged(field); };
    cxGrid1->installEventFilter(this);
    layout->addWidget(cxGrid1, 1);

    connect(B_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(B_Cancela, &QPushButton::clicked, this, &QDialog::reject);
    connectGuarded(B_Localiza, &QPushButton::clicked, this, &SearchDialog::B_LocalizaClick);

    // The form's menu: its shortcuts work anywhere in the dialog but in the
    // search text, whose Enter is its own "Localizar".
    PopupMenu1 = new QMenu(this);
    Localizar1 = PopupMenu1->addAction(QStringLiteral("&Localizar"));
    Localizar1->setShortcut(QKeySequence(Qt::Key_F3));
    OK1 = PopupMenu1->addAction(QStringLiteral("OK"));
    OK1->setShortcut(QKeySequence(Qt::Key_Return));
    Cancela1 = PopupMenu1->addAction(QStringLiteral("Cancela"));
    Cancela1->setShortcut(QKeySequence(Qt::Key_Escape));
    for (QAction *a : {Localizar1, OK1, Cancela1}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    connect(Localizar1, &QAction::triggered, this, [this] {
        if (searchPanelInUse_)
            guarded([this] { B_LocalizaClick(); });
    });
    connect(OK1, &QAction::triggered, B_OK, &QPushButton::click);
    connect(Cancela1, &QAction::triggered, B_Cancela, &QPushButton::click);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) { PopupMenu1->popup(mapToGlobal(at)); });

    PopupMenu2 = new QMenu(Word_Search);
    Localizar2 = PopupMenu2->addAction(QStringLiteral("Localizar"));
    // Shown in the menu only: the edit takes its Enter before any shortcut (eventFilter).
    Localizar2->setShortcut(QKeySequence(Qt::Key_Return));
    Localizar2->setShortcutContext(Qt::WidgetShortcut);
    connect(Localizar2, &QAction::triggered, this, [this] { localizaFromText(); });
    Word_Search->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Word_Search, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu2->popup(Word_Search->mapToGlobal(at)); });

    Word_Search->installEventFilter(this);
    connect(Word_Search, &QLineEdit::textChanged, this, [this](const QString &text) {
        B_Localiza->setEnabled(searchPanelInUse_ && !text.isEmpty());
        // Typing narrows the rows already read, in either mode; the database
        // is searched only when the operator asks.
        guarded([this] { clientSearch(); });
    });
    resize(468, 400);
}

SearchDialog::~SearchDialog()
{
    // The grid is a child widget and is deleted by the base class, after this class's members are
    // gone, so it lets go of the data source here.
    cxGrid1->SetDataSource(nullptr);
}

// The list's order must match the values of TOperador, as the index is cast directly; no
// selection, index -1, counts as value 0.
TOperador SearchDialog::selectedOperator() const
{
    return TOperador(std::max(0, ComboBox2->currentIndex()));
}

LetterCase SearchDialog::letterCase() const
{
    if (RadioMinuscula->isChecked())
        return LetterCase::Lower;
    if (RadioIdentico->isChecked())
        return LetterCase::Identical;
    return LetterCase::Upper;
}

QString SearchDialog::searchCaption() const
{
    // Captions are aliases taken out of the statement: the database knows
    // the column by the field name at the caption's place.
    const int at = Campos.indexOf(ComboBox1->currentText());
    if (at >= 0 && at < cdsPesquisa.FieldCount())
        return cdsPesquisa.Fields(at)->FieldName();
    return ComboBox1->currentText();
}

bool SearchDialog::offeredForSearch(const QString &fieldName) const
{
    return fieldName.compare(QLatin1String("ROWID"), Qt::CaseInsensitive) != 0;
}

// The name goes in double quotes, so the database takes it exactly as written, with its case.
QString SearchDialog::orderLine(const QString &fieldName) const
{
    return QStringLiteral("ORDER BY \"") + fieldName + QStringLiteral("\" ASC");
}

// Captions are matched to fields by position: Campos[0] names the first field. Fields past the end
// of Campos keep the caption the grid gives them.
void SearchDialog::configureColumns()
{
    cxGrid1->ClearColumns();
    for (int i = 0; i < cdsPesquisa.FieldCount(); ++i) {
        TDBGridColumn &c = cxGrid1->AddColumn(cdsPesquisa.Fields(i)->FieldName());
        if (i < Campos.size())
            c.Caption = Campos[i];
    }
    cxGrid1->SetFitColumns(true);
    cxGrid1->UpdateColumns();
}

void SearchDialog::setStatement(const QString &text)
{
    cdsPesquisa.SetSQL(text);
    searchline::bindParams(cdsPesquisa.Params(), statementParams_);
}

void SearchDialog::openList()
{
    cdsPesquisa.Close();
    setStatement(lines_.Text());
    cdsPesquisa.Open();
    // The client filter sees only rows already read, so without the database's help all of them
    // are read now.
    if (!serverSide_)
        cdsPesquisa.FetchAll();
}

// Opens the list before setting the columns, since these come from the open data set's fields.
// Campos is only read here, so it must already hold this statement's captions. Both defaults count
// from 1 and are clamped: 0 or a number past the end picks the nearest entry.
void SearchDialog::prepare(const QStringList &lines, pgStyle style, int defaultField, int defaultOperator, bool serverSide)
{
    serverSide_ = serverSide;
    setResult(0); // the answer of an earlier showing is not this one's
    lines_ = searchline::StatementLines(lines);
    cxGrid1->ServerSideSort = serverSide;
    openList();
    configureColumns();

    searchPanelInUse_ = style == pgStyle::pgWordSearch;
    searchPanel->setVisible(searchPanelInUse_);
    B_Localiza->setVisible(searchPanelInUse_);
    Localizar1->setVisible(searchPanelInUse_);
    B_Localiza->setEnabled(searchPanelInUse_ && !Word_Search->text().isEmpty());
    if (searchPanelInUse_) {
        const QSignalBlocker blocker(ComboBox1);
        const auto isRowid = [](const QString &c) { return c.compare(QLatin1String("ROWID"), Qt::CaseInsensitive) == 0; };
        ComboBox1->clear();
        for (const QString &c : Campos)
            if (offeredForSearch(c) || isRowid(c))
                ComboBox1->addItem(c);
        // For captions ROWID, CODIGO, NOME and a default field of 3, index 2 selects NOME; if
        // ROWID then leaves, NOME stays selected at index 1.
        ComboBox1->setCurrentIndex(std::clamp(defaultField - 1, 0, std::max(0, ComboBox1->count() - 1)));
        // The default field counts a ROWID entry; only then does it leave the list.
        if (!offeredForSearch(QStringLiteral("ROWID"))) {
            for (int i = ComboBox1->count() - 1; i >= 0; --i) {
                if (isRowid(ComboBox1->itemText(i))) {
                    ComboBox1->removeItem(i);
                    break;
                }
            }
        }
        ComboBox2->setCurrentIndex(std::clamp(defaultOperator - 1, 0, ComboBox2->count() - 1));
    }
}

// Expects lines_ already changed and gets its former value. When the new statement fails, the
// former one is opened again; an error from that second attempt is swallowed, so the caller sees
// the one that matters, the first.
void SearchDialog::reopen(const searchline::StatementLines &previous)
{
    try {
        openList();
    } catch (...) {
        // The list stays usable on the statement that worked.
        lines_ = previous;
        try {
            openList();
        } catch (...) {
        }
        throw;
    }
}

// Filters the rows or queries the database, then, with autoAccept, closes the dialog when exactly
// one row is left. An error from the query is passed on after the former statement is put back.
void SearchDialog::search(bool autoAccept)
{
    WaitCursor wait;
    if (!serverSide_) {
        clientSearch();
    } else {
        const searchline::StatementLines previous = lines_;
        const QString typed = Word_Search->text();
        searchline::Condition c;
        // Blank text makes no condition: c.text stays empty and is handed on like that.
        if (!typed.trimmed().isEmpty())
            c = searchline::whereCondition(searchCaption(), selectedOperator(), letterCase(), typed);
        // A refusal here ends the search while lines_ and the open list are still as they were.
        if (!extraCondition(c.text))
            return;
        lines_.SetWhere(c.text);
        cdsPesquisa.Close();
        // The database's answer shows whole: the typed filter of the rows read before goes.
        cdsPesquisa.SetFiltered(false);
        cdsPesquisa.Params().Clear();
        setStatement(lines_.Text());
        // The statement has this parameter only when its condition uses one, so it is looked up
        // before it is set.
        if (cdsPesquisa.FindParam(QLatin1String(searchline::kSearchParam)))
            cdsPesquisa.ParamByName(QLatin1String(searchline::kSearchParam)).SetAsString(c.value);
        try {
            cdsPesquisa.Open();
        } catch (...) {
            lines_ = previous;
            try {
                openList();
            } catch (...) {
            }
            throw;
        }
    }
    // An empty answer keeps the dialog open, so the operator can change the text.
    if (!autoAccept || cdsPesquisa.IsEmpty())
        return;
    // One row found is the operator's choice; with more the first is current.
    if (cdsPesquisa.RecordCount() == 1)
        accept();
    else
        cdsPesquisa.First();
}

void SearchDialog::clientSearch()
{
    // The old filter goes first, so with empty text the early return leaves every row read
    // showing.
    cdsPesquisa.SetFiltered(false);
    const QString typed = Word_Search->text();
    if (typed.isEmpty() || !cdsPesquisa.Active())
        return;
    const int index = ComboBox1->currentIndex();
    if (index < 0 || index >= cdsPesquisa.FieldCount())
        return;
    cdsPesquisa.SetFilter(searchline::clientFilter(*cdsPesquisa.Fields(index), selectedOperator(), letterCase(), typed));
    cdsPesquisa.SetFiltered(true);
}

void SearchDialog::B_LocalizaClick()
{
    search(true);
}

void SearchDialog::sortChanged(const QString &fieldName)
{
    if (!serverSide_)
        return;
    WaitCursor wait;
    const searchline::StatementLines previous = lines_;
    // Only the ordering in lines_ changes, so the current search condition stays in force. An
    // empty field name passes an empty ordering.
    lines_.SetOrderBy(fieldName.isEmpty() ? QString() : orderLine(fieldName));
    cxGrid1->BeginUpdate();
    try {
        // The search value stays bound across the reopening.
        cdsPesquisa.Close();
        setStatement(lines_.Text());
        cdsPesquisa.Open();
    } catch (...) {
        cxGrid1->EndUpdate();
        lines_ = previous;
        throw;
    }
    cxGrid1->EndUpdate();
}

// The column counts from 1, so 1 reads Fields(0). A closed or empty list, or a number out of
// range, gives an invalid QVariant instead of failing.
QVariant SearchDialog::resultValue(int resultField) const
{
    if (!cdsPesquisa.Active() || cdsPesquisa.IsEmpty() || resultField < 1 || resultField > cdsPesquisa.FieldCount())
        return QVariant();
    return cdsPesquisa.Fields(resultField - 1)->Value();
}

void SearchDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (searchPanelInUse_) {
        // The text of an earlier showing is selected, so typing replaces it.
        Word_Search->setFocus();
        Word_Search->selectAll();
    } else {
        cxGrid1->setFocus();
    }
}

// prepare sets the result to 0 and accepting changes it, so 0 here means the search did not close
// the dialog. Focus then moves to the grid, where the next Enter picks the current row.
void SearchDialog::localizaFromText()
{
    guarded([this] { search(true); });
    if (isVisible() && result() == 0)
        cxGrid1->setFocus();
}

bool SearchDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // The search text's Enter is its own, ahead of the form's OK.
        if (enter && watched == Word_Search) {
            // Qt first offers a key as ShortcutOverride; accepting it there holds back the
            // window-wide Return of OK1 and lets the key arrive as a KeyPress, which then starts
            // the search. Without this step Enter in the search text would close the dialog.
            if (event->type() == QEvent::ShortcutOverride) {
                key->accept();
                return true;
            }
            localizaFromText();
            return true;
        }
        // OK's shortcut is Return only; this lets the keypad's Enter choose the row as well while
        // the grid has the focus.
        if (enter && watched == cxGrid1 && event->type() == QEvent::KeyPress) {
            B_OK->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
