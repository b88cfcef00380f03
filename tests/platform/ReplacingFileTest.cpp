// Files written over old ones: the old text stays until the new one is
// complete and committed; nothing is left beside it either way. What a full
// disk does is shown by tests/app/full-disk-test.sh on a small file system.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ReplacingFile.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends as they are on disk, so sizes and texts compare byte for byte. A
// file that cannot be opened also gives "", so an expected "" does not prove that the file exists.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Lists files and folders directly in the working folder, without descending. The order is
// unspecified, so a test expecting several names has to sort them first.
std::vector<std::string> Entries() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(".")) names.push_back(entry.path().filename().string());
    return names;
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own folder and
// the exact lists from Entries() hold only what that test made.
class ReplacingFileTest : public ::testing::Test {
protected:
    TempFolder folder_;
};

TEST_F(ReplacingFileTest, TheOldTextStaysUntilTheNewOneIsCommitted) {
    TempFolder::MakeFile("my.scn", "old text\n");
    platform::ReplacingFile file;
    std::string error;
    ASSERT_TRUE(file.Open("my.scn", error)) << error;
    // Larger than what is held back before a write to the system.
    const std::string line(1000, 'x');
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(file.Write(line + '\n'));
    // Read while the writer is still open: 200,200 bytes have been handed over, yet the name must
    // still lead to the old text.
    EXPECT_EQ(Read("my.scn"), "old text\n");
    ASSERT_TRUE(file.Commit(error)) << error;
    // 1000 letters and one '\n' per line; a line end translated to "\r\n" would make the size 200
    // * 1002.
    EXPECT_EQ(Read("my.scn").size(), 200u * 1001u);
    EXPECT_EQ(Entries(), std::vector<std::string>{"my.scn"});
}

TEST_F(ReplacingFileTest, ADiscardedTextLeavesTheOldFileAndNothingElse) {
    TempFolder::MakeFile("trace.csv", "old rows\n");
    {
        // The inner block ends the writer's life before the checks below, so they see what its
        // destructor leaves behind.
        platform::ReplacingFile file;
        std::string error;
        ASSERT_TRUE(file.Open("trace.csv", error)) << error;
        file.Write(std::string(100000, 'y'));
        // Going out of scope without a commit: an error ended the writing.
    }
    EXPECT_EQ(Read("trace.csv"), "old rows\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"trace.csv"});
}

TEST_F(ReplacingFileTest, ANewFileAndAWholeText) {
    std::string error;
    ASSERT_TRUE(platform::ReplaceFileText("new.scn", "BEGIN_SHIPS\nEND_SHIPS\n", error)) << error;
    EXPECT_EQ(Read("new.scn"), "BEGIN_SHIPS\nEND_SHIPS\n");
    // An empty text is a valid replacement, not a failure. This result matters because Read alone
    // cannot tell an empty file from a missing one.
    ASSERT_TRUE(platform::ReplaceFileText("new.scn", "", error)) << error;
    EXPECT_EQ(Read("new.scn"), "");
}

TEST_F(ReplacingFileTest, ATextFlushedLaterIsInPlaceWholeAtOnce) {
    using OnDisk = platform::ReplacingFile::OnDisk;
    TempFolder::MakeFile("result.json", "old\n");
    std::string error;
    ASSERT_TRUE(platform::ReplaceFileText("result.json", "{\"case\": \"c1\"}\n", error, OnDisk::Later)) << error;
    // The new text must be readable under its name before any flush is asked for; Later puts off
    // only the flush.
    EXPECT_EQ(Read("result.json"), "{\"case\": \"c1\"}\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"result.json"});
    EXPECT_TRUE(platform::FlushFileToDisk("result.json", error)) << error;
    EXPECT_FALSE(platform::FlushFileToDisk("gone.json", error));
    // rfind with position 0 can match only at the start, so this is a "starts with" check. The
    // reason after the parenthesis is left open.
    EXPECT_EQ(error.rfind("gone.json: cannot write the file to the disk (", 0), 0u) << error;
}

TEST_F(ReplacingFileTest, ABatchFlushedTogetherNamesTheFileThatIsMissing) {
    using OnDisk = platform::ReplacingFile::OnDisk;
    TempFolder::MakeFolder("c1");
    std::string error;
    // Each file holds its own path as text, so contents swapped within the batch would show.
    for (const char* path : {"c1/junit.xml", "c1/result.json", "results.csv"}) {
        ASSERT_TRUE(platform::ReplaceFileText(path, path, error, OnDisk::Later)) << error;
    }
    // results.csv is left out here on purpose: the flush below must also take a file whose
    // flushing was not started beforehand.
    platform::StartFlushingToDisk({"c1/junit.xml", "c1/result.json"});
    EXPECT_TRUE(platform::FlushFilesToDisk({"c1/junit.xml", "c1/result.json", "results.csv"}, error)) << error;
    EXPECT_EQ(Read("c1/result.json"), "c1/result.json");
    // The missing file stands between two existing ones, so the error must name the one that
    // failed and not simply the first or last of the list.
    EXPECT_FALSE(platform::FlushFilesToDisk({"results.csv", "c2/result.json", "c1/junit.xml"}, error));
    EXPECT_EQ(error.rfind("c2/result.json: cannot write the file to the disk (", 0), 0u) << error;
}

TEST_F(ReplacingFileTest, PlacesThatTakeNoFileAreNamedAndChangeNothing) {
    TempFolder::MakeFolder("folder");
    struct Case {
        const char* path;
        const char* message;
    };
    const Case cases[] = {
        {"folder", "folder: cannot write the file (it is a folder)"},
        {"missing/new.scn", "missing/new.scn: cannot write the file ("},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(platform::ReplaceFileText(c.path, "text", error)) << c.path;
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    }
    EXPECT_TRUE(fs::is_directory("folder"));
    EXPECT_TRUE(fs::is_empty("folder"));
    EXPECT_EQ(Entries(), std::vector<std::string>{"folder"});
}

#ifndef _WIN32
TEST_F(ReplacingFileTest, PermissionsAndLinksOfTheOldFileStay) {
    TempFolder::MakeFile("real.scn", "old\n");
    fs::permissions("real.scn", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("real.scn", "link.scn");
    std::string error;
    // Written through the link: replacing the link itself would leave real.scn with the old text
    // and turn link.scn into a plain file.
    ASSERT_TRUE(platform::ReplaceFileText("link.scn", "new\n", error)) << error;
    EXPECT_TRUE(fs::is_symlink("link.scn"));
    EXPECT_EQ(Read("real.scn"), "new\n");
    EXPECT_EQ(fs::status("real.scn").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(ReplacingFileTest, ADeviceIsWrittenAsItIs) {
    std::string error;
    EXPECT_TRUE(platform::ReplaceFileText("/dev/null", "events\n", error)) << error;
    // Putting a new file in the device's place would make this a regular file.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_TRUE(Entries().empty());
}
#endif

TEST_F(ReplacingFileTest, NewTextsOfAWriterNoLongerRunningGoAtTheNextWrite) {
    // 999999999: beyond every system's process ids, so no writer is running.
    const std::vector<std::string> gone = {"my.scn.999999999-1-0.tmp", "my.scn.999999999-22-6b26c478.tmp"};
    // Each name but the last departs from the pattern in one way: no numbers, a further ending,
    // another target, a third part that is not hexadecimal, a part missing, a negative process id,
    // or one too large for 32 bits. The last is the target itself, which the write replaces.
    const std::vector<std::string> kept = {
        "my.scn.notes.tmp",          "my.scn.999999999-1-0.tmp.bak", "other.scn.999999999-1-0.tmp",
        "my.scn.999999999-1-xyz.tmp", "my.scn.999999999-1.tmp",      "my.scn.-1-0.tmp",
        "my.scn.9999999999-1-0.tmp", "my.scn"};
    for (const std::string& name : gone) TempFolder::MakeFile(name, "left by a killed run\n");
    for (const std::string& name : kept) TempFolder::MakeFile(name, "kept\n");
    std::string error;
    ASSERT_TRUE(platform::ReplaceFileText("my.scn", "new\n", error)) << error;
    EXPECT_EQ(Read("my.scn"), "new\n");
    std::vector<std::string> left = Entries();
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
}

}  // namespace
