#pragma once
// The built module as the host has it: loaded with dlopen, never linked,
// given its deployment settings and a connection, unloaded at the end.
#include "daydialogs.h"

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>

struct TManutencaoBrincosTestHooks;

namespace acceptance {

// Writes the module's settings for the stand-in database with the port PRN
// leading to a network printer on this machine's port; readable by the owner only.
void writeModuleSettings(const QString &path, quint16 printerPort);

class LoadedModule {
public:
    // settingsFile: the deployment settings the module reads.
    LoadedModule(const QString &libraryPath, const QString &settingsFile);
    ~LoadedModule();
    LoadedModule(const LoadedModule &) = delete;
    LoadedModule &operator=(const LoadedModule &) = delete;

    // Empty when loading worked; else why not.
    QString error() const { return error_; }

    // DBSyncXE with the host's connection text; returns the module's error text.
    QString connect(const QString &databasePath, const QString &user, const QString &password, int company);
    // Ex_F_ManutencaoBrincos, modeless: the browser stays up for the day.
    QDialog *openBrowser();
    // Every modal show of the module comes here while the day runs.
    void onModal(std::function<int(QDialog *)> handler);
    DayDialogs &dialogs() { return dialogs_; }

    // LibExit, then dlclose; true when the library really went.
    bool unload();

private:
    template <typename F>
    F resolve(const char *name);
    int showModal(QDialog *dialog);

    QString error_;
    void *handle_ = nullptr;
    QString path_;
    DayDialogs dialogs_;
    std::function<int(QDialog *)> handler_;
    const TManutencaoBrincosTestHooks *hooks_ = nullptr;
    void (*dbSync_)(std::int32_t, std::int32_t, const char *) = nullptr;
    void (*ex_)(std::int32_t, bool) = nullptr;
    void (*libExit_)() = nullptr;
    const char *(*lastError_)() = nullptr;
};

} // namespace acceptance
