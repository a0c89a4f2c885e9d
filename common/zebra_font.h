#pragma once
// The Zebra printers' scalable font (font 0) by the widths of its
// characters: the Zebra translator centres and fits texts by them, and the
// client's on-screen label draws a group's letters as wide as they print.
#include <cstdint>
#include <string_view>

namespace cv {

// Dots of a text (Windows-1252) at a character size of charDots, the width
// of "^A0,h,w"; each character's width is cut to a whole dot.
int64_t zebraTextDots(int64_t charDots, std::string_view text);

}  // namespace cv
