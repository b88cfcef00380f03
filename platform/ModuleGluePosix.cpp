// Load-time glue of a vessel module on POSIX systems, the counterpart of a
// Windows DllMain: at load the module hands its own handle to the host's
// InitLib and looks up its exit function ("ExitModule", else "opcDLLExit");
// at unload it calls that function, if the module has one.
#include <dlfcn.h>

#include "OrbiterAPI.h"

namespace {

typedef void (*ModuleExitFn)(HINSTANCE);

void* moduleHandle = nullptr;
ModuleExitFn moduleExit = nullptr;

// A symbol of this module only: dlsym on a handle also searches the
// module's dependencies (the host library among them).
void* OwnSymbol(void* handle, const char* name, const void* ownBase) {
    void* symbol = dlsym(handle, name);
    Dl_info info;
    if (!symbol || !dladdr(symbol, &info) || info.dli_fbase != ownBase) return nullptr;
    return symbol;
}

__attribute__((constructor)) void AttachModule() {
    Dl_info self;
    if (dladdr(reinterpret_cast<void*>(&AttachModule), &self) && self.dli_fname) {
        moduleHandle = dlopen(self.dli_fname, RTLD_NOLOAD | RTLD_LAZY);
    }
    InitLib(moduleHandle);
    if (!moduleHandle) return;
    void* exitFn = OwnSymbol(moduleHandle, "ExitModule", self.dli_fbase);
    if (!exitFn) exitFn = OwnSymbol(moduleHandle, "opcDLLExit", self.dli_fbase);
    moduleExit = reinterpret_cast<ModuleExitFn>(exitFn);
    // The loader's own reference keeps the module loaded; holding a second
    // one would keep it (and this glue's detach) alive until process exit.
    // The handle stays the module's identity for as long as it is loaded.
    dlclose(moduleHandle);
}

__attribute__((destructor)) void DetachModule() {
    if (moduleExit) moduleExit(moduleHandle);
}

}  // namespace
