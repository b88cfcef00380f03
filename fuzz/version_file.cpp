// The crew add-on's version file, meshes/UMmu/ver.dtf: any bytes give a
// version that is a number (or -1 for no file), and a vessel set up with it
// warns without reading past its texts.
#include <cmath>
#include <fstream>

#include "CrewModuleReset.h"
#include "FuzzSupport.h"
#include "InstallCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnterRoot();
    {
        std::ofstream out("meshes/UMmu/ver.dtf", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    ResetCrewModule();
    const float version = crew::ReadAddonVersion();
    if (std::isnan(version)) fuzz::Finding("the version read as NaN", fuzz::Text(data, size));

    // The warnings of a vessel that read this version, over their 20 s.
    ResetCrewModule();
    auto simulation = fuzz::NewSimulation();
    sim::Error err;
    if (!simulation->LoadScenarioText("BEGIN_SHIPS\nKV1:KORVAN3\n  STATUS Landed\nEND\nEND_SHIPS\n", "v.scn", err)) {
        fuzz::Finding("the fixed scenario did not load", err.message);
    }
    simulation->SetDt(2.5);
    for (int i = 0; i < 10; ++i) simulation->Step();
    return 0;
}
