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
}

} // namespace formstest
