#pragma once
// The search line and list the search dialogs share: field, operator,
// letter case and search text over a read-only grid of a statement's rows,
// read a page at a time. The search runs on the database (the statement's
// WHERE marker rewritten, the text bound) or, for a list read whole, as a
// client-side filter. Subclasses set up the statement and what OK returns.
#include "data/dataset/datasource.h"
#include "data/dataset/query.h"
#include "forms/base/searchline.h"

#include <QDialog>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QWidget;
class TDBGrid;

class SearchDialog : public QDialog {
    Q_OBJECT

public:
    ~SearchDialog() override;

    QWidget *searchPanel;
    QComboBox *ComboBox1;  // "Campo"
    QComboBox *ComboBox2;  // "Operador"
    QLineEdit *Word_Search; // "Procurar por"
    QRadioButton *RadioMaiuscula;
    QRadioButton *RadioMinuscula;
    QRadioButton *RadioIdentico;
    TDBGrid *cxGrid1;
    QPushButton *B_OK;
    QPushButton *B_Cancela;
    QPushButton *B_Localiza;
    QPushButton *B_Tabela;
    // The form's pop-up menu: "&Localizar" (F3), "OK" (Enter), "Cancela" (Escape).
    QMenu *PopupMenu1;
    QAction *Localizar1;
    QAction *OK1;
    QAction *Cancela1;
    // The search text's own menu: "Localizar" (Enter).
    QMenu *PopupMenu2;
    QAction *Localizar2;

    TQuery cdsPesquisa;
    TDataSource dtsPesquisa{&cdsPesquisa};

    // The captions offered as search fields, in order.
    QStringList Campos;
    // The statement as the list runs it now.
    const searchline::StatementLines &Statement() const { return lines_; }
    // Values bound to the statement's own parameters every time the list opens.
    void SetStatementParams(const TParams &params) { statementParams_ = params; }

    // "&Localizar": the search with the text typed, then a single row found is accepted.
    void B_LocalizaClick();
    TOperador selectedOperator() const;
    searchline::LetterCase letterCase() const;

protected:
    explicit SearchDialog(QWidget *parent = nullptr);

    // Opens the list on lines; the search line shown for pgWordSearch with
    // the field and operator entries (1-based) selected. serverSide: searches
    // rewrite the statement; otherwise the list is read whole and filtered.
    void prepare(const QStringList &lines, pgStyle style, int defaultField, int defaultOperator, bool serverSide);
    // The search; autoAccept: a single row found closes the dialog with OK.
    void search(bool autoAccept);
    // Reopens the list on the statement as it is now; with the previous
    // statement back and reopened when the database refuses it.
    void reopen(const searchline::StatementLines &previous);
    // The value of a 1-based result column of the current row.
    QVariant resultValue(int resultField) const;

    // What subclasses shape.
    virtual bool offeredForSearch(const QString &fieldName) const;
    virtual void configureColumns();
    virtual QString orderLine(const QString &fieldName) const;
    // Appended to the search condition; false stops the search.
    virtual bool extraCondition(QString &condition) { (void)condition; return true; }
    // The field the search compares: the caption chosen.
    virtual QString searchCaption() const;

    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    searchline::StatementLines lines_;
    bool serverSide_ = true;
    bool searchPanelInUse_ = false;

private:
    // The list's statement becomes text, with the statement's parameters bound.
    void setStatement(const QString &text);
    void openList();
    void clientSearch();
    void sortChanged(const QString &fieldName);
    // Enter in the search text: the search, then the list takes the focus.
    void localizaFromText();

    TParams statementParams_;
};
