// The crew identity catalogue: which mesh a crew vessel wears for each crew
// function. Filled once per module from the file names of
// config\UMMUIdConfig ("<mesh>-<function name>-<code>.cfg") and, when the
// folder yields few, from the built-in identities.
#pragma once

namespace crew {

const int kCatalogueCapacity = 255;
const int kFunctionCodeSize = 5;   // 4 characters + terminator
const int kFunctionNameSize = 25;  // 24 characters + terminator
const int kMeshNameSize = 25;      // 24 characters + terminator
const int kEvaMeshNameSize = 200;  // 199 characters + terminator

// evaMesh's value at set-up: while it is set, the function code chooses the mesh.
const char kDefaultEvaMesh[] = "UMmu\\UMMu";

struct CrewIdentity {
    char functionCode[kFunctionCodeSize];  // compared ignoring ASCII case
    char functionName[kFunctionNameSize];  // long name, e.g. "pilot"
    char meshName[kMeshNameSize];          // e.g. "ummu/ummuSCI"
};

struct CrewIdentityCatalogue {
    CrewIdentity entries[kCatalogueCapacity];  // used part ends at an empty meshName
    int count;
};

// Reads one identity file name into an entry; false when the name does not
// have the form and the file is to be skipped.
bool ParseIdentityFileName(const char* fileName, CrewIdentity& identity);

// Fills the module-wide catalogue: the passenger, the identity files, then the
// built-in identities when the files gave 13 or fewer.
void BuildIdentityCatalogue();

// The mesh of the first catalogue entry with this code (ignoring case), or
// null when none has it.
const char* FindIdentityMesh(const char* functionCode);

}  // namespace crew
