// Module loading with LoadLibrary and GetProcAddress.
#include "ModuleLoader.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>

namespace platform {

const char* const kModuleSuffix = ".dll";

namespace {

// The loader wants backslashes; paths built with '/' are common here. False
// when the path does not fit.
bool NativePath(const char* path, char* out, size_t outSize) {
    const int len = snprintf(out, outSize, "%s", path ? path : "");
    // snprintf returns the length it wanted, so a path that would be cut is refused. With MAX_PATH
    // at 260, 259 characters is the longest that fits beside the terminator.
    if (len < 0 || static_cast<size_t>(len) >= outSize) return false;
    for (char* c = out; *c; ++c)
        if (*c == '/') *c = '\\';
    return true;
}

}  // namespace

void* LoadModule(const char* path, char* error, size_t errorSize) {
    if (errorSize > 0) error[0] = '\0';
    char native[MAX_PATH];
    if (!NativePath(path, native, sizeof native)) {
        if (errorSize > 0) snprintf(error, errorSize, "path too long");
        return nullptr;
    }
    HMODULE handle = LoadLibraryA(native);
    if (handle == nullptr && errorSize > 0) {
        // Read before any other system call, since FormatMessageA may replace the last error.
        const DWORD code = GetLastError();
        char text[256] = "";
        // System messages can hold placeholders such as %1; no arguments are passed for them, so
        // they must be left as they are.
        const DWORD len = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                         0, text, sizeof text, nullptr);
        // The system's text ends in a line break.
        DWORD end = len;
        while (end > 0 && (text[end - 1] == '\r' || text[end - 1] == '\n' || text[end - 1] == ' ')) --end;
        text[end] = '\0';
        // When the system has no text for the code, len is 0 and only the number is reported.
        if (end > 0) {
            snprintf(error, errorSize, "%s (error %lu)", text, static_cast<unsigned long>(code));
        } else {
            snprintf(error, errorSize, "error %lu", static_cast<unsigned long>(code));
        }
    }
    return handle;
}

void* ModuleSymbol(void* module, const char* name) {
    if (module == nullptr) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void UnloadModule(void* module) {
    if (module != nullptr) FreeLibrary(static_cast<HMODULE>(module));
}

// GetModuleHandleA takes no reference, so there is nothing to give back, and the result must not
// go to UnloadModule. A path that is too long gives null, just like a module that is not loaded.
void* LoadedModule(const char* path) {
    char native[MAX_PATH];
    return NativePath(path, native, sizeof native) ? GetModuleHandleA(native) : nullptr;
}

}  // namespace platform
