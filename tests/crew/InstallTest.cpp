// The add-on's version file and the warnings on the debug line.
#include <sys/stat.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "CrewFixture.h"
#include "CrewModuleReset.h"
#include "InstallCheck.h"

namespace {

const char* const kRequired =
    "KORVAN3UMmu require \"Universal MMU\" ver 2.0 or higher. Download at <add-on site> (";
const char* const kNotInitialised = "KORVAN3UMmu ERROR UMMU 2.0 not properly initialised in your code.";

class InstallTest : public CrewWorld {
protected:
    // The debug line as the craft left it in the frame at system time t.
    std::string LineAt(const CrewCraft& craft, double t) {
        for (size_t i = 0; i < craft.sysTimes.size(); ++i) {
            if (std::fabs(craft.sysTimes[i] - t) < 1e-9) return craft.debugLines[i];
        }
        ADD_FAILURE() << "no frame at t=" << t;
        return "";
    }
    // Runs 22 s and checks the warning period of an outdated add-on.
    void ExpectOutdatedWarnings() {
        Spawn("KV1");
        CrewCraft& craft = Craft("KV1");
        ASSERT_EQ(0.0, craft.setupSysTime);  // the period ends at 20 s
        EXPECT_EQ(1, craft.crew.addonOutdated);
        Steps(22 * 16);
        EXPECT_EQ(std::string(kRequired) + "19)", LineAt(craft, 1.0));
        EXPECT_EQ(std::string(kRequired) + "11)", LineAt(craft, 9.0));
        EXPECT_EQ("Your version of UMMU is outdated (8)", LineAt(craft, 12.0));
        EXPECT_EQ("Your version of UMMU is outdated (5)", LineAt(craft, 14.9375));
        // The last five seconds blink: shown for three quarters of each second.
        EXPECT_EQ("Your version of UMMU is outdated (4)", LineAt(craft, 16.0));
        EXPECT_EQ("Your version of UMMU is outdated (4)", LineAt(craft, 16.5));
        EXPECT_EQ("", LineAt(craft, 16.75));
        EXPECT_EQ("", LineAt(craft, 19.9375));
        EXPECT_EQ("Your version of UMMU is outdated (0)", LineAt(craft, 20.0));
        EXPECT_EQ("", LineAt(craft, 20.0625));
        EXPECT_EQ(-1.0, craft.crew.warningDeadline);
        // Over: the line is not touched again.
        snprintf(oapiDebugString(), oapiDebugStringSize(), "someone else's");
        Steps(16);
        EXPECT_EQ("someone else's", craft.debugLines.back());
    }
};

TEST_F(InstallTest, AnUpToDateAddOnGivesNoWarning) {
    snprintf(oapiDebugString(), oapiDebugStringSize(), "untouched");
    Spawn("KV1");
    Steps(25 * 16);
    for (const std::string& line : Craft("KV1").debugLines) ASSERT_EQ("untouched", line);
}

TEST_F(InstallTest, VersionOnePointFiveWarnsForTwentySeconds) {
    WriteFile("meshes/UMmu/ver.dtf", "1.5\n");
    ExpectOutdatedWarnings();
}

TEST_F(InstallTest, AMissingVersionFileCountsAsOutdated) {
    std::filesystem::remove("meshes/UMmu/ver.dtf");
    ExpectOutdatedWarnings();
}

TEST_F(InstallTest, AMissingModuleFileIsReportedInEveryFrame) {
    std::filesystem::remove("modules/UMmu.dll");
    Spawn("KV1");
    CrewCraft& craft = Craft("KV1");
    EXPECT_EQ(-999, craft.initResult);
    Steps(1);
    snprintf(oapiDebugString(), oapiDebugStringSize(), "cleared");
    Steps(30 * 16);
    for (const std::string& line : craft.debugLines) ASSERT_EQ(kNotInitialised, line);
    // Whatever else was written into the line since, the warning is whole
    // again after the next frame: other texts, the warning with more after
    // it, the warning cut short, another add-on's warning.
    const std::string others[] = {"", "x", std::string(kNotInitialised) + " and more",
                                  std::string(kNotInitialised).substr(0, 20),
                                  "OTHERUMmu ERROR UMMU 2.0 not properly initialised in your code."};
    for (const std::string& other : others) {
        snprintf(oapiDebugString(), oapiDebugStringSize(), "%s", other.c_str());
        Steps(1);
        EXPECT_EQ(kNotInitialised, craft.debugLines.back()) << "after \"" << other << "\"";
    }
    CrewManager idle{};
    idle.ShowInstallWarnings("OTHERUMmu");
    EXPECT_STREQ(others[4].c_str(), oapiDebugString());
    Steps(1);
    EXPECT_EQ(kNotInitialised, craft.debugLines.back());
}

TEST_F(InstallTest, TextsAreBoundedByTheDebugLine) {
    const std::string longName(5000, 'n');
    CrewManager idle{};
    idle.ShowInstallWarnings(longName.c_str());
    EXPECT_EQ(oapiDebugStringSize() - 1, strlen(oapiDebugString()));

    WriteFile("meshes/UMmu/ver.dtf", "1.0");
    Spawn("KV1");
    Craft("KV1").crew.ShowInstallWarnings(longName.c_str());
    EXPECT_EQ(oapiDebugStringSize() - 1, strlen(oapiDebugString()));
    EXPECT_EQ(0, strncmp(oapiDebugString(), longName.c_str(), 50));
}

TEST_F(InstallTest, TheVersionIsKeptOnceReadAsANumber) {
    WriteFile("meshes/UMmu/ver.dtf", "2.1\n");
    EXPECT_FLOAT_EQ(2.1f, crew::ReadAddonVersion());
    WriteFile("meshes/UMmu/ver.dtf", "1.0\n");
    EXPECT_FLOAT_EQ(2.1f, crew::ReadAddonVersion());
}

TEST_F(InstallTest, TextOrNoFileIsReadAgainNextTime) {
    WriteFile("meshes/UMmu/ver.dtf", "version two\n");
    EXPECT_EQ(0.0f, crew::ReadAddonVersion());
    WriteFile("meshes/UMmu/ver.dtf", "1.5");
    EXPECT_FLOAT_EQ(1.5f, crew::ReadAddonVersion());
    std::filesystem::remove("meshes/UMmu/ver.dtf");
    EXPECT_FLOAT_EQ(1.5f, crew::ReadAddonVersion());
}

TEST_F(InstallTest, AMissingFileReadsMinusOne) {
    std::filesystem::remove("meshes/UMmu/ver.dtf");
    EXPECT_EQ(-1.0f, crew::ReadAddonVersion());
    WriteFile("meshes/UMmu/ver.dtf", "2.00000000000000000000001");  // only 13 characters are read
    EXPECT_FLOAT_EQ(2.0f, crew::ReadAddonVersion());
}

// A pipe would block the read until another program wrote to it; a folder
// reads as nothing. Both count as no version file.
TEST_F(InstallTest, APipeOrFolderInPlaceOfTheFileReadsMinusOne) {
    std::filesystem::remove("meshes/UMmu/ver.dtf");
#if !defined(_WIN32)  // Windows has no named pipes in its file system
    ASSERT_EQ(0, mkfifo("meshes/UMmu/ver.dtf", 0600));
    EXPECT_EQ(-1.0f, crew::ReadAddonVersion());
    std::filesystem::remove("meshes/UMmu/ver.dtf");
#endif
    std::filesystem::create_directory("meshes/UMmu/ver.dtf");
    EXPECT_EQ(-1.0f, crew::ReadAddonVersion());
}

TEST_F(InstallTest, VersionsBeyondAFloatAreBounded) {
    const struct {
        const char* text;
        float version;
    } cases[] = {
        {"1e300", FLT_MAX},  // converting this to float unbounded is undefined
        {"-1e300", -FLT_MAX},
#if defined(_WIN32)
        {"inf", 0.0f},  // the Windows C runtime's atof reads no number from it
#else
        {"inf", FLT_MAX},
#endif
        {"nan", 0.0f},
    };
    for (const auto& c : cases) {
        ResetCrewModule();
        WriteFile("meshes/UMmu/ver.dtf", c.text);
        EXPECT_EQ(c.version, crew::ReadAddonVersion()) << c.text;
    }
}

}  // namespace
