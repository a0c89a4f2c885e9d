#pragma once
// The special-testing helpers of the expiration quadrant and the 2-D
// special-testing section: the red-cell-antigen default test text read from
// the table "Data/DS12TestText" below the data folder, and the reverse-print
// boxes that make the stand-alone antigen letters c, k and s (and their "+"
// or "-") stand out in a printed message line.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/formatting/pilf_text.h"
#include "common/rca_test_text.h"

namespace cv {

// The rows of "DS12TestText" below homeDir's "Data" folder, 18 texts each,
// in key order; nullopt when the table cannot be opened.
std::optional<std::vector<DS12Row>> getDS12TesText(const std::string &homeDir);

// The default test text of a red-cell-antigen code (see rca_test_text.h).
// A table that cannot be opened or holds no row gives "" (and a warning in
// the event log): nothing is printed rather than a text made without a
// separator or switch.
std::string getDS12DefaultTestMessage(std::string_view code, const std::string &homeDir);

// The reverse-print boxes of one printed line: "~RX" x "~RY" y "~RB" w "," h
// for every marked character (a lower-case c, k or s standing alone, and a
// "+" or "-" right after one).  The text is measured for the printer family
// of `printerModel` (SATO models 1 and 2, Zebra widths for every other),
// at a fitted character width when it is wider than `availWidth`.
void RevPrintCKS(uint16_t printerModel, std::string_view text, double charHeight, double charWidth, double pitch,
                 double y, double x, double availWidth, LineWriter &out);

// The positions (from 0) of the characters RevPrintCKS boxes.
std::vector<size_t> reversePrintMarks(std::string_view text);

}  // namespace cv
