// Vessel classes: registered entry points, modules opened with the system's
// loader, the built-in stand-in crew vessel and the plain vessel; the module
// contract (InitLib, Date2Int) and mesh names.
#include <cstdio>
#include <cstring>

#include "ModuleLoader.h"
#include "world/World.h"

namespace sim {

namespace {

bool FileExists(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// A class name is looked up as a file name in the modules folder: only a
// plain name (letters, digits, '_' and, after the first character, '-', as
// in the simulator's own class names) keeps that lookup inside the folder,
// whatever the scenario or script says.
bool PlainClassName(const std::string& name) {
    if (name.empty()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '_' && !(c == '-' && i > 0)) return false;
    }
    return true;
}

}  // namespace

LoadedModule::~LoadedModule() {
    platform::UnloadModule(handle);
}

bool World::ResolveClass(const std::string& className, VesselClass& out, std::string& error) {
    if (!PlainClassName(className)) {
        error = "class name \"" + className + "\" is not a plain name (letters, digits, '_' and '-' only)";
        return false;
    }
    auto reg = registered.find(className);
    if (reg != registered.end()) {
        out = reg->second;
        return true;
    }
    auto loaded = moduleClasses.find(className);
    if (loaded != moduleClasses.end()) {
        out = loaded->second;
        return true;
    }
    std::string path = options.modulesDir + "/" + className + platform::kModuleSuffix;
    if (FileExists(path)) {
        auto mod = std::make_unique<LoadedModule>();
        mod->path = path;
        loadingModule = mod.get();
        char why[512];
        mod->handle = platform::LoadModule(path.c_str(), why, sizeof why);
        loadingModule = nullptr;
        if (!mod->handle) {
            error = "cannot load module " + path + ": " + why;
            return false;
        }
        VesselClass cls;
        cls.init = reinterpret_cast<ClassInitFn>(platform::ModuleSymbol(mod->handle, "ovcInit"));
        cls.exit = reinterpret_cast<ClassExitFn>(platform::ModuleSymbol(mod->handle, "ovcExit"));
        if (!cls.init || !cls.exit) {
            error = "module " + path + " does not export ovcInit and ovcExit";
            return false;
        }
        modules.push_back(std::move(mod));
        moduleClasses[className] = cls;
        out = cls;
        return true;
    }
    if (className == kCrewStandInClassName) {
        out = CrewStandInClass();
        return true;
    }
    out = PlainVesselClass();
    return true;
}

MESHHANDLE World::MeshHandle(const char* name) {
    std::string n = name ? name : "";
    for (size_t i = 0; i < meshNames.size(); ++i)
        if (meshNames[i] == n) return IndexHandle(i);
    meshNames.push_back(n);
    return IndexHandle(meshNames.size() - 1);
}

std::string World::MeshName(MESHHANDLE h) const {
    size_t i;
    return HandleIndex(h, meshNames.size(), i) ? meshNames[i] : std::string();
}

}  // namespace sim

using sim::CurrentWorld;

void InitLib(HINSTANCE hModule) {
    sim::World* w = CurrentWorld();
    if (!w) return;
    ++w->initLibCalls;
    if (w->loadingModule) w->loadingModule->instance = hModule;
}

// "Mmm dd yyyy" (as the compiler's __DATE__ writes it) to yyyymmdd; 0 when
// the text is not such a date.
int Date2Int(const char* date) {
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (sim::World* w = CurrentWorld()) ++w->date2IntCalls;
    if (!date) return 0;
    char month[4] = {0};
    int day = 0, year = 0;
    if (std::sscanf(date, "%3s %d %d", month, &day, &year) != 3) return 0;
    for (int m = 0; m < 12; ++m)
        if (std::strcmp(month, kMonths[m]) == 0) return year * 10000 + (m + 1) * 100 + day;
    return 0;
}

MESHHANDLE oapiLoadMeshGlobal(const char* fname) {
    sim::World* w = CurrentWorld();
    return w ? w->MeshHandle(fname) : nullptr;
}
