#include "core/regulator.h"

#include <cfloat>
#include <cmath>
#include <limits>

// The state is the same bit for bit on every target only if each double
// operation rounds once, to a double. x87 maths keeps 80-bit intermediates:
// 0.35 then gives 3 tenths instead of 4, and a band of 1.6 gives 499 steps
// for the full travel instead of 500. FLT_EVAL_METHOD 0 also rules out mixed
// SSE and x87 maths (-mfpmath=sse,387).
#if defined(_MSC_VER) && defined(_M_IX86) && !(defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#error "x86 needs SSE2 double maths for the controller: compile with /arch:SSE2"
#elif (defined(__i386__) || defined(__x86_64__)) &&                                                \
    !(defined(__SSE2_MATH__) && FLT_EVAL_METHOD == 0)
#error "x86 needs SSE2 double maths for the controller: compile with -msse2 -mfpmath=sse"
#endif

namespace regulation {
namespace {

using Int32Limits = std::numeric_limits<std::int32_t>;

[[noreturn]] void invalidOperation() {
    throw ArithmeticFault("Invalid floating point operation");
}
[[noreturn]] void divisionByZero() {
    throw ArithmeticFault("Division by zero");
}
[[noreturn]] void overflow() {
    throw ArithmeticFault("Arithmetic overflow");
}

// Every float result of the in-band step is stored before the next line uses
// it; from finite operands a non-finite result can only be an overflow.
double checked(double result) {
    if (!std::isfinite(result))
        overflow();
    return result;
}

// A value in the process unit as integer tenths: value x 10, rounded to the
// nearest integer with halves to even (the default rounding mode, so
// 2.25 x 10 = 22.5 gives 22, not 23 as std::round would). A value whose
// tenths do not fit a signed 64-bit integer, or that is not a number at all,
// is an invalid operation, as its conversion to an integer would be.
std::int64_t tenths(double value) {
    const double scaled = value * 10.0;
    // 2^63 is exact as a double; below it every double is at most 2^63 - 1024
    // and rounds to itself, so the half-open range is what fits int64, and
    // NaN and the infinities fall outside it.
    if (!(scaled >= -9223372036854775808.0 && scaled < 9223372036854775808.0))
        invalidOperation();
    // llrint rounds in the current mode, to nearest with halves to even; with
    // errno left alone (-fno-math-errno) it is one conversion instruction.
    return std::llrint(scaled);
}

std::int32_t toInt32(std::int64_t value) {
    if (value < Int32Limits::min() || value > Int32Limits::max())
        overflow();
    return static_cast<std::int32_t>(value);
}

// The demand saturates at its 32-bit limits: wrapping would turn the largest
// open demand into the largest close demand.
std::int32_t saturated(std::int64_t value) {
    if (value > Int32Limits::max())
        return Int32Limits::max();
    if (value < Int32Limits::min())
        return Int32Limits::min();
    return static_cast<std::int32_t>(value);
}

} // namespace

void RegulationCycle(TRegulatorState& state, double setValue, double realValue, double prop,
                     std::int32_t integ) {
    // Everything is computed into locals and stored at the end, so that a
    // fault leaves the state as it was.
    const std::int64_t s = tenths(setValue);
    const std::int64_t r = tenths(realValue);
    if ((r < 0 && s > std::numeric_limits<std::int64_t>::max() + r) ||
        (r > 0 && s < std::numeric_limits<std::int64_t>::min() + r))
        overflow();
    const std::int32_t delta = toInt32(s - r); // error in tenths; > 0: real below set
    const std::int64_t band = tenths(prop);    // band in tenths

    if (delta > band) {
        state.ForceOpen = true;
        state.ForceClose = false;
        state.OutLevel = 0;
        state.ADLevel = 0.0;
    } else if (-static_cast<std::int64_t>(delta) > band) {
        state.ForceClose = true;
        state.ForceOpen = false;
        state.OutLevel = 0;
        state.ADLevel = 0.0;
    } else {
        // Incremental PI in steps: Direction x 500 x ((e - e_prev) + e / Ti) / (Xp x 10).
        // The proportional part is a change of error, a 32-bit difference.
        auto dLevel =
            static_cast<double>(toInt32(static_cast<std::int64_t>(delta) - state.PrevDelta));
        if (integ != 0)
            dLevel = checked(static_cast<double>(delta) / integ + dLevel);
        dLevel = checked(state.Direction * dLevel * TravelSteps);
        // The divisor is the band in tenths as a float, not the rounded band.
        const double bandTenths = checked(prop * 10.0);
        if (bandTenths == 0.0)
            divisionByZero();
        dLevel = checked(dLevel / bandTenths);
        double adLevel = dLevel + state.ADLevel;
        if (std::isnan(adLevel))
            invalidOperation();
        adLevel = checked(adLevel);
        // One period never adds more than a full travel in either direction.
        if (adLevel > TravelSteps)
            adLevel = TravelSteps;
        else if (adLevel < -TravelSteps)
            adLevel = -TravelSteps;
        // Only whole steps enter the demand; truncation toward zero leaves a
        // remainder of the sum's sign, always less than one step.
        const auto wholeSteps = static_cast<std::int64_t>(adLevel); // |adLevel| <= 500

        state.ForceOpen = false;
        state.ForceClose = false;
        state.DLevel = dLevel;
        state.OutLevel = saturated(state.OutLevel + wholeSteps);
        state.ADLevel = adLevel - static_cast<double>(wholeSteps);
    }
    state.PrevDelta = delta;
}

int RefreshCycle(TRegulatorState& state, std::int32_t korak) {
    // The minimum step in steps, korak % of the travel, compared as a float.
    // korak x 500 / 100 is exact in a double for every 32-bit korak and equals
    // korak x (500 div 100), so the float is formed without a division.
    const int stepsPerPercent = TravelSteps / 100;
    const double threshold = static_cast<double>(korak) * stepsPerPercent;
    const double demand = state.OutLevel;

    if (state.ForceOpen) {
        state.Opening = true;
        state.Closing = false;
    } else if (state.ForceClose) {
        state.Opening = false;
        state.Closing = true;
    } else if ((state.OutLevel > 0 && state.Opening) || demand > threshold) {
        // A started movement goes on until its demand is used up; the
        // threshold only holds back the start of one.
        if (state.OutLevel > Int32Limits::min())
            --state.OutLevel;
        state.Opening = true;
        state.Closing = false;
    } else if ((state.OutLevel < 0 && state.Closing) || demand < -threshold) {
        if (state.OutLevel < Int32Limits::max())
            ++state.OutLevel;
        state.Opening = false;
        state.Closing = true;
    } else {
        state.Opening = false;
        state.Closing = false;
    }

    // The demand is used up even at an end stop; only the position stops.
    if (state.Opening && state.Position < TravelSteps)
        ++state.Position;
    else if (state.Closing && state.Position > 0)
        --state.Position;

    return state.Position / (TravelSteps / 100);
}

} // namespace regulation
