// The crew identity catalogue: file names of config\UMMUIdConfig, the
// built-in identities, and the mesh chosen for a function code.
#include <filesystem>
#include <string>

#include "CrewFixture.h"
#include "CrewModule.h"
#include "IdentityCatalogue.h"

namespace {

// Each name splits at its first two hyphens: "base-name-A-B.cfg" gives base "base", function
// "name" and code "A-B", kept as "AB". The table fixes the limits: codes of two to four characters
// pass while "C" and "Codes" do not, a base may be empty but not longer than 18, and a function
// name is cut after 24 characters rather than refused.
TEST(IdentityFileNameTest, ReadsTheFormAndSkipsTheRest) {
    const struct {
        const char* file;
        bool taken;
        const char* code;
        const char* function;
        const char* mesh;
    } cases[] = {
        {"ummuPilot-pilot-Capt.cfg", true, "Capt", "pilot", "ummu/ummuPilot"},
        {"m-astronaut-Ast.cfg", true, "Ast", "astronaut", "ummu/m"},
        // Hyphens after the second belong to the code, which is stored without
        // them, as members' codes are.
        {"base-name-A-B.cfg", true, "AB", "name", "ummu/base"},
        {"abcdefghijklmnopqr-x-Ab.cfg", true, "Ab", "x", "ummu/abcdefghijklmnopqr"},  // 18: the longest base
        {"m-abcdefghijklmnopqrstuvwxyz0123-Sci.cfg", true, "Sci", "abcdefghijklmnopqrstuvwx", "ummu/m"},
        {"-f-Ab.cfg", true, "Ab", "f", "ummu/"},
        {"readme.cfg", false, "", "", ""},
        {"abcdefghijklmnopqrs-x-Ab.cfg", false, "", "", ""},  // base of 19
        {"a-b.cfg", false, "", "", ""},
        {"a-b-C.cfg", false, "", "", ""},
        {"a-b-Codes.cfg", false, "", "", ""},
        {"a-b-Code", false, "", "", ""},  // no full stop
    };
    for (const auto& c : cases) {
        crew::CrewIdentity identity{};
        ASSERT_EQ(c.taken, crew::ParseIdentityFileName(c.file, identity)) << c.file;
        if (!c.taken) continue;
        EXPECT_STREQ(c.code, identity.functionCode) << c.file;
        EXPECT_STREQ(c.function, identity.functionName) << c.file;
        EXPECT_STREQ(c.mesh, identity.meshName) << c.file;
    }
}

class CatalogueTest : public CrewWorld {
protected:
    // The codes run F0, F1 and on to F13, short enough for the parser. A second call with a higher
    // count overwrites the earlier files and adds the rest.
    static void WriteIdentityFiles(int count) {
        for (int i = 0; i < count; ++i) {
            WriteFile("config/UMMUIdConfig/mesh" + std::to_string(i) + "-function-F" + std::to_string(i) + ".cfg",
                      "");
        }
    }
    const crew::CrewIdentityCatalogue& Catalogue() { return crew::Module().catalogue; }
    // Needs a craft named KV1. SelectEvaMesh leaves its choice in the module's evaMeshName, so it
    // is read back straight after the call.
    std::string MeshFor(const char* code) {
        Craft("KV1").crew.SelectEvaMesh(code);
        return crew::Module().evaMeshName;
    }
};

TEST_F(CatalogueTest, WithoutFilesThePassengerAndTheBuiltIns) {
    // The folder has to go before the spawn, because the craft's set-up fills the catalogue.
    std::filesystem::remove_all("config/UMMUIdConfig");
    Spawn("KV1");
    EXPECT_EQ(17, Catalogue().count);
    EXPECT_STREQ("passenger", Catalogue().entries[0].functionName);
    EXPECT_STREQ("Capt", Catalogue().entries[1].functionCode);
    EXPECT_STREQ("Spe", Catalogue().entries[16].functionCode);
    EXPECT_STREQ("mission specialist", Catalogue().entries[16].functionName);
    EXPECT_EQ("ummu/ummuMED", MeshFor("Doc"));
    EXPECT_EQ("ummu/ummuMED", MeshFor("doc"));
    EXPECT_EQ("ummu/ummuTECH", MeshFor("TECH"));
    EXPECT_EQ("ummu/ummu", MeshFor("Pax"));
    EXPECT_EQ("ummu/ummu", MeshFor("Crew"));
    EXPECT_EQ("ummu/ummu", MeshFor(""));
    EXPECT_EQ("ummu/ummu", MeshFor(nullptr));
}

// With 13 files the passenger takes index 0, the files 1 to 13 and the built-ins 14 to 29. With 14
// files the 16 built-ins are left out as a whole: 1 + 14 = 15, and "Sci" gets the default mesh.
TEST_F(CatalogueTest, ThirteenFilesKeepTheBuiltInsFourteenDoNot) {
    WriteIdentityFiles(13);
    WriteFile("config/UMMUIdConfig/readme.cfg", "");
    Spawn("KV1");
    EXPECT_EQ(30, Catalogue().count);
    EXPECT_STREQ("Capt", Catalogue().entries[14].functionCode);
    EXPECT_EQ("ummu/ummuSCI", MeshFor("Sci"));

    WriteIdentityFiles(14);
    // Called directly, since spawning another craft would not read the folder again. The rebuild
    // replaces the 30 entries instead of adding to them.
    crew::BuildIdentityCatalogue();
    EXPECT_EQ(15, Catalogue().count);
    EXPECT_EQ("ummu/ummu", MeshFor("Sci"));
    EXPECT_EQ("ummu/mesh13", MeshFor("f13"));
}

TEST_F(CatalogueTest, FilesComeBeforeTheBuiltInsAndTheCatalogueIsBuiltOnce) {
    WriteFile("config/UMMUIdConfig/ummuPilot-pilot-Capt.cfg", "");
    Spawn("KV1");
    EXPECT_EQ("ummu/ummuPilot", MeshFor("capt"));
    WriteFile("config/UMMUIdConfig/ummuDoctor-doctor-Doc.cfg", "");
    Spawn("KV2", "CrewCraft", 100);
    EXPECT_EQ(18, Catalogue().count);  // KV2's set-up did not read the folder again
    EXPECT_EQ("ummu/ummuMED", MeshFor("Doc"));
}

TEST_F(CatalogueTest, ASetEvaMeshDressesEveryoneAlike) {
    Spawn("KV1");
    CrewManager& crew = Craft("KV1").crew;
    ASSERT_EQ(1, crew.SetEvaMesh("mmu"));
    EXPECT_EQ("mmu", MeshFor("Doc"));
    EXPECT_EQ("mmu", MeshFor(nullptr));
    // Matched without regard to case or kind of slash, this name brings back the choice by
    // function code.
    ASSERT_EQ(1, crew.SetEvaMesh("umMU\\ummu"));  // the default in other letter case
    EXPECT_EQ("ummu/ummuMED", MeshFor("Doc"));
}

}  // namespace
