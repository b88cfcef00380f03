// The working folder is where the module's relative paths lead: the
// simulation's root folder. korvan-sim stays in it for the whole run; a
// program that keeps its own folder between frames (the Python module, whose
// caller's code must find its own files) enters it only when a path needs
// it, through a hook called before any relative path is resolved.
#pragma once

namespace platform {

using WorkingFolderHook = void (*)(void* context);

// Installs the hook (null: none) for the whole process: the host, the
// modules it loads and the program that drives it. Defined in the host
// library; the platform layer of each part calls it through
// korvan_platform_need_working_folder.
void SetWorkingFolderHook(WorkingFolderHook hook, void* context);

}  // namespace platform

// Called by the platform layer before it resolves a relative path (the
// host library's; absent elsewhere, where nothing needs telling).
extern "C" void korvan_platform_need_working_folder();
