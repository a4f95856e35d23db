#include "database.h"
#include "error.h"
#include "session.h"
#include "sessionprivate.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace hostdb {

void createUser(Session &owner, const QString &user, const QString &password)
{
    Binds b;
    b.named.insert(QStringLiteral("U"), user.toUpper());
    b.named.insert(QStringLiteral("H"), hashPassword(password));
    owner.execute(QStringLiteral("INSERT INTO HOSTDB.USERS (USERNAME, PASSWORD_HASH, NO_INSERT, NO_UPDATE, NO_DELETE) VALUES (:U, :H, 0, 0, 0)"), b);
}

void setRolePassword(Session &owner, const QString &role, const QString &password)
{
    Binds b;
    b.named.insert(QStringLiteral("R"), role.toUpper());
    b.named.insert(QStringLiteral("H"), hashPassword(password));
    owner.execute(QStringLiteral("DELETE FROM HOSTDB.ROLES WHERE ROLE_NAME = :R"), b);
    owner.execute(QStringLiteral("INSERT INTO HOSTDB.ROLES (ROLE_NAME, PASSWORD_HASH) VALUES (:R, :H)"), b);
}

void grantCompany(Session &owner, const QString &user, double company)
{
    Binds b;
    b.named.insert(QStringLiteral("U"), user.toUpper());
    b.named.insert(QStringLiteral("C"), company);
    owner.execute(QStringLiteral("INSERT INTO HOSTDB.USER_COMPANIES (USERNAME, CODIGO_EMPRESA) VALUES (:U, :C)"), b);
}

void setServerClockShift(Session &owner, qint64 seconds)
{
    Binds b;
    b.named.insert(QStringLiteral("S"), QString::number(seconds));
    owner.execute(QStringLiteral("DELETE FROM HOSTDB.SETTINGS WHERE NAME = 'CLOCK_OFFSET_SECONDS'"));
    owner.execute(QStringLiteral("INSERT INTO HOSTDB.SETTINGS (NAME, VALUE) VALUES ('CLOCK_OFFSET_SECONDS', :S)"), b);
}

static void rawExec(sqlite3 *db, const char *sql)
{
    char *err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : "unknown error");
        sqlite3_free(err);
        raise(604, QStringLiteral("error creating the database: %1").arg(msg));
    }
}

QStringList createDatabase(const QString &path, const InitOptions &options)
{
    if (QFileInfo::exists(path)) {
        if (!options.force)
            raise(ORA_GENERIC, QStringLiteral("database file %1 already exists (use --force to replace it)").arg(path));
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
            if (QFileInfo::exists(path + suffix) && !QFile::remove(path + suffix))
                raise(ORA_GENERIC, QStringLiteral("cannot remove %1").arg(path + suffix));
        }
    }
    QStringList summary;
    {
        // The file and the one-row DUAL, which belongs to no schema.
        sqlite3 *db = nullptr;
        const QByteArray p = path.toUtf8();
        if (sqlite3_open_v2(p.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_close(db);
            raise(ORA_GENERIC, QStringLiteral("cannot create %1: %2").arg(path, msg));
        }
        try {
            rawExec(db, "PRAGMA journal_mode=WAL");
            rawExec(db, "CREATE TABLE \"DUAL\" (\"DUMMY\" VARCHAR2(1))");
            rawExec(db, "INSERT INTO \"DUAL\" VALUES ('X')");
            for (const char *ev : {"INSERT", "UPDATE", "DELETE"}) {
                const QByteArray trg = QByteArray("CREATE TRIGGER \"DUAL_RO_") + ev + "\" BEFORE " + ev +
                                       " ON \"DUAL\" BEGIN SELECT RAISE(ABORT, 'ORA-01031: insufficient privileges'); END";
                rawExec(db, trg.constData());
            }
        } catch (...) {
            sqlite3_close(db);
            throw;
        }
        sqlite3_close(db);
    }
    auto owner = Session::open(path);
    for (const QString &ddl : bookkeepingDdl())
        owner->execute(ddl);
    int objects = 0;
    for (const QString &ddl : hostSchemaDdl()) {
        owner->execute(ddl);
        ++objects;
    }
    summary << QStringLiteral("database %1").arg(path);
    summary << QStringLiteral("host schema: %1 objects").arg(objects);

    owner->execute(QStringLiteral("INSERT INTO VORPA.CONFIG_VORPA (VERSAO_RASTREABILIDADE, TIPO_SEQUENCIA_ABATE) VALUES (2, 'E')"));
    setRolePassword(*owner, QLatin1String(SampleCredentials::roleName), QLatin1String(SampleCredentials::rolePassword));
    createUser(*owner, QLatin1String(SampleCredentials::user), QLatin1String(SampleCredentials::password));
    summary << QStringLiteral("role %1 and user %2 (passwords in hostdb/README.md)").arg(QLatin1String(SampleCredentials::roleName), QLatin1String(SampleCredentials::user));
    const QDate day = options.date.isValid() ? options.date : QDate::currentDate();
    fillSample(*owner, day, summary);
    owner->gatherStatistics();
    return summary;
}

} // namespace hostdb
