#include "host/module.h"

#include "data/errors.h"
#include "data/fieldtypes.h"
#include "data/formatsettings.h"
#include "data/globallibrary.h"
#include "export/mapeamentodadosparajson.h"
#include "forms/base/icons.h"
#include "forms/base/pesquisaglobal7.h"
#include "forms/eartags/f_manutencaobrincos.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QWidget>
#include <cstdio>

namespace {

// Only set when the module made the application; the host's own is left alone.
QApplication *ownApplication = nullptr;
QWidget *owner = nullptr;
std::function<QDateTime()> workstationClock;
// Qt's own texts (standard buttons, the calendar) in the workstation's language.
QTranslator *qtTexts = nullptr;

// The workstation's language when Qt has its texts in it and it is not
// English (Qt's own), else Brazilian Portuguese: every other text of the
// module is Portuguese.
void loadQtTranslation()
{
    if (qtTexts)
        return;
    auto *translator = new QTranslator;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QLocale workstation = QLocale::system();
    const bool ownLanguage = workstation.language() != QLocale::English && workstation.language() != QLocale::C &&
                             translator->load(workstation, QStringLiteral("qtbase"), QStringLiteral("_"), folder);
    const bool loaded = ownLanguage || translator->load(QLocale(QLocale::Portuguese, QLocale::Brazil),
                                                        QStringLiteral("qtbase"), QStringLiteral("_"), folder);
    if (!loaded) {
        // Without the translations installed the buttons stay in English.
        std::fprintf(stderr, "manutencaobrincos: Qt translations not found in %s\n", qPrintable(folder));
        delete translator;
        return;
    }
    QCoreApplication::installTranslator(translator);
    qtTexts = translator;
}

void unloadQtTranslation()
{
    QTranslator *translator = qtTexts;
    qtTexts = nullptr;
    if (!translator)
        return;
    // Nothing of the module stays behind in the host's application.
    if (QCoreApplication::instance())
        QCoreApplication::removeTranslator(translator);
    delete translator;
}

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

    unloadQtTranslation();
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
    loadQtTranslation();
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
