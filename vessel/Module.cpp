// The module's entry points: the host creates and destroys KORVAN3 objects
// through them and reads the module's date and version.
#include <new>

#include "Korvan3.h"
#include "ModuleEntry.h"

DLLCLBK VESSEL* ovcInit(OBJHANDLE hVessel, int flightModel) {
    return new (std::nothrow) KORVAN3(hVessel, flightModel);
}

DLLCLBK void ovcExit(VESSEL* vessel) {
    delete vessel;  // null is ignored; the virtual destructor releases the KORVAN3 object
}

DLLCLBK const char* ModuleDate() {
    return KORVAN_MODULE_DATE;
}

// Asks the host once; later calls return the kept value.
DLLCLBK int GetModuleVersion() {
    static const int version = Date2Int(KORVAN_MODULE_VERSION_DATE);
    return version;
}
