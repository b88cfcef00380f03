// The identity catalogue over a folder of fuzzed file names: each input line
// names a file in config/UMMUIdConfig (those the file system can hold are
// made), the catalogue is built from the folder, and every function code
// found picks a mesh as an EVA would.
#include <cstring>
#include <filesystem>
#include <fstream>

#include "CrewManager.h"
#include "CrewModule.h"
#include "CrewModuleReset.h"
#include "FuzzSupport.h"
#include "IdentityCatalogue.h"

namespace {

namespace fs = std::filesystem;

const char* const kFolder = "config/UMMUIdConfig";
const size_t kNameMax = 255;  // bytes of a file name on common file systems

bool Storable(const std::string& name) {
    return !name.empty() && name.size() <= kNameMax && name != "." && name != ".." &&
           name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

bool Terminated(const char* text, size_t size) { return std::memchr(text, 0, size) != nullptr; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnterRoot();
    std::error_code ec;
    fs::remove_all(kFolder, ec);
    fs::create_directories(kFolder, ec);
    const std::vector<std::string> names = fuzz::Lines(fuzz::Text(data, size));
    for (const std::string& name : names) {
        crew::CrewIdentity identity;
        std::memset(&identity, 0, sizeof identity);
        crew::ParseIdentityFileName(name.c_str(), identity);
        if (Storable(name)) std::ofstream(std::string(kFolder) + "/" + name);
    }

    ResetCrewModule();
    crew::BuildIdentityCatalogue();
    const crew::CrewIdentityCatalogue& catalogue = crew::Module().catalogue;
    if (catalogue.count < 1 || catalogue.count > crew::kCatalogueCapacity) {
        fuzz::Finding("catalogue count out of range", std::to_string(catalogue.count));
    }
    CrewManager manager;
    std::memset(&manager, 0, sizeof manager);
    std::snprintf(manager.evaMesh, sizeof manager.evaMesh, "%s", crew::kDefaultEvaMesh);
    for (int i = 0; i < catalogue.count; ++i) {
        const crew::CrewIdentity& e = catalogue.entries[i];
        if (!Terminated(e.functionCode, sizeof e.functionCode) || !Terminated(e.functionName, sizeof e.functionName) ||
            !Terminated(e.meshName, sizeof e.meshName)) {
            fuzz::Finding("a catalogue text is not terminated", std::to_string(i));
        }
        if (crew::FindIdentityMesh(e.functionCode) == nullptr) {
            fuzz::Finding("a catalogue code finds no mesh", e.functionCode);
        }
        manager.SelectEvaMesh(e.functionCode);
    }
    return 0;
}
