// The four-state mechanism shared by the landing gear, the seats, the hyper
// shape and the FFDS drive: a state and a position (or level) from 0 to 1.
#pragma once

namespace mechanism {

const int kRestAtZero = 0;
const int kRestAtOne = 1;
const int kMovingDown = 2;  // toward 0
const int kMovingUp = 3;    // toward 1; a loaded value above 3 moves like it

// A command: start toward 1 from rest at 0 or while moving down, otherwise
// start toward 0.
void Toggle(int& state);

// One step of travel by delta (>= 0). Moves only in states 2 and above; the
// state goes to rest in the call after the position has reached its end.
// Returns true when the mechanism was moving, i.e. its animation is to be set.
bool Step(int& state, double& position, double delta);

}  // namespace mechanism
