#pragma once
// Recurring database questions of every screen, on Global_Library's
// DBXConnection, and the workstation name for per-station settings. Each call
// uses its own statement; database errors reach the caller as EDatabaseError.
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

QString UsuarioBanco();
int EmpresaAtual();
QDateTime DataHoraServidor();
// Every failure reads "Sequence <name> não existe!".
double ProximoValorSequencia(const QString &sequencia);
// The column of VORPA.CONFIG_VORPA, or a null QVariant when the table is empty.
QVariant ValorConfiguracao(const QString &coluna);
// The first column of the first row as text, or a null QVariant. Table and
// columns must be plain identifiers; the condition is fixed text of the caller.
QVariant BuscaValor(const QString &tabela, const QString &coluna, const QString &colunaChave,
                    const QString &condicao, const QVariant &valorChave);
// The statement BuscaValor runs (after checking the names).
QString BuscaValorSQL(const QString &tabela, const QString &coluna, const QString &colunaChave, const QString &condicao);
void LimpaClausulaIn(qint32 chave);
void InsereClausulaIn(qint32 chave, const QVariant &valor);

// Where the workstation names come from; the system's by default.
struct WorkstationNames {
    std::optional<QString> ClientName; // environment variable "ClientName"
    QString ComputerName;
};
WorkstationNames systemWorkstationNames();

QString NomeEstacao();
QString NomeEstacao(const WorkstationNames &source);
QString NomeEstacaoTrabalho();
QString NomeEstacaoTrabalho(const WorkstationNames &source);
