// The motion's own accuracy table: a plain vessel's place after a day of
// low Earth orbit with every force on, at each frame step, against an
// integration of the same forces made here.
#pragma once

namespace bench {

// Prints "leo_day_error_m_<step>: metres" for the frame steps 0.02, 1, 10,
// 100, 1,000 and 2,000 s (the last: x100,000 at 50 frames a second).
void PrintLeoDayErrors();
// The same for the given frame steps alone (each a whole fraction of
// 2,000 s); false when a run failed.
bool PrintLeoDayErrors(const double* steps, int count);

}  // namespace bench
