#pragma once
// A fresh stand-in database per test, deployment settings written for it and
// a session object pointed at it (not yet connected).
#include "samplecache.h"

#include "data/errors.h"
#include "data/globallibrary.h"
#include "data/settings.h"

#include "hostdb/engine/database.h"
#include "hostdb/engine/session.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace testsupport {

// One application object for the whole test program; a screen test has made
// a widget application before. The stand-in driver must be findable from any
// test, since ctest runs every test alone.
inline void ensureApplication()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "tests";
        static char *argv[] = {name, nullptr};
        new QCoreApplication(argc, argv); // lives until exit
    }
    QCoreApplication::addLibraryPath(QStringLiteral(HOSTDB_PLUGIN_ROOT));
}

// The message of the module error call raises; "<no error>" when it raises none.
inline QString errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const EModuleError &e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

inline QString sampleRolePassword()
{
    return QLatin1String(hostdb::SampleCredentials::rolePassword);
}

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApplication();
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("host.db"));
        hostdb::InitOptions options;
        options.date = QDate(2024, 3, 5);
        createSampleDatabase(path, options);
        writeSettings(QStringLiteral("[Database]\nDriver=HOSTDB\nRolePassword=%1\n").arg(sampleRolePassword()));

        lib = std::make_unique<TGlobal_Library>();
        Global_Library = lib.get();
        TConnectionParams &p = lib->DBXConnectionParams();
        p.Database = path;
        p.UserName = QLatin1String(hostdb::SampleCredentials::user);
        p.Password = QLatin1String(hostdb::SampleCredentials::password);
    }

    void TearDown() override
    {
        Global_Library = nullptr;
        lib.reset();
        if (QSqlDatabase::contains(kOwner)) {
            QSqlDatabase::database(kOwner, false).close();
            QSqlDatabase::removeDatabase(kOwner);
        }
        qunsetenv(kSettingsEnvironmentVariable);
    }

    // Deployment settings of this test, found through the environment variable.
    void writeSettings(const QString &ini)
    {
        const QString file = dir.filePath(QStringLiteral("manutencaobrincos.ini"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ini.toUtf8());
        f.close();
        qputenv(kSettingsEnvironmentVariable, QFile::encodeName(file));
    }

    void connect(const QString &company = QStringLiteral("12"))
    {
        lib->DBXConnectionParams().SetValue(QStringLiteral("DEFAULT COMPANY"), company);
        lib->OpenDBXConnection();
    }

    // The database owner's view, to check effects and arrange rows.
    QVariant owner(const QString &sql)
    {
        if (!QSqlDatabase::contains(kOwner)) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("HOSTDB"), kOwner);
            db.setDatabaseName(path);
            EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        }
        QSqlQuery q(QSqlDatabase::database(kOwner));
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return q.next() ? q.value(0) : QVariant();
    }

    // A query on the module's connection.
    QVariant session(const QString &sql)
    {
        QSqlQuery q(lib->DBXConnection());
        if (!q.exec(sql))
            return QStringLiteral("error: ") + q.lastError().databaseText();
        return q.next() ? q.value(0) : QVariant();
    }

    const QString kOwner = QStringLiteral("data-test-owner");
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<TGlobal_Library> lib;
};

} // namespace testsupport

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
