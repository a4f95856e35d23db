// Plugin entry: QSqlDatabase::addDatabase("HOSTDB") loads this library from
// <plugin path>/sqldrivers.
#include "hostdbdriver.h"

#include <QSqlDriverPlugin>

class HostdbDriverPlugin : public QSqlDriverPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QSqlDriverFactoryInterface_iid FILE "hostdb.json")

public:
    QSqlDriver *create(const QString &name) override
    {
        if (name == QLatin1String("HOSTDB"))
            return new HostdbDriver;
        return nullptr;
    }
};

#include "plugin.moc"
