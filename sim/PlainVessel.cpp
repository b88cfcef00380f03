// A vessel of a class the host has no module for: it flies like any vessel
// and keeps the lines of its class, which the host cannot read, so that they
// come back unchanged and in their place when the scenario is saved.
#include "scenario/Scenario.h"
#include "world/World.h"

namespace sim {

namespace {

class PlainVessel : public VESSEL3 {
public:
    PlainVessel(OBJHANDLE h, int fmodel) : VESSEL3(h, fmodel) {}

    void clbkLoadStateEx(FILEHANDLE scn, void* status) override {
        char* line = nullptr;
        while (oapiReadScenario_nextline(scn, line)) {
            if (IsHostLine(line)) {
                if (hostLinesAt_ < 0) hostLinesAt_ = static_cast<int>(classLines_.size());
                ParseScenarioLineEx(line, status);
            } else {
                classLines_.push_back(line);
            }
        }
    }

    // The host's lines stand where the first of them stood (first if none did).
    void clbkSaveState(FILEHANDLE scn) override {
        const size_t at = hostLinesAt_ < 0 ? 0 : static_cast<size_t>(hostLinesAt_);
        for (size_t i = 0; i <= classLines_.size(); ++i) {
            if (i == at) SaveDefaultState(scn);
            if (i < classLines_.size()) WriteScenarioLine(scn, classLines_[i]);
        }
    }

private:
    std::vector<std::string> classLines_;
    int hostLinesAt_ = -1;
};

VESSEL* PlainInit(OBJHANDLE h, int fmodel) { return new PlainVessel(h, fmodel); }
void PlainExit(VESSEL* v) { delete v; }

}  // namespace

VesselClass PlainVesselClass() { return VesselClass{PlainInit, PlainExit, true}; }

}  // namespace sim
