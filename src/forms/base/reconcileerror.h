#pragma once
// The dialog a client data set's refused row is handed to while its change
// log is applied: it shows the error, the kind of update and per field the
// value being written, the one now in the database and the original one, and
// the operator picks what happens to the row.
#include "data/dataset/clientdataset.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QVariant>

class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

// One data field of the refused row, its values as the grid shows them.
struct TFieldData {
    TField *Field = nullptr;
    QString NewValue; // empty for a delete
    QString OldValue; // empty for an insert
    QString CurValue;
    QString EditValue;
    bool Edited = false;
};

// The text the dialog shows for a value of the field.
QString TextoValor(const TField *field, const QVariant &value);
// Names of the update kinds and of the actions as the operator reads them.
QString updateKindName(TUpdateKind kind);
QString actionName(TReconcileAction action);

class TReconcileErrorForm : public QDialog {
    Q_OBJECT

public:
    TReconcileErrorForm(TDataSet *DataSet, TUpdateKind UpdateKind, const EUpdateError &Error,
                        QWidget *parent = nullptr);
    ~TReconcileErrorForm() override;
    static TReconcileErrorForm *CreateForm(TDataSet *DataSet, TUpdateKind UpdateKind, const EUpdateError &Error)
    {
        return new TReconcileErrorForm(DataSet, UpdateKind, Error);
    }

    // The action selected now.
    TReconcileAction Acao() const;
    // Copies every typed correction into its field's value being written.
    void GravaCorrecoes();

    const QList<TFieldData> &DataFields() const { return FDataFields; }
    int NewColIdx() const { return FNewColIdx; }
    int CurColIdx() const { return FCurColIdx; }
    int OldColIdx() const { return FOldColIdx; }

    QLabel *UpdateTypeLabel() const { return LB_Tipo; }
    QPlainTextEdit *ErrorText() const { return M_Erro; }
    QTableWidget *Grid() const { return G_Campos; }
    QListWidget *Actions() const { return L_Acoes; }
    QCheckBox *ConflictsOnly() const { return CB_SomenteConflitantes; }
    QCheckBox *ChangedOnly() const { return CB_TodosAlterados; }
    QPushButton *OkButton() const { return B_OK; }
    QPushButton *CancelButton() const { return B_Cancelar; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CarregaCampos();
    void MontaColunas();
    void MontaAcoes();
    void DisplayFieldValues();
    void AjustaColunas();
    void CellChanged(QTableWidgetItem *item);

    TDataSet *FDataSet;
    TUpdateKind FUpdateKind;
    EUpdateError FError;
    QList<TFieldData> FDataFields;
    int FNewColIdx = 0;
    int FCurColIdx = 0;
    int FOldColIdx = 0;
    // Grid row -> index in FDataFields (-1 for the "no rows" row).
    QList<int> rowField_;
    bool filling_ = false;

    QLabel *LB_Tipo;
    QPlainTextEdit *M_Erro;
    QTableWidget *G_Campos;
    QListWidget *L_Acoes;
    QCheckBox *CB_SomenteConflitantes;
    QCheckBox *CB_TodosAlterados;
    QPushButton *B_OK;
    QPushButton *B_Cancelar;
};

// Shows the dialog for one refused row and returns the operator's action:
// abort when the dialog is not closed with OK.
TReconcileAction TrataErroReconciliacao(TDataSet *DataSet, TUpdateKind UpdateKind, const EUpdateError &Error);

// A reconcile handler that asks the operator through the dialog.
ClientDataSet::TReconcileErrorEvent ReconcileWithDialog();
