/*
 * Builds the module-wide table that pairs function codes with meshes, and picks from it the mesh
 * for a member about to leave. The table is searched from the front, so the order of filling sets
 * the priority: an identity file wins over a built-in identity with the same code. SelectEvaMesh
 * leaves its choice in the module's evaMeshName, which is shared by the craft, so it has to run
 * for the member just before the vessel is spawned.
 */
#include "IdentityCatalogue.h"

#include <cstdio>
#include <cstring>

#include "CrewManager.h"
#include "CrewModule.h"
#include "CrewText.h"
#include "Platform.h"

namespace crew {
namespace {

const char* const kIdentityFolder = "config\\UMMUIdConfig";
const char* const kIdentitySuffix = ".cfg";

// Files are read while fewer entries than this are in use.
const int kFileEntryLimit = 253;
// The built-in identities are added when no more entries than this are in use
// after the files (the passenger and at most 13 file entries).
const int kBuiltInThreshold = 14;
// With "ummu/" in front, 18 characters make 23, which fits meshName with its terminator.
const size_t kMeshBaseMax = 18;
const size_t kFunctionCodeMin = 2;
const size_t kFunctionCodeMax = 4;
const size_t kFileNameSize = 260;

const CrewIdentity kPassenger = {"", "passenger", "ummu/ummu"};

// These 16 entries are added to at most 14, giving 30, far below the capacity of the table.
const CrewIdentity kBuiltInIdentities[] = {
    {"Capt", "pilot", "ummu/ummup"},
    {"Ast", "astronaut", "ummu/ummu"},
    {"Sec", "security", "ummu/ummuSEC"},
    {"Vip", "vip", "ummu/ummuVIP"},
    {"Sci", "scientist", "ummu/ummuSCI"},
    {"Bio", "biologist", "ummu/ummuSCI"},
    {"Doc", "doctor", "ummu/ummuMED"},
    {"Geo", "geologist", "ummu/ummuSCI"},
    {"Exo", "exobiologist", "ummu/ummuSCI"},
    {"Clim", "climatologist", "ummu/ummuSCI"},
    {"APhy", "astrophysicist", "ummu/ummuSCI"},
    {"Chem", "chemist", "ummu/ummuSCI"},
    {"Eng", "engineer", "ummu/ummuTECH"},
    {"Min", "miner", "ummu/ummuTECH"},
    {"Tech", "technician", "ummu/ummuTECH"},
    {"Spe", "mission specialist", "ummu/ummuTECH"},
};

}  // namespace

// "ummuSCI-pilot-Sci.cfg" gives the mesh "ummu/ummuSCI", the name "pilot" and the code "Sci".
// Every check comes before the first write to identity, so a rejected name leaves the entry as it
// was.
bool ParseIdentityFileName(const char* fileName, CrewIdentity& identity) {
    if (fileName == nullptr) return false;
    const char* firstHyphen = strchr(fileName, '-');
    if (firstHyphen == nullptr) return false;
    const size_t baseLen = static_cast<size_t>(firstHyphen - fileName);
    if (baseLen > kMeshBaseMax) return false;
    const char* secondHyphen = strchr(firstHyphen + 1, '-');
    if (secondHyphen == nullptr) return false;
    const char* dot = strchr(secondHyphen + 1, '.');
    if (dot == nullptr) return false;
    // The length is taken before hyphens are dropped: "c-d" counts as 3 and is stored as "cd".
    const size_t codeLen = static_cast<size_t>(dot - (secondHyphen + 1));
    if (codeLen < kFunctionCodeMin || codeLen > kFunctionCodeMax) return false;

    char base[kMeshBaseMax + 1];
    CopyText(base, sizeof base, fileName, baseLen);
    snprintf(identity.meshName, sizeof identity.meshName, "ummu/%s", base);
    // A function name that is too long is cut to fit, whereas a long mesh base or code rejects the
    // file.
    CopyText(identity.functionName, sizeof identity.functionName, firstHyphen + 1,
             static_cast<size_t>(secondHyphen - (firstHyphen + 1)));
    // Stored as the roster stores a member's code, so that the two meet.
    char code[kFunctionCodeMax + 1];
    CopyText(code, sizeof code, secondHyphen + 1, codeLen);
    CopyFunctionCode(identity.functionCode, sizeof identity.functionCode, code, kFunctionCodeMax);
    return true;
}

void BuildIdentityCatalogue() {
    CrewIdentityCatalogue& catalogue = Module().catalogue;
    // Zeroing gives the unused entries the empty meshName at which FindIdentityMesh stops.
    memset(&catalogue, 0, sizeof catalogue);
    catalogue.entries[0] = kPassenger;
    catalogue.count = 1;

    platform::FileList files;
    if (files.Open(kIdentityFolder, kIdentitySuffix)) {
        char name[kFileNameSize];
        while (catalogue.count < kFileEntryLimit && files.Next(name, sizeof name)) {
            // The count moves on only for an accepted name, so the next file reuses the slot of a
            // rejected one.
            if (ParseIdentityFileName(name, catalogue.entries[catalogue.count])) ++catalogue.count;
        }
        files.Close();
    }
    if (catalogue.count <= kBuiltInThreshold) {
        for (const CrewIdentity& identity : kBuiltInIdentities) catalogue.entries[catalogue.count++] = identity;
    }
}

// The result points into the module's table, so rebuilding the catalogue changes the text behind
// it.
const char* FindIdentityMesh(const char* functionCode) {
    const CrewIdentityCatalogue& catalogue = Module().catalogue;
    for (int i = 0; i < kCatalogueCapacity && catalogue.entries[i].meshName[0] != '\0'; ++i) {
        if (EqualsIgnoringCase(catalogue.entries[i].functionCode, functionCode)) {
            return catalogue.entries[i].meshName;
        }
    }
    return nullptr;
}

}  // namespace crew

void CrewManager::SelectEvaMesh(const char* functionCode) {
    char* evaMeshName = crew::Module().evaMeshName;
    // Set first, so that the passenger's mesh remains when the code is empty or not in the
    // catalogue.
    snprintf(evaMeshName, crew::kEvaMeshNameSize, "%s", crew::kPassenger.meshName);
    // Letter case is ignored but the kind of slash is not: "ummu/ummu" in evaMesh counts as a
    // chosen mesh.
    if (!crew::EqualsIgnoringCase(evaMesh, crew::kDefaultEvaMesh)) {
        // A mesh chosen with SetEvaMesh dresses every member alike.
        crew::CopyText(evaMeshName, crew::kEvaMeshNameSize, evaMesh, sizeof evaMesh);
        return;
    }
    if (functionCode == nullptr || functionCode[0] == '\0') return;
    if (const char* mesh = crew::FindIdentityMesh(functionCode)) {
        crew::CopyText(evaMeshName, crew::kEvaMeshNameSize, mesh, crew::kMeshNameSize);
    }
}
