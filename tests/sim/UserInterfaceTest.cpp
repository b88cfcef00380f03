// Keys, input boxes, the HUD and the debug line.
#include <cstring>
#include <string>
#include <vector>

#include "SimTestSupport.h"

namespace {

// Drives a vessel of class Panel through key presses, input boxes, HUD frames and debug text, and
// compares what its callbacks saw with what the simulator reports. The test never holds the Panel
// itself: the callbacks record into the globals below and take from them what to show, so a test
// sets a global, steps or presses, then reads the results. The fixture's sink gathers the
// simulator's events beside that, as "kind text".
struct KeyCall {
    DWORD key;
    bool down;
    bool shift, ctrl;
};
std::vector<KeyCall> g_keys;
std::vector<std::string> g_answers;  // "<box>:<text>" per callback call
std::string g_hudText;               // what the Panel draws; "" draws nothing
HUDPAINTSPEC g_hps;
std::string g_debug;                 // what the Panel writes into the debug line

// Records the answer before judging it, so refused answers are listed too. Only an exact "yes"
// returns true, which lets the box close.
bool AcceptYes(const char* box, char* str) {
    g_answers.push_back(std::string(box) + ":" + str);
    return std::strcmp(str, "yes") == 0;
}
bool BoxOne(void*, char* str, void*) { return AcceptYes("one", str); }
bool BoxTwo(void*, char* str, void*) { return AcceptYes("two", str); }

// K opens box "one", L opens box "two"; every key down of K and L is consumed.
class Panel : public VESSEL3 {
public:
    Panel(OBJHANDLE h, int fm) : VESSEL3(h, fm) {}
    int clbkConsumeBufferedKey(DWORD key, bool down, char* kstate) override {
        g_keys.push_back({key, down, KEYDOWN(kstate, OAPI_KEY_LSHIFT), KEYDOWN(kstate, OAPI_KEY_LCONTROL)});
        // Releases are recorded but open nothing; otherwise one press would open its box twice.
        if (!down) return 0;
        if (key == OAPI_KEY_K) oapiOpenInputBox("One", BoxOne, 0, 20, 0);
        if (key == OAPI_KEY_L) oapiOpenInputBox("Two", BoxTwo, 0, 20, 0);
        return key == OAPI_KEY_K || key == OAPI_KEY_L ? 1 : 0;
    }
    void clbkPostStep(double, double, double) override {
        // Runs after each step, so an empty g_debug blanks the line again. Going through "%s"
        // keeps a percent sign in the text from being read as a format.
        std::snprintf(oapiDebugString(), oapiDebugStringSize(), "%s", g_debug.c_str());
    }
    bool clbkDrawHUD(int mode, const HUDPAINTSPEC* hps, oapi::Sketchpad* skp) override {
        VESSEL3::clbkDrawHUD(mode, hps, skp);
        g_hps = *hps;
        // The integer division comes first: a height of 1080 gives 18 * 15 = 270, while a height
        // that is no multiple of 60 is rounded down before it is multiplied.
        if (!g_hudText.empty()) skp->Text(5, hps->H / 60 * 15, g_hudText.c_str(), static_cast<int>(g_hudText.size()));
        return true;
    }
};

class UserInterfaceTest : public SimTest {
protected:
    void SetUp() override {
        // The globals outlive each test's fixture, so texts and records of the test before must go
        // before a new Panel runs.
        g_keys.clear();
        g_answers.clear();
        g_hudText.clear();
        g_debug.clear();
        Register<Panel>(S(), "Panel");
        Spawn("P", "Panel");
        S().SetEventSink([this](const sim::Event& e) { events_.push_back(e.kind + " " + e.text); });
    }
    int Press(int key, std::vector<int> modifiers = {}) {
        // Panel returns 0 or 1, so -1 shows that no callback result came back.
        int result = -1;
        sim::Error err;
        EXPECT_TRUE(S().PressKey(key, modifiers, result, err)) << err.message;
        return result;
    }
    // Returns the box callback's verdict. A refused answer is still a successful call; only a
    // failing call, as with no box open, fails the test here.
    bool Answer(const std::string& text) {
        bool accepted = false;
        sim::Error err;
        EXPECT_TRUE(S().AnswerInputBox(text, accepted, err)) << err.message;
        return accepted;
    }
    std::vector<std::string> events_;
};

TEST_F(UserInterfaceTest, KeyGoesDownThenUpWithItsModifiersHeld) {
    EXPECT_EQ(Press(OAPI_KEY_G, {OAPI_KEY_LSHIFT}), 0);
    EXPECT_EQ(Press(OAPI_KEY_K, {OAPI_KEY_LCONTROL}), 1);
    // Down and up for each of the two presses; the modifiers show only in the key state and bring
    // no calls of their own.
    ASSERT_EQ(g_keys.size(), 4u);
    EXPECT_TRUE(g_keys[0].down && g_keys[0].shift && !g_keys[0].ctrl);
    EXPECT_TRUE(!g_keys[1].down && g_keys[1].shift && g_keys[1].key == OAPI_KEY_G);
    EXPECT_TRUE(g_keys[2].down && g_keys[2].ctrl && !g_keys[2].shift);
    // The event names the modifiers held before the key.
    EXPECT_EQ(events_.back(), "key " + std::to_string(OAPI_KEY_LCONTROL) + "+" + std::to_string(OAPI_KEY_K));
}

TEST_F(UserInterfaceTest, RefusedAnswerKeepsTheBoxOpenAcceptedOneClosesIt) {
    Press(OAPI_KEY_K);
    EXPECT_EQ(S().InputBoxTitle(), "One");
    EXPECT_FALSE(Answer("no"));
    EXPECT_EQ(S().InputBoxTitle(), "One");
    EXPECT_TRUE(Answer("yes"));
    EXPECT_EQ(S().InputBoxTitle(), "");
    EXPECT_EQ(g_answers, (std::vector<std::string>{"one:no", "one:yes"}));

    bool accepted;
    sim::Error err;
    // Called directly, since Answer would count the expected failure as an error.
    EXPECT_FALSE(S().AnswerInputBox("late", accepted, err));
    EXPECT_EQ(err.message, "no input box is open");
    EXPECT_FALSE(S().EscapeInputBox(err));
}

TEST_F(UserInterfaceTest, NewBoxReplacesTheOpenOneAndEscapeClosesWithoutACall) {
    Press(OAPI_KEY_K);
    Press(OAPI_KEY_L);
    EXPECT_EQ(S().InputBoxTitle(), "Two");
    EXPECT_FALSE(Answer("maybe"));
    sim::Error err;
    EXPECT_TRUE(S().EscapeInputBox(err));
    EXPECT_EQ(S().InputBoxTitle(), "");
    EXPECT_EQ(g_answers, std::vector<std::string>{"two:maybe"});
    std::vector<std::string> boxEvents;
    // With start position 0, rfind matches only at the front, so this drops the key events.
    for (const std::string& e : events_)
        if (e.rfind("key", 0) != 0) boxEvents.push_back(e);
    EXPECT_EQ(boxEvents, (std::vector<std::string>{"input-box One", "input-box Two", "input maybe", "escape Two"}));
}

TEST_F(UserInterfaceTest, HudIsDrawnEachFrameAndReportedWhenItsTextChanges) {
    sim::Options o;
    o.hudHeight = 1080;
    // The options go in at construction, so a new simulation is needed, and with it the class,
    // vessel and sink again.
    sim_.reset();
    sim_ = std::make_unique<sim::Simulation>(o);
    Register<Panel>(S(), "Panel");
    Spawn("P", "Panel");
    S().SetEventSink([this](const sim::Event& e) {
        if (e.kind == "hud") events_.push_back(e.text);
    });

    g_hudText = "Hello";
    Steps(3);
    EXPECT_EQ(g_hps.H, 1080);
    EXPECT_EQ(g_hps.W, 1440);
    EXPECT_EQ(S().LastHudText(), "Hello");
    int x = 0, y = 0;
    ASSERT_TRUE(S().LastHudPosition(x, y));
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 270);

    g_hudText.clear();
    S().Step();
    EXPECT_EQ(S().LastHudText(), "");
    EXPECT_FALSE(S().LastHudPosition(x, y));
    // Three frames with the same text give one event; the text's disappearance gives another, with
    // empty text.
    EXPECT_EQ(events_, (std::vector<std::string>{"Hello", ""}));
}

TEST_F(UserInterfaceTest, DebugLineIsReportedWhenItChanges) {
    events_.clear();
    g_debug = "Warning one";
    Steps(3);
    EXPECT_EQ(S().DebugLine(), "Warning one");
    g_debug.clear();
    S().Step();
    EXPECT_EQ(S().DebugLine(), "");
    // The sink joins kind and text with a blank, hence the trailing one when the line empties.
    EXPECT_EQ(events_, (std::vector<std::string>{"debug Warning one", "debug "}));
    EXPECT_EQ(oapiDebugStringSize(), 256u);
}

}  // namespace
