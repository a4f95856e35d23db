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

// An environment variable; nullopt when it is not set.
std::optional<QString> environmentVariable(const char *name);

} // namespace platform
