// Reading a user's file whole: its bytes as they are, or why it cannot be
// read in words a user knows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ReadFile.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

TEST(ReadFileTest, GivesTheWholeFileWithItsBytesAsTheyAre) {
    TempFolder folder;
    const std::string bytes = std::string("line one\r\nline two\0after a zero byte\rlast", 40);
    TempFolder::MakeFile("a.scn", bytes);
    std::string text, reason;
    ASSERT_TRUE(platform::ReadWholeFile("a.scn", text, reason)) << reason;
    EXPECT_EQ(text, bytes);
}

TEST(ReadFileTest, SaysWhyAFileCannotBeRead) {
    TempFolder folder;
    TempFolder::MakeFolder("folder");
    TempFolder::MakeFile("locked.scn", "text");
    fs::permissions("locked.scn", fs::perms::none);
    std::string probe, ignored;
    // Root (and Windows, which keeps no such bits) reads it anyway.
    const bool lockHolds = !platform::ReadWholeFile("locked.scn", probe, ignored);
    const struct {
        const char* path;
        const char* reason;
        bool run;
    } cases[] = {
        {"nothere.scn", "No such file or directory", true},
        {"folder", "it is a folder", true},
        {"locked.scn", "Permission denied", lockHolds},
    };
    for (const auto& c : cases) {
        if (!c.run) continue;
        std::string text = "kept", reason;
        EXPECT_FALSE(platform::ReadWholeFile(c.path, text, reason)) << c.path;
        EXPECT_EQ(reason, c.reason) << c.path;
        EXPECT_EQ(text, "kept") << c.path;
    }
    fs::permissions("locked.scn", fs::perms::owner_all);
}

}  // namespace
