// Load-time glue of a vessel module on Windows: at process attach the module
// hands its own instance handle to the host's InitLib and looks up its exit
// function ("ExitModule", else "opcDLLExit") among its own exports; at
// process detach it calls that function, if the module has one, with the same
// handle. Every other notification is ignored; all of them report success.
#include "OrbiterAPI.h"

namespace {

typedef void (*ModuleExitFn)(HINSTANCE);

ModuleExitFn moduleExit = nullptr;

ModuleExitFn OwnExport(HINSTANCE module, const char* name) {
    return reinterpret_cast<ModuleExitFn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE hModule, DWORD reason, LPVOID) {
    switch (reason) {
        case DLL_PROCESS_ATTACH:
            InitLib(hModule);
            moduleExit = OwnExport(hModule, "ExitModule");
            if (moduleExit == nullptr) moduleExit = OwnExport(hModule, "opcDLLExit");
            break;
        case DLL_PROCESS_DETACH:
            if (moduleExit != nullptr) moduleExit(hModule);
            break;
        default:
            break;
    }
    return TRUE;
}
