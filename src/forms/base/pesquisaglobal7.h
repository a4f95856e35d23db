#pragma once
// The two generic search dialogs the module offers further screens: one
// row of any statement (TF_PesquisaGlobal7) or one or several rows
// (TF_PesquisaGlobal7Report), searched and sorted on the database.
#include "forms/base/searchdialog.h"

#include <QCheckBox>
#include <optional>

class TF_PesquisaGlobal7 : public SearchDialog {
    Q_OBJECT

public:
    explicit TF_PesquisaGlobal7(QWidget *parent = nullptr);

    // Lists SQL (ordered by OrderField when given), shows it modally and
    // returns column ResultField (1-based) of the row chosen; Null when cancelled.
    QVariant Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                  const QString &OrderField = QString());

    static QStringList statementLines(const QString &sql, const QString &orderField);

protected:
    void configureColumns() override;
    QString orderLine(const QString &fieldName) const override;
};

// What TF_PesquisaGlobal7Report lists and how.
struct TParametrosPesquisa {
    QString Sql;
    QVariant ResultField = 1;
    QVariant DefaultField = 2;
    QVariant DefaultOperator = 3;
    QString nomeCampoAtivo;
    pgStyle Style = pgStyle::pgWordSearch;
    bool utilizaMultiplasSelecao = false;
};

class TF_PesquisaGlobal7Report : public SearchDialog {
    Q_OBJECT

public:
    explicit TF_PesquisaGlobal7Report(QWidget *parent = nullptr);

    // Filled by the caller before Open; back to the defaults after every Open.
    TParametrosPesquisa parametrosPesquisa;

    QCheckBox *Ativos;
    QCheckBox *Inativos;
    QPushButton *B_SelecionarTodos;
    QPushButton *B_DesmarcarTodos;
    QPushButton *B_InverterSelecao;

    // The values chosen (first result column, or the first after SEL with
    // multiple selection); none when cancelled.
    std::optional<QStringList> Open();

    // The statement as listed; with multiple selection sql brings the
    // marking column SEL (0 or 1) as its first column.
    static QStringList statementLines(const QString &sql);
    // Sets SEL of every listed row: 1, 0, or toggled (-1).
    void markAll(int value);

protected:
    bool offeredForSearch(const QString &fieldName) const override;
    void configureColumns() override;
    bool extraCondition(QString &condition) override;
    void showEvent(QShowEvent *event) override;

private:
    QStringList chosenValues();
    int activeColumn() const;
    bool searching_ = false;
};

// The module's instances, made at start-up (or when first asked for, when
// the module loaded before the host had a window system) and freed at LibExit.
TF_PesquisaGlobal7 *F_PesquisaGlobal7();
TF_PesquisaGlobal7Report *F_PesquisaGlobal7Report();
void createSearchDialogs();
void destroySearchDialogs();
