// What korvan-sim knows of the vessel classes it flies, one profile per
// class: the keys its module answers, the gauges of its moving parts, its
// seats, its crash limit and the plot panels of its parts. A module reaches
// the host only through its callbacks, so these facts live here, once, for
// the cockpit's screen and help, `fly --help` and `plot` alike. A class
// without a profile of its own gets the plain one, which knows none of them.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace app {

struct ClassKey {
    const char* key;     // as the pilot presses it: "g" (the key alone), "Shift+E", "Ctrl+F12", "1 2"
    const char* action;  // what it does, short
};

// A plot panel of one part of the craft: one value of a packed trace column.
struct ClassPlotColumn {
    const char* name;   // as --columns takes it: "gear"
    const char* title;  // panel title
    const char* unit;   // y axis label
    const char* field;  // packed trace column: "anim_states", "thruster_levels"
    int index;          // the value's index in it
};

// One gauge of the cockpit: where a moving part stands (0..1) and what it does.
struct GaugeReading {
    std::string label;
    double position = 0;
    std::string text;
};

// A vessel's saved lines as the host writes them: keyword, value text.
using SavedLines = std::vector<std::pair<std::string, std::string>>;

class ClassProfile {
public:
    virtual ~ClassProfile() = default;

    // The class name vessels carry; "" for the plain profile.
    virtual const char* ClassName() const = 0;
    // The keys the class's module answers, in the order the help lists them.
    virtual const std::vector<ClassKey>& Keys() const = 0;
    // Seats aboard, for the free-seat count when no airlock point tells it;
    // 0 when not known.
    virtual int Seats() const = 0;
    // Touchdown faster than this (m/s, negative: down) is a crash; 0 when
    // the class has no such limit.
    virtual double CrashVerticalSpeed() const = 0;
    // The animation whose position no saved line tells, which the cockpit
    // follows from frame to frame to see whether it moves; nullopt: none.
    virtual std::optional<size_t> FollowedAnimation() const = 0;
    // The gauges of the vessel's moving parts, from its saved lines and its
    // animation states; `before`: the followed animation's position at the
    // drawing before (nullopt: not seen yet).
    virtual std::vector<GaugeReading> Gauges(const SavedLines& lines, const std::vector<double>& animStates,
                                             std::optional<double> before) const = 0;
    // Plot panels of the craft's parts, drawn only for vessels of the class.
    virtual const std::vector<ClassPlotColumn>& PlotColumns() const = 0;
};

// The profile of a class; the plain one for a class without its own.
const ClassProfile& ProfileOfClass(const std::string& className);

// Every class with a profile of its own, for the help and the plot columns.
const std::vector<const ClassProfile*>& KnownProfiles();

}  // namespace app
