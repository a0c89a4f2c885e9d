#pragma once
// Millimetres to printer dots.  Both printer families print at 12 dots per
// mm; positions and sizes are cut (or rounded) to whole dots as 64-bit
// integers, so that sums of a few dot counts stay exact.
#include <cstdint>

#include "common/number_format.h"

namespace cv {

inline constexpr double kDotsPerMm = 12.0;

// Dots of a length in mm, cut: Trunc(mm * 12).
inline int64_t cutDots(double mm) { return trunc64(mm * kDotsPerMm); }
// Dots of a length in mm, rounded: Trunc(mm * 12 + 0.5).
inline int64_t roundDots(double mm) { return trunc64(mm * kDotsPerMm + 0.5); }

}  // namespace cv
