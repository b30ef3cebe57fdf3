#include "core/regulator.h"
#include "tests/support/identical.h"
#include "text/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace regulation;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr std::int32_t Int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t Int32Min = std::numeric_limits<std::int32_t>::min();

struct Inputs {
    double set = 30.0, real = 30.0, prop = 5.0;
    std::int32_t integ = 360;
};

// The four values the window shows after a regulation cycle, as it formats
// them: OutLevel, Delta, ad_level, d_level.
struct Shown {
    std::string outLevel, delta, adLevel, dLevel;
    bool operator==(const Shown& o) const {
        return outLevel == o.outLevel && delta == o.delta && adLevel == o.adLevel &&
               dLevel == o.dLevel;
    }
};

Shown shown(const TRegulatorState& s) {
    const NumberText text(".");
    return {NumberText::integer(s.OutLevel), text.fixed(s.PrevDelta / 10.0, 1),
            text.fixed(s.ADLevel, 3), text.fixed(s.DLevel, 3)};
}

void PrintTo(const Shown& s, std::ostream* os) {
    *os << "{" << s.outLevel << ", " << s.delta << ", " << s.adLevel << ", " << s.dLevel << "}";
}

TRegulatorState fresh(std::int8_t direction = +1) {
    TRegulatorState s;
    s.Direction = direction;
    return s;
}

void cycle(TRegulatorState& s, const Inputs& in) {
    RegulationCycle(s, in.set, in.real, in.prop, in.integ);
}

} // namespace

TEST(RegulatorState, StartsAtZero) {
    const TRegulatorState s;
    EXPECT_TRUE(identical(s, TRegulatorState{0, 0, 0, 0.0, 0.0, false, false, 0, false, false}));
}

// First cycles from a fresh record, with what the window shows afterwards.
TEST(RegulationCycle, FirstCycleShowsTheIncrement) {
    struct Case {
        const char* name;
        std::int8_t direction;
        Inputs in;
        Shown expected;
        bool forceOpen, forceClose;
    };
    const std::vector<Case> cases = {
        {"defaults", +1, {}, {"0", "0.0", "0.000", "0.000"}, false, false},
        {"one degree up", +1, {31.0}, {"100", "1.0", "0.278", "100.278"}, false, false},
        {"one degree up, drying", -1, {31.0}, {"-100", "1.0", "-0.278", "-100.278"}, false, false},
        {"error at the band", +1, {35.0}, {"500", "5.0", "0.000", "501.389"}, false, false},
        {"error at the negative band",
         +1,
         {25.0},
         {"-500", "-5.0", "0.000", "-501.389"},
         false,
         false},
        {"integral off",
         +1,
         {31.0, 30.0, 5.0, 0},
         {"100", "1.0", "0.000", "100.000"},
         false,
         false},
        {"above the band", +1, {35.1}, {"0", "5.1", "0.000", "0.000"}, true, false},
        {"above the band, drying", -1, {35.1}, {"0", "5.1", "0.000", "0.000"}, true, false},
        {"below the band", +1, {24.9}, {"0", "-5.1", "0.000", "0.000"}, false, true},
        {"below the band, drying", -1, {24.9}, {"0", "-5.1", "0.000", "0.000"}, false, true},
        {"widest band",
         +1,
         {80.0, -20.0, 100.0, 1},
         {"500", "100.0", "0.000", "1000.000"},
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRegulatorState s = fresh(c.direction);
        cycle(s, c.in);
        EXPECT_EQ(shown(s), c.expected);
        EXPECT_EQ(s.ForceOpen, c.forceOpen);
        EXPECT_EQ(s.ForceClose, c.forceClose);
        EXPECT_LT(std::abs(s.ADLevel), 1.0);
    }
}

TEST(RegulationCycle, RoadOfOneChangeIsExact) {
    TRegulatorState s = fresh();
    cycle(s, {31.0});
    EXPECT_EQ(s.OutLevel, 100);
    EXPECT_EQ(s.PrevDelta, 10);
    // (10 + 10/360) x 500 / 50, each step rounded to a double: 100.2777...
    // in its last bits, and the fraction left once 100 steps are taken.
    EXPECT_EQ(s.DLevel, 100.27777777777779);
    EXPECT_EQ(s.ADLevel, 0.2777777777777857);

    // An unchanged error adds the integral part alone: a whole step joins the
    // demand on the fourth cycle.
    const std::vector<Shown> next = {{"100", "1.0", "0.556", "0.278"},
                                     {"100", "1.0", "0.833", "0.278"},
                                     {"101", "1.0", "0.111", "0.278"}};
    for (const Shown& expected : next) {
        cycle(s, {31.0});
        EXPECT_EQ(shown(s), expected);
    }
}

TEST(RegulationCycle, IntegralOffAddsNothingForAnUnchangedError) {
    TRegulatorState s = fresh();
    cycle(s, {31.0, 30.0, 5.0, 0});
    for (int i = 0; i < 3; ++i) {
        cycle(s, {31.0, 30.0, 5.0, 0});
        EXPECT_EQ(shown(s), (Shown{"100", "1.0", "0.000", "0.000"}));
    }
}

TEST(RegulationCycle, ForcingKeepsDLevelAndRestartsTheDemand) {
    TRegulatorState s = fresh();
    cycle(s, {35.0});
    cycle(s, {35.1});
    EXPECT_TRUE(s.ForceOpen);
    EXPECT_FALSE(s.ForceClose);
    EXPECT_EQ(shown(s), (Shown{"0", "5.1", "0.000", "501.389"}));

    // Straight from forced open to forced closed: one flag replaces the other.
    cycle(s, {24.9});
    EXPECT_FALSE(s.ForceOpen);
    EXPECT_TRUE(s.ForceClose);
    EXPECT_EQ(s.PrevDelta, -51);

    // Back in band: the demand starts again from 0, and the proportional part
    // is taken from the error of the last forced cycle (-51 -> 50).
    cycle(s, {35.0});
    EXPECT_FALSE(s.ForceOpen || s.ForceClose);
    EXPECT_EQ(shown(s), (Shown{"500", "5.0", "0.000", "1011.389"}));
}

// Entering a forced state drops whatever demand and fraction the cycles before
// it built up, in either direction, and one forced state replaces the other.
// d_level keeps the increment of the last in-band cycle.
TEST(RegulationCycle, ForcingDropsTheDemandAndTheFraction) {
    struct Case {
        const char* name;
        std::vector<double> sets; // SET of each cycle, REAL 30.0
        Shown expected;
        bool forceOpen, forceClose;
    };
    const std::vector<Case> cases = {
        {"open after a demand to open",
         {31.0, 35.1},
         {"0", "5.1", "0.000", "100.278"},
         true,
         false},
        {"closed after a demand to close",
         {29.0, 24.9},
         {"0", "-5.1", "0.000", "-100.278"},
         false,
         true},
        {"open after a demand to close",
         {29.0, 35.1},
         {"0", "5.1", "0.000", "-100.278"},
         true,
         false},
        {"closed after a demand to open",
         {31.0, 24.9},
         {"0", "-5.1", "0.000", "100.278"},
         false,
         true},
        {"open straight after closed", {24.9, 35.1}, {"0", "5.1", "0.000", "0.000"}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRegulatorState s = fresh();
        for (const double set : c.sets)
            cycle(s, {set});
        EXPECT_EQ(shown(s), c.expected);
        EXPECT_EQ(s.ADLevel, 0.0);
        EXPECT_EQ(s.ForceOpen, c.forceOpen);
        EXPECT_EQ(s.ForceClose, c.forceClose);
    }
}

TEST(RegulationCycle, RoundsTenthsHalfToEven) {
    // value x 10 lands exactly on a half for these; halves go to the even
    // neighbour, never away from zero.
    const struct {
        double set;
        std::int32_t delta;
    } cases[] = {{2.25, 22}, {0.25, 2}, {0.35, 4}, {-0.25, -2}, {-2.25, -22}, {0.05, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        TRegulatorState s = fresh();
        RegulationCycle(s, c.set, 0.0, 100.0, 360);
        EXPECT_EQ(s.PrevDelta, c.delta);
    }

    // The band is rounded the same way: 0.25 -> 2 tenths, so an error of 3
    // tenths is above it.
    TRegulatorState s = fresh();
    RegulationCycle(s, 0.3, 0.0, 0.25, 360);
    EXPECT_TRUE(s.ForceOpen);
}

TEST(RegulationCycle, NegativeCarriedFractionIsTruncatedTowardZero) {
    TRegulatorState s = fresh();
    s.ADLevel = -0.7;
    cycle(s, {30.0, 30.0, 5.0, 0});
    EXPECT_EQ(s.OutLevel, 0);
    EXPECT_EQ(s.ADLevel, -0.7);

    // -0.7 - 0.5 = -1.2: one close step, -0.2 carried.
    RegulationCycle(s, 30.0, 30.1, 100.0, 0);
    EXPECT_EQ(s.OutLevel, -1);
    EXPECT_NEAR(s.ADLevel, -0.2, 1e-12);
}

TEST(RegulationCycle, SwitchingSenseFlipsOnlyLaterIncrements) {
    TRegulatorState s = fresh();
    cycle(s, {31.0});
    s.Direction = -1;
    cycle(s, {31.0});
    EXPECT_EQ(s.OutLevel, 100);
    EXPECT_EQ(shown(s).dLevel, "-0.278");
    EXPECT_NEAR(s.ADLevel, 0.0, 1e-12);
}

TEST(RegulationCycle, DemandSaturatesAtBothLimits) {
    struct Case {
        std::int32_t outLevel;
        double set;
        std::int32_t expected;
    } cases[] = {
        {Int32Max - 100, 35.0, Int32Max},
        {Int32Max, 35.0, Int32Max},
        {Int32Min + 100, 25.0, Int32Min},
        {Int32Min, 25.0, Int32Min},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outLevel);
        TRegulatorState s = fresh();
        s.OutLevel = c.outLevel;
        cycle(s, {c.set});
        EXPECT_EQ(s.OutLevel, c.expected);
    }

    // Saturated, the regulation goes on: a step back is taken from the limit.
    TRegulatorState s = fresh();
    s.OutLevel = Int32Max;
    cycle(s, {31.0});
    cycle(s, {30.0});
    EXPECT_EQ(s.OutLevel, Int32Max - 99);
}

TEST(RegulationCycle, FaultsLeaveTheStateAsItWas) {
    struct Case {
        const char* name;
        double set, real, prop;
        std::int32_t integ;
        std::int32_t prevDelta;
        const char* message;
    } cases[] = {
        {"NaN set value", NaN, 30.0, 5.0, 360, 0, "Invalid floating point operation"},
        {"infinite real value", 30.0, -Inf, 5.0, 360, 0, "Invalid floating point operation"},
        {"NaN band", 30.0, 30.0, NaN, 360, 0, "Invalid floating point operation"},
        {"infinite band", 30.0, 30.0, Inf, 360, 0, "Invalid floating point operation"},
        {"tenths beyond 64 bits", 1e18, 30.0, 5.0, 360, 0, "Invalid floating point operation"},
        {"tenths beyond a double", 1e308, 30.0, 5.0, 360, 0, "Invalid floating point operation"},
        {"band beyond 64 bits", 30.0, 30.0, -1e300, 360, 0, "Invalid floating point operation"},
        {"error beyond 32 bits", 3e8, -3e8, 5.0, 360, 0, "Arithmetic overflow"},
        {"error beyond 64 bits", 9e17, -9e17, 5.0, 360, 0, "Arithmetic overflow"},
        {"change of error beyond 32 bits", 0.1, 0.0, 1.0, 360, Int32Min, "Arithmetic overflow"},
        {"zero band in band", 30.0, 30.0, 0.0, 360, 0, "Division by zero"},
        {"negative zero band in band", 30.0, 30.0, -0.0, 360, 0, "Division by zero"},
        {"increment beyond a double", 30.0, 30.0, 1e-320, 360, 5, "Arithmetic overflow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRegulatorState s{-1, 1234, c.prevDelta, -0.5, 77.25, false, false, 250, true, false};
        const TRegulatorState before = s;
        try {
            RegulationCycle(s, c.set, c.real, c.prop, c.integ);
            ADD_FAILURE() << "no fault";
        } catch (const ArithmeticFault& fault) {
            EXPECT_STREQ(fault.what(), c.message);
        }
        EXPECT_TRUE(identical(s, before));
    }
}

TEST(RegulationCycle, OutOfRangeArgumentsThatAreNotFaults) {
    // A band below one tenth but not zero divides by its unrounded value.
    TRegulatorState s = fresh();
    RegulationCycle(s, 30.0, 30.0, 0.04, 360);
    EXPECT_FALSE(s.ForceOpen || s.ForceClose);
    EXPECT_EQ(s.OutLevel, 0);

    // A negative band has no error inside it: every cycle forces.
    s = fresh();
    RegulationCycle(s, 30.0, 30.0, -5.0, 360);
    EXPECT_TRUE(s.ForceOpen);

    // A negative integral time turns the integral part against the error.
    s = fresh();
    RegulationCycle(s, 30.1, 30.0, 100.0, -1);
    EXPECT_EQ(s.DLevel, 0.0);

    // Any action sense is defined; the increment scales with it.
    s = fresh(std::numeric_limits<std::int8_t>::min());
    RegulationCycle(s, 30.1, 30.0, 5.0, 0);
    EXPECT_EQ(s.DLevel, -1280.0);
    EXPECT_EQ(s.OutLevel, -500);
}

// The worst growth the window's inputs allow: integral time 1 and an error at
// the band add a full travel every period, while the slowest actuator takes
// one step per 500 ms. Run past the 32-bit limit; the demand must end
// saturated, with no fault and the invariants held.
TEST(RegulationCycle, LongRunSaturatesWithoutFault) {
    TRegulatorState s = fresh();
    // Net growth is 500 - 2 steps a period.
    const int periods = Int32Max / 498 + 1000;
    for (int i = 0; i < periods; ++i) {
        RegulationCycle(s, 120.0, 20.0, 100.0, 1);
        RefreshCycle(s, 10);
        RefreshCycle(s, 10);
        ASSERT_FALSE(s.ForceOpen || s.ForceClose);
        ASSERT_LT(std::abs(s.ADLevel), 1.0);
        ASSERT_GE(s.OutLevel, 0);
    }
    EXPECT_EQ(s.Position, TravelSteps);
    // Each period adds 500 and its two ticks take 2 back from the limit.
    EXPECT_EQ(s.OutLevel, Int32Max - 2);
}

// The first period back in the band after a forced one takes its proportional
// part from the fall of the error since then, and d_level shows the increment
// before the limit of one full travel per period, which only the demand gets.
TEST(RegulationCycle, BackInTheBandTheIncrementIsShownUnlimited) {
    struct Case {
        const char* name = nullptr;
        Inputs forced, inBand;
        const char* dLevel = nullptr;
        std::int32_t outLevel = 0;
    } cases[] = {
        {"forced open, then just below SET", {30.0, 20.0}, {30.0, 29.0}, "-899.722", -500},
        {"forced closed, then at the band's foot",
         {-20.0, 120.0, 1.0, 0},
         {-20.0, -20.0, 1.0, 0},
         "70000.000",
         500},
        {"forced open, then just below SET, narrow band",
         {30.0, -19.0, 1.0, 0},
         {30.0, 29.0, 1.0, 0},
         "-24000.000",
         -500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRegulatorState s = fresh();
        cycle(s, c.forced);
        ASSERT_TRUE(s.ForceOpen || s.ForceClose);
        cycle(s, c.inBand);
        EXPECT_FALSE(s.ForceOpen || s.ForceClose);
        EXPECT_EQ(shown(s).dLevel, c.dLevel);
        EXPECT_EQ(s.OutLevel, c.outLevel);
    }
}

// Integral wind-up as the window runs it at Prop 1.0, Integ 1, Travel 250 and
// Step 0: two actuator ticks a second, each due before the period that ends
// the second. A demand built up this way is worked off, never dropped, when
// the error turns round in the band.
TEST(RegulationCycle, WoundUpDemandIsWorkedOffNotDropped) {
    const auto second = [](TRegulatorState& s, double real) {
        RefreshCycle(s, 0);
        RefreshCycle(s, 0);
        RegulationCycle(s, 31.0, real, 1.0, 1);
    };
    TRegulatorState s = fresh();
    for (int t = 0; t < 250; ++t)
        second(s, 30.0);
    EXPECT_EQ(s.OutLevel, 124502);
    EXPECT_GE(s.Position, TravelSteps - 2);

    // REAL above SET: the demand falls by 250 to 500 steps a period, so OPEN
    // stays on for about 494 s more.
    int seconds = 0;
    do {
        second(s, 31.5);
        ++seconds;
    } while (s.Opening && seconds < 1000);
    EXPECT_GE(seconds, 490);
    EXPECT_LE(seconds, 500);
    EXPECT_FALSE(s.ForceOpen || s.ForceClose);
}

// The fraction carried stays below one step even where "%.3f" shows 1.000:
// with the defaults and SET 33.0 each period after the first adds 0.833, and
// the whole step only moves on the seventh.
TEST(RegulationCycle, CarriedFractionThatReadsOneIsNoStepYet) {
    TRegulatorState s = fresh();
    std::vector<Shown> seen;
    for (int period = 0; period < 7; ++period) {
        cycle(s, {33.0});
        seen.push_back(shown(s));
        EXPECT_LT(s.ADLevel, 1.0);
    }
    EXPECT_EQ(seen[5].adLevel, "1.000");
    EXPECT_EQ(seen[5].outLevel, seen[4].outLevel);
    EXPECT_EQ(seen[6].outLevel, "305");
    EXPECT_EQ(seen[6].adLevel, "0.833");
}
