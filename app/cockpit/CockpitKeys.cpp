// The cockpit's key table: which terminal keys go to the vessel, with which
// modifiers, and which ones the cockpit keeps for itself.
//
// A terminal reports Shift only through the character it sends (a capital
// letter, a shifted digit's symbol) and Ctrl only for letters (control
// characters); xterm-compatible terminals also report Shift, Ctrl and both
// with the function keys. It reports no key releases and no right-hand
// modifiers. What it cannot send is sent with a typed `key` line (`:`).
#include <curses.h>

#include <algorithm>
#include <cstring>

#include "classes/ClassProfile.h"
#include "cockpit/Cockpit.h"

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

// Keys of the numeric keypad when the terminal reports them as cursor and
// editing keys (NumLock off, or a terminal that sends those): 8 is Up...
struct KeypadAlias {
    int code;
    char key;
};
const KeypadAlias kKeypadAliases[] = {
    {KEY_UP, '8'}, {KEY_DOWN, '2'}, {KEY_LEFT, '4'}, {KEY_RIGHT, '6'}, {KEY_B2, '5'},
    {KEY_A1, '7'}, {KEY_A3, '9'},   {KEY_C1, '1'},   {KEY_C3, '3'},
};

// The attitude thruster groups of the keypad and of the letter layout.
struct GroupKey {
    char key;
    const char* group;
};
const GroupKey kKeypadRotation[] = {
    {'8', "pitchdown"}, {'2', "pitchup"}, {'4', "yawleft"}, {'6', "yawright"}, {'7', "bankleft"}, {'9', "bankright"},
};
const GroupKey kKeypadTranslation[] = {
    {'8', "up"}, {'2', "down"}, {'4', "left"}, {'6', "right"}, {'9', "forward"}, {'3', "back"},
};
const GroupKey kLetterLayout[] = {
    {'i', "pitchdown"}, {'k', "pitchup"}, {'j', "yawleft"}, {'l', "yawright"}, {'u', "bankleft"}, {'o', "bankright"},
    {'w', "forward"},   {'s', "back"},    {'a', "left"},    {'d', "right"},    {'r', "up"},       {'f', "down"},
};

template <size_t N>
const char* GroupOf(const GroupKey (&table)[N], char key) {
    for (const GroupKey& g : table) {
        if (g.key == key) return g.group;
    }
    return nullptr;
}

// Most columns the help overlay is laid out in.
constexpr size_t kHelpColumns = 3;

// One key and what it does, for the help.
struct HelpEntry {
    std::string key, text;
};

// Short enough for two columns of an 80-column terminal.
const HelpEntry kVesselKeyRules[] = {
    {"a-z 0-9", "the key"},
    {"A-Z ! @ ..", "Shift + letter / digit"},
    {"Ctrl+a-z", "Ctrl + it (not C H I J M)"},
    {"F1-F12 Esc", "the key (+Shift, Ctrl)"},
    {": key ...", "any other key"},
};

const HelpEntry kCockpitKeys[] = {
    {"Space", "pause / resume"},
    {"< >", "time x1 ... x100000"},
    {"+ -", "main 10% (then retro)"},
    {"Alt+ + -", "main 1%"},
    {"PgUp PgDn", "hover 10% (Shift: 1%)"},
    {"Bksp Del", "all engines to 0"},
    {"kp 8 2", "pitch down / up"},
    {"kp 4 6", "yaw left / right"},
    {"kp 7 9", "bank left / right"},
    {"kp 5", "kill rotation on / off"},
    {"Alt+p r", "hold pro-/retrograde"},
    {"Alt+n m", "hold normal/antinormal"},
    {"Alt+o i", "hold radial out / in"},
    {"Alt+l k", "hold level, kill rot."},
    {"Alt+v a", "hover hold: vspeed/alt"},
    {"kp /", "translate: 8 2 up/down, 4 6 left/right, 9 3 fwd/back"},
    {"`", "letters: i k j l u o rotate, w s a d r f move, h kill"},
    {"Tab", "next vessel (Shift: back)"},
    {";", "next target: a nearby vessel or a body"},
    {"[ ]", "event log back / forward"},
    {":", "a script line"},
    {"?", "this help; Ctrl+C quits"},
};

std::string Entry(const HelpEntry& e, size_t keyWidth) {
    return e.key + std::string(keyWidth > e.key.size() ? keyWidth - e.key.size() : 1, ' ') + e.text;
}

}  // namespace

namespace {

// The autopilots' letters, with Alt.
struct AutopilotKey {
    char letter;
    AttitudeHold hold;
};
const AutopilotKey kAutopilotKeys[] = {
    {'p', AttitudeHold::Prograde},  {'r', AttitudeHold::Retrograde}, {'n', AttitudeHold::Normal},
    {'m', AttitudeHold::Antinormal}, {'o', AttitudeHold::RadialOut},  {'i', AttitudeHold::RadialIn},
    {'l', AttitudeHold::Level},      {'k', AttitudeHold::KillRotation},
};
// The hover hold's: vertical speed, altitude.
const char kHoverSpeedLetter = 'v';
const char kHoverAltitudeLetter = 'a';

}  // namespace

AttitudeHold AutopilotOfKey(char letter) {
    for (const AutopilotKey& k : kAutopilotKeys) {
        if (k.letter == letter) return k.hold;
    }
    return AttitudeHold::None;
}

namespace {
bool IsAutopilotLetter(int code) {
    return code == kHoverSpeedLetter || code == kHoverAltitudeLetter ||
           (code > 0 && code < 128 && AutopilotOfKey(static_cast<char>(code)) != AttitudeHold::None);
}
}  // namespace

KeyMeaning TranslateTerminalKey(int code, bool alt) {
    if (alt) {
        if (IsAutopilotLetter(code)) return KeyMeaning{Control::Autopilot, std::string(1, static_cast<char>(code))};
        if (code == '+' || code == '=') return Cockpit(Control::MainUpFine);
        if (code == '-') return Cockpit(Control::MainDownFine);
        if (code == KEY_PPAGE) return Cockpit(Control::HoverUpFine);
        if (code == KEY_NPAGE) return Cockpit(Control::HoverDownFine);
        return Cockpit(Control::None);
    }
    if (code >= kKeypadCodeBase && code < kKeypadCodeBase + static_cast<int>(std::strlen(kKeypadKeys))) {
        const char key = kKeypadKeys[code - kKeypadCodeBase];
        // The keypad's + and - are the throttle's, as on the main keys.
        if (key == '+') return Cockpit(Control::MainUp);
        if (key == '-') return Cockpit(Control::MainDown);
        return KeyMeaning{Control::Keypad, std::string(1, key)};
    }
    for (const KeypadAlias& k : kKeypadAliases) {
        if (code == k.code) return KeyMeaning{Control::Keypad, std::string(1, k.key)};
    }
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
    case KEY_SPREVIOUS:
        return Cockpit(Control::HoverUpFine);
    case KEY_SNEXT:
        return Cockpit(Control::HoverDownFine);
    case kDelete:
    case KEY_BACKSPACE:
    case KEY_DC:
        return Cockpit(Control::CutEngines);
    case ';':
        return Cockpit(Control::NextTarget);
    case '[':
        return Cockpit(Control::OlderEvents);
    case ']':
        return Cockpit(Control::NewerEvents);
    case '`':
        return Cockpit(Control::RcsLetters);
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

const char* KeypadGroup(char key, bool translation) {
    return translation ? GroupOf(kKeypadTranslation, key) : GroupOf(kKeypadRotation, key);
}

const char* LetterGroup(char letter) { return GroupOf(kLetterLayout, letter); }

std::vector<std::string> Fold(const std::vector<std::string>& words, int width, const std::string& indent,
                              const std::string& separator) {
    std::vector<std::string> lines;
    std::string line;
    const size_t limit = width > 0 ? static_cast<size_t>(width) : std::string::npos;
    for (const std::string& word : words) {
        if (word.empty()) continue;
        const bool first = line.empty() && lines.empty();
        const std::string start = line.empty() ? (first ? std::string() : indent) : line + separator;
        if (!line.empty() && start.size() + word.size() > limit) {
            lines.push_back(line);
            line = indent + word;
        } else {
            line = start + word;
        }
        // A word longer than the whole width is cut into pieces.
        while (line.size() > limit) {
            lines.push_back(line.substr(0, limit));
            line = indent + line.substr(limit);
            if (line.size() <= indent.size()) line.clear();
        }
    }
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}

std::vector<std::string> KeyLine(int width) {
    return Fold({"Space pause", "< > x1..x100000", "+ - main (Alt 1%)", "PgUp PgDn hover (Shift 1%)", "Bksp cut",
                 "keypad attitude", "Alt+p r n m o i l k v a autopilots", "` letters RCS", "Tab focus", "; target",
                 "[ ] events", ": line", "? help"},
                width, "", "  ");
}

std::vector<std::string> HelpOverlay(const std::string& focusClass, int width, int height) {
    // Sections of (key, text) entries; an entry's text folds by words under
    // itself, after its section's key column.
    struct Section {
        std::string title;
        std::vector<HelpEntry> entries;
    };
    std::vector<Section> sections;
    if (const std::vector<ClassKey>& keys = ProfileOfClass(focusClass).Keys(); !keys.empty()) {
        Section own{focusClass + " (the focus vessel):", {}};
        for (const ClassKey& k : keys) own.entries.push_back({k.key, k.action});
        sections.push_back(own);
    }
    sections.push_back({"Cockpit:", std::vector<HelpEntry>(std::begin(kCockpitKeys), std::end(kCockpitKeys))});
    sections.push_back(
        {"To the vessel:", std::vector<HelpEntry>(std::begin(kVesselKeyRules), std::end(kVesselKeyRules))});
    auto layOut = [&](size_t columnWidth) {
        std::vector<std::string> lines;
        for (const Section& section : sections) {
            lines.push_back(section.title.substr(0, columnWidth));
            size_t keyWidth = 0;
            for (const HelpEntry& e : section.entries) keyWidth = std::max(keyWidth, e.key.size() + 2);
            const std::string indent(keyWidth + 1, ' ');
            for (const HelpEntry& e : section.entries) {
                std::vector<std::string> words = {" " + e.key + std::string(keyWidth - e.key.size(), ' ')};
                size_t at = 0;
                while (at < e.text.size()) {
                    size_t end = e.text.find(' ', at);
                    if (end == std::string::npos) end = e.text.size();
                    words.push_back(e.text.substr(at, end - at));
                    at = end + 1;
                }
                // The key and the first word go together.
                words[0] += words.size() > 1 ? words[1] : std::string();
                if (words.size() > 1) words.erase(words.begin() + 1);
                for (const std::string& l : Fold(words, static_cast<int>(columnWidth), indent, " ")) {
                    lines.push_back(l);
                }
            }
        }
        return lines;
    };
    // As many columns as the rows need, each as wide as the room allows; on
    // a small terminal the rules for the vessel's other keys (the last
    // section) make room in two columns before a third narrows them all.
    const size_t rows = static_cast<size_t>(std::max(1, height));
    const size_t gap = 2;
    const std::vector<Section> all = sections;
    std::vector<Section> fewer = all;
    fewer.pop_back();
    const struct {
        const std::vector<Section>* sections;
        size_t columns;
    } layouts[] = {{&all, 1}, {&all, 2}, {&fewer, 1}, {&fewer, 2}, {&all, kHelpColumns}};
    std::vector<std::string> out;
    for (const auto& layout : layouts) {
        sections = *layout.sections;
        const size_t columns = layout.columns;
        const size_t columnWidth = (static_cast<size_t>(std::max(width, 1)) - gap * (columns - 1)) / columns;
        const std::vector<std::string> lines = layOut(columnWidth);
        const size_t perColumn = (lines.size() + columns - 1) / columns;
        out.assign(perColumn, std::string());
        for (size_t i = 0; i < lines.size(); ++i) {
            std::string& line = out[i % perColumn];
            const size_t column = i / perColumn;
            if (column > 0) line.resize(column * (columnWidth + gap), ' ');
            line += lines[i];
        }
        if (perColumn <= rows) break;
    }
    if (out.size() > rows) out.resize(rows);
    return out;
}

std::vector<std::string> KeyHelpText() {
    std::vector<std::string> out;
    auto section = [&](const std::string& title, const std::vector<HelpEntry>& list) {
        size_t keyWidth = 0;
        for (const HelpEntry& e : list) keyWidth = std::max(keyWidth, e.key.size() + 2);
        out.push_back(title);
        for (const HelpEntry& e : list) out.push_back("  " + Entry(e, keyWidth));
    };
    for (const ClassProfile* c : KnownProfiles()) {
        std::vector<HelpEntry> keys;
        for (const ClassKey& k : c->Keys()) keys.push_back({k.key, k.action});
        section(std::string("Keys of a ") + c->ClassName() + " at the focus:", keys);
    }
    section("Keys of the cockpit:", std::vector<HelpEntry>(std::begin(kCockpitKeys), std::end(kCockpitKeys)));
    section("Other keys go to the focus vessel as the simulator sends them:",
            std::vector<HelpEntry>(std::begin(kVesselKeyRules), std::end(kVesselKeyRules)));
    out.push_back("Input boxes open as a dialog: type the answer, Enter sends it, Esc closes the box.");
    out.push_back("A crew member outside (Tab to her): on the ground w / s walk faster / slower (then back),");
    out.push_back("  a / d turn her left / right, x stops her; off the ground her jet pack flies on the keypad in");
    out.push_back("  translation (kp /: 8 2 up/down, 4 6 left/right, 9 3 forward/back) or the letters after `.");
    out.push_back("Autopilots (Alt with a letter; the same again lets go): p r prograde/retrograde, n m orbit");
    out.push_back("  normal/antinormal, o i radial out/in, l level, k kill rotation; v a hover hold on vertical");
    out.push_back("  speed / altitude, whose target PgUp PgDn move.");
    return out;
}

}  // namespace app
