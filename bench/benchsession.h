#pragma once
// The module's session on a stand-in database, as a bench sets it up: the
// deployment settings written beside the database, the sample users.
#include "data/globallibrary.h"
#include "data/settings.h"
#include "forms/base/dialogs.h"

#include "hostdb/engine/database.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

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

// Confirmations are answered yes; messages are kept, never shown.
class BenchDialogs : public Dialogs {
public:
    TModalResult MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons) override
    {
        if (type != TMsgDlgType::Confirmation)
            messages << text;
        return type == TMsgDlgType::Confirmation ? TModalResult::Yes : TModalResult::OK;
    }
    TModalResult OsMessageBox(const QString &text, const QString &, TMessageBoxIcon, TMsgDlgButtons) override
    {
        messages << text;
        return TModalResult::OK;
    }
    void ShowException(const QString &message) override { messages << message; }
    void Beep() override {}
    void PlaySound(const QString &) override {}
    QStringList messages;
};

} // namespace bench
