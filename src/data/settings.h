#pragma once
// Deployment settings of the module: an INI file beside the module library,
// or wherever MANUTENCAOBRINCOS_SETTINGS points.
//
//   [Database]
//   Driver=QOCI              Qt SQL driver of the host database
//   RolePassword=...         password of the application role VORPA_USER
//   [Sounds]
//   Error=...                WAV file played on errors (empty: C:\Work\Erro.wav); the
//                            default beep when the file is missing
//   [Ports]
//   LPT1=/dev/usb/lp0        where a printer port name leads (see labels/printerport.h)
//   [Labels]
//   CodePage=Windows-1252    the ANSI code page of field-list label lines
#include <QMap>
#include <QString>

inline constexpr const char *kSettingsEnvironmentVariable = "MANUTENCAOBRINCOS_SETTINGS";
inline constexpr const char *kSettingsFileName = "manutencaobrincos.ini";

struct TDeploymentSettings {
    QString FileName;     // where they were read from
    QString DriverName;   // "QOCI" unless the file says otherwise
    QString RolePassword; // never logged or shown
    QString ErrorSound;
    QMap<QString, QString> Ports; // port name (upper case) -> target
    QString LabelCodePage;        // "Windows-1252" unless the file says otherwise
};

// The settings file: the environment variable when set, else the file beside the module.
QString deploymentSettingsPath();

// Reads the file (a missing file gives the defaults). Throws ESettingsError
// when the file exists but cannot be read.
TDeploymentSettings loadDeploymentSettings(const QString &fileName);
TDeploymentSettings loadDeploymentSettings();

// The role password as it may be spliced into SET ROLE (which takes no bind):
// present, starting with a letter and made of letters, digits, "_", "$" and
// "#" only. Throws
// ESettingsError otherwise; the message never holds the value.
const QString &checkedRolePassword(const TDeploymentSettings &settings);
