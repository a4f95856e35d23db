/*
 * Loads Qt's qtbase translation and installs it in the application, with a file-level pointer to
 * the installed translator as the only state: while it is set a repeated install returns at once,
 * and the removal reads it to know what to delete.
 */
#include "forms/base/qttexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>

namespace {

QTranslator *qtTexts = nullptr;

} // namespace

bool InstallQtTexts()
{
    if (qtTexts)
        return true;
    auto *translator = new QTranslator;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QLocale workstation = QLocale::system();
    // An English or C workstation skips its own load and takes the Portuguese file directly.
    const bool ownLanguage = workstation.language() != QLocale::English && workstation.language() != QLocale::C &&
                             translator->load(workstation, QStringLiteral("qtbase"), QStringLiteral("_"), folder);
    const bool loaded = ownLanguage || translator->load(QLocale(QLocale::Portuguese, QLocale::Brazil),
                                                        QStringLiteral("qtbase"), QStringLiteral("_"), folder);
    if (!loaded) {
        std::fprintf(stderr, "manutencaobrincos: Qt translations not found in %s\n", qPrintable(folder));
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    qtTexts = translator;
    return true;
}

void RemoveQtTexts()
{
    QTranslator *translator = qtTexts;
    // Cleared so that a later install loads the texts afresh.
    qtTexts = nullptr;
    if (!translator)
        return;
    // Nothing stays behind in the application.
    if (QCoreApplication::instance())
        QCoreApplication::removeTranslator(translator);
    delete translator;
}
