// Drives the controller through a long, fixed script of inputs and writes a
// checksum of every state field after every call. Two builds whose outputs
// are equal compute bit for bit the same state on that script.
//
// Usage: state_trace [EXPECTED]
//     Without an argument the output goes to stdout. With the output of
//     another build it is compared with that instead; exit status 1 if the
//     two differ.
#include "core/regulator.h"
#include "tests/support/identical.h"

#include <cstdint>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>

using namespace regulation;

namespace {

// About 2.1 million calls: well under a second on one core.
constexpr int Periods = 600000;
constexpr int Checkpoint = 50000;

// FNV-1a over each field's value, byte by byte from the lowest, so that
// neither padding nor byte order enters the sum.
class Checksum {
public:
    void add(std::uint64_t value) {
        for (int i = 0; i < 8; ++i) {
            sum_ ^= (value >> (8 * i)) & 0xffU;
            sum_ *= 0x100000001b3U;
        }
    }
    void add(double value) { add(bits(value)); }
    void add(const TRegulatorState& s) {
        add(static_cast<std::uint64_t>(s.Direction));
        add(static_cast<std::uint64_t>(s.OutLevel));
        add(static_cast<std::uint64_t>(s.PrevDelta));
        add(s.ADLevel);
        add(s.DLevel);
        add(static_cast<std::uint64_t>(s.ForceOpen) |
            static_cast<std::uint64_t>(s.ForceClose) << 1 |
            static_cast<std::uint64_t>(s.Opening) << 2 |
            static_cast<std::uint64_t>(s.Closing) << 3);
        add(static_cast<std::uint64_t>(s.Position));
    }
    std::uint64_t value() const { return sum_; }

private:
    std::uint64_t sum_ = 0xcbf29ce484222325U;
};

// The generator's output is fixed by the standard; the distributions are
// not, so values are drawn from it by plain integer arithmetic.
class Script {
public:
    std::int64_t between(std::int64_t low, std::int64_t high) {
        return low +
               static_cast<std::int64_t>(random_() % static_cast<std::uint64_t>(high - low + 1));
    }

private:
    std::mt19937_64 random_{20240611};
};

std::string run() {
    Script script;
    Checksum checksum;
    TRegulatorState s;
    s.Direction = 1;
    std::ostringstream out;
    out << std::hex;

    // Inputs hold for a while, so that the controller settles into the band
    // and its integral part and carried fractions build up. Values in
    // hundredths put halves of a tenth on the rounding; the real value
    // follows the valve in tenths, so that the error stays near the band.
    std::int64_t setHundredths = 3000;
    std::int64_t realTenths = 300;
    std::int64_t propHundredths = 500;
    std::int32_t integ = 360;
    std::int32_t korak = 10;
    int hold = 0;
    std::uint64_t calls = 0;
    std::uint64_t faults = 0;
    for (int period = 1; period <= Periods; ++period) {
        if (hold-- == 0) {
            hold = static_cast<int>(script.between(1, 300));
            setHundredths = script.between(-2000, 12000);
            realTenths = script.between(-200, 1200);
            // Mostly whole tenths as the window gives them; now and then
            // hundredths, halves of a tenth among them.
            propHundredths = script.between(10, 1000) * 10 + (script.between(0, 3) == 0 ? 5 : 0);
            integ = static_cast<std::int32_t>(script.between(0, 8000));
            korak = static_cast<std::int32_t>(script.between(0, 10));
            if (script.between(0, 9) == 0)
                s.Direction = static_cast<std::int8_t>(-s.Direction);
        }
        realTenths += std::int64_t{s.Direction} * ((s.Position - TravelSteps / 2) / 50) +
                      script.between(-3, 3);
        try {
            // The counts stay far below 2^53: each converts exactly.
            RegulationCycle(s, static_cast<double>(setHundredths) / 100.0,
                            static_cast<double>(realTenths) / 10.0,
                            static_cast<double>(propHundredths) / 100.0, integ);
        } catch (const ArithmeticFault&) {
            ++faults;
        }
        ++calls;
        checksum.add(s);
        // An actuator tick of 2 x Travel ms: from several per period down
        // to one every other period.
        for (auto ticks = script.between(0, 5); ticks > 0; --ticks) {
            checksum.add(static_cast<std::uint64_t>(RefreshCycle(s, korak)));
            ++calls;
            checksum.add(s);
        }
        if (period % Checkpoint == 0)
            out << "period " << std::dec << period << " calls " << calls << " faults " << faults
                << " checksum " << std::hex << checksum.value() << '\n';
    }
    return out.str();
}

} // namespace

int main(int argc, char** argv) {
    const std::string trace = run();
    if (argc < 2) {
        std::cout << trace;
        return 0;
    }
    std::ifstream file(argv[1]);
    if (!file) {
        std::cerr << "cannot read " << argv[1] << '\n';
        return 1;
    }
    std::ostringstream expected;
    expected << file.rdbuf();
    if (trace == expected.str())
        return 0;
    std::cout << "expected (" << argv[1] << "):\n" << expected.str() << "got:\n" << trace;
    return 1;
}
