// The motion's own accuracy table: a plain vessel's place after a day of
// low Earth orbit with every force on, at each frame step, against an
// integration of the same forces made here.
#pragma once

namespace bench {

// Prints "leo_day_error_m_<step>: metres" for the frame steps 0.02, 1, 10,
// 100 and 1,000 s.
void PrintLeoDayErrors();

}  // namespace bench
