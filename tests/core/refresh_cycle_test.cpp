/*
 * Checks RefreshCycle one tick at a time, with no clock or window: each test builds a regulator
 * state, passes it in with a minimum step and reads back the demand, the output, the position and
 * the returned percent. The state is changed in place, so repeated calls on one state play out a
 * whole travel. The cases fix when a movement starts, goes on, turns round and ends, what forcing
 * overrides, and what happens at the end stops and at the limits of the integer range.
 */
#include "core/regulator.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace regulation;

namespace {

constexpr std::int32_t Int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t Int32Min = std::numeric_limits<std::int32_t>::min();

enum class Output { Idle, Open, Close };

// Folds the two output flags into one value. The expectation does not end the test, so a state
// with both flags set is reported as a failure and then read as Open.
Output output(const TRegulatorState& s) {
    EXPECT_FALSE(s.Opening && s.Closing);
    return s.Opening ? Output::Open : s.Closing ? Output::Close : Output::Idle;
}

// At most one output flag is set, so each test starts from a consistent state. The default
// position, 250 of 500 steps, leaves room to move either way.
TRegulatorState with(std::int32_t outLevel, Output current, std::uint16_t position = 250) {
    TRegulatorState s;
    s.Direction = 1;
    s.OutLevel = outLevel;
    s.Opening = current == Output::Open;
    s.Closing = current == Output::Close;
    s.Position = position;
    return s;
}

} // namespace

// One tick from a given demand and output, without forcing.
TEST(RefreshCycle, OneTickDecidesTheOutput) {
    struct Case {
        const char* name;
        // The threshold is five times korak, and starting from rest takes a demand strictly beyond
        // it: with 10, a demand of 50 is held and 51 starts opening.
        std::int32_t korak, outLevel;
        Output before;
        std::int32_t outLevelAfter;
        Output after;
        int positionChange;
        // Whole percent, rounded down: one step up gives 251 / 5 = 50, one step down 249 / 5 = 49.
        int percent; // of the position after the tick, from 250
    } cases[] = {
        {"demand at the threshold is held", 10, 50, Output::Idle, 50, Output::Idle, 0, 50},
        {"demand above the threshold starts opening", 10, 51, Output::Idle, 50, Output::Open, 1,
         50},
        {"negative demand at the threshold is held", 10, -50, Output::Idle, -50, Output::Idle, 0,
         50},
        {"below the negative threshold starts closing", 10, -51, Output::Idle, -50, Output::Close,
         -1, 49},
        {"opening goes on below the threshold", 10, 1, Output::Open, 0, Output::Open, 1, 50},
        {"closing goes on below the threshold", 10, -1, Output::Close, 0, Output::Close, -1, 49},
        {"opening ends once the demand is used up", 10, 0, Output::Open, 0, Output::Idle, 0, 50},
        {"sign change beyond the threshold turns round", 10, -60, Output::Open, -59, Output::Close,
         -1, 49},
        {"sign change within the threshold stops", 10, -30, Output::Open, -30, Output::Idle, 0, 50},
        {"no minimum step opens at once", 0, 1, Output::Idle, 0, Output::Open, 1, 50},
        {"no minimum step closes at once", 0, -1, Output::Idle, 0, Output::Close, -1, 49},
        {"no minimum step and no demand is idle", 0, 0, Output::Idle, 0, Output::Idle, 0, 50},
        {"minimum step of one percent", 1, 6, Output::Idle, 5, Output::Open, 1, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRegulatorState s = with(c.outLevel, c.before);
        const int percent = RefreshCycle(s, c.korak);
        EXPECT_EQ(s.OutLevel, c.outLevelAfter);
        EXPECT_EQ(output(s), c.after);
        EXPECT_EQ(s.Position, 250 + c.positionChange);
        EXPECT_EQ(percent, c.percent);
    }
}

// The threshold matters only for the start. The first tick takes 51 to 50, no longer above the
// threshold, yet opening goes on until the 51st tick takes the last step.
TEST(RefreshCycle, IssuesAStartedDemandToTheEnd) {
    TRegulatorState s = with(51, Output::Idle, 0);
    for (int tick = 1; tick <= 51; ++tick) {
        RefreshCycle(s, 10);
        ASSERT_EQ(output(s), Output::Open) << "tick " << tick;
    }
    EXPECT_EQ(s.OutLevel, 0);
    // With no demand left this tick only switches the output off; the position stays at 51, and 51
    // / 5 gives 10.
    EXPECT_EQ(RefreshCycle(s, 10), 10);
    EXPECT_EQ(output(s), Output::Idle);
    EXPECT_EQ(s.Position, 51);
}

TEST(RefreshCycle, ForcingDrivesWithoutBreakAndLeavesTheDemand) {
    struct Case {
        bool forceOpen;
        std::int32_t outLevel;
        Output before, expected;
        std::uint16_t endStop;
    } cases[] = {{true, 0, Output::Idle, Output::Open, TravelSteps},
                 {true, -400, Output::Idle, Output::Open, TravelSteps},
                 {true, -400, Output::Close, Output::Open, TravelSteps},
                 {false, 0, Output::Idle, Output::Close, 0},
                 {false, 400, Output::Idle, Output::Close, 0},
                 {false, 400, Output::Open, Output::Close, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.outLevel << (c.before == Output::Idle ? "" : ", moving"));
        TRegulatorState s = with(c.outLevel, c.before);
        s.ForceOpen = c.forceOpen;
        s.ForceClose = !c.forceOpen;
        // From 250 either end stop is reached after 250 ticks; the rest show that the output stays
        // on at the stop.
        for (int tick = 0; tick < 600; ++tick) {
            RefreshCycle(s, 10);
            ASSERT_EQ(output(s), c.expected);
        }
        EXPECT_EQ(s.OutLevel, c.outLevel);
        EXPECT_EQ(s.Position, c.endStop);
    }
}

// One step a tick: the full travel, closed to open, takes 500 ticks.
TEST(RefreshCycle, FullTravelTakesFiveHundredTicks) {
    TRegulatorState s = with(0, Output::Idle, 0);
    s.ForceOpen = true;
    // Runs 499 ticks, so the call after the loop is the 500th.
    for (int tick = 1; tick < 500; ++tick)
        RefreshCycle(s, 10);
    EXPECT_EQ(s.Position, 499);
    EXPECT_EQ(RefreshCycle(s, 10), 100);
    EXPECT_EQ(s.Position, 500);
}

TEST(RefreshCycle, EndStopsHoldThePositionButNotTheCount) {
    TRegulatorState s = with(10, Output::Open, TravelSteps);
    EXPECT_EQ(RefreshCycle(s, 10), 100);
    EXPECT_EQ(s.Position, TravelSteps);
    // The demand is used up even though the valve can't move further, so a movement against the
    // stop still comes to an end.
    EXPECT_EQ(s.OutLevel, 9);

    s = with(-10, Output::Close, 0);
    EXPECT_EQ(RefreshCycle(s, 10), 0);
    EXPECT_EQ(s.Position, 0);
    EXPECT_EQ(s.OutLevel, -9);
}

TEST(RefreshCycle, PercentIsPositionDivFive) {
    const struct {
        std::uint16_t position;
        int percent;
    } cases[] = {{0, 0}, {4, 0}, {5, 1}, {499, 99}, {500, 100}};
    for (const auto& c : cases) {
        // No demand and no output, so the tick leaves the position as given and only the division
        // is tested.
        TRegulatorState s = with(0, Output::Idle, c.position);
        EXPECT_EQ(RefreshCycle(s, 10), c.percent) << c.position;
    }
}

TEST(RefreshCycle, DemandNeverWrapsWhateverTheMinimumStep) {
    // A minimum step this negative puts the threshold below every demand, so
    // the open rule applies even at the lowest demand.
    TRegulatorState s = with(Int32Min, Output::Idle);
    RefreshCycle(s, Int32Min);
    // An opening tick normally takes one from the demand; at the lowest value it must stay put, as
    // one less would overflow.
    EXPECT_EQ(s.OutLevel, Int32Min);
    EXPECT_EQ(output(s), Output::Open);

    // And this large one holds back even the largest demand.
    s = with(Int32Max, Output::Idle);
    RefreshCycle(s, Int32Max);
    EXPECT_EQ(s.OutLevel, Int32Max);
    EXPECT_EQ(output(s), Output::Idle);

    // A small negative minimum step toggles round its threshold, bounded.
    s = with(0, Output::Idle);
    for (int tick = 0; tick < 1000; ++tick) {
        RefreshCycle(s, -10);
        // The threshold here is -10 * 5 = -50, so the demand may pass it by one step at most.
        ASSERT_GE(s.OutLevel, -51);
        ASSERT_LE(s.OutLevel, 0);
    }
}
