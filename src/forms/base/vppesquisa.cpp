/*
 * Ties a lookup button to a code edit: a click or F3 opens a search dialog, the chosen value goes
 * into the edit or its field, and a matching description is shown. The button filters the edit's
 * events, so leaving the edit checks the typed code against the database. PesquisaBanco selects
 * the source of the description: Click turns it off so that the dialog's own list is read once,
 * and descriptionFromList turns it on again. OnParam supplies parameter values before the dialog
 * opens and before each database lookup.
 */
#include "forms/base/vppesquisa.h"

#include "data/dataset/field.h"
#include "data/dataset/query.h"
#include "forms/base/dialogs.h"
#include "forms/base/guard.h"
#include "forms/base/numedit.h"
#include "forms/base/pesquisaglobal_vp.h"
#include "forms/base/vpdbedit.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace vppesquisa {

// A trial run of the statement: the result is discarded and no active state is kept. An error from
// Open leaves before the success message.
void TBrivanto::SetActive(bool active)
{
    if (!active)
        return;
    TQuery q;
    q.ConnectionName = Connection;
    q.SetSQL(sql_);
    searchline::bindParams(q.Params(), Params);
    q.Open();
    dialogs().MessageDlg(QStringLiteral("SQL Executado com Sucesso !"), TMsgDlgType::Information, TMsgDlgButtons::OK);
}

void TBrivanto::SetReturn(QLineEdit *edit)
{
    // The old edit must lose the filter first, or its events would go on reaching this button; a
    // null edit just detaches.
    if (QLineEdit *previous = Return())
        previous->removeEventFilter(&owner_);
    return_ = edit;
    returnEdit_ = edit;
    if (return_)
        return_->installEventFilter(&owner_);
}

// Rebuilds the parameter list from the names in the statement, so values set earlier are lost and
// must be given again.
void TBrivanto::SetSQL(const QString &sql)
{
    sql_ = sql;
    Params.Clear();
    for (const QString &name : searchline::lookupParamNames(sql))
        Params.Add(name);
}

// The parameters are rebuilt by name without their values, and the Return edit stays as it was.
// The description label is shared with the source, not duplicated.
void TBrivanto::Assign(const TBrivanto &source)
{
    SetSQL(source.sql_);
    Connection = source.Connection;
    Default = source.Default;
    PacketRecords = source.PacketRecords;
    Description = source.Description;
    Operator = source.Operator;
}

} // namespace vppesquisa

TvpPesquisa::TvpPesquisa(QWidget *parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setText(QStringLiteral("..."));
    connect(this, &QToolButton::clicked, this, [this] { guarded([this] { Click(); }); });
}

TvpPesquisa::~TvpPesquisa()
{
    brivanto_.SetReturn(nullptr);
}

void TvpPesquisa::Param()
{
    if (OnParam)
        OnParam(*this);
}

void TvpPesquisa::Click()
{
    Param();
    // The last dialog is kept until the next click, because descriptionFromList reads its list
    // after the dialog has returned.
    delete dialog_;
    dialog_ = new TF_PesquisaGlobal_vp(this);
    dialog_->resize(brivanto_.Width, dialog_->height());
    dialog_->cdsPesquisa.ConnectionName = brivanto_.Connection;
    dialog_->SetStatementParams(brivanto_.Params);
    QVariant value;
    try {
        value = dialog_->Open(brivanto_.SQL(), brivanto_.Result, brivanto_.Default, int(brivanto_.Operator) + 1,
                              pgStyle::pgWordSearch, brivanto_.PacketRecords);
    } catch (...) {
        // The screen is told even when the search fails; the guard keeps an error in its handler
        // from replacing the one rethrown.
        if (OnClick)
            guarded([this] { OnClick(*this); });
        throw;
    }
    if (!value.isNull()) {
        if (QLineEdit *edit = brivanto_.Return()) {
            auto *dbEdit = qobject_cast<TvpDBEdit *>(edit);
            if (TField *field = dbEdit ? dbEdit->Field() : nullptr) {
                // A field takes a value only while its record is being edited or inserted, so a
                // browsing data set is switched to editing first.
                if (field->DataSet()->State() == TDataSetState::dsBrowse)
                    field->DataSet()->Edit();
                field->SetValue(value);
            } else {
                edit->setText(value.toString());
            }
        }
        brivanto_.Codigo = value;
        brivanto_.PesquisaBanco = false;
        BuscaDescricao();
        if (QLineEdit *edit = brivanto_.Return())
            edit->setFocus();
    }
    if (OnClick)
        OnClick(*this);
}

void TvpPesquisa::setDescription(const QString &text)
{
    if (brivanto_.Description)
        brivanto_.Description->setText(text);
}

void TvpPesquisa::BuscaDescricao()
{
    if (!brivanto_.PesquisaBanco)
        descriptionFromList();
    else
        descriptionFromDatabase();
}

void TvpPesquisa::descriptionFromList()
{
    TQuery *list = dialog_ ? &dialog_->cdsPesquisa : nullptr;
    // Reset before the early return and before any call that can throw, so that the next leaving
    // of the edit goes to the database again.
    brivanto_.PesquisaBanco = true;
    if (!list)
        return;
    try {
        list->Open();
        if (brivanto_.Result >= 1 && brivanto_.Result <= list->FieldCount() && !list->IsEmpty()) {
            // FindNearest searches by the current index, so the code column has to be the index
            // first. Result counts from 1: a Result of 2 means Fields(1).
            list->SetIndexFieldNames(list->Fields(brivanto_.Result - 1)->FieldName());
            list->FindNearest(brivanto_.Codigo);
            if (brivanto_.ResultDesc >= 1 && brivanto_.ResultDesc <= list->FieldCount())
                setDescription(list->Fields(brivanto_.ResultDesc - 1)->AsString());
        }
    } catch (...) {
        list->SetIndexFieldNames(QString());
        list->Close();
        throw;
    }
    list->SetIndexFieldNames(QString());
    list->Close();
}

// Without a description label the code is still looked up: an unknown one is refused all the same.
void TvpPesquisa::descriptionFromDatabase()
{
    Param();
    const QString s = QStringLiteral("SELECT * FROM (") + brivanto_.SQL() + QLatin1Char(')');
    TQuery shape;
    shape.ConnectionName = brivanto_.Connection;
    // No row can satisfy this, so the query only brings back the columns, from which the code
    // column's name and type are read.
    shape.SetSQL(s + QStringLiteral(" WHERE ROWNUM = 0"));
    searchline::bindParams(shape.Params(), brivanto_.Params);
    shape.Open();
    if (brivanto_.Result < 1 || brivanto_.Result > shape.FieldCount())
        return;
    const TField &f = *shape.Fields(brivanto_.Result - 1);
    const TFieldType t = f.DataType();
    // A numeric code is also sent as the typed text, leaving the conversion to the database.
    const bool byText = t == TFieldType::ftString || IsNumericType(t);
    TQuery q;
    q.ConnectionName = brivanto_.Connection;
    q.SetSQL(s + QStringLiteral("WHERE \"") + f.FieldName() + QStringLiteral("\" = :campo "));
    searchline::bindParams(q.Params(), brivanto_.Params);
    TParam &campo = q.ParamByName(QStringLiteral("campo"));
    campo.DataType = TFieldType::ftString;
    if (byText && brivanto_.Return())
        campo.SetAsString(brivanto_.Return()->text());
    q.Open();
    if (!q.IsEmpty()) {
        // A ResultDesc outside the columns empties the description instead of keeping that of an
        // earlier code.
        setDescription(brivanto_.ResultDesc >= 1 && brivanto_.ResultDesc <= q.FieldCount()
                           ? q.Fields(brivanto_.ResultDesc - 1)->AsString()
                           : QString());
        return;
    }
    dialogs().MessageDlg(brivanto_.MsgNotFound, TMsgDlgType::Error, TMsgDlgButtons::OK);
    setDescription(brivanto_.MsgNotFound);
    // Asked for only after the message box has closed, since the box takes the focus itself.
    if (QLineEdit *edit = brivanto_.Return())
        TakeFocusBack(edit);
}

bool TvpPesquisa::eventFilter(QObject *watched, QEvent *event)
{
    // A control being destroyed is no longer an edit: it is not looked at.
    auto *returnEdit = qobject_cast<QLineEdit *>(watched);
    if (returnEdit && returnEdit == brivanto_.Return()) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F3) {
            guarded([this] { Click(); });
            return true;
        }
        if (event->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            const QString text = returnEdit->text();
            // Losing it to the dialog or another window is not leaving it.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !text.isEmpty()
                && isEnabledTo(nullptr) && brivanto_.PesquisaBanco) {
                // The edit leaves as a control does (a data-aware one writes its field), then the
                // code is looked up, and only then is the screen told it was left (editingFinished).
                QPointer<QLineEdit> edit = returnEdit;
                // Without this the event sent below would come straight back into this filter. The
                // QPointer notices if a handler destroys the edit meanwhile.
                edit->removeEventFilter(this);
                bool handled = false;
                {
                    const QSignalBlocker quiet(edit);
                    handled = edit->event(event);
                }
                // Read before the lookup, whose handlers may change or destroy the edit; QLineEdit
                // itself emits editingFinished only for acceptable input.
                const bool acceptable = edit->hasAcceptableInput();
                bool lookedUp = false;
                guarded([&] {
                    descriptionFromDatabase();
                    lookedUp = true;
                });
                if (edit && lookedUp && acceptable)
                    emit edit->editingFinished();
                // A handler may have bound another edit in the meantime, and then this one must
                // stay unfiltered.
                if (edit && edit == brivanto_.Return())
                    edit->installEventFilter(this);
                // The edit has already had the event; true keeps Qt from delivering it a second
                // time.
                return handled;
            }
        }
    }
    return QToolButton::eventFilter(watched, event);
}
