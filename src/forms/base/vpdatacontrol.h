#pragma once
// The record control: binds a client data set, a modal detail form and up
// to five tool-strip buttons of a list screen into the usual record commands
// (insert, edit, delete, save, save-then-insert). It takes over the buttons'
// click handlers, calling the screen's own too, asks before deleting and
// before the detail form closes with unsaved changes, and deletes inside a
// database transaction.
#include "forms/base/baseforms.h"

#include <QObject>
#include <QPointer>
#include <functional>

class ClientDataSet;
class QAbstractButton;
class QWidget;

// A button's click handler, held on the button itself so that a component
// can take it over and still call it. A handler connected to clicked() by
// other means is not seen here and runs as Qt orders it.
using TNotifyEvent = std::function<void()>;
TNotifyEvent ButtonOnClick(const QAbstractButton *button);
// Runs through the handler guard on every click; an empty one clicks nothing.
void SetButtonOnClick(QAbstractButton *button, TNotifyEvent handler);

// Makes a detail form; parent is the window it is shown over.
using TFormClass = std::function<TCF_Global_Form7 *(QWidget *parent)>;

// The detail form of a form class constructible from its parent alone.
template <typename Form>
TFormClass formClass()
{
    return [](QWidget *parent) -> TCF_Global_Form7 * { return new Form(parent); };
}

class TvpDataControl : public QObject {
    Q_OBJECT

public:
    // owner: the screen the component sits on, the detail form's parent.
    explicit TvpDataControl(QWidget *owner);
    ~TvpDataControl() override;

    // The data set the commands act on.
    ClientDataSet *MainTable() const { return mainTable_; }
    void SetMainTable(ClientDataSet *table) { mainTable_ = table; }

    // The detail form, made on first use. Given while a detail form exists,
    // the close check goes on that form too.
    const TFormClass &FormDetail() const { return formDetail_; }
    void SetFormDetail(TFormClass formClass);

    QAbstractButton *ButtonInsert() const { return FButtonInsert; }
    void SetButtonInsert(QAbstractButton *button) { bind(kInsert, button); }
    QAbstractButton *ButtonEdit() const { return FButtonEdit; }
    void SetButtonEdit(QAbstractButton *button) { bind(kEdit, button); }
    QAbstractButton *ButtonDelete() const { return FButtonDelete; }
    void SetButtonDelete(QAbstractButton *button) { bind(kDelete, button); }
    QAbstractButton *ButtonPost() const { return FButtonPost; }
    void SetButtonPost(QAbstractButton *button) { bind(kPost, button); }
    QAbstractButton *ButtonPostInsert() const { return FButtonPostInsert; }
    void SetButtonPostInsert(QAbstractButton *button) { bind(kPostInsert, button); }

    // The control focused when the detail form shows; forgotten when it goes.
    QWidget *FirstTabField() const { return firstTabField_; }
    void SetFirstTabField(QWidget *control) { firstTabField_ = control; }

    // The detail form instance; nullptr before the first use.
    TCF_Global_Form7 *vFormDetail() const { return vFormDetail_; }

    // Makes the detail form on first use, shows it modally, closes it after.
    void CreateFormDetail();
    // Opens MainTable when it is closed.
    void OpenDataSet();
    // A new row in MainTable, with the detail form when ShowFormDetail.
    void Insert(bool ShowFormDetail);
    // The detail form over the current row; nothing when there is none.
    void Edit();
    // Asks, then deletes the current row in a transaction of its own. An
    // error rolls back, drops the data set's pending changes and is raised.
    void Delete();
    // Saves a row being edited or inserted and applies the data set's
    // changes; an error is raised with the row still pending.
    void Post();
    void FirstFucus();

private:
    enum Command { kInsert, kEdit, kDelete, kPost, kPostInsert };

    QPointer<QAbstractButton> &buttonOf(Command command);
    TNotifyEvent &savedOf(Command command);
    void bind(Command command, QAbstractButton *button);
    void unbind(Command command);
    void clicked(Command command);
    void installCloseCheck();
    void FormClose(QObject *Sender, TCloseAction &Action);
    bool editing() const;

    QWidget *owner_;
    ClientDataSet *mainTable_ = nullptr;
    TFormClass formDetail_;
    QPointer<QAbstractButton> FButtonInsert, FButtonEdit, FButtonDelete, FButtonPost, FButtonPostInsert;
    // The screen's own click handlers of the buttons.
    TNotifyEvent FOnClick_ButtonInsert, FOnClick_ButtonEdit, FOnClick_ButtonDelete, FOnClick_ButtonPost,
        FOnClick_ButtonPostInsert;
    QPointer<QWidget> firstTabField_;
    QPointer<TCF_Global_Form7> vFormDetail_;
    // The detail form's own close handler, called after the check.
    std::function<void(QObject *, TCloseAction &)> FOnFormClose;
    // The detail form instance that carries the close check.
    QPointer<TCF_Global_Form7> closeCheckOn_;
};
