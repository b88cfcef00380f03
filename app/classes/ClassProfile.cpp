// Looking up a class's profile, and the plain profile of every other class.
#include "classes/ClassProfile.h"

#include "classes/Profiles.h"

namespace app {

namespace {

// A class korvan-sim knows nothing of: no keys, gauges, seats or panels.
class PlainProfile : public ClassProfile {
public:
    const char* ClassName() const override { return ""; }
    const std::vector<ClassKey>& Keys() const override {
        static const std::vector<ClassKey> none;
        return none;
    }
    int Seats() const override { return 0; }
    double CrashVerticalSpeed() const override { return 0; }
    std::optional<size_t> FollowedAnimation() const override { return std::nullopt; }
    std::vector<GaugeReading> Gauges(const SavedLines&, const std::vector<double>&,
                                     std::optional<double>) const override {
        return {};
    }
    const std::vector<ClassPlotColumn>& PlotColumns() const override {
        static const std::vector<ClassPlotColumn> none;
        return none;
    }
};

}  // namespace

const std::vector<const ClassProfile*>& KnownProfiles() {
    static const std::vector<const ClassProfile*> profiles = {&Korvan3Profile()};
    return profiles;
}

const ClassProfile& ProfileOfClass(const std::string& className) {
    for (const ClassProfile* p : KnownProfiles()) {
        if (className == p->ClassName()) return *p;
    }
    static const PlainProfile plain;
    return plain;
}

}  // namespace app
