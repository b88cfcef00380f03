// The message line: welcome text, display time, position on the HUD, the
// bound on formatted messages, and the add-crew input boxes.
#include <cstring>

#include "VesselFixture.h"

namespace {

const char kWelcome[] = "Welcome aboard ! E=EVA 1,2=select UMmu D=Open/Close airlock S=info M=add crew";

// 15 s divided by 0.0625 s gives 240 frames. The step is a power of two, so the timer counts down
// without rounding and can be compared exactly. Frame 240 still draws the line although its timer
// ends at 0; frame 241 draws nothing.
TEST_F(VesselTest, TheWelcomeLineShowsFor240FramesOfASixteenthSecond) {
    sim::Options options;
    options.dt = 0.0625;
    StartOne("", options);
    EXPECT_STREQ(Vessel().message, kWelcome);
    EXPECT_EQ(std::strlen(kWelcome), 77u);
    EXPECT_EQ(Vessel().messageTimer, 15.0);
    Steps(240);
    EXPECT_EQ(sim->LastHudText(), kWelcome);
    EXPECT_EQ(Vessel().messageTimer, 0.0);
    sim->Step();
    EXPECT_EQ(sim->LastHudText(), "");
}

// The host draws its own HUD elements first in every frame, with or without
// a message on the line.
TEST_F(VesselTest, TheHostDrawsItsHudElementsInEveryFrame) {
    sim::Options options;
    options.dt = 0.0625;
    StartOne("", options);
    // Ten frames past the end of the message, so the count of host HUD calls is checked both with
    // the line shown and with it gone.
    for (int frame = 1; frame <= 250; ++frame) {
        const int before = sim->BaseHudCalls();
        sim->Step();
        const bool shown = frame <= 240;
        ASSERT_EQ(sim->LastHudText(), shown ? kWelcome : "") << "frame " << frame;
        ASSERT_EQ(sim->BaseHudCalls(), before + 1) << "frame " << frame;
    }
}

// After 21 steps 14.7 s have passed and 0.3 s remain. Step 22 would take the timer to -0.4, so it
// has to be held at zero.
TEST_F(VesselTest, AnOvershootingStepLeavesTheTimerAtZero) {
    sim::Options options;
    options.dt = 0.7;
    StartOne("", options);
    Steps(22);
    EXPECT_EQ(Vessel().messageTimer, 0.0);
}

TEST_F(VesselTest, TheLineIsDrawnAtFiveAndAQuarterOfTheHudHeightInSixtieths) {
    // The height is divided by 60 in whole numbers and then multiplied by 15: 768 gives 12 and so
    // 180, not the 192 of a plain quarter, and 59 gives 0.
    const int heights[][2] = {{768, 180}, {1080, 270}, {59, 0}};
    for (const auto& h : heights) {
        sim::Options options;
        options.hudHeight = h[0];
        StartOne("", options);
        sim->Step();
        int x = -1, y = -1;
        ASSERT_TRUE(sim->LastHudPosition(x, y)) << "height " << h[0];
        EXPECT_EQ(x, 5);
        EXPECT_EQ(y, h[1]) << "height " << h[0];
    }
}

TEST_F(VesselTest, TheLaterOfTwoMessagesInAFrameShowsWithAFullTime) {
    sim::Options options;
    options.dt = 0.0625;
    StartOne("", options);
    // Ten frames bring the timer down to 14.375 s, so the 15.0 below shows that a new message
    // restarts it.
    Steps(10);
    Press(OAPI_KEY_S);
    Press(OAPI_KEY_C);
    EXPECT_EQ(Vessel().messageTimer, 15.0);
    sim->Step();
    EXPECT_EQ(sim->LastHudText(), "Mesh changed");
}

TEST_F(VesselTest, TheInfoMessageWithAVeryLongVesselNameIsCutToTheLine) {
    StartOne();
    // The text before the name takes 20 characters, so only 235 of the 400 fit into the 255 that
    // the line can show.
    const std::string name(400, 'N');
    sim::Error err;
    ASSERT_TRUE(sim->Spawn(name, "KORVAN3", sim::Vec3{0, 500, 0}, err)) << err.message;
    ASSERT_TRUE(sim->SetFocus(name, err)) << err.message;
    KORVAN3& v = Vessel(name.c_str());
    v.addCrewName[0] = 'x';  // the member after the line must stay untouched
    EXPECT_EQ(Press(OAPI_KEY_S), 1);
    EXPECT_EQ(std::strlen(v.message), 255u);
    const std::string expectedStart = "0 souls aboard ship " + name;
    EXPECT_EQ(std::string(v.message), expectedStart.substr(0, 255));
    EXPECT_EQ(v.messageTimer, 15.0);
    EXPECT_EQ(v.addCrewName[0], 'x');
}

TEST_F(VesselTest, AddCrewBoxesOpenOnePerFrameAndRefuseShortAndLongAnswers) {
    StartOne();
    EXPECT_EQ(Press(OAPI_KEY_M), 0);
    EXPECT_EQ(Press(OAPI_KEY_M), 0);  // pressed twice: starts once
    // The key only records that adding has begun; the box itself opens in the next frame.
    EXPECT_EQ(sim->InputBoxTitle(), "");
    sim->Step();
    EXPECT_EQ(sim->InputBoxTitle(), "Enter new crew's name (or escape)");
    struct Answer {
        std::string text;
        bool accepted;
    };
    // One character is too short and 39 are too many, while 38 is the longest name accepted. A
    // refused answer leaves the box open, so the next one can follow without a frame between.
    const Answer names[] = {{"A", false}, {std::string(39, 'b'), false}, {std::string(38, 'c'), true}};
    sim::Error err;
    for (const Answer& a : names) {
        // Preset to the opposite of what is expected, so a call that never writes the flag fails
        // the check.
        bool accepted = !a.accepted;
        ASSERT_TRUE(sim->AnswerInputBox(a.text, accepted, err)) << err.message;
        EXPECT_EQ(accepted, a.accepted) << a.text.size() << " characters";
    }
    EXPECT_STREQ(Vessel().addCrewName, std::string(38, 'c').c_str());
    EXPECT_EQ(sim->InputBoxTitle(), "");  // the next box opens in the next frame
    sim->Step();
    EXPECT_EQ(sim->InputBoxTitle(), "Enter crew's age");
    bool accepted = true;
    // The age needs two characters, so 7 is refused and 07 accepted. It is then read as a number,
    // and the final message says "aged 7".
    ASSERT_TRUE(sim->AnswerInputBox("7", accepted, err)) << err.message;
    EXPECT_FALSE(accepted);
    ASSERT_TRUE(sim->AnswerInputBox("07", accepted, err)) << err.message;
    EXPECT_TRUE(accepted);
    sim->Step();
    EXPECT_EQ(sim->InputBoxTitle(), "Enter function (Capt,Sec,Vip,Sci,Doc,Tech,Crew,Pax)");
    ASSERT_TRUE(sim->AnswerInputBox("Captain", accepted, err)) << err.message;
    // The last answer only moves the sequence on to step 7. The next frame tries to add the member
    // and returns the step to 0, whether or not that succeeds.
    EXPECT_EQ(Vessel().addCrewStep, 7);
    sim->Step();
    EXPECT_EQ(Vessel().addCrewStep, 0);
    // The crew layer is ready unless this process has used up its airlock ports.
    const std::string added = "Crew \"" + std::string(38, 'c') + "\" aged 7 added to vessel";
    EXPECT_EQ(sim->LastHudText(),
              Vessel().crew.setupState == 3 ? added : std::string("ERROR: Crew not added (vessel full?)"));
}

TEST_F(VesselTest, AnAnswerArrivingAfterItsVesselWasDeletedChangesNothing) {
    Start("KV1:KORVAN3\n  RPOS 0 100 0\nEND\nKV2:KORVAN3\n  RPOS 0 200 0\nEND\n");
    sim::Error err;
    ASSERT_TRUE(sim->SetFocus("KV2", err)) << err.message;
    Press(OAPI_KEY_M);
    sim->Step();
    ASSERT_EQ(sim->InputBoxTitle(), "Enter new crew's name (or escape)");
    // The vessel goes while its name box is still open. The late answer is accepted by the host,
    // but it must not start or advance the add-crew sequence of KV1, which is still there.
    ASSERT_TRUE(sim->Delete("KV2", err)) << err.message;
    sim->Step();

    bool accepted = false;
    ASSERT_TRUE(sim->AnswerInputBox("Ann", accepted, err)) << err.message;
    EXPECT_TRUE(accepted);
    EXPECT_EQ(Vessel("KV1").addCrewStep, 0);
}

}  // namespace
