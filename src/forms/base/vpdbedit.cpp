/*
 * Keeps a line edit in step with one field of a data source and checks what is typed into it. The
 * source reports changes through RecordChanged, which reloads the text; typing goes through
 * edited, which puts the data set into edit state, and leaving the control writes the text back
 * through UpdateRecord. modified_ marks text not yet written, and writing_ stops a reload while
 * the write is under way. Number limits the keys taken, and Validate checks a CPF or CNPJ when the
 * focus leaves.
 */
#include "forms/base/vpdbedit.h"

#include "data/dataset/dataset.h"
#include "forms/base/dialogs.h"
#include "forms/base/guard.h"
#include "forms/base/numedit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <optional>

namespace vpdbedit {

void TBrivanto::Assign(const TBrivanto &source)
{
    Types = source.Types;
    Number = source.Number;
}

namespace {

// The digits of s, or nullopt when s holds a character other than a digit,
// a blank or one of separators.
std::optional<QList<int>> digitsOf(const QString &s, QStringView separators)
{
    // An empty list means a blank entry, which both checks accept; nullopt means a foreign
    // character, which both refuse.
    QList<int> d;
    for (const QChar c : s) {
        if (c >= u'0' && c <= u'9')
            d.append(c.unicode() - u'0');
        else if (c != u' ' && !separators.contains(c))
            return std::nullopt;
    }
    return d;
}

} // namespace

bool TBrivanto::ValidaCPF(const QString &S)
{
    const auto d = digitsOf(S, u"-.");
    if (!d)
        return false;
    if (d->isEmpty())
        return true;
    if (d->size() != 11)
        return false;
    const QList<int> &D = *d;
    int sum = 0;
    for (int i = 1; i <= 9; ++i)
        sum += i * D[i - 1];
    // A remainder of 10 counts as 0. For 123456789 the sum is 285, 285 % 11 is 10 and the first
    // check digit is 0; the second sum is 240 + 9 * 0, 240 % 11 is 9, so the number ends in 09.
    const int d1 = sum % 11 % 10;
    if (d1 != D[9])
        return false;
    sum = 0;
    for (int i = 1; i <= 8; ++i)
        sum += i * D[i];
    sum += 9 * d1;
    return sum % 11 % 10 == D[10];
}

bool TBrivanto::ValidaCNPJ(const QString &S)
{
    static constexpr int W1[12] = {6, 7, 8, 9, 2, 3, 4, 5, 6, 7, 8, 9};
    static constexpr int W2[13] = {5, 6, 7, 8, 9, 2, 3, 4, 5, 6, 7, 8, 9};
    const auto d = digitsOf(S, u"-./");
    if (!d)
        return false;
    if (d->isEmpty())
        return true;
    if (d->size() != 14)
        return false;
    const QList<int> &D = *d;
    // The same remainder rule with other weights. For 112223330001 the first sum is 96, which
    // gives 8; the second pass takes that digit in as well, and 166 % 11 gives 1, so the number
    // ends in 81.
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += D[i] * W1[i];
    if (sum % 11 % 10 != D[12])
        return false;
    sum = 0;
    for (int i = 0; i < 13; ++i)
        sum += D[i] * W2[i];
    return sum % 11 % 10 == D[13];
}

} // namespace vpdbedit

TvpDBEdit::TvpDBEdit(QWidget *parent) : QLineEdit(parent)
{
    // textEdited is not emitted by setText, so loading a value from the field does not count as
    // typing.
    connect(this, &QLineEdit::textEdited, this, [this] { guarded([this] { edited(); }); });
}

TvpDBEdit::~TvpDBEdit()
{
    if (source_)
        source_->RemoveLink(this);
}

void TvpDBEdit::SetDataSource(TDataSource *source)
{
    if (source_)
        source_->RemoveLink(this);
    source_ = source;
    if (source_)
        source_->AddLink(this);
    refresh();
}

void TvpDBEdit::SetDataField(const QString &field)
{
    field_ = field;
    refresh();
}

TField *TvpDBEdit::Field() const
{
    TDataSet *ds = source_ ? source_->DataSet() : nullptr;
    // Looked up anew on each call, so no field pointer is kept across a close and reopen of the
    // data set.
    return ds && ds->Active() && !field_.isEmpty() ? ds->FindField(field_) : nullptr;
}

void TvpDBEdit::RecordChanged(TField *field)
{
    // A null field means the whole record may have changed; a change to another field is ignored.
    if (!writing_ && (!field || field == Field()))
        refresh();
}

void TvpDBEdit::refresh()
{
    const TField *f = Field();
    setText(f && !f->DataSet()->IsEmpty() ? f->AsString() : QString());
    modified_ = false;
}

void TvpDBEdit::edited()
{
    TField *f = Field();
    if (!f)
        return;
    TDataSet &ds = *f->DataSet();
    if (ds.State() == TDataSetState::dsBrowse && source_->AutoEdit) {
        // Edit() can bring a reload that puts the stored value back and clears modified_. Text and
        // cursor are therefore saved first, and modified_ is set after it.
        const QString typed = text();
        const int cursor = cursorPosition();
        ds.Edit(); // tells the links; the typed text is kept
        setText(typed);
        setCursorPosition(cursor);
    }
    modified_ = true;
}

void TvpDBEdit::UpdateRecord()
{
    TField *f = Field();
    if (!f || !modified_)
        return;
    writing_ = true;
    try {
        f->SetAsString(text());
    } catch (...) {
        // modified_ stays set when the field refuses the text, so the next UpdateRecord tries
        // again.
        writing_ = false;
        throw;
    }
    writing_ = false;
    modified_ = false;
}

bool TvpDBEdit::filterKey(QChar &key) const
{
    if (key == u'\b' || key == u'\r' || key == u'\n' || (key >= u'0' && key <= u'9'))
        return true;
    if (key == u',' || key == u'.') {
        // Either key gives the separator in use, and one is allowed: with a comma in use, "."
        // after "12" gives "12,", and a further one is refused.
        key = TNumEdit::DecimalSeparator();
        return !text().contains(key);
    }
    return false;
}

void TvpDBEdit::keyPressEvent(QKeyEvent *event)
{
    if (!brivanto_.Number || event->text().isEmpty()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Paste and the other control characters are keys like any other here.
    if (event->matches(QKeySequence::Paste)) {
        event->accept();
        return;
    }
    QChar key = event->text().at(0);
    if (event->text().size() != 1 || !filterKey(key)) {
        // Accepted although dropped, so that the refused key does not travel on to the parent
        // widget.
        event->accept();
        return;
    }
    if (key != event->text().at(0)) {
        // A key event's text cannot be changed, so a new event carries the replaced separator, and
        // its accepted state is copied back.
        QKeyEvent replaced(event->type(), event->key(), event->modifiers(), QString(key));
        QLineEdit::keyPressEvent(&replaced);
        event->setAccepted(replaced.isAccepted());
        return;
    }
    QLineEdit::keyPressEvent(event);
}

bool TvpDBEdit::checkDocument()
{
    using vpdbedit::TBrivanto;
    using vpdbedit::TTipo;
    if (!brivanto_.Validate || brivanto_.Types == TTipo::Normal)
        return true;
    const bool cnpj = brivanto_.Types == TTipo::Cnpj;
    // A blank text passes both checks, so an empty document number brings no warning.
    if (cnpj ? TBrivanto::ValidaCNPJ(text()) : TBrivanto::ValidaCPF(text()))
        return true;
    dialogs().MessageDlg(cnpj ? QStringLiteral("O CNPJ Informado é Inválido !") : QStringLiteral("O CPF Informado é Inválido !"),
                         TMsgDlgType::Warning, TMsgDlgButtons::OK);
    return false;
}

void TvpDBEdit::focusOutEvent(QFocusEvent *event)
{
    // Losing it to another window or a popup is not leaving it.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) {
        QLineEdit::focusOutEvent(event);
        return;
    }
    const bool accepted = checkDocument();
    QLineEdit::focusOutEvent(event);
    // A refused number still reaches the field; the operator is only sent back to it.
    guarded([this] { UpdateRecord(); });
    if (!accepted) {
        TakeFocusBack(this);
        // With the text selected, the next key typed replaces the refused number.
        selectAll();
    }
}
