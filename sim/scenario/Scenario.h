// Scenario files: loading a file's vessels into the world and saving the
// world (Scenario.cpp, ScenarioLines.cpp).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "OrbiterAPI.h"

namespace sim {

class World;
struct VesselRec;

// What the host's reader collects from a vessel's scenario lines; applied
// once the vessel has read its whole block.
struct ScenarioItem {
    int port = 0, otherPort = 0;  // DOCKINFO: ports; ATTACHED: our index, the parent's
    std::string name;             // the other vessel
    std::string text;             // the item as read
    int line = 0;
};

struct ScenarioState {
    std::string source;  // file name for messages
    int line = 0;        // line number of the line being read
    bool landed = false;
    std::string body;    // STATUS body, "" for the flat world
    bool hasRpos = false, hasRvel = false, hasElements = false, hasPos = false, hasHeading = false, hasAlt = false;
    bool hasVrot = false, hasArot = false;
    VECTOR3 rpos = {{0, 0, 0}}, rvel = {{0, 0, 0}}, arot = {{0, 0, 0}}, vrot = {{0, 0, 0}};
    double elements[7] = {0, 0, 0, 0, 0, 0, 0};  // a e i Ω ϖ L (degrees) epoch
    int elementsLine = 0;
    double lon = 0, lat = 0, heading = 0, alt = 0;  // degrees, degrees, degrees, m
    std::string posText, headingText, altText;     // values as read
    std::string base;                              // BASE value, "" none
    std::vector<std::pair<int, double>> propellantLevels;  // index, fraction
    std::vector<std::string> propellantItems;              // the same items as read
    std::vector<std::pair<int, double>> thrusterLevels;
    std::vector<std::string> thrusterItems;
    bool hasFuel = false, hasEngineMain = false, hasEngineHover = false;
    double fuel = 0, engineMain = 0, engineHover = 0;
    std::string fuelText, engineMainText, engineHoverText;
    std::vector<ScenarioItem> docks;
    bool hasAttached = false;
    ScenarioItem attached;
    std::vector<std::string> kept;  // whole lines read, not modelled
    std::string error;   // first bad host line, with file and line
};

// Scenario files (Scenario.cpp). Loading adds the file's vessels to the
// world and replaces its outside lines; on an error nothing is added.
bool LoadScenario(World& w, const std::string& text, const std::string& source, std::string& error);
std::string SaveScenario(World& w);
// One line of a vessel's block: keyword, value, and the text written.
struct VesselLine {
    std::string keyword, value, text;
};
void SaveVesselLines(World& w, VesselRec& v, std::vector<VesselLine>& lines);
// Lines the host reads itself (by keyword); the plain vessel hands them over
// and keeps every other line.
bool IsHostLine(const char* line);
// Writes a whole line as it stands.
void WriteScenarioLine(FILEHANDLE scn, const std::string& text);
// Sets a new vessel from what the host's reader collected; false with a
// message naming file and line when the state cannot be.
bool ApplyScenarioState(World& w, VesselRec& v, const ScenarioState& st, std::string& error);
bool ReadTextFile(const std::string& path, std::string& text, std::string& error);
bool WriteTextFile(const std::string& path, const std::string& text, std::string& error);

// Shortest number text (at most maxPrecision digits) that reads back to x.
std::string FormatNumber(double x, int maxPrecision = 17);

}  // namespace sim
