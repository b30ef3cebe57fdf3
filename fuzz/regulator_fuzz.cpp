// Drives one controller state through a sequence of operations read from the
// input: regulation cycles, runs of actuator ticks, changes of action sense and
// raw settings of the state within its domain. After each operation the state
// is checked against what the interface promises, whatever the arguments.
//
// Input layout, read front to back (past the end every byte reads as zero):
//   operation byte % 4
//     0  regulation cycle: number set, number real, number band, integer time
//     1  ticks: count byte (1..256 ticks), integer minimum step
//     2  action sense: byte % 3 -> +1, -1, or the next byte as int8
//     3  state setting: byte % 5 -> OutLevel, ADLevel, PrevDelta, Position,
//        flags (byte % 3: no force, force open, force close;
//               byte / 3 % 3: idle, opening, closing)
//   number: byte % 4 -> raw 8 bytes | tenths in the window's range (u16)
//                      | anywhere in that range (u32) | edge value (byte)
//   integer: byte % 4 -> raw 4 bytes | in the window's range (u16, twice as
//                       likely) | edge value (byte)
// All multi-byte fields are little-endian. fuzz/make_corpus.py writes seeds in
// this layout.
#include "core/regulator.h"
#include "tests/support/identical.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

using namespace regulation;

namespace {

constexpr std::int32_t Int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t Int32Min = std::numeric_limits<std::int32_t>::min();
using DoubleLimits = std::numeric_limits<double>;

// A failed check names itself before aborting, so that a reproducer explains
// what broke without a debugger.
[[noreturn]] void fail(const char* condition, int line) {
    std::fprintf(stderr, "regulator_fuzz.cpp:%d: check failed: %s\n", line, condition);
    std::abort();
}
#define CHECK(condition) ((condition) ? void() : fail(#condition, __LINE__))

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool done() const { return position_ >= size_; }

    std::uint8_t byte() { return position_ < size_ ? data_[position_++] : 0; }

    template <typename T> T raw() {
        unsigned char bytes[sizeof(T)];
        for (unsigned char& b : bytes)
            b = byte();
        T value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// Values on which the conversions turn: signed zeros and NaNs, the ends of the
// double range, halves of a tenth, and both sides of the limits where tenths
// leave 64 bits and an error leaves 32 bits.
constexpr double NaN = DoubleLimits::quiet_NaN();
constexpr double Inf = DoubleLimits::infinity();
constexpr double Tiny = DoubleLimits::denorm_min();
constexpr double TenthsEnd = 0x1p63 / 10.0;
const double EdgeNumbers[] = {0.0,          -0.0,
                              NaN,          -NaN,
                              Inf,          -Inf,
                              Tiny,         -Tiny,
                              1e-320,       DBL_MIN,
                              DBL_MAX,      -DBL_MAX,
                              0.05,         0.25,
                              -0.25,        2.25,
                              0.04,         1e300,
                              TenthsEnd,    std::nextafter(TenthsEnd, 0.0),
                              -TenthsEnd,   std::nextafter(-TenthsEnd, -DBL_MAX),
                              214748364.7,  214748364.8,
                              -214748364.8, -214748364.9};

// The 32-bit limits, and minimum steps whose threshold (x 5) passes them.
const std::int32_t EdgeIntegers[] = {0,         1,          -1,           2,           -2,
                                     Int32Max,  Int32Min,   100,          -100,        8000,
                                     429496729, -429496730, Int32Max - 1, Int32Min + 1};

template <typename T, std::size_t N> T edge(Reader& in, const T (&values)[N]) {
    return values[in.byte() % N];
}

double number(Reader& in, int lo, int hi) {
    switch (in.byte() % 4) {
    case 0:
        return in.raw<double>();
    case 1: {
        // Divided as a whole number of tenths, so 31.0 or 30.1 come out as the
        // doubles that a typed value would parse to.
        const int tenths = lo * 10 + in.raw<std::uint16_t>() % ((hi - lo) * 10 + 1);
        return tenths / 10.0;
    }
    case 2:
        return lo + (hi - lo) * (in.raw<std::uint32_t>() / 4294967295.0);
    default:
        return edge(in, EdgeNumbers);
    }
}

std::int32_t integer(Reader& in, std::int32_t lo, std::int32_t hi) {
    switch (in.byte() % 4) {
    case 0:
        return in.raw<std::int32_t>();
    case 1:
    case 2:
        return lo + in.raw<std::uint16_t>() % (hi - lo + 1);
    default:
        return edge(in, EdgeIntegers);
    }
}

void checkInvariants(const TRegulatorState& s) {
    CHECK(!(s.ForceOpen && s.ForceClose));
    CHECK(!(s.Opening && s.Closing));
    CHECK(s.Position <= TravelSteps);
    CHECK(std::fabs(s.ADLevel) < 1.0);
}

// Tenths as the interface defines them (x 10, halves to even); false where the
// conversion is an invalid operation.
bool tenthsOf(double value, std::int64_t& tenths) {
    const double rounded = std::nearbyint(value * 10.0);
    if (!(rounded >= -0x1p63 && rounded < 0x1p63))
        return false;
    tenths = static_cast<std::int64_t>(rounded);
    return true;
}

// What the fault rules and the increment formula say about a cycle before it
// runs. The increment is worked out in long double, wider in both range and
// precision, so that it can tell an overflow of the double result apart from
// a finite one except within a hair of the largest double.
struct Prediction {
    bool fault = false;
    bool mayFault = false;
    bool forceOpen = false;
    bool forceClose = false;
    std::int32_t delta = 0;
    long double increment = 0;
    long double tolerance = 0;
};

Prediction predict(const TRegulatorState& s, double set, double real, double prop,
                   std::int32_t integ) {
    Prediction p;
    std::int64_t setTenths = 0;
    std::int64_t realTenths = 0;
    std::int64_t band = 0;
    std::int64_t delta = 0;
    if (!tenthsOf(set, setTenths) || !tenthsOf(real, realTenths) ||
        __builtin_sub_overflow(setTenths, realTenths, &delta) || delta < Int32Min ||
        delta > Int32Max || !tenthsOf(prop, band)) {
        p.fault = true;
        return p;
    }
    p.delta = static_cast<std::int32_t>(delta);
    // A negative band has the error both above it and below its negative;
    // above wins.
    p.forceOpen = delta > band;
    p.forceClose = !p.forceOpen && -delta > band;
    if (p.forceOpen || p.forceClose)
        return p;

    const std::int64_t change = delta - s.PrevDelta;
    if (change < Int32Min || change > Int32Max || prop * 10.0 == 0.0) {
        p.fault = true;
        return p;
    }
    const long double integral = integ != 0 ? static_cast<long double>(delta) / integ : 0.0L;
    const long double scale = static_cast<long double>(s.Direction) * TravelSteps /
                              (static_cast<long double>(prop) * 10.0L);
    p.increment = (change + integral) * scale;
    // The double result rounds each term; a cancelling sum keeps their
    // absolute error, not one relative to itself.
    p.tolerance = (std::fabs(static_cast<long double>(change)) + std::fabs(integral)) *
                      std::fabs(scale) * 1e-14L +
                  1e-320L;
    const long double magnitude = std::fabs(p.increment);
    p.fault = magnitude > DBL_MAX * 1.001L;
    p.mayFault = magnitude >= DBL_MAX * 0.999L;
    return p;
}

void regulationCycle(TRegulatorState& s, double set, double real, double prop, std::int32_t integ) {
    const TRegulatorState before = s;
    const Prediction p = predict(before, set, real, prop, integ);
    bool faulted = false;
    try {
        RegulationCycle(s, set, real, prop, integ);
    } catch (const ArithmeticFault&) {
        faulted = true;
    }
    if (faulted) {
        CHECK(p.fault || p.mayFault);
        CHECK(identical(s, before));
        return;
    }
    CHECK(!p.fault);
    // The outputs, the position and the sense belong to the ticks and the user.
    CHECK(s.Direction == before.Direction && s.Position == before.Position &&
          s.Opening == before.Opening && s.Closing == before.Closing);
    CHECK(s.PrevDelta == p.delta);
    CHECK(s.ForceOpen == p.forceOpen && s.ForceClose == p.forceClose);
    if (p.forceOpen || p.forceClose) {
        CHECK(s.OutLevel == 0 && s.ADLevel == 0.0 && bits(s.DLevel) == bits(before.DLevel));
        return;
    }

    CHECK(std::isfinite(s.DLevel));
    CHECK(std::fabs(s.DLevel - p.increment) <= p.tolerance);
    const double limited =
        std::clamp(s.DLevel + before.ADLevel, -double{TravelSteps}, double{TravelSteps});
    const double whole = std::trunc(limited);
    const std::int64_t outLevel = std::clamp<std::int64_t>(
        before.OutLevel + static_cast<std::int64_t>(whole), Int32Min, Int32Max);
    CHECK(s.OutLevel == outLevel);
    // What is not issued as a whole step is carried, none of it lost, and it
    // has the sign of the sum it was cut from.
    CHECK(whole + s.ADLevel == limited);
    CHECK(s.ADLevel * limited >= 0.0);
    CHECK(std::fabs(s.ADLevel) < 1.0);
}

void refreshCycle(TRegulatorState& s, std::int32_t korak) {
    const TRegulatorState before = s;
    const int percent = RefreshCycle(s, korak);
    CHECK(percent == s.Position / 5);
    // A tick leaves the regulation's part of the state alone.
    CHECK(s.Direction == before.Direction && s.PrevDelta == before.PrevDelta &&
          bits(s.ADLevel) == bits(before.ADLevel) && bits(s.DLevel) == bits(before.DLevel) &&
          s.ForceOpen == before.ForceOpen && s.ForceClose == before.ForceClose);

    // The position follows the output, one step a tick, within the end stops.
    if (s.Opening)
        CHECK(s.Position == std::min(before.Position + 1, int{TravelSteps}));
    else if (s.Closing)
        CHECK(s.Position == std::max(before.Position - 1, 0));
    else
        CHECK(s.Position == before.Position);

    if (before.ForceOpen || before.ForceClose) {
        CHECK(s.Opening == before.ForceOpen && s.Closing == before.ForceClose);
        CHECK(s.OutLevel == before.OutLevel);
        return;
    }

    // Each output tick issues one step of the demand; the demand stops at its
    // limit rather than wrap to the other one.
    const std::int64_t issued = std::int64_t{before.OutLevel} - s.OutLevel;
    if (s.Opening)
        CHECK(issued == 1 || (issued == 0 && before.OutLevel == Int32Min));
    else if (s.Closing)
        CHECK(issued == -1 || (issued == 0 && before.OutLevel == Int32Max));
    else
        CHECK(issued == 0);

    // A negative minimum step lets the output toggle round its threshold;
    // from zero up the rules of a three-point output hold.
    if (korak >= 0) {
        // A started movement runs until its demand is used up ...
        CHECK(!(before.Opening && before.OutLevel > 0) || s.Opening);
        CHECK(!(before.Closing && before.OutLevel < 0) || s.Closing);
        // ... never against the demand, and any demand beyond the minimum
        // step (korak percent of 500 steps) starts one.
        const std::int64_t threshold = std::int64_t{korak} * 5;
        CHECK(!s.Opening || before.OutLevel > 0);
        CHECK(!s.Closing || before.OutLevel < 0);
        CHECK(before.OutLevel <= threshold || s.Opening);
        CHECK(before.OutLevel >= -threshold || s.Closing);
    }
}

void setState(TRegulatorState& s, Reader& in) {
    switch (in.byte() % 5) {
    case 0:
        s.OutLevel = integer(in, -5000, 5000);
        break;
    case 1: {
        // Any finite fraction of a step, subnormals and signed zeros included.
        const double value = number(in, -1, 1);
        s.ADLevel = std::isfinite(value) ? std::fmod(value, 1.0) : 0.0;
        break;
    }
    case 2:
        s.PrevDelta = integer(in, -1400, 1400);
        break;
    case 3:
        s.Position = in.raw<std::uint16_t>() % (TravelSteps + 1);
        break;
    default: {
        const int flags = in.byte();
        s.ForceOpen = flags % 3 == 1;
        s.ForceClose = flags % 3 == 2;
        s.Opening = flags / 3 % 3 == 1;
        s.Closing = flags / 3 % 3 == 2;
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    TRegulatorState s;
    s.Direction = 1;
    while (!in.done()) {
        switch (in.byte() % 4) {
        case 0: {
            // Read one by one: the order of a call's arguments is unspecified.
            const double set = number(in, -20, 120);
            const double real = number(in, -20, 120);
            const double prop = number(in, 1, 100);
            const std::int32_t integ = integer(in, 0, 8000);
            regulationCycle(s, set, real, prop, integ);
            break;
        }
        case 1: {
            const int ticks = in.byte() + 1;
            const std::int32_t korak = integer(in, 0, 10);
            for (int tick = 0; tick < ticks; ++tick) {
                refreshCycle(s, korak);
                checkInvariants(s);
            }
            break;
        }
        case 2: {
            const int sense = in.byte() % 3;
            s.Direction = sense == 0   ? std::int8_t{1}
                          : sense == 1 ? std::int8_t{-1}
                                       : static_cast<std::int8_t>(in.byte());
            break;
        }
        default:
            setState(s, in);
            break;
        }
        checkInvariants(s);
    }
    return 0;
}
