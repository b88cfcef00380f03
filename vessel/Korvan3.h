// The KORVAN3 vessel class: its data model. The behaviour is split by concern
// into one source file each (class set-up, animations, scenario, per-frame
// step, keys, HUD and crew set-up, add-crew input, crew keys, module entry).
#pragma once

#include <cstdint>

#include "CrewManager.h"
#include "Orbitersdk.h"

class KORVAN3 : public VESSEL3 {
public:
    static constexpr int kSeats = 5;                  // seats given to the crew layer
    static constexpr double kEngineNeutral = 0.5;     // engine pod position at rest
    // The pod counts as at neutral within this much of it (rounding of its steps).
    static constexpr double kEngineNeutralTolerance = 1e-9;
    static bool AtNeutral(double enginePos) {
        return enginePos > kEngineNeutral - kEngineNeutralTolerance &&
               enginePos < kEngineNeutral + kEngineNeutralTolerance;
    }
    static constexpr int kKeyConsumed = 1;            // key handler results
    static constexpr int kKeyNotConsumed = 0;

    KORVAN3(OBJHANDLE hVessel, int flightModel);
    ~KORVAN3() override;
    KORVAN3(const KORVAN3&) = delete;
    KORVAN3& operator=(const KORVAN3&) = delete;

    // Host callbacks, in the host's slot order.
    void clbkSetClassCaps(FILEHANDLE cfg) override;
    void clbkSaveState(FILEHANDLE scn) override;
    void clbkLoadStateEx(FILEHANDLE scn, void* status) override;
    void clbkPostStep(double simt, double simdt, double mjd) override;
    int clbkConsumeBufferedKey(DWORD key, bool down, char* kstate) override;
    bool clbkDrawHUD(int mode, const HUDPAINTSPEC* hps, oapi::Sketchpad* skp) override;

    // Crew set-up, run from clbkSetClassCaps between the thrusters and the meshes.
    void SetUpCrew();

    // Message line: sets messageTimer to its full display time, then the text
    // (printf-style, cut to the buffer).
    void ShowMessage(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;

    // Add-crew input sequence: restart arms it (M key); otherwise one stage
    // per frame. AcceptAddCrewAnswer is the input-box callback.
    void AdvanceAddCrewInput(bool restart);
    static bool AcceptAddCrewAnswer(void* id, char* str, void* usrdata);

    // ---- Data model, in declaration order ----
    int ffdsState;        // FFDS drive: 0 off, 1 on at full level, 2 ramping down, 3 ramping up
    int thrustMode;       // this frame: 1 main, 0 retro, 2 neither
    int hyperAnimState;   // hyper-shape transition (mechanism state); not saved
    int gearState;        // mechanism state
    int engineState;      // only loaded and saved again
    int seatState;        // mechanism state
    MGROUP_ROTATE gearTransforms[10];
    MGROUP_ROTATE hyperTransforms[2];
    MGROUP_ROTATE engineTransform;
    UINT crewMesh[5];     // [0] pilot, [1]..[4] passengers
    UINT mainMesh;
    UINT retroExhaustMesh;
    UINT hoverExhaustMesh;
    UINT mainExhaustMesh;
    UINT bubbleMesh;
    PROPELLANT_HANDLE mainTank;
    THRUSTER_HANDLE ffdsNullThruster;
    THRUSTER_HANDLE ffdsThruster;
    THRUSTER_HANDLE mainThrusters[2];
    THRUSTER_HANDLE retroThrusters[2];
    THRUSTER_HANDLE hoverThrusters[2];
    CrewManager crew;
    int selectedCrewSlot;
    char message[256];
    double messageTimer;  // s of display time left
    uint8_t addCrewStep;
    char addCrewName[40];
    char addCrewAge[40];
    char addCrewFunction[40];
    int hyperMode;        // 0 off, 1 on
    int engineMotion;     // 0 at neutral, 1 pushed by main, 2 pushed by retro
    UINT hyperAnim;
    UINT gearAnim;
    UINT seatAnim;
    UINT engineAnim;
    UINT crewAnim[4];
    double hyperAnimPosition;
    double seatPosition;
    double gearPosition;
    double animSpeed;     // gear and seat travel, full travel per second
    double enginePosition;
    double ffdsLevel;
    int bubbleState;      // 1 bubble shown, 0 hidden
    double mainLevel, retroLevel, hoverLevel;

private:
    // Crew-layer texts may be null where a lookup refuses.
    static const char* OrEmpty(const char* text) { return text ? text : ""; }

    void DefineAnimations();

    // Per-frame actions.
    void StepArrivals();
    void ShowArrival(int arrival);  // 1 through the airlock, 2 transferred
    void StepCrashTest();
    void StepBubble();
    void StepCrewFigures();
    void StepThrustLevels();
    void StepExhausts();
    void StepThrustMode();
    void StepHyperLimits();
    void StepEnginePod();
    void StepGearAndSeats(double dt);
    void StepFfds(double dt);
    void StepHyperShape(double dt);

    // Key commands; each returns the handler's result.
    int KeyGear();
    int KeySeats();
    int KeyHyper();
    int KeyNothing();
    int CrewKeyEva();
    int CrewKeyNext();
    int CrewKeyPrevious();
    int CrewKeyAirlock();
    int CrewKeyInfo();
    int CrewKeyEject();
    int CrewKeyEvaMesh();
    int CrewKeyAddCrew();
};
