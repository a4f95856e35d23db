#include "forms/base/frmvpreq.h"

#include <QString>

// A resource compiled into a static library registers itself only when
// something references it; this is that reference. Outside any namespace,
// as the macro requires.
static void initFrmVpReqResources()
{
    Q_INIT_RESOURCE(frmvpreq);
}

namespace {

QPixmap resourcePixmap(const char *name)
{
    return QPixmap(QStringLiteral(":/frmvpreq/") + QLatin1String(name));
}

} // namespace

TFrmVpImagem::TFrmVpImagem()
{
    static const bool registered = (initFrmVpReqResources(), true);
    (void)registered;
}

QPixmap TFrmVpImagem::spdImagem() const
{
    return resourcePixmap("search.xpm");
}

QPixmap TFrmVpImagem::spdClear() const
{
    return resourcePixmap("clear.xpm");
}

QPixmap TFrmVpImagem::Image1() const
{
    return resourcePixmap("image25.xpm");
}

QPixmap TFrmVpImagem::Image2() const
{
    return resourcePixmap("image41.xpm");
}
