#include "data/settings.h"

#include "data/errors.h"
#include "data/platform.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

QString deploymentSettingsPath()
{
    if (const auto path = platform::environmentVariable(kSettingsEnvironmentVariable); path && !path->isEmpty())
        return *path;
    return QDir(platform::moduleLibraryFolder()).filePath(QLatin1String(kSettingsFileName));
}

TDeploymentSettings loadDeploymentSettings(const QString &fileName)
{
    TDeploymentSettings s;
    s.FileName = fileName;
    s.DriverName = QStringLiteral("QOCI");
    s.LabelCodePage = QStringLiteral("Windows-1252");
    if (!QFileInfo::exists(fileName))
        return s;
    QSettings ini(fileName, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        throw ESettingsError(QStringLiteral("Não foi possível ler o arquivo de configuração %1.").arg(QDir::toNativeSeparators(fileName)));
    const QString driver = ini.value(QStringLiteral("Database/Driver")).toString();
    if (!driver.isEmpty())
        s.DriverName = driver;
    s.RolePassword = ini.value(QStringLiteral("Database/RolePassword")).toString();
    s.ErrorSound = ini.value(QStringLiteral("Sounds/Error")).toString();
    ini.beginGroup(QStringLiteral("Ports"));
    for (const QString &name : ini.childKeys())
        s.Ports.insert(name.trimmed().toUpper(), ini.value(name).toString());
    ini.endGroup();
    const QString codePage = ini.value(QStringLiteral("Labels/CodePage")).toString().trimmed();
    if (!codePage.isEmpty())
        s.LabelCodePage = codePage;
    return s;
}

TDeploymentSettings loadDeploymentSettings()
{
    return loadDeploymentSettings(deploymentSettingsPath());
}

const QString &checkedRolePassword(const TDeploymentSettings &settings)
{
    const QString file = QDir::toNativeSeparators(settings.FileName);
    if (settings.RolePassword.isEmpty())
        throw ESettingsError(QStringLiteral("A senha do papel da aplicação não está configurada "
                                            "(RolePassword da seção [Database] em %1).").arg(file));
    for (qsizetype i = 0; i < settings.RolePassword.size(); ++i) {
        const char16_t u = settings.RolePassword.at(i).unicode();
        const bool letter = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
        // SET ROLE takes the password as an identifier: it starts with a letter.
        const bool ok = letter || (i > 0 && ((u >= u'0' && u <= u'9') || u == u'_' || u == u'$' || u == u'#'));
        if (!ok)
            throw ESettingsError(QStringLiteral("A senha do papel da aplicação configurada em %1 é inválida: "
                                                "comece por uma letra e use apenas letras, dígitos, _, $ e #.").arg(file));
    }
    return settings.RolePassword;
}
