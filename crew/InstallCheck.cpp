// The crew add-on's version and the warnings on the host's debug line: a
// crew layer that never became ready says so in every frame; a missing or
// outdated add-on is announced for 20 s after the vessel's set-up.
#include "InstallCheck.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CrewInternal.h"
#include "Platform.h"

namespace crew {
namespace {

const char* const kVersionFile = "meshes\\UMmu\\ver.dtf";
// The host's debug line is a buffer of 256 characters, terminator included.
const size_t kDebugLineSize = 256;
const int kVersionLineMax = 13;  // characters of the first line that are read

// The debug line alternates over this cycle of the system clock: the
// add-on-required message first, the other one for the rest.
const double kMessageCycle = 15.0;         // s
const double kRequiredPhase = 10.0;        // s
// In the last seconds the message blinks, shown for part of each second.
const double kBlinkStart = 5.0;            // s remaining
const double kBlinkShownFraction = 0.75;

const char* const kNotInitialisedFormat = "%s ERROR UMMU 2.0 not properly initialised in your code.";
const char* const kAddonRequiredFormat =
    "%s require \"Universal MMU\" ver 2.0 or higher. Download at <add-on site> (%0.0f)";
const char* const kOutdatedFormat = "Your version of UMMU is outdated (%0.0f)";
const char* const kPromotionFormat = "UMMU 2.0 will push this addon one step further. (%0.0f)";
const char* const kReminderFormat = "Don't Miss Universal MMU 2.0 for Orbiter (UMMU) (%0.0f)";

void ClearDebugLine() {
    char* line = oapiDebugString();
    if (line != nullptr) line[0] = '\0';
}

// Writes one count-down message; the seconds are printed as the host's
// single-precision figure rounds them.
void ShowCountDown(const char* format, double remaining) {
    char* line = oapiDebugString();
    if (line == nullptr) return;
    snprintf(line, kDebugLineSize, format, static_cast<double>(static_cast<float>(remaining)));
}

// The not-initialised warning is the same text in every frame, shown by
// every craft past the port limit: formatted once per add-on name, and
// written only when the line holds something else (most frames it holds
// this text already).
void ShowNotInitialised(const char* addonName) {
    char* line = oapiDebugString();
    const size_t size = kDebugLineSize;
    if (line == nullptr) return;
    static char formattedFor[64] = "";
    static char text[kDebugLineSize] = "";
    static size_t length = 0;  // of text, terminator included
    static bool formatted = false;
    if (!formatted || strcmp(formattedFor, addonName) != 0) {
        const int written = snprintf(text, sizeof text, kNotInitialisedFormat, addonName);
        if (written < 0 || written >= static_cast<int>(sizeof text) || strlen(addonName) >= sizeof formattedFor) {
            // Too long to keep: formatted into the line itself, as every time.
            formatted = false;
            snprintf(line, size, kNotInitialisedFormat, addonName);
            return;
        }
        snprintf(formattedFor, sizeof formattedFor, "%s", addonName);
        length = static_cast<size_t>(written) + 1;
        formatted = true;
    }
    if (memcmp(line, text, length) != 0) memcpy(line, text, length);
}

void ShowAddonRequired(const char* addonName, double remaining) {
    char* line = oapiDebugString();
    if (line == nullptr) return;
    snprintf(line, kDebugLineSize, kAddonRequiredFormat, addonName,
             static_cast<double>(static_cast<float>(remaining)));
}

}  // namespace

float ReadAddonVersion() {
    CrewModuleData& module = Module();
    if (module.addonVersion != 0.0f) return module.addonVersion;
    FILE* file = platform::OpenFile(kVersionFile, "r");
    if (file == nullptr) return -1.0f;
    char line[kVersionLineMax + 1] = "";
    if (fgets(line, sizeof line, file) == nullptr) line[0] = '\0';
    fclose(file);
    // Whatever the line holds, the figure must fit a float: a number beyond
    // its range counts as the largest version, a "nan" as no number.
    double version = atof(line);
    if (version != version) version = 0.0;
    if (version > FLT_MAX) version = FLT_MAX;
    if (version < -FLT_MAX) version = -FLT_MAX;
    module.addonVersion = static_cast<float>(version);
    return module.addonVersion;
}

void ShowWarnings(CrewManager& crew, const char* addonName) {
    if (addonName == nullptr) addonName = "";
    if (!IsReady(crew)) {
        ShowNotInitialised(addonName);
        return;
    }
    const double now = oapiGetSysTime();
    const double remaining = crew.warningDeadline - now;
    if (remaining > kBlinkStart) {
        if (fmod(now, kMessageCycle) < kRequiredPhase) {
            ShowAddonRequired(addonName, remaining);
        } else {
            ShowCountDown(crew.addonOutdated == 1 ? kOutdatedFormat : kPromotionFormat, remaining);
        }
    } else if (now - floor(now) < kBlinkShownFraction) {
        ShowCountDown(crew.addonOutdated == 1 ? kOutdatedFormat : kReminderFormat, remaining);
    } else {
        ClearDebugLine();
    }
    if (crew.warningDeadline < now) {
        ClearDebugLine();
        crew.warningDeadline = -1.0;
    }
}

}  // namespace crew
