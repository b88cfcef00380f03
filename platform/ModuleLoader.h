// Loading vessel modules, as the host does: open a module file, find its
// entry points, close it again. The module file of a class is named
// <class><kModuleSuffix> in the modules folder.
#pragma once

#include <cstddef>

namespace platform {

// ".so" on POSIX systems, ".dll" on Windows.
extern const char* const kModuleSuffix;

// Opens a module and runs its load-time glue. Returns the system's handle,
// or null with the system's reason in error (cut to errorSize-1).
void* LoadModule(const char* path, char* error, size_t errorSize);

// An exported symbol of the module, or null.
void* ModuleSymbol(void* module, const char* name);

// Drops the reference LoadModule took; the last one unloads the module and
// runs its unload glue.
void UnloadModule(void* module);

// The handle of a module that the process has loaded, without loading it or
// taking a reference; null when it is not loaded.
void* LoadedModule(const char* path);

}  // namespace platform
