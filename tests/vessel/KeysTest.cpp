// Keyboard dispatch: modifier rules and the keys of the moving parts.
#include <cstring>

#include "VesselFixture.h"

namespace {

// Both sides of each modifier are named because the table mixes them. A handler that read only the
// left Ctrl key would fail at RCtrl+F12, and one that read only the right would fail at Ctrl+F12.
const int kShift = OAPI_KEY_LSHIFT;
const int kRShift = OAPI_KEY_RSHIFT;
const int kCtrl = OAPI_KEY_LCONTROL;
const int kRCtrl = OAPI_KEY_RCONTROL;

// What a key press changed, from the state every case starts in (all at
// rest, pod at neutral, no message after the welcome line).
struct Effect {
    int gearState = 0;
    int seatState = 0;
    int hyperMode = 0;
    int hyperAnimState = 0;
    int ffdsState = 0;
    int addCrewStep = 0;
    const char* message = "";  // "" : the message line unchanged
};

// The result field is the value the key handler must return, and it is separate from the effect: M
// returns 0 and yet moves addCrewStep to 1, while O returns 1 and changes none of the listed
// fields.
struct KeyCase {
    const char* name;
    int key;
    std::vector<int> modifiers;
    int result;
    Effect effect;
};

// Each helper sets just the fields its key should change. The rest keep their resting defaults, so
// every case also checks that nothing else in Effect moved.
Effect Gear(int s) { Effect e; e.gearState = s; return e; }
Effect Seat(int s) { Effect e; e.seatState = s; return e; }
Effect Ffds(int s) { Effect e; e.ffdsState = s; return e; }
Effect AddCrew(int s) { Effect e; e.addCrewStep = s; return e; }
Effect Message(const char* m) { Effect e; e.message = m; return e; }
Effect Hyper(int mode, int anim) { Effect e; e.hyperMode = mode; e.hyperAnimState = anim; return e; }

TEST_F(VesselTest, KeyPressesFollowTheModifierRules) {
    const KeyCase cases[] = {
        {"G", OAPI_KEY_G, {}, 1, Gear(3)},
        {"Ctrl+G", OAPI_KEY_G, {kCtrl}, 1, Gear(3)},
        {"Shift+G", OAPI_KEY_G, {kRShift}, 1, Gear(3)},
        {"K", OAPI_KEY_K, {}, 1, Seat(3)},
        {"J at neutral", OAPI_KEY_J, {}, 1, Hyper(1, 3)},
        {"Ctrl+J", OAPI_KEY_J, {kRCtrl}, 1, Hyper(1, 3)},
        {"O", OAPI_KEY_O, {}, 1, Effect()},
        {"Shift+O", OAPI_KEY_O, {kShift}, 1, Effect()},
        {"Shift+E", OAPI_KEY_E, {kShift}, 0, Effect()},
        {"Ctrl+E", OAPI_KEY_E, {kCtrl}, 0, Effect()},
        {"RCtrl+1", OAPI_KEY_1, {kRCtrl}, 0, Effect()},
        {"RShift+2", OAPI_KEY_2, {kRShift}, 0, Effect()},
        {"Ctrl+D", OAPI_KEY_D, {kCtrl}, 0, Effect()},
        {"Shift+Esc", OAPI_KEY_ESCAPE, {kShift}, 0, Effect()},
        {"M", OAPI_KEY_M, {}, 0, AddCrew(1)},
        {"Ctrl+M", OAPI_KEY_M, {kCtrl}, 0, Effect()},
        {"Ctrl+S", OAPI_KEY_S, {kCtrl}, 1, Message("0 souls aboard ship KV1, 5 seats available")},
        {"Shift+C", OAPI_KEY_C, {kShift}, 1, Message("Mesh changed")},
        {"Ctrl+F12", OAPI_KEY_F12, {kCtrl}, 1, Ffds(3)},
        {"RCtrl+F12", OAPI_KEY_F12, {kRCtrl}, 1, Ffds(3)},
        {"Shift+Ctrl+F12", OAPI_KEY_F12, {kShift, kCtrl}, 1, Effect()},
        {"Shift+F12", OAPI_KEY_F12, {kShift}, 1, Effect()},
        {"F12", OAPI_KEY_F12, {}, 0, Effect()},
        {"Ctrl+F11", OAPI_KEY_F11, {kCtrl}, 1, Effect()},
        {"RShift+F11", OAPI_KEY_F11, {kRShift}, 1, Effect()},
        {"F11", OAPI_KEY_F11, {}, 0, Effect()},
        {"Q", OAPI_KEY_Q, {}, 0, Effect()},
        {"Ctrl+Q", OAPI_KEY_Q, {kCtrl}, 0, Effect()},
    };
    StartOne();
    // J is refused while the pod is off neutral, so without this frame the J cases would get a
    // refusal message instead of Hyper(1, 3).
    sim->Step();  // the pod comes to neutral
    KORVAN3& v = Vessel();
    for (const KeyCase& c : cases) {
        // All cases share one vessel and no frame runs between presses, so the states are put back
        // by hand. Otherwise G would leave the gear at 3 and the following Ctrl+G would reverse it
        // to 2 instead of giving 3.
        v.gearState = v.seatState = v.hyperMode = v.hyperAnimState = v.ffdsState = 0;
        v.addCrewStep = 0;
        // A marker no key writes: it tells a message left alone from one that was set.
        std::snprintf(v.message, sizeof v.message, "%s", "before");
        int result = -1;
        sim::Error err;
        ASSERT_TRUE(sim->PressKey(c.key, c.modifiers, result, err)) << err.message;
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(v.gearState, c.effect.gearState) << c.name;
        EXPECT_EQ(v.seatState, c.effect.seatState) << c.name;
        EXPECT_EQ(v.hyperMode, c.effect.hyperMode) << c.name;
        EXPECT_EQ(v.hyperAnimState, c.effect.hyperAnimState) << c.name;
        EXPECT_EQ(v.ffdsState, c.effect.ffdsState) << c.name;
        EXPECT_EQ(v.addCrewStep, c.effect.addCrewStep) << c.name;
        EXPECT_STREQ(v.message, *c.effect.message ? c.effect.message : "before") << c.name;
    }
}

// The callback is called directly because the test needs to pass false for the key-down argument.
TEST_F(VesselTest, KeyReleasesAreNotHandled) {
    StartOne();
    KORVAN3& v = Vessel();
    char kstate[256] = {};
    const int keys[] = {OAPI_KEY_G, OAPI_KEY_K, OAPI_KEY_J, OAPI_KEY_O, OAPI_KEY_S, OAPI_KEY_M, OAPI_KEY_F12};
    // Ctrl is marked as held, since F12 without a modifier is ignored even when pressed and would
    // prove nothing here. The high bit of a key's byte means that it is down.
    kstate[OAPI_KEY_LCONTROL] = static_cast<char>(0x80);
    for (int key : keys) {
        EXPECT_EQ(v.clbkConsumeBufferedKey(key, false, kstate), 0) << "key " << key;
    }
    EXPECT_EQ(v.gearState, 0);
    EXPECT_EQ(v.seatState, 0);
    EXPECT_EQ(v.hyperAnimState, 0);
    EXPECT_EQ(v.ffdsState, 0);
    EXPECT_EQ(v.addCrewStep, 0);
}

// The gear goes from 0 to 3 on the first press and from 3 to 2 on the second, with no frame
// between, so a key reverses a part that is still travelling.
TEST_F(VesselTest, RepeatedKeysReverseFromWhereverTheyStand) {
    StartOne();
    KORVAN3& v = Vessel();
    EXPECT_EQ(Press(OAPI_KEY_G), 1);
    EXPECT_EQ(Press(OAPI_KEY_G), 1);
    EXPECT_EQ(v.gearState, 2);
    EXPECT_EQ(Press(OAPI_KEY_F12, {kCtrl}), 1);
    sim->Step();
    const double level = v.ffdsLevel;
    EXPECT_GT(level, 0.0);
    EXPECT_EQ(Press(OAPI_KEY_F12, {kCtrl}), 1);
    EXPECT_EQ(v.ffdsState, 2);
    // The comparison is exact because the key may change only the direction. The level moves in
    // the frame step, and none has run since it was read.
    EXPECT_EQ(v.ffdsLevel, level);
}

// Hyper mode changes only with the pod at neutral (within rounding of its
// steps), and the shape always heads for the mode, so the two never part.
TEST_F(VesselTest, HyperKeyKeepsModeAndShapeTogether) {
    StartOne();
    sim->Step();
    KORVAN3& v = Vessel();
    // Off neutral by as much as one frame of main thrust moves the pod. The press still returns 1,
    // but it leaves mode and shape alone and says why.
    v.enginePosition = 0.7;
    EXPECT_EQ(Press(OAPI_KEY_J), 1);
    EXPECT_EQ(v.hyperMode, 0);
    EXPECT_EQ(v.hyperAnimState, 0);
    EXPECT_EQ(v.message, std::string("Hyper mode needs the engine pod at rest"));
    v.enginePosition = 0.49999999999999994;  // main then retro: one bit off neutral
    EXPECT_EQ(Press(OAPI_KEY_J), 1);
    EXPECT_EQ(v.hyperMode, 1);
    EXPECT_EQ(v.hyperAnimState, 3);
    // No frame runs between these presses, so the shape is still under way each time. Mode 1 must
    // go with state 3 and mode 0 with state 2 after every press.
    EXPECT_EQ(Press(OAPI_KEY_J), 1);
    EXPECT_EQ(v.hyperMode, 0);
    EXPECT_EQ(v.hyperAnimState, 2);
    EXPECT_EQ(Press(OAPI_KEY_J), 1);
    EXPECT_EQ(v.hyperMode, 1);
    EXPECT_EQ(v.hyperAnimState, 3);
}

}  // namespace
