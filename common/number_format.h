#pragma once
// The one number formatter of every label and printer command.  It keeps the
// formatting rules the label layouts were drawn with:
//   fixed(v, d)   "%.<d>f"; fixed(v) has two decimals ("%f" of the layouts)
//   general(v)    "%g" / shortest form: up to 15 significant digits, no
//                 trailing zeros, no exponent for the magnitudes labels use
// Ties round away from zero, on the exact decimal value of the double, and
// the decimal separator is always ".".
#include <string>

namespace cv {
std::string formatFixed(double value, int decimals = 2);
std::string formatGeneral(double value);
// Parses a number written with "." as decimal separator; false when the
// whole text is not a number.
bool parseNumber(const std::string &text, double *out);
}  // namespace cv
