#pragma once
// The module's session on a stand-in database, as a bench sets it up: the
// deployment settings written beside the database, the sample users.
#include "data/globallibrary.h"
#include "data/settings.h"

#include "hostdb/engine/database.h"

#include <QDir>
#include <QFile>
#include <QString>

namespace bench {

// Writes the deployment settings for the stand-in into dir, points the
// module at them and fills lib's connection parameters for the database at
// path (the sample operator, company 1). lib becomes the session object.
inline void useStandIn(TGlobal_Library &lib, const QDir &dir, const QString &path)
{
    const QString ini = dir.filePath(QStringLiteral("manutencaobrincos.ini"));
    QFile f(ini);
    f.open(QIODevice::WriteOnly);
    f.write(QStringLiteral("[Database]\nDriver=HOSTDB\nRolePassword=%1\n")
                .arg(QLatin1String(hostdb::SampleCredentials::rolePassword))
                .toUtf8());
    f.close();
    qputenv(kSettingsEnvironmentVariable, QFile::encodeName(ini));

    Global_Library = &lib;
    lib.DBXConnectionParams().Database = path;
    lib.DBXConnectionParams().UserName = QLatin1String(hostdb::SampleCredentials::user);
    lib.DBXConnectionParams().Password = QLatin1String(hostdb::SampleCredentials::password);
    lib.DBXConnectionParams().SetValue(QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1"));
}

} // namespace bench
