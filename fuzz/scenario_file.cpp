// Whole scenario files, any bytes: loading either refuses with a message or
// gives a state that saves, loads again and saves the very same text.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnterRoot();
    fuzz::CheckRoundTrip(fuzz::Text(data, size));
    return 0;
}
