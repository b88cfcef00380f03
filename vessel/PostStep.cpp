// The per-frame step: first the cabin and crew (arrivals, crash test,
// installation warnings, add-crew input, bubble, crew figures), then the
// moving parts and the drives. Keys only set targets; this carries them out.
#include "Korvan3.h"
#include "Mechanism.h"
#include "Thrusters.h"

namespace {

const WORD kShown = MESHVIS_ALWAYS;
const WORD kHidden = MESHVIS_NEVER;

// A landing faster than this (vertical horizon airspeed, m/s) kills the crew.
const double kCrashVerticalSpeed = -3.0;
const char kCrewAddonName[] = "KORVAN3UMmu";

// Crew figures and crew-seat animations by the number aboard (1..5).
// Figures: shown (true) or hidden; seats: SetAnimation states.
struct CabinLayout {
    bool figure[5];
    double seat[4];
};
const CabinLayout kCabinByCrew[5] = {
    {{true, false, false, false, false}, {0, 0, 0, 0}},
    {{true, true, false, false, false}, {0, 1, 0, 0}},
    {{true, true, true, false, false}, {1, 1, 0, 0}},
    {{true, true, true, true, false}, {1, 1, 1, 0}},
    {{true, true, true, true, true}, {1, 1, 1, 1}},
};

// Engine pod: neutral position and travel per frame (not scaled by the step).
const double kPodNeutral = KORVAN3::kEngineNeutral;
const double kPodTravelPerFrame = 0.2;

// FFDS drive.
const double kFfdsMinPropellant = 100.0;        // kg; the drive burns down to it, then stops
const double kFfdsBurnPerSecond[4] = {0, 50, 100, 250};  // kg/s by state 0..3
const double kFfdsRampPerSecond = 0.2;          // full level in 5 s

// Hyper shape: full travel in a third of a second.
const double kHyperShapeSpeed = 3.0;

const double kCrewSeatShown = 1.0;

}  // namespace

void KORVAN3::clbkPostStep(double, double simdt, double) {
    StepArrivals();
    StepCrashTest();
    crew.ShowInstallWarnings(kCrewAddonName);
    AdvanceAddCrewInput(false);
    StepBubble();
    StepCrewFigures();

    StepThrustLevels();
    StepExhausts();
    StepThrustMode();
    StepHyperLimits();
    StepEnginePod();
    StepGearAndSeats(simdt);
    StepFfds(simdt);
    StepHyperShape(simdt);
}

void KORVAN3::StepArrivals() {
    const int arrival = crew.ProcessArrivals();
    if (arrival == 1 || arrival == 2) ShowArrival(arrival);
}

void KORVAN3::ShowArrival(int arrival) {
    // The member who came aboard, even when another bears the same name.
    const char* name = OrEmpty(crew.GetLastArrivedName());
    const int slot = crew.GetLastArrivedSlot();
    const char* function = OrEmpty(slot >= 0 ? crew.GetFunctionBySlot(slot) : crew.GetFunctionByName(name));
    const int age = slot >= 0 ? crew.GetAgeBySlot(slot) : crew.GetAgeByName(name);
    if (arrival == 1) {
        ShowMessage("%s \"%s\" aged %i entered into our ship", function, name, age);
    } else {
        ShowMessage("%s \"%s\" aged %i was transfered to our ship", function, name, age);
    }
}

void KORVAN3::StepCrashTest() {
    if (!GroundContact()) return;
    VECTOR3 airspeed;
    GetHorizonAirspeedVector(airspeed);
    if (!(airspeed.y < kCrashVerticalSpeed)) return;
    crew.KillCrewInCrash();
    ShowMessage("Oooh no ! Crash - All crew aboard killed");
}

void KORVAN3::StepBubble() {
    if (bubbleState == 1) {
        SetMeshVisibilityMode(bubbleMesh, kShown);
    } else if (bubbleState == 0) {
        SetMeshVisibilityMode(bubbleMesh, kHidden);
    }
}

void KORVAN3::StepCrewFigures() {
    const int count = crew.GetCrewCount();
    if (count == 0) {
        for (UINT mesh : crewMesh) SetMeshVisibilityMode(mesh, kHidden);
        return;
    }
    if (count < 1 || count > 5) return;
    const CabinLayout& layout = kCabinByCrew[count - 1];
    for (int i = 0; i < 5; ++i) SetMeshVisibilityMode(crewMesh[i], layout.figure[i] ? kShown : kHidden);
    for (int i = 0; i < 4; ++i) SetAnimation(crewAnim[i], layout.seat[i]);
}

void KORVAN3::StepThrustLevels() {
    mainLevel = GetThrusterLevel(mainThrusters[0]);
    retroLevel = GetThrusterLevel(retroThrusters[0]);
    hoverLevel = GetThrusterLevel(hoverThrusters[0]);
}

void KORVAN3::StepExhausts() {
    if (mainLevel > 0) SetMeshVisibilityMode(mainExhaustMesh, kShown);
    if (mainLevel == 0) SetMeshVisibilityMode(mainExhaustMesh, kHidden);
    if (retroLevel > 0) SetMeshVisibilityMode(retroExhaustMesh, kShown);
    if (retroLevel == 0) SetMeshVisibilityMode(retroExhaustMesh, kHidden);
    // The hover exhaust shows only while the hover engine fires alone.
    if (mainLevel == 0 && retroLevel == 0 && hoverLevel > 0) SetMeshVisibilityMode(hoverExhaustMesh, kShown);
    if (hoverLevel == 0) SetMeshVisibilityMode(hoverExhaustMesh, kHidden);
    if (mainLevel != 0 || retroLevel != 0) SetMeshVisibilityMode(hoverExhaustMesh, kHidden);
}

void KORVAN3::StepThrustMode() {
    // With main and retro both firing, the retro engine wins.
    if (mainLevel > 0) thrustMode = 1;
    if (mainLevel == 0 && retroLevel == 0) thrustMode = 2;
    if (retroLevel > 0) thrustMode = 0;
}

void KORVAN3::StepHyperLimits() {
    // Hyper mode takes the thrust of the first main and retro thrusters and
    // of the FFDS drive away; out of it they have their class limits again.
    if (hyperMode != 0 && hyperMode != 1) return;
    const bool on = hyperMode == 1;
    auto limit = [on](int index) { return on ? 0.0 : thrusters::kThrusters[index].maxThrust; };
    SetThrusterMax0(mainThrusters[0], limit(thrusters::kMain));
    SetThrusterMax0(retroThrusters[0], limit(thrusters::kRetro));
    SetThrusterMax0(ffdsNullThruster, limit(thrusters::kFfdsNull));
    SetThrusterMax0(ffdsThruster, limit(thrusters::kFfds));
}

void KORVAN3::StepEnginePod() {
    // The pod moves only while the hyper shape rests fully retracted: once J
    // has sent the shape out, the pod stays at neutral, so hyper mode never
    // holds with the pod off neutral (it would load back at neutral).
    if (hyperAnimPosition != 0.0 || hyperAnimState != mechanism::kRestAtZero) return;
    auto clamp = [this] {
        if (enginePosition < 0.0) enginePosition = 0.0;
        if (enginePosition > 1.0) enginePosition = 1.0;
    };
    clamp();
    if (thrustMode == 1) engineMotion = 1;
    if (thrustMode == 0) engineMotion = 2;
    if (enginePosition == kPodNeutral) engineMotion = 0;
    if (thrustMode == 1) enginePosition += kPodTravelPerFrame;
    if (thrustMode == 0) enginePosition -= kPodTravelPerFrame;
    clamp();
    // Steps of 0.2 do not add up exactly: a pod back within rounding of
    // neutral is at neutral, or the hyper shape could never move again.
    if (AtNeutral(enginePosition)) enginePosition = kPodNeutral;
    if (thrustMode == 2) {
        // No main or retro thrust: return toward neutral from the side it was pushed to.
        if (engineMotion == 1) {
            if (enginePosition > kPodNeutral) enginePosition -= kPodTravelPerFrame;
            if (enginePosition <= kPodNeutral) enginePosition = kPodNeutral;
            if (enginePosition == kPodNeutral) engineMotion = 0;
        } else if (engineMotion == 2) {
            if (enginePosition < kPodNeutral) enginePosition += kPodTravelPerFrame;
            if (enginePosition >= kPodNeutral) enginePosition = kPodNeutral;
            if (enginePosition == kPodNeutral) engineMotion = 0;
        } else if (engineMotion == 0) {
            enginePosition = kPodNeutral;
        }
    }
    SetAnimation(engineAnim, enginePosition);
}

void KORVAN3::StepGearAndSeats(double dt) {
    const double travel = animSpeed * dt;
    if (mechanism::Step(gearState, gearPosition, travel)) SetAnimation(gearAnim, gearPosition);
    if (mechanism::Step(seatState, seatPosition, travel)) SetAnimation(seatAnim, seatPosition);
    SetAnimation(crewAnim[0], kCrewSeatShown);
}

void KORVAN3::StepFfds(double dt) {
    // The thrust levels use the level from before this frame's ramp; the
    // 50 kN thruster pushes only while ramping up.
    SetThrusterLevel(ffdsNullThruster, ffdsLevel);
    SetThrusterLevel(ffdsThruster, ffdsState == mechanism::kMovingUp ? ffdsLevel : 0.0);
    if (GetPropellantMass(mainTank) < kFfdsMinPropellant) ffdsState = mechanism::kRestAtZero;
    if (ffdsState >= 1 && ffdsState <= 3) {
        // A long step burns only what lies above the floor; the drive then
        // stops there as it does below it, its thruster with it, so that
        // nothing takes the tank lower in the next step.
        const double mass = GetPropellantMass(mainTank);
        const double aboveFloor = mass - kFfdsMinPropellant;
        const double burn = kFfdsBurnPerSecond[ffdsState] * dt;
        if (burn < aboveFloor) {
            SetPropellantMass(mainTank, mass - burn);
        } else {
            SetPropellantMass(mainTank, kFfdsMinPropellant);
            ffdsState = mechanism::kRestAtZero;
            SetThrusterLevel(ffdsThruster, 0.0);
        }
    }
    mechanism::Step(ffdsState, ffdsLevel, oapiGetSimStep() * kFfdsRampPerSecond);
}

void KORVAN3::StepHyperShape(double dt) {
    // The shape moves only while the engine pod stands exactly at neutral.
    if (!AtNeutral(enginePosition) || hyperAnimState < mechanism::kMovingDown) return;
    mechanism::Step(hyperAnimState, hyperAnimPosition, dt * kHyperShapeSpeed);
    SetAnimation(hyperAnim, hyperAnimPosition);
}
