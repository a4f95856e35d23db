/*
 * Loads a module library at run time, drives it through its exported functions and unloads it. The
 * constructor resolves the exports, then installs dialogs_ and the modal handler. connect() and
 * openBrowser() call through those pointers, so they need a load that left error_ empty. The
 * destructor also goes through unload().
 */
#include "loadedmodule.h"

#include "host/exports.h"
#include "hostdb/engine/database.h"

#include <QFile>
#include <dlfcn.h>

namespace acceptance {

void writeModuleSettings(const QString &path, quint16 printerPort)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // Access is narrowed to the owner before the password is written.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(QStringLiteral("[Database]\nDriver=HOSTDB\nRolePassword=\"%1\"\n[Ports]\nPRN=tcp://127.0.0.1:%2\n")
                .arg(QLatin1String(hostdb::SampleCredentials::rolePassword))
                .arg(printerPort)
                .toUtf8());
}

namespace {
constexpr const char *kSettingsVariable = "MANUTENCAOBRINCOS_SETTINGS";
}

// dlsym returns an untyped address, so F must match the export's real signature. Only the first
// missing name is kept in error_.
template <typename F>
F LoadedModule::resolve(const char *name)
{
    void *symbol = dlsym(handle_, name);
    if (!symbol && error_.isEmpty())
        error_ = QStringLiteral("%1 not exported").arg(QLatin1String(name));
    return reinterpret_cast<F>(symbol);
}

LoadedModule::LoadedModule(const QString &libraryPath, const QString &settingsFile) : path_(libraryPath)
{
    // Set before dlopen, so code that runs while the library loads already finds it.
    qputenv(kSettingsVariable, QFile::encodeName(settingsFile));
    // RTLD_NOW makes an unresolved function fail here instead of at its first call.
    handle_ = dlopen(QFile::encodeName(libraryPath).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        error_ = QString::fromLocal8Bit(dlerror());
        return;
    }
    dbSync_ = resolve<decltype(dbSync_)>("DBSyncXE");
    ex_ = resolve<decltype(ex_)>("Ex_F_ManutencaoBrincos");
    libExit_ = resolve<decltype(libExit_)>("LibExit");
    lastError_ = resolve<decltype(lastError_)>("ModuleLastError");
    auto hooks = resolve<const TManutencaoBrincosTestHooks *(*)()>("ManutencaoBrincos_TestHooks");
    if (!error_.isEmpty())
        return;
    hooks_ = hooks();
    hooks_->SetDialogs(&dialogs_);
    // A modal show nobody scripted is closed at once and written down.
    hooks_->SetModalHandler([this](QDialog *d) { return showModal(d); });
}

LoadedModule::~LoadedModule()
{
    unload();
}

QString LoadedModule::connect(const QString &databasePath, const QString &user, const QString &password, int company)
{
    const QString text = QStringLiteral("SERVER NAME=%1\r\nUSER NAME=%2\r\nPASSWORD=%3\r\nDEFAULT COMPANY=%4\r\n")
                             .arg(databasePath, user, password)
                             .arg(company);
    dbSync_(0, 0, text.toLocal8Bit().constData());
    return QString::fromLocal8Bit(lastError_());
}

QDialog *LoadedModule::openBrowser()
{
    ex_(0, false);
    return hooks_->CurrentBrowser();
}

void LoadedModule::onModal(std::function<int(QDialog *)> handler)
{
    handler_ = std::move(handler);
}

int LoadedModule::showModal(QDialog *dialog)
{
    // A copy: the handler may put another one in its place while it runs.
    const std::function<int(QDialog *)> handler = handler_;
    if (handler)
        return handler(dialog);
    dialogs_.ShowException(QStringLiteral("unscripted screen: ") + dialog->windowTitle());
    return int(QDialog::Rejected);
}

bool LoadedModule::unload()
{
    if (!handle_)
        return true;
    // An empty error_ means every export was found and hooks_ is set. The handler captures this,
    // so it is removed before the exit call.
    if (libExit_ && error_.isEmpty()) {
        hooks_->SetModalHandler({});
        libExit_();
    }
    dlclose(handle_);
    handle_ = nullptr;
    // RTLD_NOLOAD loads nothing: it gives a handle only if the library is still resident. That
    // handle counts as a reference, so it is closed again.
    void *still = dlopen(QFile::encodeName(path_).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (still)
        dlclose(still);
    return still == nullptr;
}

} // namespace acceptance
