// The key tables of the classes the cockpit knows.
#include "ClassKeys.h"

namespace app {

namespace {

// Vertical speed at touchdown beyond which the KORVAN3's crew is lost, m/s.
constexpr double kKorvan3CrashVerticalSpeed = -3.0;

const std::vector<ClassFacts>& Classes() {
    static const std::vector<ClassFacts> classes = {
        {"KORVAN3",
         {
             {"G", "landing gear up / down"},
             {"K", "seats in / out"},
             {"J", "hyper mode (pod at rest)"},
             {"Ctrl+F12", "FFDS drive on / off"},
             {"1 2", "next / previous member"},
             {"E", "EVA (docked: transfer)"},
             {"Esc", "eject the selected member"},
             {"D", "open / close airlock"},
             {"S", "crew information"},
             {"M", "add a crew member (input boxes)"},
             {"C", "EVA suit mesh \"mmu\""},
         },
         kKorvan3CrashVerticalSpeed},
    };
    return classes;
}

}  // namespace

const ClassFacts* FactsOfClass(const std::string& className) {
    for (const ClassFacts& c : Classes()) {
        if (className == c.className) return &c;
    }
    return nullptr;
}

const std::vector<ClassFacts>& KnownClasses() { return Classes(); }

}  // namespace app
