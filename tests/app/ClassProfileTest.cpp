// The class profiles against the module they describe: the built KORVAN3
// module is loaded, each part the profile names is moved through the module
// itself, and the value the profile reads for it must be the one that moves.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "classes/ClassProfile.h"
#include "korvan/Simulation.h"
#include "script/Script.h"
#include "TempFolder.h"

namespace app {
namespace {

constexpr double kDt = 0.1;  // s
constexpr int kFramesToMove = 5;

// A KORVAN3 of the built module, alone in a flat world without gravity.
class LoadedKorvan3 {
public:
    LoadedKorvan3() : root_(PrepareRoot(folder_)), sim_(MakeOptions()) {
        sim::Error err;
        sim_.SetGravity(0);
        loaded_ = sim_.Spawn("KV1", "KORVAN3", sim::Vec3{0, 100, 0}, err) && sim_.SetFocus("KV1", err);
        error_ = err.message;
        // The first frame sets what the module sets once (the pilot's seat).
        sim_.Step();
    }
    bool Loaded() const { return loaded_; }
    const std::string& Error() const { return error_; }
    sim::Simulation& Sim() { return sim_; }
    sim::VesselInfo Info() {
        sim::VesselInfo info;
        EXPECT_TRUE(sim_.Info("KV1", info));
        return info;
    }
    // Presses a key written as scripts write it; the module's answer.
    int Press(const std::string& key) {
        int code = 0, result = -1;
        std::vector<int> modifiers;
        std::string parseError;
        EXPECT_TRUE(ParseKey(key, code, modifiers, parseError)) << key << ": " << parseError;
        sim::Error err;
        EXPECT_TRUE(sim_.PressKey(code, modifiers, result, err)) << key << ": " << err.message;
        return result;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) sim_.Step();
    }

private:
    // The crew add-on installed, as the runner's working folder has it.
    static bool PrepareRoot(const TempFolder& folder) {
        sim::Error err;
        const bool done = sim::PrepareDefaultRoot(folder.Path(), err);
        EXPECT_TRUE(done) << err.message;
        return done;
    }
    static sim::Options MakeOptions() {
        sim::Options o;
        o.dt = kDt;
        return o;
    }
    TempFolder folder_{"korvan-profile"};
    bool root_;
    sim::Simulation sim_;
    bool loaded_ = false;
    std::string error_;
};

// The value of a plot column in the host's view of the vessel.
std::optional<double> ValueOf(const ClassPlotColumn& c, const sim::VesselInfo& info) {
    const std::string field = c.field;
    const std::vector<double>* values = field == "anim_states"       ? &info.animStates
                                        : field == "thruster_levels" ? &info.thrusterLevel
                                                                     : nullptr;
    if (!values || c.index < 0 || static_cast<size_t>(c.index) >= values->size()) return std::nullopt;
    return (*values)[static_cast<size_t>(c.index)];
}

const ClassPlotColumn* Column(const ClassProfile& profile, const std::string& name) {
    for (const ClassPlotColumn& c : profile.PlotColumns()) {
        if (name == c.name) return &c;
    }
    return nullptr;
}

TEST(ClassProfile, KnownClassesByNameAndThePlainProfileForOthers) {
    ASSERT_EQ(KnownProfiles().size(), 1u);
    EXPECT_EQ(&ProfileOfClass("KORVAN3"), KnownProfiles().front());
    EXPECT_STREQ(ProfileOfClass("KORVAN3").ClassName(), "KORVAN3");
    for (const char* other : {"Relay", "korvan3", "UMmu", ""}) {
        const ClassProfile& plain = ProfileOfClass(other);
        EXPECT_STREQ(plain.ClassName(), "") << other;
        EXPECT_TRUE(plain.Keys().empty()) << other;
        EXPECT_TRUE(plain.PlotColumns().empty()) << other;
        EXPECT_EQ(plain.Seats(), 0) << other;
        EXPECT_EQ(plain.CrashVerticalSpeed(), 0) << other;
        EXPECT_FALSE(plain.FollowedAnimation()) << other;
        // Saved lines that a KORVAN3 would write make no gauges of another class.
        EXPECT_TRUE(plain.Gauges({{"GEAR", "0 1"}, {"HYPER", "0"}}, {0, 0.5}, 0.5).empty()) << other;
    }
}

// Each part's plot column is the value the module moves when the part is
// worked, and no other part's column moves with it.
TEST(ClassProfile, Korvan3PlotColumnsAreThePartsTheModuleMoves) {
    const ClassProfile& profile = ProfileOfClass("KORVAN3");
    struct Case {
        const char* column;
        const char* key;    // pressed to work the part, or
        const char* group;  // a thruster group fired at full level
    };
    const Case cases[] = {
        {"gear", "G", nullptr},       {"seats", "K", nullptr},          {"hyper", "J", nullptr},
        {"ffds", "ctrl+F12", nullptr}, {"pod", nullptr, "main"},
    };
    std::set<std::string> covered;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        LoadedKorvan3 vessel;
        ASSERT_TRUE(vessel.Loaded()) << vessel.Error();
        const ClassPlotColumn* column = Column(profile, c.column);
        ASSERT_NE(column, nullptr);
        covered.insert(c.column);
        const sim::VesselInfo before = vessel.Info();
        if (c.key) {
            EXPECT_EQ(vessel.Press(c.key), 1) << "the module takes " << c.key;
        }
        if (c.group) {
            sim::Error err;
            ASSERT_TRUE(vessel.Sim().SetGroupLevel("KV1", c.group, 1.0, err)) << err.message;
        }
        vessel.Steps(kFramesToMove);
        const sim::VesselInfo after = vessel.Info();
        for (const ClassPlotColumn& other : profile.PlotColumns()) {
            const std::optional<double> was = ValueOf(other, before), is = ValueOf(other, after);
            ASSERT_TRUE(was && is) << other.name << ": the module has no " << other.field << " " << other.index;
            if (&other == column) {
                EXPECT_GT(std::fabs(*is - *was), 0.05) << other.name << " moves";
            } else {
                EXPECT_EQ(*is, *was) << other.name << " stays";
            }
        }
    }
    EXPECT_EQ(covered.size(), profile.PlotColumns().size()) << "every column is worked";
    // The cockpit follows the hyper shape, the one part no saved line tells.
    ASSERT_TRUE(profile.FollowedAnimation());
    EXPECT_EQ(static_cast<int>(*profile.FollowedAnimation()), Column(profile, "hyper")->index);
}

// The gauges read the lines the module saves, and the hyper shape from the
// followed animation, moving or at rest.
TEST(ClassProfile, Korvan3GaugesReadTheModulesSavedLines) {
    const ClassProfile& profile = ProfileOfClass("KORVAN3");
    LoadedKorvan3 vessel;
    ASSERT_TRUE(vessel.Loaded()) << vessel.Error();
    std::vector<std::pair<std::string, std::string>> lines;
    ASSERT_TRUE(vessel.Sim().SavedLines("KV1", lines));
    std::set<std::string> labels;
    for (const GaugeReading& g : profile.Gauges(lines, vessel.Info().animStates, std::nullopt)) labels.insert(g.label);
    EXPECT_EQ(labels, (std::set<std::string>{"Gear", "Seats", "Engine pod", "FFDS", "Hyper shape"}));

    const double shapeBefore = vessel.Info().animStates.at(*profile.FollowedAnimation());
    EXPECT_EQ(vessel.Press("J"), 1);
    vessel.Steps(1);
    ASSERT_TRUE(vessel.Sim().SavedLines("KV1", lines));
    const std::vector<GaugeReading> gauges = profile.Gauges(lines, vessel.Info().animStates, shapeBefore);
    ASSERT_FALSE(gauges.empty());
    EXPECT_EQ(gauges.back().label, "Hyper shape");
    EXPECT_EQ(gauges.back().text, "moving to 1   HYPER mode on");
}

// The crash limit the cockpit warns of is the module's: a touchdown a little
// slower survives, a little faster kills the crew.
TEST(ClassProfile, Korvan3CrashLimitIsTheModules) {
    const double limit = ProfileOfClass("KORVAN3").CrashVerticalSpeed();
    ASSERT_LT(limit, 0);
    const struct {
        double verticalSpeed;  // m/s
        bool crash;
    } cases[] = {{limit + 0.2, false}, {limit - 0.2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.verticalSpeed);
        LoadedKorvan3 vessel;
        ASSERT_TRUE(vessel.Loaded()) << vessel.Error();
        sim::Error err;
        // Just above the ground (the touchdown points stand 1.2345 m below the centre).
        ASSERT_TRUE(vessel.Sim().Move("KV1", sim::Vec3{0, 1.3, 0}, err)) << err.message;
        ASSERT_TRUE(vessel.Sim().SetVelocity("KV1", sim::Vec3{0, c.verticalSpeed, 0}, err)) << err.message;
        vessel.Steps(2);
        ASSERT_TRUE(vessel.Info().groundContact);
        EXPECT_EQ(vessel.Sim().LastHudText().find("Crash") != std::string::npos, c.crash) << vessel.Sim().LastHudText();
    }
}

// What a pilot can see of the vessel: its message line, an open input box,
// its saved lines, animations, meshes and thrust.
std::string Seen(LoadedKorvan3& vessel) {
    std::vector<std::pair<std::string, std::string>> lines;
    EXPECT_TRUE(vessel.Sim().SavedLines("KV1", lines));
    const sim::VesselInfo info = vessel.Info();
    std::string seen = vessel.Sim().LastHudText() + "\n" + vessel.Sim().InputBoxTitle() + "\n";
    for (const auto& [keyword, value] : lines) seen += keyword + " " + value + "\n";
    for (double a : info.animStates) seen += std::to_string(a) + " ";
    for (char m : info.meshVisible) seen += m ? '1' : '0';
    for (double t : info.thrusterLevel) seen += " " + std::to_string(t);
    return seen;
}

// The seats the profile counts are the seats the module gives its crew, and
// the module answers every key the profile lists: it takes the key, or it
// does something the pilot sees (M opens its input boxes and lets the key
// through).
TEST(ClassProfile, Korvan3SeatsAndKeysAreTheModules) {
    const ClassProfile& profile = ProfileOfClass("KORVAN3");
    {
        LoadedKorvan3 vessel;
        ASSERT_TRUE(vessel.Loaded()) << vessel.Error();
        std::optional<double> freeSeats;
        for (const sim::AttachmentInfo& a : vessel.Info().attachments) {
            if (!a.toParent && a.id == "UMmu") freeSeats = a.rot.z;
        }
        ASSERT_TRUE(freeSeats) << "the module publishes its airlock point";
        EXPECT_EQ(*freeSeats, profile.Seats()) << "an empty craft has every seat free";
    }
    LoadedKorvan3 idle;
    ASSERT_TRUE(idle.Loaded()) << idle.Error();
    idle.Steps(1);
    const std::string untouched = Seen(idle);
    for (const ClassKey& k : profile.Keys()) {
        // "1 2": the first of the keys written together.
        std::string key = k.key;
        key = key.substr(0, key.find(' '));
        LoadedKorvan3 vessel;
        ASSERT_TRUE(vessel.Loaded()) << vessel.Error();
        const bool consumed = vessel.Press(key) == 1;
        vessel.Steps(1);
        EXPECT_TRUE(consumed || Seen(vessel) != untouched)
            << k.key << " (" << k.action << "): the module neither takes the key nor does anything";
    }
}

}  // namespace
}  // namespace app
