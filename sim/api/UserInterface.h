// What the user sees and answers: the focus vessel's HUD, the debug line
// and the input box, and the keys and answers the user gives
// (UserInterface.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Orbitersdk.h"

namespace sim {

class World;

// Records the Text calls of one HUD drawing.
class HudSketchpad : public oapi::Sketchpad {
public:
    bool Text(int x, int y, const char* str, int len) override;
    void Clear() { drawn = false; }
    bool drawn = false;
    int x = 0, y = 0;
    std::string text;  // of the last Text call
};

struct InputBoxState {
    bool open = false;
    std::string title;
    std::string initial;
    int visibleLength = 0;
    InputBoxClbk callback = nullptr;
    void* userData = nullptr;
    uintptr_t serial = 0;  // grows with every box opened
};

// The user interface's state of one world.
struct UserInterfaceState {
    HudSketchpad hud;
    std::string lastHudText;
    int baseHudCalls = 0;  // calls of the default VESSEL3::clbkDrawHUD

    static const size_t kDebugSize = 256;
    char debugLine[kDebugSize] = {0};
    char lastDebugLine[kDebugSize] = {0};

    InputBoxState inputBox;
};

// Keys and input boxes.
bool PressKey(World& w, int keyCode, const std::vector<int>& modifiers, int& result, std::string& error);
bool AnswerInputBox(World& w, const std::string& text, bool& accepted, std::string& error);
bool EscapeInputBox(World& w, std::string& error);

}  // namespace sim
