// Module loading with the dynamic loader.
#include "ModuleLoader.h"

#include <dlfcn.h>

#include <cstdio>

namespace platform {

const char* const kModuleSuffix = ".so";

void* LoadModule(const char* path, char* error, size_t errorSize) {
    if (errorSize > 0) error[0] = '\0';
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr && errorSize > 0) {
        const char* why = dlerror();
        snprintf(error, errorSize, "%s", why ? why : "unknown error");
    }
    return handle;
}

void* ModuleSymbol(void* module, const char* name) {
    return module != nullptr ? dlsym(module, name) : nullptr;
}

void UnloadModule(void* module) {
    if (module != nullptr) dlclose(module);
}

void* LoadedModule(const char* path) {
    void* handle = dlopen(path, RTLD_NOLOAD | RTLD_LAZY);
    // The handle stays the module's identity while it is loaded; the
    // reference NOLOAD took is given back at once.
    if (handle != nullptr) dlclose(handle);
    return handle;
}

}  // namespace platform
