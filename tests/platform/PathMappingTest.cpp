#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "Platform.h"
#include "TempFolder.h"

namespace {

class PathMappingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The disk spells the folders differently from the module's paths.
        TempFolder::MakeFolder("Config/UMMUIdConfig");
        TempFolder::MakeFile("Config/UMMUIdConfig/ummuPilot-pilot-Capt.CFG");
        TempFolder::MakeFile("Meshes/umMU/VER.dtf", "2.0");
        TempFolder::MakeFile("Config/notAFolder.cfg");
        // Two spellings of one name: an exact one must win over the other.
        TempFolder::MakeFolder("Data");
        TempFolder::MakeFolder("data");
        TempFolder::MakeFile("caf\xC3\xA9.txt");
    }
    TempFolder folder_;
};

struct MappingCase {
    const char* path;
    const char* expected;
};

// Module paths are Windows paths: there they are already native and the file
// system itself ignores letter case, so they pass unchanged. Elsewhere each
// backslash becomes '/' and existing parts take the spelling on disk.
#if defined(_WIN32)
const MappingCase kMappingCases[] = {
    {"", ""},
    {"config\\UMMUIdConfig", "config\\UMMUIdConfig"},
    {"CONFIG\\ummuidconfig\\UMMUPILOT-PILOT-CAPT.cfg", "CONFIG\\ummuidconfig\\UMMUPILOT-PILOT-CAPT.cfg"},
    {"config/UMMUIdConfig/", "config/UMMUIdConfig/"},
    {"newFolder\\Sub\\File.cfg", "newFolder\\Sub\\File.cfg"},
    {"C:\\x.scn", "C:\\x.scn"},
};
#else
const MappingCase kMappingCases[] = {
    {"", ""},
    {"config\\UMMUIdConfig", "Config/UMMUIdConfig"},
    {"CONFIG\\ummuidconfig\\UMMUPILOT-PILOT-CAPT.cfg", "Config/UMMUIdConfig/ummuPilot-pilot-Capt.CFG"},
    {"meshes\\UMmu\\ver.dtf", "Meshes/umMU/VER.dtf"},
    {"config/UMMUIdConfig/", "Config/UMMUIdConfig/"},
    {"./config\\ummuidconfig", "./Config/UMMUIdConfig"},
    // Missing parts keep their spelling, so new files can be written.
    {"config\\UMmutmp.cfg", "Config/UMmutmp.cfg"},
    {"newFolder\\Sub\\File.cfg", "newFolder/Sub/File.cfg"},
    {"config\\NewFolder\\ummuidconfig", "Config/NewFolder/ummuidconfig"},
    // A file cannot hold anything below it.
    {"config\\NOTAFOLDER.cfg\\x", "Config/notAFolder.cfg/x"},
    // The exact spelling wins; otherwise the smallest in byte order.
    {"data\\x", "data/x"},
    {"Data\\x", "Data/x"},
    {"DATA\\x", "Data/x"},
    // Bytes above 127 are not letters: no case is folded there.
    {"CAF\xC3\x89.txt", "CAF\xC3\x89.txt"},
    {"CAF\xC3\xA9.TXT", "caf\xC3\xA9.txt"},
};
#endif

TEST_F(PathMappingTest, MapsBackslashesAndLetterCaseOfExistingParts) {
    for (const MappingCase& c : kMappingCases) {
        char out[256] = "garbage";
        EXPECT_TRUE(platform::MapPath(c.path, out, sizeof out)) << c.path;
        EXPECT_STREQ(c.expected, out) << "path: " << c.path;
    }
}

TEST_F(PathMappingTest, AbsolutePathsAreMatchedBelowTheirKnownPart) {
    const std::string path = folder_.Path() + "/CONFIG\\umMUidconfig";
    char out[512];
    ASSERT_TRUE(platform::MapPath(path.c_str(), out, sizeof out));
#if defined(_WIN32)
    EXPECT_EQ(path, out);
#else
    EXPECT_EQ(folder_.Path() + "/Config/UMMUIdConfig", out);
#endif
}

TEST_F(PathMappingTest, RefusesWhatDoesNotFitAndNull) {
    char out[8] = "garbage";
    EXPECT_FALSE(platform::MapPath("config\\UMmutmp.cfg", out, sizeof out));
    EXPECT_STREQ("", out);
    char exact[8];
    EXPECT_TRUE(platform::MapPath("config", exact, sizeof exact));  // 6 characters and the terminator
#if defined(_WIN32)
    EXPECT_STREQ("config", exact);
#else
    EXPECT_STREQ("Config", exact);
#endif
    EXPECT_FALSE(platform::MapPath("config\\", exact, 7));
    EXPECT_FALSE(platform::MapPath(nullptr, out, sizeof out));
    EXPECT_STREQ("", out);
    EXPECT_FALSE(platform::MapPath("config", nullptr, 0));
}

TEST_F(PathMappingTest, OpenAndRemoveGoThroughTheMapping) {
    FILE* file = platform::OpenFile("CONFIG\\UMmutmp.cfg", "wb");
    ASSERT_NE(nullptr, file);
    fputs("x", file);
    fclose(file);
    EXPECT_TRUE(std::filesystem::exists("Config/UMmutmp.cfg"));

    FILE* again = platform::OpenFile("config\\ummutmp.CFG", "rb");
    ASSERT_NE(nullptr, again);
    EXPECT_EQ('x', fgetc(again));
    fclose(again);

    EXPECT_TRUE(platform::RemoveFile("config\\UMMUTMP.cfg"));
    EXPECT_FALSE(std::filesystem::exists("Config/UMmutmp.cfg"));
    EXPECT_FALSE(platform::RemoveFile("config\\UMmutmp.cfg"));
    EXPECT_EQ(nullptr, platform::OpenFile("missing\\file.cfg", "rb"));

    const std::string tooLong(5000, 'a');
    EXPECT_EQ(nullptr, platform::OpenFile(tooLong.c_str(), "wb"));
}

}  // namespace
