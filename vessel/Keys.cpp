// Keyboard: dispatch with the modifier rules, and the keys of the moving
// parts. The crew keys live in CrewKeys.cpp.
#include "Korvan3.h"
#include "Mechanism.h"

namespace {

const int kConsumed = KORVAN3::kKeyConsumed;
const int kNotConsumed = KORVAN3::kKeyNotConsumed;

// Keys not in the command table: Shift wins over Ctrl. With Shift, F11 and
// F12 are swallowed; with Ctrl, F11 is swallowed and F12 toggles the FFDS drive.
int ModifierBranch(DWORD key, bool shift, bool ctrl, int& ffdsState) {
    if (shift) return (key == OAPI_KEY_F11 || key == OAPI_KEY_F12) ? kConsumed : kNotConsumed;
    if (ctrl) {
        if (key == OAPI_KEY_F11) return kConsumed;
        if (key == OAPI_KEY_F12) {
            mechanism::Toggle(ffdsState);
            return kConsumed;
        }
    }
    return kNotConsumed;
}

}  // namespace

int KORVAN3::clbkConsumeBufferedKey(DWORD key, bool down, char* kstate) {
    if (!down) return kNotConsumed;

    // A guarded command runs only with no Shift or Ctrl key held; otherwise
    // the key goes to the modifier branch.
    struct KeyCommand {
        DWORD key;
        bool guarded;
        int (KORVAN3::*run)();
    };
    static const KeyCommand kCommands[] = {
        {OAPI_KEY_E, true, &KORVAN3::CrewKeyEva},
        {OAPI_KEY_1, true, &KORVAN3::CrewKeyNext},
        {OAPI_KEY_2, true, &KORVAN3::CrewKeyPrevious},
        {OAPI_KEY_D, true, &KORVAN3::CrewKeyAirlock},
        {OAPI_KEY_S, false, &KORVAN3::CrewKeyInfo},
        {OAPI_KEY_ESCAPE, true, &KORVAN3::CrewKeyEject},
        {OAPI_KEY_C, false, &KORVAN3::CrewKeyEvaMesh},
        {OAPI_KEY_M, true, &KORVAN3::CrewKeyAddCrew},
        {OAPI_KEY_G, false, &KORVAN3::KeyGear},
        {OAPI_KEY_K, false, &KORVAN3::KeySeats},
        {OAPI_KEY_J, false, &KORVAN3::KeyHyper},
        {OAPI_KEY_O, false, &KORVAN3::KeyNothing},
    };

    const bool shift = KEYDOWN(kstate, OAPI_KEY_LSHIFT) || KEYDOWN(kstate, OAPI_KEY_RSHIFT);
    const bool ctrl = KEYDOWN(kstate, OAPI_KEY_LCONTROL) || KEYDOWN(kstate, OAPI_KEY_RCONTROL);
    for (const KeyCommand& command : kCommands) {
        if (command.key != key) continue;
        if (command.guarded && (shift || ctrl)) break;
        return (this->*command.run)();
    }
    return ModifierBranch(key, shift, ctrl, ffdsState);
}

int KORVAN3::KeyGear() {
    mechanism::Toggle(gearState);
    return kConsumed;
}

int KORVAN3::KeySeats() {
    mechanism::Toggle(seatState);
    return kConsumed;
}

int KORVAN3::KeyHyper() {
    // Hyper mode changes only with the engine pod at neutral, and the shape
    // always heads for the mode: extended in hyper mode, retracted out of it.
    // Off neutral nothing changes, so the two never part.
    if (!AtNeutral(enginePosition)) {
        ShowMessage("Hyper mode needs the engine pod at rest");
        return kConsumed;
    }
    hyperMode = hyperMode == 0 ? 1 : 0;
    hyperAnimState = hyperMode == 1 ? mechanism::kMovingUp : mechanism::kMovingDown;
    return kConsumed;
}

int KORVAN3::KeyNothing() {
    return kConsumed;
}
