#pragma once
// The width a linear bar code takes on the label, worked out from its
// symbology, the PILF ratio ("~BR") and narrow width ("~BW") and its data.
// The printer draws the bar code itself; the width only places it (centring,
// and the field origin under rotation).  Symbologies whose width is not
// worked out take a fixed 10 mm.
#include <cstdint>
#include <string_view>

namespace cv {

// symbology: a PilfSymbology code (0 or out of range: none); ratio: narrow
// to wide element; narrow: narrow element width in mm; data: as the PILF
// line gives them, Code 128 subset marks ("$A" at the start, "^B" later)
// included.  Returns millimetres.
double BarCodeWidth(int32_t symbology, double ratio, double narrow, std::string_view data);

}  // namespace cv
