#pragma once
// One widget application for the whole test program (offscreen).
#include <QApplication>

namespace formstest {

inline void ensureApplication()
{
    if (QApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "forms_tests";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv); // lives until exit
#ifdef HOSTDB_PLUGIN_ROOT
    // ctest runs every test alone: the stand-in driver must be findable from any of them.
    QCoreApplication::addLibraryPath(QStringLiteral(HOSTDB_PLUGIN_ROOT));
#endif
}

} // namespace formstest
