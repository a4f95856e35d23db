/*
 * Routes button clicks into record commands on the main table and runs the detail form around
 * them. Binding a button saves the screen's handler and puts in one that calls clicked, which runs
 * the command and the saved handler in an order that depends on the command. Closing the detail
 * form passes through FormClose, which settles a row still being edited before the form's own
 * handler runs. The installed handlers capture this object, so they have to be taken off again
 * before it goes.
 */
#include "forms/base/vpdatacontrol.h"

#include "data/dataset/clientdataset.h"
#include "data/dataset/sql.h"
#include "data/errors.h"
#include "forms/base/baseforms.h"
#include "forms/base/dialogs.h"
#include "forms/base/guard.h"

#include <QAbstractButton>
#include <QSqlDatabase>
#include <QSqlError>

namespace {

const char kClickHandlerName[] = "vpOnClick";

// Holds a button's click handler; its one connection runs it.
class ClickHandler : public QObject {
public:
    // The button is the parent, so the handler and its connection go when the button does.
    explicit ClickHandler(QAbstractButton *button) : QObject(button)
    {
        setObjectName(QLatin1String(kClickHandlerName));
        connect(button, &QAbstractButton::clicked, this, [this] {
            // A copy: the handler may replace itself while it runs.
            const TNotifyEvent run = handler;
            if (run)
                guarded(run);
        });
    }
    TNotifyEvent handler;
};

ClickHandler *clickHandlerOf(const QAbstractButton *button)
{
    // ClickHandler has no Q_OBJECT, so Qt's typed lookup cannot tell it from another QObject; the
    // name finds the child and the cast confirms its type.
    return dynamic_cast<ClickHandler *>(
        button->findChild<QObject *>(QLatin1String(kClickHandlerName), Qt::FindDirectChildrenOnly));
}

} // namespace

TNotifyEvent ButtonOnClick(const QAbstractButton *button)
{
    const ClickHandler *h = button ? clickHandlerOf(button) : nullptr;
    return h ? h->handler : TNotifyEvent();
}

void SetButtonOnClick(QAbstractButton *button, TNotifyEvent handler)
{
    if (!button)
        return;
    ClickHandler *h = clickHandlerOf(button);
    if (!h)
        h = new ClickHandler(button);
    h->handler = std::move(handler);
}

// ------------------------------------------------------------ TvpDataControl

TvpDataControl::TvpDataControl(QWidget *owner) : QObject(owner), owner_(owner) {}

TvpDataControl::~TvpDataControl()
{
    // The buttons may outlive this object, and a click would then run a lambda on a destroyed one.
    // The detail form gets its own close handler back for the same reason, before it is deleted.
    for (Command c : {kInsert, kEdit, kDelete, kPost, kPostInsert})
        unbind(c);
    if (vFormDetail_) {
        vFormDetail_->OnClose = FOnFormClose;
        delete vFormDetail_.data();
    }
}

QPointer<QAbstractButton> &TvpDataControl::buttonOf(Command command)
{
    switch (command) {
    case kInsert:
        return FButtonInsert;
    case kEdit:
        return FButtonEdit;
    case kDelete:
        return FButtonDelete;
    case kPost:
        return FButtonPost;
    case kPostInsert:
        break;
    }
    return FButtonPostInsert;
}

TNotifyEvent &TvpDataControl::savedOf(Command command)
{
    switch (command) {
    case kInsert:
        return FOnClick_ButtonInsert;
    case kEdit:
        return FOnClick_ButtonEdit;
    case kDelete:
        return FOnClick_ButtonDelete;
    case kPost:
        return FOnClick_ButtonPost;
    case kPostInsert:
        break;
    }
    return FOnClick_ButtonPostInsert;
}

void TvpDataControl::bind(Command command, QAbstractButton *button)
{
    if (buttonOf(command) == button)
        return;
    unbind(command);
    if (!button)
        return;
    buttonOf(command) = button;
    // This has to be read before the next line replaces it; afterwards it would be this
    // component's own lambda, and clicked would call itself.
    savedOf(command) = ButtonOnClick(button);
    SetButtonOnClick(button, [this, command] { clicked(command); });
}

void TvpDataControl::unbind(Command command)
{
    // A button let go of gets the screen's handler back.
    if (QAbstractButton *old = buttonOf(command))
        SetButtonOnClick(old, savedOf(command));
    buttonOf(command) = nullptr;
    savedOf(command) = nullptr;
}

void TvpDataControl::clicked(Command command)
{
    // A copy: the screen's handler may rebind the button.
    const TNotifyEvent saved = savedOf(command);
    // The order differs because Insert(true) and Edit return after the modal form is done: the
    // screen's handler runs before the form on insert and after it on edit.
    switch (command) {
    case kInsert:
        if (saved)
            saved();
        Insert(true);
        break;
    case kEdit:
        Edit();
        if (saved)
            saved();
        break;
    case kDelete:
        Delete();
        if (saved)
            saved();
        break;
    case kPost:
        if (saved)
            saved();
        // Saving comes before closing, so FormClose finds no row being edited and asks nothing. If
        // Post throws, the close is skipped and the form stays up with the row.
        Post();
        if (vFormDetail_)
            vFormDetail_->close();
        break;
    case kPostInsert:
        if (editing())
            Post();
        Insert(false);
        if (saved)
            saved();
        break;
    }
}

bool TvpDataControl::editing() const
{
    // False without a table, so code behind this test may use mainTable_ without checking it
    // again.
    return mainTable_ && (mainTable_->State() == TDataSetState::dsEdit || mainTable_->State() == TDataSetState::dsInsert);
}

void TvpDataControl::SetFormDetail(TFormClass formClass)
{
    formDetail_ = std::move(formClass);
    installCloseCheck();
}

void TvpDataControl::installCloseCheck()
{
    if (!vFormDetail_)
        return;
    // The form's own handler is saved once; later the check is only put back.
    if (closeCheckOn_ != vFormDetail_)
        FOnFormClose = vFormDetail_->OnClose;
    // On a second call for the same form OnClose already holds this lambda; saving it as the
    // form's own handler would make FormClose call itself without end. A new form differs from
    // closeCheckOn_, which is null once the old form is destroyed.
    vFormDetail_->OnClose = [this](QObject *Sender, TCloseAction &Action) { FormClose(Sender, Action); };
    closeCheckOn_ = vFormDetail_;
}

void TvpDataControl::CreateFormDetail()
{
    if (!vFormDetail_) {
        if (!formDetail_)
            return;
        // The form is kept for later calls. With no form class, or one that returns null, nothing
        // is shown and no error is raised.
        vFormDetail_ = formDetail_(owner_);
        if (!vFormDetail_)
            return;
        installCloseCheck();
    }
    FirstFucus();
    try {
        vFormDetail_->ShowModal();
    } catch (...) {
        if (vFormDetail_)
            vFormDetail_->close();
        throw;
    }
    // The pointer is tested again because the form may have been destroyed while it was shown.
    if (vFormDetail_)
        vFormDetail_->close();
}

void TvpDataControl::FormClose(QObject *Sender, TCloseAction &Action)
{
    if (editing()) {
        switch (dialogs().MessageDlg(QStringLiteral("Deseja gravar os dados alterados ?"), TMsgDlgType::Confirmation,
                                     TMsgDlgButtons::YesNoCancel)) {
        case TModalResult::Yes:
            Post();
            break;
        case TModalResult::No:
            mainTable_->Cancel();
            break;
        default:
            // Cancel, or closing the question, keeps the form open with the row still in edit. The
            // form's own handler below still runs and can change Action.
            Action = TCloseAction::caNone;
            break;
        }
    }
    if (FOnFormClose)
        FOnFormClose(Sender, Action);
}

void TvpDataControl::OpenDataSet()
{
    if (mainTable_ && !mainTable_->Active())
        mainTable_->Open();
}

void TvpDataControl::Insert(bool ShowFormDetail)
{
    if (!mainTable_)
        return;
    OpenDataSet();
    mainTable_->Insert();
    if (ShowFormDetail)
        CreateFormDetail();
    FirstFucus();
}

void TvpDataControl::Edit()
{
    // The row is not put into edit state here; the form is just shown over it.
    if (mainTable_ && mainTable_->Active() && !mainTable_->IsEmpty())
        CreateFormDetail();
}

void TvpDataControl::Post()
{
    if (!editing())
        return;
    mainTable_->Post();
    mainTable_->ApplyUpdates(0);
}

void TvpDataControl::Delete()
{
    // Nothing to delete: no question either.
    if (!mainTable_ || !mainTable_->Active() || mainTable_->IsEmpty())
        return;
    if (dialogs().MessageDlg(QStringLiteral("Deseja excluir registro?"), TMsgDlgType::Confirmation,
                             TMsgDlgButtons::YesNo) != TModalResult::Yes)
        return;

    // Oracle's default isolation is read committed, the one this delete needs.
    QSqlDatabase db = requireOpen(namedConnection());
    // Started after the question is answered, so no transaction stays open while the operator
    // decides.
    if (!db.transaction())
        throw EDatabaseError(DatabaseErrorText(db.lastError()));
    const int recNo = mainTable_->RecNo();
    bool applied = false;
    try {
        mainTable_->Delete();
        // Rows a reconcile handler took care of were shown to the operator there.
        if (mainTable_->ApplyUpdates(0) > 0)
            throw EAbort();
        // Set before the commit, because a failed commit also leaves the row missing from the data
        // set and needs the Refresh below.
        applied = true;
        if (!db.commit())
            throw EDatabaseError(DatabaseErrorText(db.lastError()));
    } catch (...) {
        // The rollback has to come before Refresh, which would otherwise read the table with the
        // row still deleted.
        db.rollback();
        mainTable_->CancelUpdates();
        try {
            // An applied delete is no longer in the change log: the rolled
            // back row comes from the database again.
            if (applied)
                mainTable_->Refresh();
            // The row count may have changed: with recNo 5 and 4 rows now, the cursor stays where
            // it is.
            if (recNo > 0 && recNo <= mainTable_->RecordCount())
                mainTable_->SetRecNo(recNo);
        } catch (...) {
            // The delete's own error is the one the operator must see.
        }
        throw;
    }
}

void TvpDataControl::FirstFucus()
{
    // focusWidget() is null until some control in the form has had focus, so on a form just made
    // this may do nothing.
    if (firstTabField_ && vFormDetail_ && vFormDetail_->focusWidget())
        firstTabField_->setFocus();
}
