#pragma once
// What the host sees of the module: four operations with C linkage and the
// host's calling convention, plus ModuleLastError for hosts that want the
// text of a failure. ManutencaoBrincos_TestHooks is for the module's own
// tests only; no host calls it.
#include <cstdint>
#include <functional>

#include <QDateTime>

#if defined(_WIN32)
#define MANUTENCAOBRINCOS_EXPORT(ret) extern "C" __declspec(dllexport) ret __stdcall
#else
#define MANUTENCAOBRINCOS_EXPORT(ret) extern "C" __attribute__((visibility("default"))) ret
#endif

// Failures never cross into the host as exceptions: the export shows the
// error in the default error display (as the host's toolkit did with the
// original errors) and keeps its text for ModuleLastError.
MANUTENCAOBRINCOS_EXPORT(void) DBSyncXE(std::int32_t reserved1, std::int32_t reserved2, const char *connectionText);
MANUTENCAOBRINCOS_EXPORT(void) SetEmpresa(double codigoEmpresa);
// The host passes a one-byte Boolean: only the low byte of modal counts.
MANUTENCAOBRINCOS_EXPORT(void) Ex_F_ManutencaoBrincos(std::int32_t reserved, bool modal);
MANUTENCAOBRINCOS_EXPORT(void) LibExit();
// Text (ANSI code page) of the failure of the latest export call; empty when
// it succeeded. Valid until the next export call.
MANUTENCAOBRINCOS_EXPORT(const char *) ModuleLastError();

class Dialogs;
class QDialog;

// Test only: reach the module's seams from a test that dlopen'ed it.
struct TManutencaoBrincosTestHooks {
    // setDialogs / setModalHandler of the module's copy.
    Dialogs *(*SetDialogs)(Dialogs *replacement);
    std::function<int(QDialog *)> (*SetModalHandler)(std::function<int(QDialog *)> handler);
    // The workstation clock of the clock check; an empty one is the system's.
    void (*SetWorkstationClock)(std::function<QDateTime()> clock);
    // F_ManutencaoBrincos, or nullptr.
    QDialog *(*CurrentBrowser)();
    // The module's short date format.
    const char *(*ShortDateFormat)();
};
MANUTENCAOBRINCOS_EXPORT(const TManutencaoBrincosTestHooks *) ManutencaoBrincos_TestHooks();
