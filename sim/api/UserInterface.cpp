// What the user does and sees: keys, input boxes, the HUD's text and the
// debug line.
#include "api/UserInterface.h"

#include <cstring>

#include "world/World.h"

namespace sim {

namespace {
// The bit a vessel tests for a held key, as CrewStandIn does with kstate[held] & 0x80.
const unsigned char kKeyHeld = 0x80;
const size_t kKeyStateSize = 256;
const size_t kAnswerBufferSize = 256;  // at least; longer answers get room for themselves
}  // namespace

// Keeps the last call only. A null or empty text still counts as drawn, so it replaces an earlier
// text with nothing.
bool HudSketchpad::Text(int px, int py, const char* str, int len) {
    drawn = true;
    x = px;
    y = py;
    if (!str || len <= 0) {
        text.clear();
        return true;
    }
    // Stops at the terminator when len is too large: "AB" with len 5 gives two characters.
    size_t n = strnlen(str, static_cast<size_t>(len));
    text.assign(str, n);
    return true;
}

// Sends the focus vessel a press and then a release. The result reported is that of the press
// alone; the release's is dropped.
bool PressKey(World& w, int keyCode, const std::vector<int>& modifiers, int& result, std::string& error) {
    VesselRec* v = w.FocusVessel();
    if (!v) {
        error = "no vessel has the focus";
        return false;
    }
    if (keyCode < 0 || static_cast<size_t>(keyCode) >= kKeyStateSize) {
        error = "key code " + std::to_string(keyCode) + " is out of range";
        return false;
    }
    char kstate[kKeyStateSize] = {0};
    for (int m : modifiers) {
        if (m < 0 || static_cast<size_t>(m) >= kKeyStateSize) {
            error = "modifier key code " + std::to_string(m) + " is out of range";
            return false;
        }
        kstate[m] = static_cast<char>(kKeyHeld);
    }
    {
        CallGuard guard(w);
        result = v->v3 ? v->v3->clbkConsumeBufferedKey(static_cast<DWORD>(keyCode), true, kstate) : 0;
        // The press may have deleted the vessel or its interface, so both are looked at again
        // before the release.
        if (!v->deleted && v->v3) v->v3->clbkConsumeBufferedKey(static_cast<DWORD>(keyCode), false, kstate);
        // The modifiers held go first, so that Shift+E and E are told apart.
        std::string keyText;
        // Modifiers {42} with key 18 are reported as "42+18".
        for (int m : modifiers) keyText += std::to_string(m) + "+";
        w.Emit("key", v->name, keyText + std::to_string(keyCode), result);
    }
    w.CheckDebugLine();
    return true;
}

bool AnswerInputBox(World& w, const std::string& text, bool& accepted, std::string& error) {
    if (!w.ui.inputBox.open) {
        error = "no input box is open";
        return false;
    }
    // A copy, because the callback may open another box and so overwrite the shared state while
    // this answer is still being handled.
    InputBoxState box = w.ui.inputBox;
    // The callback gets a writable, terminated copy.
    std::vector<char> buffer(text.size() + 1 > kAnswerBufferSize ? text.size() + 1 : kAnswerBufferSize, '\0');
    // The buffer is zero-filled and longer than the text, so the terminator is already there: 300
    // characters get 301 bytes, 5 get 256.
    std::memcpy(buffer.data(), text.data(), text.size());
    {
        CallGuard guard(w);
        // The box is named to its callback by its serial. Without a callback the answer is not
        // accepted and the box stays open.
        accepted = box.callback && box.callback(reinterpret_cast<void*>(box.serial), buffer.data(), box.userData);
        // A box that the callback opened meanwhile stays open.
        if (accepted && w.ui.inputBox.open && w.ui.inputBox.serial == box.serial) w.ui.inputBox.open = false;
        VesselRec* f = w.FocusVessel();
        w.Emit("input", f ? f->name : std::string(), text, accepted ? 1 : 0);
    }
    w.CheckDebugLine();
    return true;
}

bool EscapeInputBox(World& w, std::string& error) {
    if (!w.ui.inputBox.open) {
        error = "no input box is open";
        return false;
    }
    // Only the open flag changes and the callback is not called; the title stays readable for the
    // event below.
    w.ui.inputBox.open = false;
    VesselRec* f = w.FocusVessel();
    w.Emit("escape", f ? f->name : std::string(), w.ui.inputBox.title);
    return true;
}

}  // namespace sim

// One box at a time: a new box replaces the open one.
void oapiOpenInputBox(const char* title, InputBoxClbk Clbk, const char* buf, int vislen, void* usrdata) {
    sim::World* w = sim::CurrentWorld();
    if (!w) return;
    sim::InputBoxState& box = w->ui.inputBox;
    box.open = true;
    box.title = title ? title : "";
    box.initial = buf ? buf : "";
    box.visibleLength = vislen;
    box.callback = Clbk;
    box.userData = usrdata;
    // Lets AnswerInputBox tell a replaced box from the one it answered: if the callback of box 4
    // opens box 5, the serials differ and 5 stays open.
    ++box.serial;
    sim::VesselRec* f = w->FocusVessel();
    w->Emit("input-box", f ? f->name : std::string(), box.title);
}

char* oapiDebugString() {
    // Without a current world the caller still gets a writable buffer of the size that
    // oapiDebugStringSize reports.
    static char detached[sim::UserInterfaceState::kDebugSize];
    sim::World* w = sim::CurrentWorld();
    return w ? w->ui.debugLine : detached;
}

size_t oapiDebugStringSize() { return sim::UserInterfaceState::kDebugSize; }
