// Whole scenario files, any bytes: loading either refuses with a message or
// gives a state that, after a few frames, saves to a text that loads again
// and saves the same state.
#include "FuzzSupport.h"

// Frames run before saving: enough for values that poison the motion to show.
const int kFrames = 3;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnterRoot();
    fuzz::CheckRoundTrip(fuzz::Text(data, size), kFrames);
    return 0;
}
