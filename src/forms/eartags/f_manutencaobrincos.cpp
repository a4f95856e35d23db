#include "forms/eartags/f_manutencaobrincos.h"

QPointer<TF_ManutencaoBrincos> F_ManutencaoBrincos;

TF_ManutencaoBrincos::TF_ManutencaoBrincos(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("F_ManutencaoBrincos"));
    setWindowTitle(QStringLiteral("Consulta de Rastreabilidade"));
}
