// The simulator's working folder, laid out with the crew add-on installed.
#include <filesystem>
#include <fstream>

#include "korvan/Simulation.h"

namespace sim {

namespace {

struct RootFile {
    const char* path;  // relative to the root
    const char* text;
};

const char* const kRootFolders[] = {"modules", "meshes/UMmu", "config/UMMUIdConfig"};
const RootFile kRootFiles[] = {
    {"modules/UMmu.dll", "stand-in for the crew add-on's module file\n"},
    {"meshes/UMmu/ver.dtf", "2.0\n"},
};

}  // namespace

bool PrepareDefaultRoot(const std::string& dir, Error& err) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path root(dir);
    for (const char* folder : kRootFolders) {
        fs::create_directories(root / folder, ec);
        if (ec) {
            err.message = (root / folder).string() + ": cannot create the folder (" + ec.message() + ")";
            return false;
        }
    }
    for (const RootFile& f : kRootFiles) {
        fs::path p = root / f.path;
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out << f.text;
        out.flush();
        if (!out) {
            err.message = p.string() + ": cannot write the file";
            return false;
        }
    }
    return true;
}

void RemoveDefaultRoot(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path root(dir);
    // Most runs leave the folder as it was laid out: removed entry by entry
    // it costs no listing of each folder. A removal that fails (a folder
    // holding files the run wrote) leaves the rest to the walk below.
    bool whole = true;
    for (const RootFile& f : kRootFiles) whole = fs::remove(root / f.path, ec) && whole;
    for (const char* folder : kRootFolders) {
        for (fs::path p = folder; !p.empty(); p = p.parent_path()) whole = fs::remove(root / p, ec) && whole;
    }
    if (!fs::remove(root, ec) || !whole) fs::remove_all(root, ec);
}

}  // namespace sim
