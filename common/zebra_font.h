#pragma once
// The Zebra printers' scalable font (font 0) by the widths of its
// characters: the Zebra translator centres and fits texts by them, and the
// client's on-screen label draws a group's letters as wide and where they
// print.
#include <cstdint>
#include <string_view>

namespace cv {

// Character sizes of the Zebra job: a character width of w mm is written as
// w x 19.1 dots ("^A0,h,w"), measured at that size rounded, within 12 to
// 1000 dots; the label's own dots are 12 per mm.
inline constexpr double kZebraCharDotsPerMm = 19.1;
inline constexpr double kZebraLabelDotsPerMm = 12.0;

// Dots of a text (Windows-1252, a character above 127 measured as its
// look-alike, common/printer_code_page.h, or as the font's widest where it
// has none) at a character size of charDots, the width of "^A0,h,w"; each
// character's width is cut to a whole dot.
int64_t zebraTextDots(int64_t charDots, std::string_view text);

// The printed width (mm) of a text at character width `charWidth` (mm).
double zebraTextWidth(double charWidth, std::string_view text);

// The most a text may take, in dots at a character size of charDots and in
// mm at a character width of charWidth: each character's width rounded up
// to a whole dot.  A face that does not cut its characters' widths to whole
// dots draws a text up to a dot a character wider than zebraTextDots
// counts; a text that must stay inside a room is measured so.
int64_t zebraTextReachDots(int64_t charDots, std::string_view text);
double zebraTextReach(double charWidth, std::string_view text);

// The width (mm) a text prints at, at character width charWidth: at the
// size the job writes ("^A0,h,w", w the dots cut) and each character as
// wide as the font makes it, uncut, where a face that places a character
// where the widths before it end draws it (the tests' ZPL renderer does).
// A text is centred by this width; one that must stay inside a room is
// measured by its reach.
double zebraTextPrintWidth(double charWidth, std::string_view text);

// The character width, in 0.02 mm steps from `charWidth`, at which `text`
// meets `width`: growing, the first at which it is at least as wide;
// shrinking, the first at which it is no wider.  The search ends where the
// printer's character size stops changing (12 to 1000 dots), and an empty
// text keeps `charWidth`.
double zebraFitCharWidth(double width, double charWidth, std::string_view text);

}  // namespace cv
