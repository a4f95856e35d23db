#include "data/globallibrary.h"

#include "data/dataset/sql.h"
#include "data/errors.h"
#include "data/formatsettings.h"
#include "data/platform.h"
#include "data/settings.h"

#include <QDir>
#include <QFile>
#include <QSqlError>

TGlobal_Library *Global_Library = nullptr;

namespace {

const QString kDefaultCompany = QStringLiteral("DEFAULT COMPANY");

QString connectionName()
{
    return QLatin1String(kDBXConnectionName);
}

// Makes company the session's current one.
void setCompany(const QSqlDatabase &db, double company)
{
    runStatement(db, QStringLiteral("BEGIN VORPA.PKG_VORPA.SET_EMPRESA(:empresa); END;"),
                 {{QStringLiteral(":empresa"), company}});
}

} // namespace

QString TConnectionParams::Value(const QString &name) const
{
    for (const auto &[n, v] : Params) {
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    }
    return QString();
}

void TConnectionParams::SetValue(const QString &name, const QString &value)
{
    for (auto &[n, v] : Params) {
        if (n.compare(name, Qt::CaseInsensitive) == 0) {
            v = value;
            return;
        }
    }
    Params.append({name, value});
}

double CompanyFromText(const QString &text)
{
    return readNumber(text).value_or(0.0);
}

void SessionSetUp(const QSqlDatabase &db, const QString &rolePassword, const QString &defaultCompany)
{
    // SET ROLE takes no bind; the password was checked to be a plain identifier.
    // Its error is the database's message only: the statement holds the password.
    runStatement(db, QStringLiteral("SET ROLE VORPA_USER IDENTIFIED BY ") + rolePassword);
    runStatement(db, QStringLiteral("BEGIN VORPA.SET_NLS_PARAMETERS; END;"));
    setCompany(db, CompanyFromText(defaultCompany));
}

TGlobal_Library::TGlobal_Library(QObject *parent) : QObject(parent)
{
    // The spare connection starts closed; nothing here connects.
}

TGlobal_Library::~TGlobal_Library()
{
    CloseDBXConnection();
    if (QSqlDatabase::contains(connectionName()))
        QSqlDatabase::removeDatabase(connectionName());
}

void TGlobal_Library::OpenDBXConnection()
{
    const TDeploymentSettings settings = loadDeploymentSettings();
    const QString rolePassword = checkedRolePassword(settings);

    CloseDBXConnection();
    if (QSqlDatabase::contains(connectionName()))
        QSqlDatabase::removeDatabase(connectionName());
    dbxParams_.DriverName = settings.DriverName;
    QSqlDatabase db = QSqlDatabase::addDatabase(dbxParams_.DriverName, connectionName());
    // A lot's registrations (up to 500) come in one round trip rather than
    // one per batch of the client's default prefetch.
    if (dbxParams_.DriverName == QLatin1String("QOCI") || dbxParams_.DriverName == QLatin1String("HOSTDB"))
        db.setConnectOptions(QStringLiteral("OCI_ATTR_PREFETCH_ROWS=%1").arg(kPrefetchRows));
    db.setDatabaseName(dbxParams_.Database);
    db.setUserName(dbxParams_.UserName);
    db.setPassword(dbxParams_.Password);
    if (!db.open())
        throw EDatabaseError(DatabaseErrorText(db.lastError()));
    try {
        SessionSetUp(db, rolePassword, dbxParams_.Value(kDefaultCompany));
    } catch (...) {
        // A session without its role and company is of no use to anyone.
        db.close();
        throw;
    }
}

void TGlobal_Library::CloseDBXConnection()
{
    if (QSqlDatabase::contains(connectionName()))
        QSqlDatabase::database(connectionName(), false).close();
}

bool TGlobal_Library::Connected() const
{
    return QSqlDatabase::contains(connectionName()) && QSqlDatabase::database(connectionName(), false).isOpen();
}

QSqlDatabase TGlobal_Library::DBXConnection() const
{
    return QSqlDatabase::database(connectionName(), false);
}

void TGlobal_Library::SQLconectionThreadsBeforeConnect()
{
    threadsParams_ = dbxParams_;
    threadsParams_.SetValue(QStringLiteral("EnableBCD"), QStringLiteral("False"));
}

void TGlobal_Library::SetEmpresa(double codigo_empresa)
{
    setCompany(DBXConnection(), codigo_empresa);
}

void TGlobal_Library::SaveLog(const QString &msg, const QString &Nome)
{
    const QDateTime now = clock_ ? clock_() : QDateTime::currentDateTime();
    const QString base = executableFolder_.isEmpty() ? platform::hostExecutableFolder() : executableFolder_;
    const QString folder = QDir(base).filePath(QStringLiteral("LogPDV"));
    // No folder, no log: logging must never stop the caller.
    if (!QDir().mkpath(folder))
        return;

    const QString day = now.date().toString(QStringLiteral("yyMMdd"));
    const QString name = (Nome.isEmpty() ? QStringLiteral("Notificacoes_") : Nome) + day + QStringLiteral(".txt");
    QFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw EModuleError(QStringLiteral("Não foi possível abrir o arquivo de log %1: %2")
                               .arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));

    QString text;
    if (msg.contains(QLatin1String("INICIO")))
        text = msg + QStringLiteral("\r\n");
    else if (msg.contains(QLatin1String("FIM")))
        text = msg + QStringLiteral("\r\n\r\n");
    else
        text = FormatDate(QStringLiteral("dd/mm/yyyy"), now.date()) + now.toString(QStringLiteral(" hh:mm:ss - "))
               + msg + QStringLiteral("\r\n");
    const QByteArray bytes = text.toLocal8Bit();
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw EModuleError(QStringLiteral("Não foi possível gravar o arquivo de log %1: %2")
                               .arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
    file.close();
}
