#pragma once
// What the picture programs stand on: a fresh sample database in a
// temporary folder, deployment settings naming the stand-in, the module's
// session logged in to company 1 and Qt's own texts in Portuguese while the
// object lives.
#include "data/globallibrary.h"
#include "data/settings.h"
#include "forms/base/qttexts.h"

#include "hostdb/engine/database.h"

#include <QFile>
#include <QTemporaryDir>

class SampleSession {
public:
    SampleSession()
    {
        hostdb::createDatabase(path, {});
        QFile ini(dir.filePath(QStringLiteral("manutencaobrincos.ini")));
        ini.open(QIODevice::WriteOnly);
        ini.write(QStringLiteral("[Database]\nDriver=HOSTDB\nRolePassword=%1\n")
                      .arg(QLatin1String(hostdb::SampleCredentials::rolePassword))
                      .toUtf8());
        ini.close();
        qputenv(kSettingsEnvironmentVariable, QFile::encodeName(ini.fileName()));
        Global_Library = &lib;
        lib.DBXConnectionParams().Database = path;
        lib.DBXConnectionParams().UserName = QLatin1String(hostdb::SampleCredentials::user);
        lib.DBXConnectionParams().Password = QLatin1String(hostdb::SampleCredentials::password);
        lib.DBXConnectionParams().SetValue(QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1"));
        lib.OpenDBXConnection();
        // Standard buttons and the calendar as the module shows them inside a host.
        InstallQtTexts();
    }
    ~SampleSession()
    {
        RemoveQtTexts();
        lib.CloseDBXConnection();
        Global_Library = nullptr;
    }
    SampleSession(const SampleSession &) = delete;
    SampleSession &operator=(const SampleSession &) = delete;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sample.db"));
    TGlobal_Library lib;
};
