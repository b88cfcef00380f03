// The attachment points of another vessel, as the crew layer reads them:
// a crew-class vessel whose points (how many, their ids, their nine numbers,
// any doubles at all) come from the input stands in the airlock of a KORVAN3
// craft (the arrival scan), and another is docked to it when a member leaves
// (the docked-seat reading and the transfer). The first vessel's name comes
// from the input too. What the craft end up with must save and load again.
#include <cstring>

#include "FuzzSupport.h"
#include "OrbiterAPI.h"
#include "Orbitersdk.h"

namespace {

// Reads the input front to back; past its end every read gives zero.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    uint8_t Byte() { return pos < size ? data[pos++] : 0; }
    double Number() {
        double v = 0;
        uint8_t bytes[sizeof v] = {0};
        for (uint8_t& b : bytes) b = Byte();
        std::memcpy(&v, bytes, sizeof v);
        return v;
    }
    std::string Id() {
        const size_t n = Byte() % 24;
        std::string id;
        for (size_t i = 0; i < n; ++i) id += static_cast<char>(Byte());
        return id;
    }
};

Reader* g_points = nullptr;  // the input, for the vessels being set up

const size_t kMaxPoints = 12;  // per side

// A crew-class vessel with the input's points.
class PointsVessel : public VESSEL3 {
public:
    PointsVessel(OBJHANDLE h, int fmodel) : VESSEL3(h, fmodel) {}
    void clbkSetClassCaps(FILEHANDLE) override {
        SetEmptyMass(100);
        SetSize(1);
        if (!g_points) return;
        for (bool toParent : {true, false}) {
            const size_t count = g_points->Byte() % (kMaxPoints + 1);
            for (size_t i = 0; i < count; ++i) {
                const std::string id = g_points->Id();
                VECTOR3 v[3];
                for (VECTOR3& x : v) x = _V(g_points->Number(), g_points->Number(), g_points->Number());
                CreateAttachment(toParent, v[0], v[1], v[2], id.c_str(), false);
            }
        }
    }
};

VESSEL* PointsInit(OBJHANDLE h, int fmodel) { return new PointsVessel(h, fmodel); }
void PointsExit(VESSEL* v) { delete v; }

const char* const kScenario =
    "GRAVITY 0\n"
    "BEGIN_SHIPS\n"
    "KV1:KORVAN3\n"
    "  STATUS Flying\n"
    "  RPOS 0 100 0\n"
    "  UMMUCREW Capt-Ann-30-70-70\n"
    "  UMMUCREW Sci-Ben-41-66-82\n"
    "END\n"
    "END_SHIPS\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnterRoot();
    Reader points{data, size};
    g_points = &points;
    auto simulation = fuzz::NewSimulation();
    simulation->RegisterClass("UMmuPoints", PointsInit, PointsExit);
    sim::Error err;
    if (!simulation->LoadScenarioText(kScenario, "points.scn", err)) fuzz::Finding("the fixed scenario did not load", err.message);
    // In the airlock box: taken in (or not) by the arrival scan, which takes
    // the member's name from the vessel's.
    // Names reach the host as C strings: they end at a NUL.
    const std::string id = points.Id();
    const std::string name = id.substr(0, id.find('\0'));
    if (!simulation->Spawn(name, "UMmuPoints", sim::Vec3{0, 101, 1}, err)) {
        simulation->Spawn("UMmu_Pax-Walker", "UMmuPoints", sim::Vec3{0, 101, 1}, err);
    }
    for (int i = 0; i < 30; ++i) simulation->Step();
    // Docked: E sends the selected member across, reading the partner's points.
    simulation->Spawn("Partner", "UMmuPoints", sim::Vec3{0, 100, 30}, err);
    if (simulation->Exists("Partner")) simulation->Dock("KV1", "Partner", err);
    int result = 0;
    simulation->PressKey(OAPI_KEY_E, {}, result, err);
    for (int i = 0; i < 30; ++i) simulation->Step();
    fuzz::CheckSaveLoads(simulation);
    g_points = nullptr;
    return 0;
}
