#include "data/helpers.h"

#include "data/dataset/sql.h"
#include "data/errors.h"
#include "data/formatsettings.h"
#include "data/globallibrary.h"
#include "data/platform.h"

#include <QSqlError>
#include <QSqlRecord>

namespace {

// Room the workstation names are read with.
constexpr qsizetype kNameRoom = 15;

QSqlDatabase connection()
{
    if (!Global_Library)
        throw EModuleError(QStringLiteral("Sessão do banco de dados não iniciada."));
    return requireOpen(Global_Library->DBXConnection());
}

// Moves to the first row; false when there is none. Throws when reading it failed.
bool firstRow(QSqlQuery &q)
{
    return nextRow(q);
}

// The named column of the first row, or a null QVariant when there is no row.
QVariant firstValue(QSqlQuery &&q, const QString &field)
{
    return firstRow(q) ? q.record().value(field) : QVariant();
}

// Trim as the system does it: every character up to the blank goes.
QString trimBlanks(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= u' ')
        ++b;
    while (e > b && s.at(e - 1).unicode() <= u' ')
        --e;
    return s.mid(b, e - b);
}

bool acceptableClientName(const std::optional<QString> &clientName, qsizetype room)
{
    if (!clientName || (room >= 0 && clientName->size() > room))
        return false;
    const QString t = trimBlanks(*clientName);
    return !t.isEmpty() && t != QLatin1String("Console") && t != QLatin1String("MS Sans Serif") && t.size() >= 4;
}

QString computerName(const WorkstationNames &source)
{
    return source.ComputerName.left(kNameRoom).toUpper();
}

} // namespace

QString UsuarioBanco()
{
    return firstValue(runStatement(connection(), QStringLiteral("select user \"USER\" from dual")), QStringLiteral("USER"))
        .toString();
}

int EmpresaAtual()
{
    return firstValue(runStatement(connection(), QStringLiteral("select VORPA.PKG_VORPA.Get_Empresa EMPRESA from dual")),
                      QStringLiteral("EMPRESA"))
        .toInt();
}

QDateTime DataHoraServidor()
{
    // The server's wall clock; the session's offset the driver attaches is no part of it.
    const QDateTime read =
        firstValue(runStatement(connection(), QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL")), QStringLiteral("Data"))
            .toDateTime();
    return read.isValid() ? QDateTime(read.date(), read.time()) : read;
}

double ProximoValorSequencia(const QString &sequencia)
{
    const QString name = trimBlanks(sequencia);
    const QString message = QStringLiteral("Sequence ") + name + QStringLiteral(" não existe!");
    // The name goes into the statement text: nothing but a sequence name may pass.
    if (!IsPlainIdentifier(name, true))
        throw EModuleError(message);
    try {
        QSqlQuery q = runStatement(connection(), QStringLiteral("SELECT ") + name + QStringLiteral(".NEXTVAL SEQUENCIAL FROM DUAL"));
        if (!q.next())
            throw EModuleError(message);
        return q.record().value(QStringLiteral("SEQUENCIAL")).toDouble();
    } catch (const std::exception &) {
        throw EModuleError(message);
    }
}

QVariant ValorConfiguracao(const QString &coluna)
{
    if (!IsPlainIdentifier(coluna, false))
        throw EModuleError(QStringLiteral("Nome de coluna inválido: %1").arg(coluna));
    return firstValue(runStatement(connection(), QStringLiteral("SELECT ") + coluna + QStringLiteral(" FROM VORPA.CONFIG_VORPA")),
                      coluna);
}

QString BuscaValorSQL(const QString &tabela, const QString &coluna, const QString &colunaChave, const QString &condicao)
{
    // Built by concatenation: the names must be plain identifiers.
    if (!IsPlainIdentifier(tabela, true))
        throw EModuleError(QStringLiteral("Nome de tabela inválido: %1").arg(tabela));
    for (const QString &c : {coluna, colunaChave}) {
        if (!IsPlainIdentifier(c, true))
            throw EModuleError(QStringLiteral("Nome de coluna inválido: %1").arg(c));
    }
    QString sql = QStringLiteral("SELECT ") + coluna + QStringLiteral(" FROM ") + tabela + QStringLiteral(" WHERE ")
                  + colunaChave + QStringLiteral(" = :1");
    if (!condicao.isEmpty())
        sql += QStringLiteral("\nAND (") + condicao + QStringLiteral(")");
    return sql;
}

QVariant BuscaValor(const QString &tabela, const QString &coluna, const QString &colunaChave, const QString &condicao,
                    const QVariant &valorChave)
{
    const QString sql = BuscaValorSQL(tabela, coluna, colunaChave, condicao);
    QSqlQuery q = runStatement(connection(), sql, {{QStringLiteral(":1"), valorChave}});
    if (!firstRow(q))
        return QVariant();
    // A number as the module writes numbers: never "1e+05" for a whole one.
    const QVariant value = q.value(0);
    const QString text = value.metaType().id() == QMetaType::Double ? numberText(value.toDouble()) : value.toString();
    return QVariant(text.isNull() ? QStringLiteral("") : text);
}

void LimpaClausulaIn(qint32 chave)
{
    runStatement(connection(), QStringLiteral("DELETE VORPA.CLAUSULA_IN WHERE CHAVE = :Chave"),
                 {{QStringLiteral(":Chave"), chave}});
}

void InsereClausulaIn(qint32 chave, const QVariant &valor)
{
    QString column;
    QVariant dados = valor;
    switch (valor.typeId()) {
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Float:
    case QMetaType::Double:
    case QMetaType::UChar:
        column = QStringLiteral("NUMERO ) ");
        break;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        column = QStringLiteral("DATA )");
        break;
    case QMetaType::QString:
        column = QStringLiteral("CARACTER ) ");
        break;
    case QMetaType::QByteArray:
        // An 8-bit string in the local code page.
        column = QStringLiteral("CARACTER ) ");
        dados = QString::fromLocal8Bit(valor.toByteArray());
        break;
    default:
        throw EModuleError(QStringLiteral("Tipo de dado inválido!"));
    }
    runStatement(connection(),
                 QStringLiteral("INSERT INTO VORPA.CLAUSULA_IN ( CHAVE , \n") + column
                     + QStringLiteral("\nVALUES ( :CHAVE , :DADOS )"),
                 {{QStringLiteral(":CHAVE"), chave}, {QStringLiteral(":DADOS"), dados}});
}

WorkstationNames systemWorkstationNames()
{
    return {platform::environmentVariable("ClientName"), platform::computerName()};
}

QString NomeEstacao()
{
    return NomeEstacao(systemWorkstationNames());
}

QString NomeEstacao(const WorkstationNames &source)
{
    if (acceptableClientName(source.ClientName, kNameRoom))
        return source.ClientName->toUpper();
    return computerName(source);
}

QString NomeEstacaoTrabalho()
{
    return NomeEstacaoTrabalho(systemWorkstationNames());
}

QString NomeEstacaoTrabalho(const WorkstationNames &source)
{
    // "?" and "ÿ" are what a garbled client name shows.
    if (acceptableClientName(source.ClientName, -1) && !source.ClientName->contains(QLatin1Char('?'))
        && !source.ClientName->contains(QChar(0x00FF)))
        return source.ClientName->toUpper();
    return computerName(source);
}
