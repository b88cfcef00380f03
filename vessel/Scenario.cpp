// Scenario state: the vessel's six keyword lines, then the crew lines; on
// loading each line is shared among the keyword tests, the crew reader and
// the host's default reader.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Korvan3.h"

namespace {

// Value text formats of the lines; a value the text does not supply leaves
// its member unchanged.
const char kStateAndValue[] = "%d %0.4f";
const char kStateOnly[] = "%d ";
// Room for the longest value text: a state of at most 11 characters, a blank
// and a position of up to 309 integer digits with sign and four decimals.
// Positions are stored as read, so any double must be saved whole.
const size_t kValueTextSize = 11 + 1 + 1 + 309 + 1 + 4 + 1;

struct ScenarioLine {
    const char* keyword;
    int KORVAN3::*state;
    double KORVAN3::*value;  // null: the line holds only the state
};

// Saving order.
const ScenarioLine kSaveOrder[] = {
    {"GEAR", &KORVAN3::gearState, &KORVAN3::gearPosition},
    {"ENGINE", &KORVAN3::engineState, &KORVAN3::enginePosition},
    {"SEAT", &KORVAN3::seatState, &KORVAN3::seatPosition},
    {"BUBBLE", &KORVAN3::bubbleState, nullptr},
    {"FFDS", &KORVAN3::ffdsState, &KORVAN3::ffdsLevel},
    {"HYPER", &KORVAN3::hyperMode, nullptr},
};

// Reading order of the keyword tests.
const ScenarioLine* const kReadOrder[] = {&kSaveOrder[0], &kSaveOrder[1], &kSaveOrder[3],
                                          &kSaveOrder[4], &kSaveOrder[5], &kSaveOrder[2]};

char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// True when line begins with keyword, ignoring ASCII case over the keyword's length.
bool StartsWithKeyword(const char* line, const char* keyword) {
    for (; *keyword; ++line, ++keyword) {
        if (AsciiUpper(*line) != AsciiUpper(*keyword)) return false;
    }
    return true;
}

// A decimal integer after optional blanks (like %d); out of range values are
// held to the int range. Returns the text after it, or null when there is none.
const char* ReadInt(const char* text, int& out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text) return nullptr;
    if (value > INT_MAX) {
        out = INT_MAX;
    } else if (value < INT_MIN) {
        out = INT_MIN;
    } else {
        out = static_cast<int>(value);
    }
    return end;
}

// A number after optional blanks (like %lf). A value that is not a finite
// number (nan, inf, or beyond the double range) leaves out unchanged, like a
// missing one: it would spread into the motion and be saved back.
const char* ReadDouble(const char* text, double& out) {
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text) return nullptr;
    if (std::isfinite(value)) out = value;
    return end;
}

}  // namespace

void KORVAN3::clbkSaveState(FILEHANDLE scn) {
    SaveDefaultState(scn);
    char value[kValueTextSize];
    for (const ScenarioLine& line : kSaveOrder) {
        if (line.value) {
            std::snprintf(value, sizeof value, kStateAndValue, this->*line.state, this->*line.value);
        } else {
            std::snprintf(value, sizeof value, kStateOnly, this->*line.state);
        }
        oapiWriteScenario_string(scn, line.keyword, value);
    }
    crew.WriteCrewScenario(scn);
}

void KORVAN3::clbkLoadStateEx(FILEHANDLE scn, void* status) {
    char* line = nullptr;
    while (oapiReadScenario_nextline(scn, line)) {
        if (!line) continue;
        for (const ScenarioLine* keyword : kReadOrder) {
            if (!StartsWithKeyword(line, keyword->keyword)) continue;
            const char* rest = ReadInt(line + std::strlen(keyword->keyword), this->*keyword->state);
            if (rest && keyword->value) ReadDouble(rest, this->*keyword->value);
        }
        if (bubbleState == 1) crew.SetAirlockOpen(1);
        if (crew.ReadCrewScenarioLine(line) == 1) continue;
        SetAnimation(gearAnim, gearPosition);
        SetAnimation(seatAnim, seatPosition);
        ParseScenarioLineEx(line, status);
    }
    // The door follows the bubble as saved: a closed airlock stays closed.
    if (bubbleState == 0) crew.SetAirlockOpen(0);
    // The hyper shape is not saved: it stands where the mode puts it at rest,
    // and in hyper mode the pod rests at neutral (it cannot move while the
    // shape is out, nor the shape come in while the pod is off neutral).
    if (hyperMode == 1) {
        enginePosition = kEngineNeutral;
        engineMotion = 0;
    }
    if (hyperMode == 0 || hyperMode == 1) {
        hyperAnimState = hyperMode;
        hyperAnimPosition = hyperMode;
        SetAnimation(hyperAnim, hyperAnimPosition);
    }
}
