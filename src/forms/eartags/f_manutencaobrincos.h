#pragma once
// The slaughter-lot browser, the screen the host opens.
#include <QDialog>
#include <QPointer>

// Only the shell for now: caption and life cycle. The lot browser's lists,
// filters and buttons will be built in here.
class TF_ManutencaoBrincos : public QDialog {
    Q_OBJECT

public:
    explicit TF_ManutencaoBrincos(QWidget *owner = nullptr);
};

// The newest browser while it exists; the lot detail and the history read
// the lot context through it.
extern QPointer<TF_ManutencaoBrincos> F_ManutencaoBrincos;
