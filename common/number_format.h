#pragma once
// The one number formatter of every label and printer command.  It keeps the
// formatting rules the label layouts were drawn with:
//   fixed(v, d)   "%.<d>f"; fixed(v) has two decimals ("%f" of the layouts)
//   general(v)    "%g" / shortest form: up to 15 significant digits, no
//                 trailing zeros, no exponent for the magnitudes labels use
// Ties round away from zero, on the exact decimal value of the double, and
// the decimal separator is always ".".
#include <cmath>
#include <cstdint>
#include <string>

namespace cv {
std::string formatFixed(double value, int decimals = 2);
std::string formatGeneral(double value);
// Parses a number written with "." as decimal separator; false when the
// whole text is not a number.
bool parseNumber(const std::string &text, double *out);

// Trunc toward zero, held to a range in which sums of a few such numbers
// (printer dots, day counts) stay exact in 64 bits; NaN reads as 0.  Only
// absurd inputs reach the bounds.
inline int64_t trunc64(double v) {
    constexpr double kBound = 1e12;
    if (std::isnan(v)) return 0;
    if (v > kBound) return static_cast<int64_t>(kBound);
    if (v < -kBound) return static_cast<int64_t>(-kBound);
    return static_cast<int64_t>(v);
}
}  // namespace cv
