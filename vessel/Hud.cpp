// The message line on the head-up display, and the crew set-up that greets
// the pilot with its first message.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Korvan3.h"

namespace {

const double kMessageSeconds = 15.0;  // display time of every new message, s

// Message line position: x in pixels, y as a fraction of the HUD height
// counted in sixtieths (integer division first).
const int kMessageX = 5;
const int kMessageRowsPerHud = 60;
const int kMessageRow = 15;

// Airlock catch box, m in the vessel frame; the door starts open.
const int kDoorOpen = 1;
const float kAirlockBox[6] = {-1.0f, 1.0f, -1.0f, 3.0f, -2.0f, 4.0f};  // x, y, z min/max
// Where a member leaving by EVA is placed (m) and turned (rad).
const double kEvaPosition[3] = {0.0, 0.0585, 3.0};
const double kEvaRotation[3] = {0.0, 0.0, 0.0};

const char kWelcome[] = "Welcome aboard ! E=EVA 1,2=select UMmu D=Open/Close airlock S=info M=add crew";

}  // namespace

void KORVAN3::ShowMessage(const char* format, ...) {
    messageTimer = kMessageSeconds;
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
}

bool KORVAN3::clbkDrawHUD(int mode, const HUDPAINTSPEC* hps, oapi::Sketchpad* skp) {
    VESSEL3::clbkDrawHUD(mode, hps, skp);
    if (!(messageTimer > 0.0)) return true;
    const int y = (hps->H / kMessageRowsPerHud) * kMessageRow;
    skp->Text(kMessageX, y, message, static_cast<int>(std::strlen(message)));
    messageTimer -= oapiGetSimStep();
    if (messageTimer < 0.0) messageTimer = 0.0;
    return true;
}

// The crew layer lets go of what it holds for the craft: its kept crew
// lines, and the records of its transfers still on their way.
KORVAN3::~KORVAN3() { crew.ReleaseCrew(); }

void KORVAN3::SetUpCrew() {
    crew.InitCrew(GetHandle());
    crew.DefineAirlock(kDoorOpen, kAirlockBox[0], kAirlockBox[1], kAirlockBox[2], kAirlockBox[3], kAirlockBox[4],
                       kAirlockBox[5]);
    crew.SetEvaPlacement(kEvaPosition[0], kEvaPosition[1], kEvaPosition[2], kEvaRotation[0], kEvaRotation[1],
                         kEvaRotation[2]);
    crew.SetMaxCrew(kSeats);
    selectedCrewSlot = 0;
    ShowMessage("%s", kWelcome);
    addCrewStep = 0;
}
