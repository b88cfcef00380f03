// Whole runs of korvan-sim, in-process, each in its own temporary folder:
// exit statuses and messages, saving and loading again, the event and trace
// files, and the temporary root folder.
#include <gtest/gtest.h>

#include <cmath>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "Environment.h"
#include "run/Runner.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// Two plain vessels in free space, 10 m apart along x.
const char* const kTwoStations =
    "GRAVITY 0\n"
    "BEGIN_SHIPS\n"
    "S1:Station\n"
    "  RPOS 0 100 0\n"
    "END\n"
    "S2:Station\n"
    "  RPOS 10 100 0\n"
    "END\n"
    "END_SHIPS\n";

class RunnerTest : public testing::Test {
protected:
    void SetUp() override {
        previous_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("korvan-app-test-" + std::to_string(::getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
    }
    void TearDown() override {
        fs::current_path(previous_);
        fs::remove_all(dir_);
    }

    static void Write(const std::string& path, const std::string& text) {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream buf;
        buf << in.rdbuf();
        return buf.str();
    }

    // Runs korvan-sim with the arguments after "run"; keeps what it printed.
    int Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"korvan-sim", "run"});
        std::vector<const char*> argv;
        for (const std::string& a : args) argv.push_back(a.c_str());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status = RunMain(static_cast<int>(argv.size()), argv.data());
        out_ = testing::internal::GetCapturedStdout();
        err_ = testing::internal::GetCapturedStderr();
        EXPECT_EQ(fs::current_path(), dir_) << "the runner must return to the folder it started in";
        return status;
    }

    fs::path previous_, dir_;
    std::string out_, err_;
};

TEST_F(RunnerTest, SavedScenariosLoadBackWithTheSameState) {
    Write("two.scn", kTwoStations);
    fs::create_directory("root");
    Write("fly.ksim",
          "velocity S2 1 0 0\n"
          "run 1\n"
          "save mid.scn\n"
          "velocity S2 0 0 0\n");
    ASSERT_EQ(Run({"two.scn", "--script", "fly.ksim", "--root", "root", "--save", "end.scn", "--quiet"}), 0) << err_;
    // Both saves are relative to the start folder, not to the root.
    ASSERT_TRUE(fs::exists("mid.scn"));
    ASSERT_TRUE(fs::exists("end.scn"));
    EXPECT_FALSE(fs::exists("root/mid.scn"));
    EXPECT_NE(Read("end.scn").find("GRAVITY"), std::string::npos);

    Write("mid.ksim",
          "expect vessels 2\n"
          "expect offset S2 S1 11 0 0 tol=1e-9\n"
          "expect velocity S2 S1 1 0 0 tol=1e-9\n");
    EXPECT_EQ(Run({"mid.scn", "--script", "mid.ksim", "--root", "root"}), 0) << err_;
    Write("end.ksim",
          "expect offset S2 S1 11 0 0 tol=1e-9\n"
          "expect velocity S2 S1 0 0 0 tol=1e-9\n");
    EXPECT_EQ(Run({"end.scn", "--script", "end.ksim", "--root", "root"}), 0) << err_;
}

TEST_F(RunnerTest, ExitStatusAndMessageNameTheCause) {
    Write("two.scn", kTwoStations);
    Write("noend.scn", "BEGIN_SHIPS\nS1:Station\n  RPOS 0 1 0\n");
    Write("file.txt", "not a folder");
    fs::create_directory("folder");
    // A class name is looked up as <modules>/<CLASS>.so: a path would load a
    // library from anywhere.
    Write("path-class.scn", "BEGIN_SHIPS\nV1:../../../../elsewhere/evil/x\nEND\nEND_SHIPS\n");
    const struct {
        const char* script;  // empty: no script
        std::vector<std::string> args;
        int status;
        const char* message;  // on standard error
    } cases[] = {
        {"expect vessels 2\nexpect focus S1\n", {"two.scn"}, 0, ""},
        {"expect vessels 3\nstep\nexpect no-vessel S2\n", {"two.scn"}, 1, "s.ksim:1: expect vessels failed"},
        {"expect vessels 3\nstep\nexpect no-vessel S2\n", {"two.scn"}, 1, "s.ksim:3: expect no-vessel failed"},
        {"expect anim S1 0 1\n", {"two.scn"}, 1, "S1 has 0 animations"},
        {"expect ground S9 no\n", {"two.scn"}, 1, "no vessel named \"S9\""},
        {"expect record nothing.cfg age 3\n", {"two.scn"}, 1, "no readable file nothing.cfg"},
        // A folder where a record should be fails the expectation; the run goes on.
        {"file mkdir rec.cfg\nexpect record rec.cfg age 3\nexpect vessels 2\n", {"two.scn"}, 1,
         "rec.cfg is a folder"},
        // Steps too short to advance time would never end the run.
        {"dt 1e-17\nrun 1\n", {"two.scn"}, 2, "s.ksim:1: step length must be from 1e-06 s"},
        {"step\n", {"two.scn", "--dt", "4.9e-324"}, 2, "step length must be from 1e-06 s to 10000 s, not 4.9e-324"},
        // A seed beyond 64 bits would silently become another one.
        {"step\n", {"two.scn", "--seed", "99999999999999999999999"}, 2, "N must be a whole number from 0 to"},
        {"step\n", {"two.scn", "--seed", "-1"}, 2, "N must be a whole number"},
        {"step\n", {"two.scn", "--hud-height", "0x100"}, 2, "PIXELS must be a whole number from 1 to 16384"},
        {"", {"path-class.scn"}, 2, "path-class.scn:2: class name \"../../../../elsewhere/evil/x\" is not a plain name"},
        {"spawn V2 ..\\x\n", {"two.scn"}, 2, "s.ksim:1: spawn: class name \"..\\x\" is not a plain name"},
        {"spawn V2 C:x\n", {"two.scn"}, 2, "is not a plain name"},
        {"spawn V2 -x\n", {"two.scn"}, 2, "is not a plain name"},
        {"spawn V2 \"Two words\"\n", {"two.scn"}, 2, "is not a plain name"},
        {"step\nfocus S9\n", {"two.scn"}, 2, "s.ksim:2: focus: unknown vessel \"S9\""},
        {"step\nstep 1 2\n", {"two.scn"}, 2, "s.ksim:2: wrong number of arguments"},
        {"escape\n", {"two.scn"}, 2, "s.ksim:1: escape: "},
        {"", {"missing.scn"}, 2, "cannot read the scenario missing.scn"},
        {"", {"noend.scn"}, 2, "noend.scn"},
        {"", {"two.scn", "--root", "file.txt"}, 2, "root folder file.txt is not a folder"},
        {"", {"two.scn", "--script", "missing.ksim"}, 2, "cannot read the script missing.ksim"},
        {"", {"folder"}, 2, "cannot read the scenario folder"},
        {"", {"two.scn", "--script", "folder"}, 2, "cannot read the script folder"},
        // Why a file cannot be read, in the system's words.
        {"", {"missing.scn"}, 2, "cannot read the scenario missing.scn: No such file or directory"},
        {"", {"folder"}, 2, "cannot read the scenario folder: it is a folder"},
        {"", {"two.scn", "--script", "missing.ksim"}, 2, "cannot read the script missing.ksim: No such file or directory"},
        {"expect record nothing.cfg age 3\n", {"two.scn"}, 1, "no readable file nothing.cfg: No such file or directory"},
        // A module folder that is not there would turn every module class into a plain vessel.
        {"", {"two.scn", "--modules", "no-such-modules"}, 2, "modules folder no-such-modules is not a folder"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        if (*c.script) {
            Write("s.ksim", c.script);
            args.insert(args.end(), {"--script", "s.ksim"});
        } else if (std::find(args.begin(), args.end(), "--script") == args.end()) {
            // Without a script the runner steps 10 s; keep the step long.
            args.insert(args.end(), {"--dt", "1"});
        }
        args.push_back("--quiet");
        EXPECT_EQ(Run(args), c.status) << c.script << c.args[0] << "\n" << err_;
        EXPECT_NE(err_.find(c.message), std::string::npos) << "stderr: " << err_;
        if (c.status == 1) {
            EXPECT_NE(out_.find(" failed"), std::string::npos) << out_;
        }
    }
}

// A probe let fall from 5 m in the flat world (g = 9.81 m/s²): its touchdown
// comes with the speed of the fall, √(2·9.81·5) ≈ 9.9 m/s down, and the
// event times are written as short decimals (t = 0.02·frames summed).
TEST_F(RunnerTest, TouchdownEventsGiveTheirSpeedsAndShortTimes) {
    Write("drop.scn", "BEGIN_SHIPS\nP:Probe\n  STATUS Flying\n  RPOS 0 5 0\n  RVEL 0.5 0 0\nEND\nEND_SHIPS\n");
    Write("s.ksim", "run 1.5\n");
    Run({"drop.scn", "--script", "s.ksim", "--events", "ev.jsonl", "--quiet"});
    const std::string text = Read("ev.jsonl");
    std::istringstream events(text);
    std::string line;
    bool touchdown = false;
    while (std::getline(events, line)) {
        const nlohmann::json e = nlohmann::json::parse(line);
        const std::string t = e["t"].dump();
        EXPECT_LE(t.size(), 9u) << line;
        if (e["kind"] != "touchdown") continue;
        touchdown = true;
        EXPECT_NEAR(e["vertical_m_s"].get<double>(), -std::sqrt(2 * 9.81 * 5), 0.2) << line;
        EXPECT_NEAR(e["horizontal_m_s"].get<double>(), 0.5, 1e-6) << line;
    }
    EXPECT_TRUE(touchdown) << text;
}

TEST_F(RunnerTest, EventsAndTraceFilesRecordTheRun) {
    Write("two.scn", kTwoStations);
    Write("s.ksim",
          "spawn P Probe 0 50 0\n"
          "step 2\n"
          "expect vessels 9\n");
    EXPECT_EQ(Run({"two.scn", "--script", "s.ksim", "--events", "ev.jsonl", "--trace", "tr.csv"}), 1);
    EXPECT_NE(out_.find("t=0.00 created P (Probe)"), std::string::npos) << out_;
    EXPECT_NE(out_.find("korvan-sim: 1 expectation, 1 failed"), std::string::npos) << out_;

    std::istringstream events(Read("ev.jsonl"));
    std::string line;
    bool created = false, failed = false;
    while (std::getline(events, line)) {
        const nlohmann::json e = nlohmann::json::parse(line);
        ASSERT_TRUE(e.contains("t") && e.contains("frame") && e.contains("kind")) << line;
        if (e["kind"] == "created" && e.value("vessel", "") == "P") created = e.value("text", "") == "Probe";
        if (e["kind"] == "expect-failed") {
            failed = true;
            EXPECT_EQ(e["line"], 3);
            EXPECT_EQ(e["file"], "s.ksim");
            EXPECT_EQ(e["frame"], 2);
            EXPECT_NE(e.value("found", "").find("3"), std::string::npos) << line;
        }
    }
    EXPECT_TRUE(created);
    EXPECT_TRUE(failed);

    // Header, the two loaded vessels at frame 0, then three vessels in each of two frames.
    std::istringstream trace(Read("tr.csv"));
    std::vector<std::string> rows;
    while (std::getline(trace, line)) rows.push_back(line);
    ASSERT_EQ(rows.size(), 1u + 2u + 6u);
    EXPECT_EQ(rows[0].rfind("time,frame,vessel,", 0), 0u);
    EXPECT_EQ(rows[1].rfind("0,0,S1,", 0), 0u) << rows[1];
    EXPECT_EQ(rows[8].rfind("0.04,2,P,", 0), 0u) << rows[8];
}

TEST_F(RunnerTest, WithoutScriptRunsTenSeconds) {
    Write("two.scn", kTwoStations);
    ASSERT_EQ(Run({"two.scn", "--trace", "tr.csv", "--dt", "0.5"}), 0) << err_;
    std::istringstream trace(Read("tr.csv"));
    std::string line, last;
    while (std::getline(trace, line)) last = line;
    EXPECT_EQ(last.rfind("10,20,S2,", 0), 0u) << last;
    // A run without expectations has no line counting them.
    EXPECT_EQ(out_.find("expectations"), std::string::npos) << out_;
}

TEST_F(RunnerTest, TraceEveryKeepsRowsByFramesOrSimulatedSeconds) {
    Write("two.scn", kTwoStations);
    const struct {
        const char* every;
        std::vector<long> frames;  // of the rows kept (two vessels each)
    } cases[] = {
        {"3", {0, 3, 6, 9}},
        {"0.25s", {0, 5, 10}},  // dt 0.05: every fifth frame, without drift
        {"1", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Run({"two.scn", "--trace", "tr.csv", "--trace-every", c.every, "--dt", "0.05", "--until",
                       "x(S1) > 1 timeout 0.5", "--quiet"}),
                  1)
            << c.every << ": " << err_;
        std::istringstream trace(Read("tr.csv"));
        std::string line;
        std::getline(trace, line);
        std::vector<long> frames;
        while (std::getline(trace, line)) {
            const long frame = std::stol(line.substr(line.find(',') + 1));
            if (frames.empty() || frames.back() != frame) frames.push_back(frame);
        }
        EXPECT_EQ(frames, c.frames) << c.every;
    }
    EXPECT_EQ(Run({"two.scn", "--trace", "tr.csv", "--trace-every", "0"}), 2);
    EXPECT_NE(err_.find("--trace-every: \"0\" is neither"), std::string::npos) << err_;
}

// What a reader wants of each vessel at the end: in the flat world where it
// stands; over a body its height, speed and orbit; landed, its place; of a
// vessel without a module nothing the host does not know.
TEST_F(RunnerTest, RunSummaryTellsWhereEachVesselIs) {
    Write("bodies.scn",
          "BEGIN_SHIPS\n"
          "KV1:KORVAN3\n  STATUS Landed Moon\n  POS 23.4733 -0.6741\n  HEADING 0\nEND\n"
          "Sat:Relay\n  STATUS Orbiting Earth\n  RPOS 6778100 0 0\n  RVEL 0 0 7668.6\nEND\n"
          "END_SHIPS\n");
    ASSERT_EQ(Run({"bodies.scn", "--until", "ground(KV1) == 1"}), 0) << err_;
    EXPECT_NE(out_.find("t=0.00 KV1 (KORVAN3): landed on Moon at 0.6741° S, 23.4733° E, altitude 1.23 m; empty mass "),
              std::string::npos)
        << out_;
    EXPECT_NE(out_.find("t=0.00 Sat (Relay): flying about Earth at altitude 407.090 km, speed 7668.60 m/s, vertical "
                        "speed "),
              std::string::npos)
        << out_;
    EXPECT_NE(out_.find("period 92.6 min"), std::string::npos) << out_;
    // A vessel without a module: no mass or propellant.
    const size_t sat = out_.find("Sat (Relay): flying");
    EXPECT_EQ(out_.find("empty mass", sat), std::string::npos) << out_;

    // A buggy docked to a base on the Moon touches nothing itself, but it
    // rests there with the base: landed, not an orbit through the ground.
    Write("base.scn",
          "BEGIN_SHIPS\n"
          "Hab:Habitat\n  STATUS Landed Moon\n  POS 23.47 0.67\n  HEADING 0\n  DOCKINFO 0:0,Rover\nEND\n"
          "Rover:Buggy\n  STATUS Landed Moon\n  DOCKINFO 0:0,Hab\nEND\n"
          "END_SHIPS\n");
    ASSERT_EQ(Run({"base.scn", "--until", "ground(Hab) == 1"}), 0) << err_;
    EXPECT_NE(out_.find("t=0.00 Rover (Buggy): landed on Moon at 0.67"), std::string::npos) << out_;
    EXPECT_EQ(out_.find("Rover (Buggy): flying"), std::string::npos) << out_;

    Write("two.scn", kTwoStations);
    ASSERT_EQ(Run({"two.scn", "--until", "x(S1) == 0"}), 0) << err_;
    EXPECT_NE(out_.find("t=0.00 S1 (Station): flying at (0.00, 100.00, 0.00) m, speed 0.00 m/s"), std::string::npos)
        << out_;
}

// Points the folder for temporary files elsewhere for the life of the object.
class TmpDirGuard {
public:
    explicit TmpDirGuard(const std::string& dir) {
        const char* old = std::getenv(kTempFolderVariable);
        had_ = old != nullptr;
        if (had_) old_ = old;
        SetEnvironment(kTempFolderVariable, dir.c_str());
    }
    ~TmpDirGuard() {
        if (had_) {
            SetEnvironment(kTempFolderVariable, old_.c_str());
        } else {
            ClearEnvironment(kTempFolderVariable);
        }
    }

private:
    bool had_ = false;
    std::string old_;
};

TEST_F(RunnerTest, DefaultRootIsLaidOutAndRemovedAtExit) {
    Write("two.scn", kTwoStations);
    fs::create_directory("tmp");
    const std::string tmp = (dir_ / "tmp").string();
    Write("s.ksim",
          "expect file modules/UMmu.dll exists\n"
          "expect file meshes\\UMmu\\ver.dtf exists\n"
          "file write config/UMMUIdConfig/ummuPilot-pilot-Capt.cfg \"\"\n"
          "expect file CONFIG/ummuidconfig/ummuPilot-pilot-Capt.cfg exists\n"
          "file remove modules/UMmu.dll\n"
          "expect file modules/UMmu.dll absent\n"
          "file remove modules/UMmu.dll\n"
          "file mkdir a/b/c\n"
          "expect file a/b/c exists\n");
    {
        TmpDirGuard guard(tmp);
        EXPECT_EQ(Run({"two.scn", "--script", "s.ksim", "--quiet"}), 0) << err_;
        EXPECT_TRUE(fs::is_empty(tmp)) << "the temporary root folder the script changed is left behind";
        // A root left as it was laid out is removed by name, not walked.
        EXPECT_EQ(Run({"two.scn", "--quiet"}), 0) << err_;
    }
    EXPECT_TRUE(fs::is_empty(tmp)) << "the temporary root folder is left behind";
    EXPECT_FALSE(fs::exists("a")) << "root paths must not land in the start folder";
}

TEST_F(RunnerTest, StandardInputRunsEachLineAsItComes) {
    Write("two.scn", kTwoStations);
    // Line 2 runs (and fails) before line 3 is read and found wrong: a
    // person typing sees each command take effect.
    std::istringstream input("step\nexpect vessels 3\nbogus\nstep\n");
    std::streambuf* saved = std::cin.rdbuf(input.rdbuf());
    const int status = Run({"two.scn", "--script", "-"});
    std::cin.rdbuf(saved);
    EXPECT_EQ(status, 2);
    EXPECT_NE(err_.find("<stdin>:2: expect vessels failed"), std::string::npos) << err_;
    EXPECT_NE(err_.find("<stdin>:3: unknown command"), std::string::npos) << err_;
}

TEST_F(RunnerTest, StepsRunsAndLevelsHaveBounds) {
    Write("two.scn", kTwoStations);
    const struct {
        const char* script;
        std::vector<std::string> args;
        int status;
        const char* message;  // on standard error
    } cases[] = {
        // A step of 1e20 s is taken whole and its save cannot be loaded again.
        {"step\n", {"--dt", "1e20"}, 2, "step length must be from 1e-06 s to 10000 s, not 1e20"},
        {"dt 10000.5\nstep\n", {}, 2, "s.ksim:1: step length must be from 1e-06 s to 10000 s, not 10000.5"},
        {"velocity S2 1 0 0\ndt 10000\nstep\nexpect value S2 x 10010 tol=1e-6\n", {}, 0, ""},
        {"velocity S2 1 0 0\nstep\nexpect value S2 x 10010 tol=1e-6\n", {"--dt", "10000"}, 0, ""},
        // A run that would never end while its trace fills the disk.
        {"run 1e308\n", {}, 2, "s.ksim:1: SECONDS must be from 0 to 1e+09 s of simulation time, not 1e308"},
        // 3600 / 0.02 and 10 / 0.02 frames, whatever the rounding of the
        // summed steps; a part of a step takes a whole frame. S2 moves 1 m/s
        // from x = 10 m: its x counts the frames (one more: 0.02 m more).
        {"velocity S2 1 0 0\nrun 3600\nexpect value S2 x 3610 tol=1e-3\nrun 10\nexpect value S2 x 3620 tol=1e-3\n",
         {"--dt", "0.02"}, 0, ""},
        {"velocity S2 1 0 0\ndt 0.1\nrun 0.3\nexpect value S2 x 10.3 tol=1e-9\nrun 0.05\n"
         "expect value S2 x 10.4 tol=1e-9\nrun 0\nexpect value S2 x 10.4 tol=1e-9\n",
         {}, 0, ""},
        // The simulator's levels run from 0 to 1; the script says so rather
        // than have the host clamp it out of sight.
        {"thrust S1 main 1.5\n", {}, 2, "s.ksim:1: LEVEL must be from 0 to 1, not 1.5"},
        {"thruster S1 0 1.0000001\n", {}, 2, "s.ksim:1: LEVEL must be from 0 to 1, not 1.0000001"},
        {"thruster S1 0 -0.5\n", {}, 2, "s.ksim:1: LEVEL must be from 0 to 1, not -0.5"},
    };
    for (const auto& c : cases) {
        Write("s.ksim", c.script);
        std::vector<std::string> args = {"two.scn", "--script", "s.ksim", "--quiet"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(Run(args), c.status) << c.script << "\n" << err_;
        EXPECT_NE(err_.find(c.message), std::string::npos) << c.script << "\nstderr: " << err_;
    }
}

TEST_F(RunnerTest, VectorExpectationsFailOnEveryComponent) {
    // S2 10 m from S1 along x, moving at (1, 2, 3) m/s; KV1's airlock point
    // as the craft publishes it after set-up (box -1..1, -1..3, -2..4; the
    // door open, five seats free).
    Write("s.scn",
          "GRAVITY 0\nBEGIN_SHIPS\nS1:Station\n  RPOS 0 100 0\nEND\nS2:Station\n  RPOS 10 100 0\nEND\n"
          "KV1:KORVAN3\n  STATUS Landed\n  RPOS 0 1.2345 0\nEND\nEND_SHIPS\n");
    const std::string offset = "expect offset S2 S1 ";
    const std::string velocity = "expect velocity S2 S1 ";
    const std::string attach = "expect attach KV1 child UMmu ";
    const std::vector<std::pair<std::string, std::vector<double>>> right = {
        {offset, {10, 0, 0}}, {velocity, {1, 2, 3}}, {attach, {-1, 1, -1, 3, -2, 4, 1, 0, 5}}};
    for (const auto& [line, values] : right) {
        for (size_t wrong = 0; wrong <= values.size(); ++wrong) {
            std::string script = "velocity S2 1 2 3\n" + line;
            for (size_t i = 0; i < values.size(); ++i) {
                char number[32];
                std::snprintf(number, sizeof number, " %g", values[i] + (i == wrong ? 0.5 : 0));
                script += number;
            }
            Write("s.ksim", script + "\n");
            const int expected = wrong == values.size() ? 0 : 1;
            EXPECT_EQ(Run({"s.scn", "--script", "s.ksim", "--quiet"}), expected) << script << "\n" << err_;
        }
    }
}

TEST_F(RunnerTest, UntilTimeoutCountsFromItsOwnLine) {
    // S1 drifts along x at 0.1 m/s from x = 0: at t = 100 s it is at 10 m.
    Write("two.scn", kTwoStations);
    Write("late.ksim",
          "velocity S1 0.1 0 0\nrun 100\n"
          "until x(S1) > 15 timeout 60\n"  // 50.1 s after its line (x = 15.01 m)
          "expect value S1 x 15.01 tol=1e-6\n"
          "until x(S1) > 100 timeout 60\n");  // 850 s away: gives up at t = 150.1 + 60 s
    EXPECT_EQ(Run({"two.scn", "--script", "late.ksim", "--dt", "0.1", "--quiet"}), 1) << err_;
    EXPECT_NE(err_.find("late.ksim:5: until failed"), std::string::npos) << err_;
    EXPECT_NE(err_.find("did not hold within 60 s of simulation time (x(S1) = 21.01 at t=210.10)"),
              std::string::npos)
        << err_;
    EXPECT_EQ(err_.find("late.ksim:3"), std::string::npos) << "the first until timed out: " << err_;
    EXPECT_EQ(err_.find("late.ksim:4"), std::string::npos) << err_;
}

TEST_F(RunnerTest, FileCommandsActInsideTheRootOnly) {
    Write("two.scn", kTwoStations);
    fs::create_directories("root/config");
    fs::create_directories("outside");
    Write("outside/keep.txt", "keep");
    const std::string outside = (dir_ / "outside").string();
    // Systems that give no symbolic links to a test (Windows without the
    // right to make them) run the other cases.
    std::error_code noLinks;
    fs::create_directory_symlink(outside, "root/linked", noLinks);
    if (!noLinks) fs::create_symlink(outside + "/keep.txt", "root/keep-link.txt", noLinks);
    if (!noLinks) fs::create_directory_symlink(dir_ / "root" / "config", "root/config-link", noLinks);
    const bool links = !noLinks;
    if (!links) std::cout << "no symbolic links here (" << noLinks.message() << "): their cases are left out\n";
    const struct {
        const char* line;
        const char* message;  // empty: done
    } cases[] = {
        {"file remove ../outside/keep.txt", "\"../outside/keep.txt\" is outside the root folder"},
        {"file write ../outside/keep.txt \"x\"", "is outside the root folder"},
        {"file mkdir ../outside/made", "is outside the root folder"},
        {"file remove ..\\outside\\keep.txt", "\"..\\outside\\keep.txt\" is outside the root folder"},
        {"file write config/../../outside/keep.txt \"x\"", "is outside the root folder"},
        {"file remove OUTSIDE_ABS/keep.txt", "is an absolute path"},
        {"file write OUTSIDE_ABS/keep.txt \"x\"", "is an absolute path"},
        {"file mkdir OUTSIDE_ABS/made", "is an absolute path"},
        {"file remove linked/keep.txt", "leads outside the root folder through a symbolic link"},
        {"file write linked/keep.txt \"x\"", "through a symbolic link"},
        {"file mkdir linked/made", "through a symbolic link"},
        {"file write keep-link.txt \"x\"", "through a symbolic link"},
        {"file remove keep-link.txt", "through a symbolic link"},
        {"file remove .", "is the root folder itself"},
        {"file remove config/..", "is the root folder itself"},
        // Inside the root, by any way, they act as before.
        {"file write config/../inside.txt \"in\"", ""},
        {"file write config-link/through.txt \"in\"", ""},
        {"file write CONFIG\\case.txt \"in\"", ""},
        {"file mkdir a/b", ""},
        {"file remove a/b", ""},
    };
    for (const auto& c : cases) {
        std::string line = c.line;
        if (!links && line.find("link") != std::string::npos) continue;
        const size_t abs = line.find("OUTSIDE_ABS");
        if (abs != std::string::npos) line.replace(abs, 11, outside);
        Write("s.ksim", line + "\n");
        const int status = Run({"two.scn", "--root", "root", "--script", "s.ksim", "--quiet"});
        if (*c.message) {
            EXPECT_EQ(status, 2) << line;
            EXPECT_NE(err_.find("s.ksim:1: file "), std::string::npos) << line << "\n" << err_;
            EXPECT_NE(err_.find(c.message), std::string::npos) << line << "\n" << err_;
        } else {
            EXPECT_EQ(status, 0) << line << "\n" << err_;
        }
        EXPECT_EQ(Read("outside/keep.txt"), "keep") << line;
        EXPECT_FALSE(fs::exists("outside/made")) << line;
        if (links) {
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status("root/keep-link.txt"))) << line;
        }
        EXPECT_TRUE(fs::is_directory("root")) << line;
    }
    EXPECT_EQ(Read("root/inside.txt"), "in");
    if (links) {
        EXPECT_EQ(Read("root/config/through.txt"), "in");
    }
    EXPECT_EQ(Read("root/config/case.txt"), "in");
    EXPECT_TRUE(fs::is_directory("root/a"));
    EXPECT_FALSE(fs::exists("root/a/b"));
}

}  // namespace
}  // namespace app
