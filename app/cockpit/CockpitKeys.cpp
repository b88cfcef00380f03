// The cockpit's key table: which terminal keys go to the vessel, with which
// modifiers, and which ones the cockpit keeps for itself.
//
// A terminal reports Shift only through the character it sends (a capital
// letter, a shifted digit's symbol) and Ctrl only for letters (control
// characters); xterm-compatible terminals also report Shift, Ctrl and both
// with the function keys. It reports no key releases and no right-hand
// modifiers. What it cannot send is sent with a typed `key` line (`:`).
#include <curses.h>

#include "Cockpit.h"

namespace app {

namespace {

constexpr int kCtrlC = 3;
constexpr int kCtrlH = 8;
constexpr int kTab = 9;
constexpr int kLineFeed = 10;
constexpr int kReturn = 13;
constexpr int kEscape = 27;
constexpr int kDelete = 127;
constexpr int kFunctionKeys = 12;
// xterm's numbering of function keys with modifiers, as in its terminfo:
// F13..F24 Shift, F25..F36 Ctrl, F37..F48 Shift+Ctrl.
const char* const kFunctionModifiers[] = {"", "shift+", "ctrl+", "shift+ctrl+"};

// The digits' shifted symbols on a US keyboard, digit 0 first.
const char kShiftedDigits[] = ")!@#$%^&*(";

KeyMeaning Vessel(const std::string& key) { return KeyMeaning{Control::VesselKey, key}; }
KeyMeaning Cockpit(Control control) { return KeyMeaning{control, std::string()}; }

}  // namespace

KeyMeaning TranslateTerminalKey(int code) {
    if (code >= 'a' && code <= 'z') return Vessel(std::string(1, static_cast<char>(code - 'a' + 'A')));
    if (code >= 'A' && code <= 'Z') return Vessel("shift+" + std::string(1, static_cast<char>(code)));
    if (code >= '0' && code <= '9') return Vessel(std::string(1, static_cast<char>(code)));
    for (int d = 0; d < 10; ++d) {
        if (code == kShiftedDigits[d]) return Vessel("shift+" + std::to_string(d));
    }
    switch (code) {
    case kCtrlC:
        return Cockpit(Control::Quit);
    case kTab:
        return Cockpit(Control::NextFocus);
    case KEY_BTAB:
        return Cockpit(Control::PreviousFocus);
    case kEscape:
        return Vessel("Esc");
    case ' ':
        return Cockpit(Control::Pause);
    case '>':
        return Cockpit(Control::Faster);
    case '<':
        return Cockpit(Control::Slower);
    case '+':
    case '=':
        return Cockpit(Control::MainUp);
    case '-':
        return Cockpit(Control::MainDown);
    case KEY_PPAGE:
        return Cockpit(Control::HoverUp);
    case KEY_NPAGE:
        return Cockpit(Control::HoverDown);
    case kDelete:
    case KEY_BACKSPACE:
    case KEY_DC:
        return Cockpit(Control::CutEngines);
    case ':':
        return Cockpit(Control::Prompt);
    case '?':
        return Cockpit(Control::Help);
    default:
        break;
    }
    // Ctrl with a letter, but for the ones that are Tab, Enter and Backspace
    // themselves (and Ctrl+C, which quits).
    if (code >= 1 && code <= 26 && code != kCtrlH && code != kLineFeed && code != kReturn) {
        return Vessel("ctrl+" + std::string(1, static_cast<char>('A' + code - 1)));
    }
    for (int m = 0; m < 4; ++m) {
        const int first = KEY_F(1 + m * kFunctionKeys);
        if (code >= first && code < first + kFunctionKeys) {
            return Vessel(std::string(kFunctionModifiers[m]) + "F" + std::to_string(code - first + 1));
        }
    }
    return Cockpit(Control::None);
}

std::vector<std::string> KeyHelp(bool full) {
    if (!full) {
        return {"To the vessel: a-z, A-Z (Shift), Ctrl+letter, 0-9, ! @ ... (Shift+digit), Esc, F1-F12 (+Shift/Ctrl)",
                "Space pause  < > x1/x10/x100  + - main/retro  PgUp PgDn hover  Bksp cut  Tab focus  : line  ? help"};
    }
    return {
        "To the focus vessel, as the simulator sends them:",
        "  a..z            the letter key            A..Z (with Shift)   Shift+letter",
        "  0..9            the digit key             ! @ # ... ( )       Shift+digit (US layout)",
        "  Esc             Esc (alone; a sequence the terminal does not name is dropped)",
        "  Ctrl+letter     Ctrl+letter, but for Ctrl+C, Ctrl+H, Ctrl+I, Ctrl+J, Ctrl+M",
        "  F1..F12         function keys; with Shift, Ctrl or both where the terminal reports them",
        "  anything else   type it: ':' then e.g. key shift+ctrl+F12, key rctrl+G, key ctrl+1",
        "Cockpit:",
        "  Space pause/resume    < > slower/faster (x1, x10, x100)",
        "  + - main engines up/down (below zero: retro)   PgUp PgDn hover   Backspace/Delete cut all",
        "  Tab / Shift+Tab focus on the next/previous vessel",
        "  :  a korvan-sim script line (key, thrust, focus, input, spawn, expect ...)   Esc cancels",
        "  ?  this help      Ctrl+C quit",
        "Input boxes open as a dialog: type the answer, Enter sends it, Esc closes the box.",
    };
}

}  // namespace app
