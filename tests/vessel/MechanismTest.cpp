#include <gtest/gtest.h>

#include "Mechanism.h"

namespace {

struct ToggleCase {
    int state, expected;
};

TEST(Mechanism, ToggleStartsUpFromRestAtZeroOrMovingDownElseDown) {
    const ToggleCase cases[] = {{0, 3}, {2, 3}, {1, 2}, {3, 2}, {4, 2}, {-1, 2}};
    for (const ToggleCase& c : cases) {
        int state = c.state;
        mechanism::Toggle(state);
        EXPECT_EQ(state, c.expected) << "from state " << c.state;
    }
}

struct StepCase {
    int state;
    double position, delta;
    int expectedState;
    double expectedPosition;
    bool moving;
};

TEST(Mechanism, StepMovesStopsAtTheEndAndRestsOneCallLater) {
    const StepCase cases[] = {
        {0, 0.0, 0.1, 0, 0.0, false},   // at rest: nothing
        {1, 1.0, 0.1, 1, 1.0, false},
        {1, 0.3, 0.1, 1, 0.3, false},   // rest keeps a loaded odd position
        {-2, 0.5, 0.1, -2, 0.5, false}, // unknown negative state: nothing
        {3, 0.0, 0.25, 3, 0.25, true},
        {3, 0.9, 0.25, 3, 1.0, true},   // held at the end, state still moving
        {3, 1.0, 0.25, 1, 1.0, true},   // the next call comes to rest
        {2, 1.0, 0.25, 2, 0.75, true},
        {2, 0.1, 0.25, 2, 0.0, true},
        {2, 0.0, 0.25, 0, 0.0, true},
        {2, -0.5, 0.25, 0, -0.5, true}, // below the range: rests where it is
        {3, 2.5, 0.25, 1, 2.5, true},   // above the range: rests where it is
        {4, 0.5, 0.25, 4, 0.75, true},  // above 3 moves like 3
        {7, 1.0, 0.25, 1, 1.0, true},
    };
    for (const StepCase& c : cases) {
        int state = c.state;
        double position = c.position;
        EXPECT_EQ(mechanism::Step(state, position, c.delta), c.moving) << "state " << c.state << " at " << c.position;
        EXPECT_EQ(state, c.expectedState) << "state " << c.state << " at " << c.position;
        EXPECT_DOUBLE_EQ(position, c.expectedPosition) << "state " << c.state << " at " << c.position;
    }
}

}  // namespace
