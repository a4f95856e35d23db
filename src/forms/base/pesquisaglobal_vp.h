#pragma once
// The lookup button's search dialog: a statement's rows with its
// double-quoted aliases as captions, read whole and filtered on the client
// (PacketRecord -1) or a page at a time and searched and sorted on the
// database.
#include "forms/base/searchdialog.h"

class TF_PesquisaGlobal_vp : public SearchDialog {
    Q_OBJECT

public:
    explicit TF_PesquisaGlobal_vp(QWidget *parent = nullptr);

    // The statement with its aliases removed, as the list runs it.
    QString Select;

    // Shows the list modally; the ResultField-th column (1-based) of the row
    // chosen, or Null when cancelled.
    QVariant Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                  int PacketRecord, const QString &OrderField = QString());

    // The statement Open runs for a statement, page size and ordering.
    static QStringList statementLines(const QString &select, int packetRecord, const QString &orderField);
};
