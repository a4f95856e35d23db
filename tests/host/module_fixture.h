#pragma once
// The built module loaded as the host loads it (dlopen), a fresh stand-in
// database and deployment settings written for it.
#include "samplecache.h"

#include "host/exports.h"

#include "hostdb/engine/database.h"
#include "hostdb/engine/session.h"
#include "scripteddialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <dlfcn.h>

namespace hosttest {

using DBSyncXEFn = void (*)(std::int32_t, std::int32_t, const char *);
using SetEmpresaFn = void (*)(double);
using ExFn = void (*)(std::int32_t, bool);
using LibExitFn = void (*)();
using LastErrorFn = const char *(*)();
using HooksFn = const TManutencaoBrincosTestHooks *(*)();

inline const char *kSettingsVariable = "MANUTENCAOBRINCOS_SETTINGS";

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("host.db"));
        hostdb::InitOptions options;
        options.date = QDate(2024, 3, 5);
        testsupport::createSampleDatabase(path, options);
        writeSettings(QLatin1String(hostdb::SampleCredentials::rolePassword));
        ASSERT_NO_FATAL_FAILURE(load());
    }

    void TearDown() override
    {
        if (handle)
            unload();
        qunsetenv(kSettingsVariable);
    }

    // Loads the module as the host does and takes over its dialogs and modal shows.
    void load()
    {
        exited = false;
        handle = dlopen(MODULE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        DBSyncXE = resolve<DBSyncXEFn>("DBSyncXE");
        SetEmpresa = resolve<SetEmpresaFn>("SetEmpresa");
        Ex_F_ManutencaoBrincos = resolve<ExFn>("Ex_F_ManutencaoBrincos");
        LibExit = resolve<LibExitFn>("LibExit");
        ModuleLastError = resolve<LastErrorFn>("ModuleLastError");
        hooks = resolve<HooksFn>("ManutencaoBrincos_TestHooks")();
        ASSERT_TRUE(DBSyncXE && SetEmpresa && Ex_F_ManutencaoBrincos && LibExit && ModuleLastError && hooks);
        hooks->SetDialogs(&scripted);
        // A modal show nobody took over is a test error, never a blocked test.
        hooks->SetModalHandler([](QDialog *d) {
            ADD_FAILURE() << "modal show not taken over: " << d->windowTitle().toStdString();
            return 0;
        });
    }

    // LibExit unless the test ran it, then the host unloads the module:
    // nothing may pin it in memory.
    void unload()
    {
        if (!exited)
            LibExit();
        exited = true;
        dlclose(handle);
        handle = nullptr;
        void *still = dlopen(MODULE_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
        EXPECT_EQ(still, nullptr) << "the module stayed loaded after dlclose";
        if (still)
            dlclose(still);
    }

    template <typename F>
    F resolve(const char *name)
    {
        void *symbol = dlsym(handle, name);
        EXPECT_NE(symbol, nullptr) << name << ": " << dlerror();
        return reinterpret_cast<F>(symbol);
    }

    void writeSettings(const QString &rolePassword)
    {
        const QString file = dir.filePath(QStringLiteral("manutencaobrincos.ini"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("[Database]\nDriver=HOSTDB\nRolePassword=%1\n").arg(rolePassword).toUtf8());
        f.close();
        qputenv(kSettingsVariable, QFile::encodeName(file));
    }

    // A connection text as the host builds it; company nullopt leaves the line out.
    QByteArray connectionText(const std::optional<QString> &company = QStringLiteral("12")) const
    {
        QString text = QStringLiteral("SERVER NAME=%1\r\nUSER NAME=%2\r\nPASSWORD=%3\r\n")
                           .arg(path, QLatin1String(hostdb::SampleCredentials::user),
                                QLatin1String(hostdb::SampleCredentials::password));
        if (company)
            text += QStringLiteral("DEFAULT COMPANY=%1\r\n").arg(*company);
        return text.toLocal8Bit();
    }

    void connect(const std::optional<QString> &company = QStringLiteral("12"))
    {
        DBSyncXE(0, 0, connectionText(company).constData());
        ASSERT_STREQ(ModuleLastError(), "");
    }

    // A question on the module's own connection (the same Qt SQL registry).
    QVariant session(const QString &sql)
    {
        if (!QSqlDatabase::contains(QStringLiteral("DBXConnection")))
            return QStringLiteral("no connection");
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("DBXConnection"), false));
        if (!q.exec(sql))
            return QStringLiteral("error: ") + q.lastError().databaseText();
        return q.next() ? q.value(0) : QVariant();
    }

    bool sessionOpen() const
    {
        return QSqlDatabase::contains(QStringLiteral("DBXConnection"))
            && QSqlDatabase::database(QStringLiteral("DBXConnection"), false).isOpen();
    }

    // The stand-in's server clock runs this many seconds off the workstation's.
    void setServerClockOffset(qint64 seconds)
    {
        hostdb::setServerClockShift(*hostdb::Session::open(path), seconds);
    }

    // The browsers alive now (their class lives in the module).
    static QList<QWidget *> browsers()
    {
        QList<QWidget *> found;
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return found;
        for (QWidget *w : QApplication::allWidgets())
            if (QLatin1String(w->metaObject()->className()) == QLatin1String("TF_ManutencaoBrincos"))
                found.append(w);
        return found;
    }

    QTemporaryDir dir;
    QString path;
    void *handle = nullptr;
    bool exited = false;
    ScriptedDialogs scripted;
    const TManutencaoBrincosTestHooks *hooks = nullptr;
    DBSyncXEFn DBSyncXE = nullptr;
    SetEmpresaFn SetEmpresa = nullptr;
    ExFn Ex_F_ManutencaoBrincos = nullptr;
    LibExitFn LibExit = nullptr;
    LastErrorFn ModuleLastError = nullptr;
};

} // namespace hosttest

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
