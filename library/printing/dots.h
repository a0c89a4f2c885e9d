#pragma once
// Millimetres to printer dots.  Both printer families print at 12 dots per
// mm; positions and sizes are cut (or rounded) to whole dots as 64-bit
// integers, so that sums of a few dot counts stay exact.
#include <cmath>
#include <cstdint>

namespace cv {

inline constexpr double kDotsPerMm = 12.0;

// Trunc toward zero, held to a range in which sums of a few dot counts stay
// exact in 64 bits; NaN reads as 0.  Only absurd PILF values reach the bounds.
inline int64_t trunc64(double v) {
    constexpr double kBound = 1e12;
    if (std::isnan(v)) return 0;
    if (v > kBound) return static_cast<int64_t>(kBound);
    if (v < -kBound) return static_cast<int64_t>(-kBound);
    return static_cast<int64_t>(v);
}

// Dots of a length in mm, cut: Trunc(mm * 12).
inline int64_t cutDots(double mm) { return trunc64(mm * kDotsPerMm); }
// Dots of a length in mm, rounded: Trunc(mm * 12 + 0.5).
inline int64_t roundDots(double mm) { return trunc64(mm * kDotsPerMm + 0.5); }

}  // namespace cv
