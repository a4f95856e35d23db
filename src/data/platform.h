#pragma once
// The few operating-system questions the module asks, in one place.
#include <QString>
#include <optional>

namespace platform {

// Folder of the file this module was loaded from (the shared library, or the
// program it is linked into), without a trailing separator.
QString moduleLibraryFolder();

// Folder of the host program's executable, without a trailing separator.
QString hostExecutableFolder();

// The computer name as the operating system gives it.
QString computerName();

// Keeps the library holding this address loaded until the process ends.
// For system libraries that keep per-process caches (the print scheduler's
// connection and its TLS state): unloaded with the module, those caches
// would be orphaned at every unload; kept, they are reused by the next load.
void keepLibraryLoaded(const void *addressInLibrary);

// An environment variable; nullopt when it is not set.
std::optional<QString> environmentVariable(const char *name);

} // namespace platform
