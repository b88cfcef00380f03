// The one hook of the process, in the host library, which the modules and
// the driving program link against.
#include "WorkingFolder.h"

namespace {

platform::WorkingFolderHook g_hook = nullptr;
void* g_context = nullptr;

}  // namespace

namespace platform {

void SetWorkingFolderHook(WorkingFolderHook hook, void* context) {
    g_hook = hook;
    g_context = context;
}

}  // namespace platform

extern "C" __attribute__((visibility("default"))) void korvan_platform_need_working_folder() {
    if (g_hook != nullptr) g_hook(g_context);
}
