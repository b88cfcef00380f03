/*
 * Checks platform::FileList against real files made through TempFolder: which entries a suffix
 * selects, how a missing or empty folder and unusable suffixes are reported, how long names are
 * cut, and whether an open list can be opened again. The tests open a relative path and drain it
 * with Next, mostly through a helper that sorts the names, so the order the folder yields them in
 * does not matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform.h"
#include "TempFolder.h"

namespace {

std::vector<std::string> ListAll(platform::FileList& list) {
    std::vector<std::string> names;
    char name[256];
    while (list.Next(name, sizeof name)) names.push_back(name);
    // Byte order puts '.' before capitals and capitals before small letters, so expected lists
    // must be written that way.
    std::sort(names.begin(), names.end());
    return names;
}

class FileListTest : public ::testing::Test {
protected:
    TempFolder folder_;
};

TEST_F(FileListTest, ListsRegularFilesWithTheSuffixIgnoringCase) {
    TempFolder::MakeFile("Config/UMMUIdConfig/a-b-Capt.cfg");
    TempFolder::MakeFile("Config/UMMUIdConfig/UPPER-x-Doc.CFG");
    TempFolder::MakeFile("Config/UMMUIdConfig/readme.txt");
    // Lacks the dot, so it does not match; the next name is the bare suffix and does.
    TempFolder::MakeFile("Config/UMMUIdConfig/cfg");
    TempFolder::MakeFile("Config/UMMUIdConfig/.cfg");
    TempFolder::MakeFolder("Config/UMMUIdConfig/folder.cfg");
#if defined(_WIN32)
    // Links need a privilege there that programs do not have by default.
    const std::vector<std::string> expected = {".cfg", "UPPER-x-Doc.CFG", "a-b-Capt.cfg"};
#else
    // A link's target is relative to the link's own folder, so this one reaches the regular file
    // beside it and is listed, while the dangling one is left out.
    std::filesystem::create_symlink("a-b-Capt.cfg", "Config/UMMUIdConfig/link-to-Capt.cfg");
    std::filesystem::create_symlink("nowhere", "Config/UMMUIdConfig/dangling.cfg");
    const std::vector<std::string> expected = {".cfg", "UPPER-x-Doc.CFG", "a-b-Capt.cfg", "link-to-Capt.cfg"};
#endif

    platform::FileList list;
    ASSERT_TRUE(list.Open("config\\ummuidconfig", ".cfg"));
    EXPECT_EQ(expected, ListAll(list));
    char name[64];
    EXPECT_FALSE(list.Next(name, sizeof name));  // stays at the end
    list.Close();
    EXPECT_FALSE(list.Next(name, sizeof name));
}

TEST_F(FileListTest, MissingFolderEmptyFolderAndBadArguments) {
    platform::FileList list;
    EXPECT_FALSE(list.Open("config\\UMMUIdConfig", ".cfg"));
    char name[64];
    EXPECT_FALSE(list.Next(name, sizeof name));

    TempFolder::MakeFolder("config/UMMUIdConfig");
    ASSERT_TRUE(list.Open("config\\UMMUIdConfig", ".cfg"));
    EXPECT_TRUE(ListAll(list).empty());
    EXPECT_FALSE(list.Open("config\\UMMUIdConfig", "a-suffix-far-too-long"));
    EXPECT_FALSE(list.Open("config\\UMMUIdConfig", nullptr));
}

TEST_F(FileListTest, NamesAreCutToTheBuffer) {
    TempFolder::MakeFile("ids/ummuPilot-pilot-Capt.cfg");
    platform::FileList list;
    ASSERT_TRUE(list.Open("ids", ".cfg"));
    // Room for nine characters and the terminating null.
    char name[10];
    ASSERT_TRUE(list.Next(name, sizeof name));
    EXPECT_STREQ("ummuPilot", name);
}

TEST_F(FileListTest, ReopeningStartsAFreshListing) {
    TempFolder::MakeFile("ids/one.cfg");
    platform::FileList list;
    ASSERT_TRUE(list.Open("ids", ".cfg"));
    EXPECT_EQ(1u, ListAll(list).size());
    // Opened again without Close: leftover names would make the count 2, a kept end position 0.
    ASSERT_TRUE(list.Open("IDS", ".CFG"));
    EXPECT_EQ(1u, ListAll(list).size());
}

}  // namespace
