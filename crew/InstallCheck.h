// The crew add-on's installation: its version file and the warnings that
// tell the user when the add-on is missing or outdated.
#pragma once

class CrewManager;

namespace crew {

// Seconds for which a vessel warns about the add-on after its set-up.
const double kWarningPeriod = 20.0;
// The add-on version the crew layer is written for.
const float kRequiredAddonVersion = 2.0f;

// The add-on's version from "meshes\UMmu\ver.dtf" (kept once it is read as a
// non-zero number), or -1 when the file cannot be opened.
float ReadAddonVersion();

// The installation warnings of a manager that is not ready, or whose warning
// period still runs (ShowInstallWarnings: every other frame shows nothing).
void ShowWarnings(CrewManager& crew, const char* addonName);

}  // namespace crew
