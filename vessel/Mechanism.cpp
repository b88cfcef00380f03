/*
 * Keeps no data itself: reverses or advances the caller's state and position.
 */
#include "Mechanism.h"

namespace mechanism {

void Toggle(int& state) {
    state = (state == kRestAtZero || state == kMovingDown) ? kMovingUp : kMovingDown;
}

bool Step(int& state, double& position, double delta) {
    if (state < kMovingDown) return false;
    if (state == kMovingDown) {
        if (position > 0.0) {
            position -= delta;
            // From 0.1, a delta of 0.25 lands on exactly 0, which StepEnginePod compares against
            // before moving the pod.
            if (position < 0.0) position = 0.0;
        } else {
            state = kRestAtZero;
        }
    } else {
        if (position < 1.0) {
            position += delta;
            if (position > 1.0) position = 1.0;
        } else {
            state = kRestAtOne;
        }
    }
    return true;
}

}  // namespace mechanism
