// The two hand-over record files, config/UMmutmp.cfg (EVA, ejection) and
// config/UMmutmpT.cfg (transfer): any bytes, read by the host's decoder, by
// the crew layer's reader, by a new stand-in crew vessel and by a craft that
// takes in an arriving transfer vessel.
#include <cstring>
#include <fstream>

#include "FuzzSupport.h"
#include "HandoverRecord.h"
#include "korvan/CrewHandover.h"
#include "OrbiterAPI.h"

namespace {

void WriteBytes(const char* path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// A craft with a crew and another one docked to it, to send a member across.
const char* const kScenario =
    "GRAVITY 0\n"
    "BEGIN_SHIPS\n"
    "KV1:KORVAN3\n"
    "  STATUS Flying\n"
    "  RPOS 0 100 0\n"
    "  UMMUCREW Capt-Ann-30-70-70\n"
    "END\n"
    "KV2:KORVAN3\n"
    "  STATUS Flying\n"
    "  RPOS 0 100 12\n"
    "END\n"
    "END_SHIPS\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnterRoot();
    sim::HandoverFields fields;
    if (sim::DecodeHandoverRecord(data, size, fields) && size != sim::kHandoverRecordSize) {
        fuzz::Finding("a record of the wrong size decoded", fuzz::Text(data, size));
    }
    if (size >= static_cast<size_t>(crew::kHandoverRecordSize)) {
        crew::HandoverRecord record;
        crew::DecodeHandoverRecord(data, record);
        if (std::memchr(record.name, 0, sizeof record.name) == nullptr ||
            std::memchr(record.mesh, 0, sizeof record.mesh) == nullptr) {
            fuzz::Finding("a decoded text field is not terminated", fuzz::Text(data, size));
        }
    }

    WriteBytes("config/UMmutmp.cfg", data, size);
    auto simulation = fuzz::NewSimulation();
    sim::Error err;
    if (!simulation->LoadScenarioText(kScenario, "h.scn", err)) fuzz::Finding("the fixed scenario did not load", err.message);
    // A stand-in crew vessel reads the EVA record as it is created.
    simulation->Spawn("Walker", "UMmu", sim::Vec3{50, 100, 0}, err);
    // A transfer from KV1 to KV2, whose record is then replaced: KV2's next
    // scan reads it as the member arriving.
    if (!simulation->Dock("KV1", "KV2", err)) fuzz::Finding("the craft did not dock", err.message);
    int result = 0;
    simulation->PressKey(OAPI_KEY_E, {}, result, err);
    WriteBytes("config/UMmutmpT.cfg", data, size);
    for (int i = 0; i < 60; ++i) simulation->Step();
    fuzz::CheckSaveLoads(simulation);
    return 0;
}
