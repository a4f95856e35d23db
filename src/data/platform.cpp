#include "data/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace platform {

QString moduleLibraryFolder()
{
#ifdef Q_OS_WIN
    HMODULE module = nullptr;
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&moduleLibraryFolder), &module)) {
        wchar_t buffer[MAX_PATH * 4];
        const DWORD n = GetModuleFileNameW(module, buffer, DWORD(std::size(buffer)));
        if (n > 0 && n < std::size(buffer))
            return QFileInfo(QString::fromWCharArray(buffer, int(n))).absolutePath();
    }
#else
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&moduleLibraryFolder), &info) != 0 && info.dli_fname)
        return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
#endif
    return QDir::currentPath();
}

QString hostExecutableFolder()
{
#ifdef Q_OS_WIN
    wchar_t buffer[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameW(nullptr, buffer, DWORD(std::size(buffer)));
    if (n > 0 && n < std::size(buffer))
        return QFileInfo(QString::fromWCharArray(buffer, int(n))).absolutePath();
#else
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    if (self.exists())
        return QFileInfo(self.symLinkTarget()).absolutePath();
#endif
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
}

QString computerName()
{
#ifdef Q_OS_WIN
    wchar_t buffer[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = DWORD(std::size(buffer));
    if (GetComputerNameW(buffer, &size))
        return QString::fromWCharArray(buffer, int(size));
    return QString();
#else
    return QSysInfo::machineHostName();
#endif
}

void keepLibraryLoaded(const void *addressInLibrary)
{
#ifdef Q_OS_WIN
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(addressInLibrary), &module);
#else
    Dl_info info{};
    if (dladdr(addressInLibrary, &info) == 0 || !info.dli_fname)
        return;
    // Already loaded: this only marks it never to be unloaded.
    if (void *handle = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
        dlclose(handle);
#endif
}

std::optional<QString> environmentVariable(const char *name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name);
}

} // namespace platform
