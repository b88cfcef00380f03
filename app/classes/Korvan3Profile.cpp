// The KORVAN3: its keys, the gauges of its gear, seats, engine pod, FFDS
// drive and hyper shape, its seats and crash limit, and its plot panels.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "classes/Profiles.h"

namespace app {

namespace {

// Vertical speed at touchdown beyond which the crew is lost, m/s.
constexpr double kCrashVerticalSpeed = -3.0;
// Seats aboard: the pilot's and four passengers'.
constexpr int kSeats = 5;

// The animations in the order the module creates them: engine pod, hyper
// shape, seats, four crew seats, gear.
constexpr int kPodAnimation = 0;
constexpr size_t kHyperShapeAnimation = 1;
constexpr int kSeatsAnimation = 2;
constexpr int kGearAnimation = 7;
// The FFDS drive's first thruster follows the drive's level.
constexpr int kFfdsLevelThruster = 0;

// A change of the hyper shape's position below this is a shape at rest.
constexpr double kAtRest = 1e-12;

// Written as the pilot presses them: "g" is the g key alone.
const std::vector<ClassKey> kKeys = {
    {"g", "landing gear up / down"},
    {"k", "seats in / out"},
    {"j", "hyper mode (pod at rest)"},
    {"Ctrl+F12", "FFDS drive on / off"},
    {"1 2", "next / previous member"},
    {"e", "EVA (docked: transfer)"},
    {"Esc", "eject the selected member"},
    {"d", "open / close airlock"},
    {"s", "crew information"},
    {"m", "add a crew member (input boxes)"},
    {"c", "EVA suit mesh \"mmu\""},
};

const std::vector<ClassPlotColumn> kPlotColumns = {
    {"pod", "Engine pod", "position (0.5 neutral)", "anim_states", kPodAnimation},
    {"hyper", "Hyper shape", "position", "anim_states", kHyperShapeAnimation},
    {"seats", "Seats", "position", "anim_states", kSeatsAnimation},
    {"gear", "Gear", "position", "anim_states", kGearAnimation},
    {"ffds", "FFDS level", "level", "thruster_levels", kFfdsLevelThruster},
};

// A moving part's state as the saved lines write it.
const char* MechanismState(int state) {
    switch (state) {
    case 0: return "at rest at 0";
    case 1: return "at rest at 1";
    case 2: return "moving to 0";
    case 3: return "moving to 1";
    default: return "moving to 1 (state above 3)";
    }
}

// "STATE POSITION" of a saved mechanism line.
bool ReadMechanism(const std::string& value, int& state, double& position) {
    return std::sscanf(value.c_str(), "%d %lf", &state, &position) == 2;
}

class Korvan3 : public ClassProfile {
public:
    const char* ClassName() const override { return "KORVAN3"; }
    const std::vector<ClassKey>& Keys() const override { return kKeys; }
    int Seats() const override { return kSeats; }
    double CrashVerticalSpeed() const override { return kCrashVerticalSpeed; }
    std::optional<size_t> FollowedAnimation() const override { return kHyperShapeAnimation; }
    const std::vector<ClassPlotColumn>& PlotColumns() const override { return kPlotColumns; }

    std::vector<GaugeReading> Gauges(const SavedLines& lines, const std::vector<double>& animStates,
                                     std::optional<double> before) const override {
        std::vector<GaugeReading> out;
        int hyperMode = -1;
        for (const auto& [keyword, value] : lines) {
            if (keyword == "HYPER") hyperMode = std::atoi(value.c_str());
            int s = 0;
            double p = 0;
            if (!ReadMechanism(value, s, p)) continue;
            if (keyword == "GEAR") out.push_back({"Gear", p, MechanismState(s)});
            if (keyword == "SEAT") out.push_back({"Seats", p, MechanismState(s)});
            if (keyword == "ENGINE") {
                out.push_back({"Engine pod", p,
                               p > 0.5 ? "swung by the main engine" : (p < 0.5 ? "swung by the retro engine" : "neutral")});
            }
            if (keyword == "FFDS") out.push_back({"FFDS", p, MechanismState(s)});
        }
        // The hyper shape's position is not among the saved lines.
        if (hyperMode >= 0 && animStates.size() > kHyperShapeAnimation) {
            const double shape = animStates[kHyperShapeAnimation];
            const bool moving = before && std::fabs(*before - shape) > kAtRest;
            const std::string text =
                std::string(moving ? (shape > *before ? "moving to 1" : "moving to 0") : "at rest") +
                "   HYPER mode " + (hyperMode ? "on" : "off");
            out.push_back({"Hyper shape", shape, text});
        }
        return out;
    }
};

}  // namespace

const ClassProfile& Korvan3Profile() {
    static const Korvan3 profile;
    return profile;
}

}  // namespace app
