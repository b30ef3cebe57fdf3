// Regulator states compared bit for bit, so that a fault is seen to leave even
// a NaN or a -0.0 untouched. Shared by the core tests and the fuzz target.
#pragma once

#include "core/regulator.h"

#include <cstdint>
#include <cstring>

// A double's bits: NaN equals itself, 0.0 and -0.0 differ.
inline std::uint64_t bits(double value) {
    std::uint64_t word = 0;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

inline bool identical(const regulation::TRegulatorState& a, const regulation::TRegulatorState& b) {
    return a.Direction == b.Direction && a.OutLevel == b.OutLevel && a.PrevDelta == b.PrevDelta &&
           bits(a.ADLevel) == bits(b.ADLevel) && bits(a.DLevel) == bits(b.DLevel) &&
           a.ForceOpen == b.ForceOpen && a.ForceClose == b.ForceClose && a.Position == b.Position &&
           a.Opening == b.Opening && a.Closing == b.Closing;
}
