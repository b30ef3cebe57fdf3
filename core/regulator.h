// Three-point (open/close) step controller for a motorised valve.
//
// The controller works in two periods. RegulationCycle runs once per regulation
// period (one second) and turns the error into a demand of actuator steps;
// RefreshCycle runs once per actuator tick and issues that demand one step at a
// time as an OPEN or CLOSE pulse. Both work on one TRegulatorState, owned by
// whoever drives them, from a single thread.
//
// Units: set value, real value and band enter in the process unit and are
// turned into integer tenths; one actuator step is 1/TravelSteps of the full
// valve travel.
#pragma once

#include <cstdint>
#include <stdexcept>

namespace regulation {

// Actuator steps for the full travel, closed to fully open.
inline constexpr std::uint16_t TravelSteps = 500;

struct TRegulatorState {
    std::int8_t Direction = 0;  // +1 heating, -1 drying; multiplies in-band increments
    std::int32_t OutLevel = 0;  // steps demanded, not yet issued; > 0 open, < 0 close
    std::int32_t PrevDelta = 0; // error of the latest regulation cycle, in tenths
    double ADLevel = 0.0;       // fraction of a step carried to the next period, in steps
    double DLevel = 0.0;        // increment of the latest in-band cycle, in steps
    bool ForceOpen = false;     // error above the band: drive open without pause
    bool ForceClose = false;    // error below the negative band: drive closed without pause
    std::uint16_t Position = 0; // simulated valve position, 0..TravelSteps steps
    bool Opening = false;       // OPEN output active in the current tick
    bool Closing = false;       // CLOSE output active in the current tick
};

// An arithmetic fault of a cycle (invalid operation, division by zero,
// overflow). A cycle that throws it leaves the state exactly as it was.
class ArithmeticFault : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One regulation period.
//
// setValue, realValue: process unit; the window's range is -20.0..120.0. Any
//     finite value whose tenths fit a signed 64-bit integer is accepted, as long
//     as their difference in tenths fits a signed 32-bit integer.
// prop: proportional band, process unit; the window's range is 1.0..100.0.
//     The error is held against the band in whole tenths, but the increment
//     is divided by prop x 10 unrounded. A band of zero tenths (|prop| up to
//     0.05) leaves only a zero error in band, and only a band of exactly zero
//     divides by zero and faults. A band of negative tenths leaves no error
//     in band, so every cycle forces: open when the error is above the band,
//     closed otherwise.
// integ: integral time in periods (seconds); the window's range is 0..8000.
//     0 switches the integral part off; a negative time is used as given and
//     turns the integral part against the error.
//
// Throws ArithmeticFault for a non-finite argument, tenths, an error or a
// change of error out of their integer widths, a band of exactly zero in
// band, or a non-finite increment. The demand OutLevel saturates at the
// limits of its 32-bit width instead of wrapping.
void RegulationCycle(TRegulatorState& state, double setValue, double realValue, double prop,
                     std::int32_t integ);

// One actuator tick; returns the valve position in percent (Position div 5).
//
// korak: minimum step in percent of the full travel; the window's range is
//     0..10. Any value is defined: a negative minimum step gives a negative
//     threshold, so the output toggles around it without ever wrapping the
//     demand. Never throws.
int RefreshCycle(TRegulatorState& state, std::int32_t korak);

} // namespace regulation
