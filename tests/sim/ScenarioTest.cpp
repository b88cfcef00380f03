// Scenario files: the lines vessels receive, the host's own lines, what is
// written back, and errors that name file and line.
#include <string>
#include <vector>

#include "SimTestSupport.h"

namespace {

// Feeds scenario texts to a simulation and checks the vessels, gravity and focus they produce, the
// text saved again, and the exact message for each bad input. Recorder stands in as a vessel
// class: the host calls its load and save callbacks, and what they receive is left in the global
// list below for the tests to read. One input text and its expected saved form serve both the
// in-memory and the file round trip. A simulation has to know Recorder before it loads a text that
// names the class.
std::vector<std::string> g_received;  // lines the last Recorder received

// Takes its own NOTE line, hands every other line to the host's reader and
// writes NOTE back after the host's lines.
class Recorder : public VESSEL3 {
public:
    Recorder(OBJHANDLE h, int fm) : VESSEL3(h, fm) {}
    void clbkSetClassCaps(FILEHANDLE) override {
        // The lowest points lie 2 m below the vessel's origin, so on flat ground at height 0 a
        // landed Recorder has y = 2.
        SetTouchdownPoints(_V(0, -2, 1), _V(-1, -2, -1), _V(1, -2, -1));
        // With 100 kg as the full load, PRPLEVEL 0:0.25 comes out as 25 kg.
        CreatePropellantResource(100);
    }
    void clbkLoadStateEx(FILEHANDLE scn, void* status) override {
        // Cleared for each vessel, so with several Recorders in a text only the last one's lines
        // remain.
        g_received.clear();
        char* line;
        while (oapiReadScenario_nextline(scn, line)) {
            // Stored as a string, a copy of the text, so the record does not hang on the reader's
            // buffer.
            g_received.push_back(line);
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. The five characters skipped are NOTE and its blank; anything after them,
            // trailing blanks included, is kept.
            if (std::string(line).rfind("NOTE ", 0) == 0)
                note = line + 5;
            else
                ParseScenarioLineEx(line, status);
        }
    }
    void clbkSaveState(FILEHANDLE scn) override {
        // The host's lines go first, which puts NOTE last in the block; the saved text and the
        // index used for NOTE both rely on that order.
        SaveDefaultState(scn);
        oapiWriteScenario_string(scn, "NOTE", note.c_str());
    }
    std::string note;
};

// Irregular on purpose: a tab before RVEL, blanks after the note, a line nobody knows, vessels
// with lines left out, and a link from R2 to S1, which is defined only later.
const char* const kScenario =
    "BEGIN_DESC\n"
    "A test of the host's scenario lines\n"
    "END_DESC\n"
    "GRAVITY 1.62\n"
    "BEGIN_SHIPS\n"
    "R1:Recorder\n"
    "  STATUS Flying\n"
    "  RPOS 1 2 3\n"
    "\tRVEL 0 1 0\n"
    "  AROT 10 20 30\n"
    "  VROT 0 0.1 0\n"
    "  PRPLEVEL 0:0.25\n"
    "  NOTE keep me  \n"
    "  SOMETHING the host does not know\n"
    "END\n"
    "R2:Recorder\n"
    "  STATUS Landed\n"
    "  RPOS 5 7 0\n"
    "  DOCKINFO 0:0,S1\n"
    "END\n"
    "S1:Station\n"
    "  RPOS 5 20 0\n"
    "END\n"
    "END_SHIPS\n"
    "; a closing remark\n";

// What differs from the input: the tab becomes two blanks, SOMETHING is gone, and R2 stands at y =
// 2 instead of 7. Lines left out appear with zeros, a full tank or STATUS Flying, and S1 gains the
// other half of the link that only R2 named.
const char* const kSaved =
    "BEGIN_DESC\n"
    "A test of the host's scenario lines\n"
    "END_DESC\n"
    "GRAVITY 1.62\n"
    "BEGIN_SHIPS\n"
    "R1:Recorder\n"
    "  STATUS Flying\n"
    "  RPOS 1 2 3\n"
    "  RVEL 0 1 0\n"
    "  AROT 10 20 30\n"
    "  VROT 0 0.1 0\n"
    "  PRPLEVEL 0:0.25\n"
    "  NOTE keep me  \n"
    "END\n"
    "R2:Recorder\n"
    "  STATUS Landed\n"
    "  RPOS 5 2 0\n"
    "  RVEL 0 0 0\n"
    "  AROT 0 0 0\n"
    "  VROT 0 0 0\n"
    "  PRPLEVEL 0:1\n"
    "  DOCKINFO 0:0,S1\n"
    "  NOTE \n"
    "END\n"
    "S1:Station\n"
    "  STATUS Flying\n"
    "  RPOS 5 20 0\n"
    "  RVEL 0 0 0\n"
    "  AROT 0 0 0\n"
    "  VROT 0 0 0\n"
    "  DOCKINFO 0:0,R2\n"
    "END\n"
    "END_SHIPS\n"
    "; a closing remark\n";

class ScenarioTest : public SimTest {
protected:
    void SetUp() override { Register<Recorder>(S(), "Recorder"); }
    // Returns void because a fatal gtest assertion needs a void function; a failure leaves this
    // helper, not the calling test.
    void Load(const std::string& text) {
        sim::Error err;
        ASSERT_TRUE(S().LoadScenarioText(text, "t.scn", err)) << err.message;
    }
};

TEST_F(ScenarioTest, ReadsHostLinesAndWritesEverythingBack) {
    Load(kScenario);
    // R2 is the last Recorder in the text; S1 is of another class and leaves the list alone.
    const std::vector<std::string> r2Lines = {"STATUS Landed", "RPOS 5 7 0", "DOCKINFO 0:0,S1"};
    EXPECT_EQ(g_received, r2Lines);  // without leading blanks, blank lines skipped
    EXPECT_EQ(S().Gravity(), 1.62);
    // The text has no focus block, so the first vessel gets the focus.
    EXPECT_EQ(S().Focus(), "R1");

    sim::VesselInfo r1 = Info("R1");
    EXPECT_EQ(r1.propellantMass, 25);
    EXPECT_FALSE(r1.groundContact);
    // A tolerance of 0 asks for exact equality.
    EXPECT_NEAR(r1.vel.y, 1, 0);
    // Landed: set on its touchdown points whatever RPOS said.
    EXPECT_TRUE(Info("R2").groundContact);
    EXPECT_EQ(Info("R2").pos.y, 2);
    // Recorder creates no dock itself, yet port 0 must exist and be linked after DOCKINFO is read.
    EXPECT_NE(Iface("R2")->GetDockStatus(Iface("R2")->GetDockHandle(0)), nullptr);

    EXPECT_EQ(S().SaveScenarioText(), kSaved);

    std::vector<std::pair<std::string, std::string>> lines;
    ASSERT_TRUE(S().SavedLines("R1", lines));
    // Fatal, since the checks below index up to 6. The seven are STATUS, RPOS, RVEL, AROT, VROT,
    // PRPLEVEL and NOTE.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], std::make_pair(std::string("STATUS"), std::string("Flying")));
    EXPECT_EQ(lines[6], std::make_pair(std::string("NOTE"), std::string("keep me  ")));
    EXPECT_FALSE(S().SavedLines("nobody", lines));
}

TEST_F(ScenarioTest, SavedFileLoadsBackToTheSameScenario) {
    Load(kScenario);
    sim::Error err;
    ASSERT_TRUE(S().SaveScenarioFile("out.scn", err)) << err.message;

    sim::Simulation again{sim::Options()};
    // Classes are registered per simulation, so the fixture's registration does not cover this
    // one.
    Register<Recorder>(again, "Recorder");
    ASSERT_TRUE(again.LoadScenarioFile("out.scn", err)) << err.message;
    // Saving what was saved must change nothing more, even though the first save did change the
    // input.
    EXPECT_EQ(again.SaveScenarioText(), kSaved);
}

TEST_F(ScenarioTest, WithoutAScenarioTheShipsBlockAndGravityAreWritten) {
    Spawn("P", "Plain", 0, 10, 0);
    // The zero gravity comes from the fixture. Plain has neither tank nor link here, so no
    // PRPLEVEL or DOCKINFO line is expected.
    EXPECT_EQ(S().SaveScenarioText(),
              "GRAVITY 0\nBEGIN_SHIPS\nP:Plain\n  STATUS Flying\n  RPOS 0 10 0\n  RVEL 0 0 0\n"
              "  AROT 0 0 0\n  VROT 0 0 0\nEND\nEND_SHIPS\n");
}

struct BadScenario {
    const char* text;
    const char* message;
};

const BadScenario kBadScenarios[] = {
    {"BEGIN_SHIPS\nA:Station\nEND_SHIPS\n", "t.scn:2: block of A has no END"},
    {"BEGIN_SHIPS\nA:Station\n  RPOS 0 0 0\n", "t.scn:2: block of A has no END"},
    {"BEGIN_SHIPS\nA:Station\n  RPOS 0 0 0\nB:Station\n  RPOS 0 5 0\nEND\nEND_SHIPS\n",
     "t.scn:2: block of A has no END before the vessel line B:Station at line 4"},
    {"BEGIN_SHIPS\nJust a line\nEND_SHIPS\n", "t.scn:2: expected a vessel line NAME:CLASS or NAME, found \"Just a line\""},
    {"BEGIN_SHIPS\n:Station\nEND\nEND_SHIPS\n", "t.scn:2: expected a vessel line NAME:CLASS or NAME, found \":Station\""},
    {"BEGIN_SHIPS\nA:Station\nEND\n", "t.scn:1: BEGIN_SHIPS has no END_SHIPS"},
    {"BEGIN_DESC\nA moon.\nBEGIN_SHIPS\nA:Station\nEND\nEND_SHIPS\n", "t.scn:1: BEGIN_DESC has no END_DESC"},
    {"BEGIN_SHIPS\nEND_SHIPS\nBEGIN_SHIPS\nEND_SHIPS\n", "t.scn:3: a second BEGIN_SHIPS block"},
    {"GRAVITY low\n", "t.scn:1: GRAVITY needs one number (m/s², at most 1e6), found \"GRAVITY low\""},
    {"BEGIN_SHIPS\nA:Station\n  RPOS 1 2\nEND\nEND_SHIPS\n", "t.scn:3: RPOS needs three numbers (m) of at most 1e14"},
    {"BEGIN_SHIPS\nA:Station\n  STATUS Sideways\nEND\nEND_SHIPS\n",
     "t.scn:3: STATUS must be Landed, Orbiting or Flying, with a body or none, found \"Sideways\""},
    {"BEGIN_SHIPS\nA:Station\n  PRPLEVEL 0-1\nEND\nEND_SHIPS\n",
     "t.scn:3: PRPLEVEL needs INDEX:FRACTION pairs, found \"0-1\""},
    {"BEGIN_SHIPS\nA:Station\nEND\nA:Station\nEND\nEND_SHIPS\n", "t.scn:4: a vessel named A already exists"},
    {"BEGIN_SHIPS\nA:Station\n  DOCKINFO 0:0,B\nEND\nB:Station\nEND\nC:Station\n  DOCKINFO 0:0,B\nEND\nEND_SHIPS\n",
     "t.scn:8: DOCKINFO of C: port 0 of B is already docked to A (line 3)"},
    // Texts that are no scenario: without a ships block nothing is flown.
    {"", "t.scn:1: not a scenario: expected a ships block (BEGIN_SHIPS ... END_SHIPS), found an empty file"},
    {"# a script\nstep 10\n",
     "t.scn:1: not a scenario: expected a ships block (BEGIN_SHIPS ... END_SHIPS), found \"# a script\""},
    {"BEGIN_FOCUS\n  Ship A\nEND_FOCUS\n\n  GRAVITY 2\r\n",
     "t.scn:5: not a scenario: expected a ships block (BEGIN_SHIPS ... END_SHIPS) before the end of the file"},
    // All the numbers there, one too large for its place: the limit is named.
    {"BEGIN_SHIPS\nA:Station\n  STATUS Orbiting Earth\n  ELEMENTS 1e308 0 0 0 0 0 60000\nEND\nEND_SHIPS\n",
     "t.scn:4: ELEMENTS: the semi-major axis 1e308 is beyond the limit of 1e14 m"},
    {"BEGIN_SHIPS\nA:Station\n  STATUS Orbiting Earth\n  ELEMENTS 7e6 0 0 0 0 0 1e400\nEND\nEND_SHIPS\n",
     "t.scn:4: ELEMENTS: the epoch 1e400 is beyond the limit of 1e7 (MJD)"},
    {"BEGIN_SHIPS\nA:Station\n  STATUS Orbiting Earth\n  ELEMENTS 7e6 0 0 0 0 0 inf\nEND\nEND_SHIPS\n",
     "t.scn:4: ELEMENTS needs seven numbers: a e i LAN LPE L epoch, found \"7e6 0 0 0 0 0 inf\""},
    {"BEGIN_SHIPS\nA:Station\n  STATUS Landed Moon\n  POS -1e308 10\nEND\nEND_SHIPS\n",
     "t.scn:4: POS: the longitude -1e308 is beyond the limit of 1e6 degrees"},
    {"BEGIN_SHIPS\nA:Station\n  STATUS Landed Moon\n  HEADING 2e6\nEND\nEND_SHIPS\n",
     "t.scn:4: HEADING: the heading 2e6 is beyond the limit of 1e6 degrees"},
    {"BEGIN_SHIPS\nA:Station\n  STATUS Landed Moon\n  ALT 1e15\nEND\nEND_SHIPS\n",
     "t.scn:4: ALT: the height 1e15 is beyond the limit of 1e14 m"},
    {"BEGIN_SHIPS\nA:Station\n  AROT 0 1e308 0\nEND\nEND_SHIPS\n",
     "t.scn:3: AROT: the second angle 1e308 is beyond the limit of 1e6 degrees"},
    {"BEGIN_SHIPS\nA:Station\n  AROT 0 0\nEND\nEND_SHIPS\n", "t.scn:3: AROT needs three numbers (degrees), found \"0 0\""},
};

TEST_F(ScenarioTest, BadScenariosNameFileAndLineAndAddNothing) {
    // A vessel present beforehand shows that a rejected text neither adds nor removes any.
    Spawn("Keep", "Plain");
    for (const BadScenario& bad : kBadScenarios) {
        // Fresh for each case, so an earlier message cannot pass for this one.
        sim::Error err;
        EXPECT_FALSE(S().LoadScenarioText(bad.text, "t.scn", err)) << bad.text;
        EXPECT_EQ(err.message, bad.message);
        EXPECT_EQ(S().VesselNames(), std::vector<std::string>{"Keep"}) << bad.text;
        // One case holds a valid GRAVITY 2 and fails only for want of a ships block; the fixture's
        // 0 must survive that too.
        EXPECT_EQ(S().Gravity(), 0) << bad.text;
    }
    sim::Error err;
    EXPECT_FALSE(S().LoadScenarioFile("missing.scn", err));
    // Only the start of the message is fixed; what follows it is left open.
    EXPECT_EQ(err.message.rfind("missing.scn: cannot read the file", 0), 0u) << err.message;
    // A folder opens like a file on POSIX but holds no scenario.
    EXPECT_FALSE(S().LoadScenarioFile(".", err));
    EXPECT_EQ(err.message.rfind(".: cannot read the file", 0), 0u) << err.message;
}

// The description is free text, written back as it stands, even where a line
// begins with a word the host reads elsewhere.
TEST_F(ScenarioTest, DescriptionLinesAreTextOnly) {
    // The two gravities differ, so reading the 3 inside the description would show in the value.
    const std::string text =
        "BEGIN_DESC\nGravity on this moon is low.\nGRAVITY 3\nEND_DESC\nGRAVITY 1.62\n"
        "BEGIN_SHIPS\nEND_SHIPS\n";
    Load(text);
    EXPECT_EQ(S().Gravity(), 1.62);
    EXPECT_EQ(S().SaveScenarioText(), text);
}

TEST_F(ScenarioTest, GravityIsWrittenBackWhereItStood) {
    // Here GRAVITY follows the ships block, whereas a save without a loaded scenario puts it
    // first.
    const std::string text = "BEGIN_SHIPS\nEND_SHIPS\nGRAVITY 2\n";
    Load(text);
    EXPECT_EQ(S().SaveScenarioText(), text);
}

// Some editors put a byte-order mark before the first line.
TEST_F(ScenarioTest, AByteOrderMarkIsNotPartOfTheFirstLine) {
    // A hex escape takes in every hex digit that follows. The G ends it here; a first word
    // starting with A to F would need the literal split after the mark.
    Load("\xEF\xBB\xBFGRAVITY 0\nBEGIN_SHIPS\nS1:Station\nEND\nEND_SHIPS\n");
    EXPECT_EQ(S().VesselNames(), std::vector<std::string>{"S1"});
    EXPECT_EQ(S().Gravity(), 0);
}

}  // namespace
