// Data that all vessels of the module share, held in one place for the whole
// time the module is loaded. The host calls the module on one thread only,
// which is what lets this go unguarded.
#pragma once

#include "AirlockPort.h"
#include "HandoverRecord.h"
#include "IdentityCatalogue.h"

namespace crew {

struct CrewModuleData {
    AirlockPort airlockPortTable[kAirlockPortCount];
    int nextPortIndex;          // the port the next InitCrew takes; held at 99
    int portsHandedOut;         // ports bound to a vessel so far, up to 100
    CrewIdentityCatalogue catalogue;
    char evaMeshName[kEvaMeshNameSize];  // mesh chosen by the last SelectEvaMesh
    float addonVersion;         // 0 until the version file gave a number
    HandoverRecord handover;    // the record last written or read
};

CrewModuleData& Module();

}  // namespace crew
