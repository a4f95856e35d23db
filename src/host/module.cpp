#include "host/module.h"

#include "data/errors.h"
#include "data/fieldtypes.h"
#include "data/formatsettings.h"
#include "data/globallibrary.h"
#include "export/mapeamentodadosparajson.h"
#include "forms/base/icons.h"
#include "forms/base/pesquisaglobal7.h"
#include "forms/base/qttexts.h"
#include "forms/eartags/f_manutencaobrincos.h"

#include <QApplication>
#include <QWidget>
#include <cstdio>

namespace {

// Only set when the module made the application; the host's own is left alone.
QApplication *ownApplication = nullptr;
QWidget *owner = nullptr;
std::function<QDateTime()> workstationClock;

// Load and unload of the library.
struct TModuleLoad {
    TModuleLoad()
    {
        try {
            buildExportFieldMaps();
            moduleStartUp();
        } catch (const std::exception &e) {
            // Nobody to raise to during load.
            std::fprintf(stderr, "manutencaobrincos: %s\n", e.what());
        }
    }
    ~TModuleLoad() { freeExportFieldMaps(); }
} moduleLoad;

} // namespace

void moduleStartUp()
{
    // Nothing connects yet: DBSyncXE does.
    Global_Library = new TGlobal_Library();
    createSearchDialogs();
    FormatSettings().ShortDateFormat = QStringLiteral("dd/mm/yyyy");
}

void moduleExit()
{
    destroySearchDialogs();
    TGlobal_Library *library = Global_Library;
    Global_Library = nullptr;
    delete library; // closes its connections

    // Browsers still alive go with their owner.
    F_ManutencaoBrincos = nullptr;
    QWidget *window = owner;
    owner = nullptr;
    delete window;
    releaseModuleIcons();

    RemoveQtTexts();
    QApplication *app = ownApplication;
    ownApplication = nullptr;
    delete app;
}

void ensureApplicationContext()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "manutencaobrincos";
        static char *argv[] = {name, nullptr};
        ownApplication = new QApplication(argc, argv);
    }
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        throw EModuleError(QStringLiteral("A aplicação do host não tem suporte a janelas."));
    InstallQtTexts();
    if (!owner) {
        // Never shown: it only gives the module's dialogs an owner.
        owner = new QWidget(nullptr, Qt::Window);
        owner->setObjectName(QStringLiteral("ManutencaoBrincosOwner"));
    }
}

QWidget *ownerWindow()
{
    return owner;
}

QDateTime workstationNow()
{
    return workstationClock ? workstationClock() : QDateTime::currentDateTime();
}

void setWorkstationClock(std::function<QDateTime()> c)
{
    workstationClock = std::move(c);
}

double DateTimeToDays(const QDateTime &value)
{
    return double(dayEpoch().daysTo(value.date())) + double(value.time().msecsSinceStartOfDay()) / 86400000.0;
}
