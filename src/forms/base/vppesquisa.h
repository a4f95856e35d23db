#pragma once
// The lookup button placed beside an edit: a click (or F3 in the edit)
// opens the search dialog over the configured statement and writes the
// chosen code into the edit and its description into a label; leaving the
// edit after typing a code looks the code up in the database.
#include "data/dataset/params.h"
#include "forms/base/searchline.h"

#include <QPointer>
#include <QToolButton>
#include <QVariant>
#include <functional>

class QLabel;
class QLineEdit;
class TF_PesquisaGlobal_vp;
class TQuery;
class TvpPesquisa;

namespace vppesquisa {

// The lookup button's options.
class TBrivanto {
public:
    explicit TBrivanto(TvpPesquisa &owner) : owner_(owner) {}

    // Runs the statement once on the connection and says so; stays false.
    bool Active() const { return false; }
    void SetActive(bool active);
    // Rows per request of the dialog; -1: all, searched on the client.
    int PacketRecords = -1;
    // Empty: the session's DBXConnection.
    QString Connection;
    QString MsgNotFound = QStringLiteral("...Não Encontrado");
    QLineEdit *Return() const { return return_.isNull() ? nullptr : returnEdit_; }
    // Hooks the edit's F3 and leaving.
    void SetReturn(QLineEdit *edit);
    const QString &SQL() const { return sql_; }
    // Rebuilds Params.
    void SetSQL(const QString &sql);
    // 1-based result columns of the code and the description.
    int Result = 0;
    int Default = 1;
    TOperador Operator = TOperador::Contendo;
    QLabel *Description = nullptr;
    int ResultDesc = 0;
    int Width = 468;
    // The statement's parameters, filled by the owner in OnParam.
    TParams Params;

    // Copies the statement, connection, default field, page size,
    // description label and operator.
    void Assign(const TBrivanto &source);

    // The last code chosen.
    QVariant Codigo;
    // The next description lookup asks the database (false right after a choice).
    bool PesquisaBanco = true;

private:
    friend class ::TvpPesquisa;
    TvpPesquisa &owner_;
    // Forgotten when the edit is destroyed.
    QPointer<QObject> return_;
    QLineEdit *returnEdit_ = nullptr;
    QString sql_;
};

} // namespace vppesquisa

class TvpPesquisa : public QToolButton {
    Q_OBJECT

public:
    explicit TvpPesquisa(QWidget *parent = nullptr);
    ~TvpPesquisa() override;

    vppesquisa::TBrivanto &BrivantoOptions() { return brivanto_; }
    void SetBrivantoOptions(const vppesquisa::TBrivanto &options) { brivanto_.Assign(options); }

    // Before every statement: the owner fills Params.
    std::function<void(TvpPesquisa &)> OnParam;
    // The button's own click event, after every pick.
    std::function<void(TvpPesquisa &)> OnClick;

    // The whole pick.
    void Click();
    virtual void Param();
    void ValidaParam() { Param(); }

    // The description of the code: from the list just chosen from, or from
    // the database (a code it does not return is refused).
    void BuscaDescricao();
    // The dialog of the last click, while it lives.
    TF_PesquisaGlobal_vp *Dialog() const { return dialog_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void descriptionFromList();
    void descriptionFromDatabase();
    void setDescription(const QString &text);

    vppesquisa::TBrivanto brivanto_{*this};
    QPointer<TF_PesquisaGlobal_vp> dialog_;
};
