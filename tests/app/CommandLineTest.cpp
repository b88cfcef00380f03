// korvan-sim's own command line, in-process: the help that lists every
// command, --version with the module's own figures, and a missing command.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "ExitStatus.h"
#include "run/Runner.h"
#include "Version.h"

namespace app {
namespace {

namespace fs = std::filesystem;

struct Printed {
    int status = 0;
    std::string out, err;
};

// Runs the program's entry point inside the test process: the name goes in front as argv[0], and
// both streams are captured around the call. An empty list therefore still gives argc 1.
Printed Korvan(std::vector<std::string> args) {
    args.insert(args.begin(), "korvan-sim");
    std::vector<const char*> argv;
    // The pointers borrow the text held in args, so they are taken only after the insert above,
    // which may move the strings.
    for (const std::string& a : args) argv.push_back(a.c_str());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Printed p;
    p.status = RunMain(static_cast<int>(argv.size()), argv.data());
    p.out = testing::internal::GetCapturedStdout();
    p.err = testing::internal::GetCapturedStderr();
    return p;
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(TopLevel, HelpListsEveryCommandWithItsLine) {
    const Printed p = Korvan({"--help"});
    EXPECT_EQ(p.status, 0);
    // A command's line: its name, blanks, then its description.
    for (const char* name : {"run", "fly", "plot", "--version"}) {
        // The leading newline and two blanks tie the name to the start of a line, so a mention
        // inside a sentence does not count. "\n  run   Runs a" matches; "\n  run\n" does not,
        // having no capitalised word after it.
        const std::regex line(std::string("\n  ") + name + " +[A-Z][a-z]+ ");
        EXPECT_TRUE(std::regex_search(p.out, line)) << "no described line for " << name << " in:\n" << p.out;
    }
    EXPECT_TRUE(Has(p.out, "flat world")) << p.out;
    EXPECT_TRUE(Has(p.out, "bodies of the solar system")) << p.out;
}

TEST(TopLevel, RunHelpSaysWhereIndicesCountFrom) {
    const Printed p = Korvan({"run", "--help"});
    EXPECT_EQ(p.status, 0);
    EXPECT_TRUE(Has(p.out, "INDEX (of thruster, anim, mesh) counts from 0")) << p.out;
}

TEST(TopLevel, VersionNamesProgramCommitAndModule) {
    const Printed p = Korvan({"--version"});
    ASSERT_EQ(p.status, 0) << p.err;
    // rfind from position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(p.out.rfind("korvan-sim ", 0), 0u) << p.out;
    EXPECT_TRUE(Has(p.out, "\nbuilt from git commit ")) << p.out;
    // The module's contract: the date text and Date2Int of "Aug 30 2010".
    EXPECT_TRUE(Has(p.out, "KORVAN3")) << p.out;
    // The closing newline ends the number: 201008301 would not match.
    EXPECT_TRUE(Has(p.out, "ModuleDate \"Jul 24 2014\", GetModuleVersion 20100830\n")) << p.out;
}

TEST(TopLevel, VersionWithoutTheModuleFailsAndSaysWhere) {
    // The process id keeps test processes running at the same time out of each other's folder.
    const fs::path empty = fs::temp_directory_path() / ("korvan-version-test-" + std::to_string(::getpid()));
    fs::create_directories(empty);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = PrintVersion(empty.string());
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    fs::remove_all(empty);
    EXPECT_EQ(status, kExitError);
    // The program's own line is expected on stdout even when the status is an error; the folder
    // and module name belong on stderr.
    EXPECT_TRUE(Has(out, "korvan-sim ")) << out;
    EXPECT_TRUE(Has(err, empty.string())) << err;
    EXPECT_TRUE(Has(err, "KORVAN3")) << err;
}

TEST(TopLevel, ACommandIsNeeded) {
    const Printed p = Korvan({});
    EXPECT_EQ(p.status, kExitError);
    EXPECT_TRUE(Has(p.err, "run, fly, plot, serve or view")) << p.err;
}

}  // namespace
}  // namespace app
