// The arrival candidates: one walk over the host's vessel list per frame
// finds the vessels whose class makes them crew or transfer vessels, and
// every port that scans in that frame visits only those. With up to 100
// ports each scanning every 0.25 s, a frame at 1,000 vessels has some eight
// scans; without the list each of them would ask every vessel for its class.
//
// Why a scan over the list finds the same vessel as a walk over all vessels:
// the list holds, in list order, exactly the vessels the walk would not skip
// at its class test, and the scan applies every test of the walk, the class
// test included, to each of them. That holds while the host's vessel list is
// the one the list was built from. The host appends a new vessel at the end
// of its list and takes a deleted one out, keeping the order of the rest; so
// the list is built anew
// - at the first scan of every frame (NoteFrame tells the frames apart);
// - whenever this module creates or deletes a vessel (EVA, ejection,
//   transfer, arrival) or resets a port;
// - whenever the vessel count or the last vessel differs from the build's:
//   a vessel created by anyone is last in the list until it is deleted, and a
//   deletion without a creation changes the count;
// - and when a listed vessel is no longer found at its index (a scan then
//   walks every vessel, as if there were no list).
//
// Why the list cannot make a scan use a vessel that is gone: it keeps no
// interface pointer, only handles, and a handle is only compared until the
// scan has read it again from the host's list at the vessel's index, in the
// same scan. A vessel used by a scan is therefore one the host lists at that
// moment, exactly as in a walk over all vessels; its interface is asked
// anew. A handle of a deleted vessel can at most fail that comparison.
#include "CrewModule.h"
#include "CrewText.h"

namespace crew {
namespace {

void Build(ArrivalCandidates& list) {
    const DWORD count = oapiGetVesselCount();
    list.count = 0;
    list.walkFrom = count;
    for (DWORD i = 0; i < count; ++i) {
        const OBJHANDLE handle = oapiGetVesselByIndex(i);
        if (CrewClassVessel(handle) == nullptr) continue;
        if (list.count == kArrivalCandidateCapacity) {
            list.walkFrom = i;
            break;
        }
        list.entries[list.count].handle = handle;
        list.entries[list.count].index = i;
        ++list.count;
    }
    list.vesselCount = count;
    list.lastVessel = count > 0 ? oapiGetVesselByIndex(count - 1) : nullptr;
    list.builtInFrame = Module().frame;
    list.built = true;
}

}  // namespace


const ArrivalCandidates& CurrentArrivalCandidates() {
    ArrivalCandidates& list = Module().arrivalCandidates;
    const DWORD count = oapiGetVesselCount();
    if (!list.built || list.builtInFrame != Module().frame || list.vesselCount != count ||
        (count > 0 && oapiGetVesselByIndex(count - 1) != list.lastVessel)) {
        Build(list);
    }
    return list;
}

void ForgetArrivalCandidates() { Module().arrivalCandidates.built = false; }

}  // namespace crew
