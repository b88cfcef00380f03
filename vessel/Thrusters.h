// The craft's thrusters by index (creation order, which is also the host's
// thruster index) and their thrust limits as the class creates them. The
// limits live in one table, in the class set-up; hyper mode takes some of
// them away and gives them back from there.
#pragma once

namespace thrusters {

constexpr int kFfdsNull = 0;  // FFDS, follows the drive's level
constexpr int kFfds = 1;      // FFDS, pushes while ramping up
constexpr int kMain = 2;      // main pair: 2, 3
constexpr int kRetro = 4;     // retro pair: 4, 5
constexpr int kHover = 6;     // hover pair: 6, 7
constexpr int kCount = 22;    // the attitude thrusters follow, 8 to 21

// Maximum thrust of thruster `index` (0 to kCount - 1) as the class creates
// it, N; 0 for an index out of range.
double ClassMaxThrust(int index);

}  // namespace thrusters
