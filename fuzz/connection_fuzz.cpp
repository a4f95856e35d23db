// The connection text DBSyncXE receives and the deployment-settings file:
// any text is read without crashing, and the role password check never
// lets through a value SET ROLE could not take.
#include "data/connectiontext.h"
#include "data/errors.h"
#include "data/settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir *dir = new QTemporaryDir(); // lives as long as the process
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    const TConnectionText text(QString::fromUtf8(bytes));
    for (const char *name : {"SERVER NAME", "USER NAME", "PASSWORD", "DEFAULT COMPANY", ""})
        (void)text.Value(QString::fromLatin1(name));
    for (const auto &line : text.Lines())
        if (line.first.contains(QLatin1Char('\n')) || line.first.contains(QLatin1Char('\r')))
            std::abort(); // a line never spans a line break

    const QString path = dir->filePath(QStringLiteral("manutencaobrincos.ini"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(bytes);
    }
    try {
        const TDeploymentSettings settings = loadDeploymentSettings(path);
        try {
            const QString &password = checkedRolePassword(settings);
            if (password.isEmpty())
                std::abort();
            for (const QChar c : password)
                if (!(c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#'))
                    std::abort();
        } catch (const std::exception &) {
        }
    } catch (const std::exception &) {
    }
    return 0;
}
