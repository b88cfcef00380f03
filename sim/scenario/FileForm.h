// How a scenario file wrote what the host loaded from it: the texts, items
// and lines it reads but does not model, kept to be written back as read.
// A vessel keeps its own (VesselFileForm); the world keeps the lines
// around the ships block (ScenarioFileForm).
#pragma once

#include <string>
#include <vector>

#include "OrbiterAPI.h"

namespace sim {

// The texts and values of a landed vessel's place lines as read.
struct LandedForm {
    bool hasPos = false, hasHeading = false, hasAlt = false;
    double lon = 0, lat = 0, heading = 0, alt = 0;  // degrees, degrees, degrees, m
    std::string posText, headingText, altText;        // values as read
    // The AROT line (degrees; the simulator's angles in the body's turning
    // frame), and the attitude the vessel was set down with, in that frame.
    bool placed = false;  // set down by the file on a body
    bool hasArot = false;
    VECTOR3 arot = {{0, 0, 0}};
    MATRIX3 attitude = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
};

// What a vessel's block said beyond the vessel's state.
struct VesselFileForm {
    bool soliton = false;       // its scenario line is its name alone (class = name)
    bool atBase = false;        // landed on a pad of a base; baseText keeps the BASE value
    std::string baseText;
    // What the host reads but does not model, written back as read: whole
    // lines (keyword, value) and items of PRPLEVEL, THLEVEL and DOCKINFO that
    // name a resource, thruster or vessel the host does not have.
    std::vector<std::string> keptLines;
    std::vector<std::string> keptPropellantItems, keptThrusterItems, keptDockItems;
    std::string keptAttached;
    bool basePlaceGiven = false;    // POS or RPOS placed it, not the pad: saved with the BASE line
    VECTOR3 basePlace = {{0, 0, 0}};  // where it stood on the pad (its body's turning frame)

    // Where the pose came from, for placing the vessel in an assembly while a
    // file loads: the file gave it at this date (MJD), or gave none; given by
    // elements, poseRel is its place relative to its body at their epoch.
    // Outside a load every pose is the run's own (given, date 0).
    bool poseGiven = true;
    double poseDate = 0;
    bool poseAtEpoch = false;
    VECTOR3 poseRel = {{0, 0, 0}};  // m, global axes
    // The landed place as the file gave it, written back as read while the
    // vessel stands there (the same spot to a billionth of a degree).
    LandedForm landedRead;
};

// A line outside the ships block, kept for writing back with its own line end.
struct OutsideLine {
    enum Kind { Text, Gravity, Ships, Focus, Date, EnvironmentEnd } kind = Text;
    std::string text;
    std::string end = "\n";  // "\n", "\r\n", "\r" or "" for a last line without one
};

// The loaded file's own form.
struct ScenarioFileForm {
    std::vector<OutsideLine> outside;  // lines around the ships block
    std::string lineEnd = "\n";        // of the loaded file, for the lines the host writes
    bool byteOrderMark = false;        // the loaded file began with one: saved files do too
    std::string loadedFocus;           // vessel the file's focus block named
};

}  // namespace sim
