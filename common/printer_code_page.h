#pragma once
// The character set the printers draw label texts in.  Label texts are
// Windows-1252, as the library keeps them; both printer languages' printers
// draw a byte above 127 from their own code page, 850.  Every byte of a job
// goes out as printerByte() gives it (library/printing/job.h), so that a
// text prints the characters it holds, and the fonts' widths measure each
// character as the ASCII look-alike of what prints (printedLookAlike).
//
// A byte below 128 goes out as it is.  Above, the code page 850 byte of the
// same character ("--": code page 850 lacks the character, or Windows-1252
// leaves the byte undefined; it goes out as "?"), by the Windows-1252
// byte's high digit (row) and low digit (column):
//
//        0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F
//   8   -- -- -- 9F -- -- -- -- -- -- -- -- -- -- -- --    83 the f with a hook
//   9   -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- --
//   A   FF AD BD 9C CF BE DD F5 F9 B8 A6 AE AA F0 A9 EE
//   B   F8 F1 FD FC EF E6 F4 FA F7 FB A7 AF AC AB F3 A8    B0 the degree sign
//   C   B7 B5 B6 C7 8E 8F 92 80 D4 90 D2 D3 DE D6 D7 D8
//   D   D1 A5 E3 E0 E2 E5 99 9E 9D EB E9 EA 9A ED E8 E1
//   E   85 A0 83 C6 84 86 91 87 8A 82 88 89 8D A1 8C 8B
//   F   D0 A4 95 A2 93 E4 94 F6 9B 97 A3 96 81 EC E7 98
//
// The look-alikes, by the same rows and columns: a letter as its base letter,
// a ligature or a fraction as its parts, a character sent as "?" as "?";
// the pilcrow ("") has none and measures as the font's widest character.
//
//        0   1   2   3   4   5   6   7   8   9   A   B   C   D   E   F
//   8    ?   ?   ?   f   ?   ?   ?   ?   ?   ?   ?   ?   ?   ?   ?   ?
//   9    ?   ?   ?   ?   ?   ?   ?   ?   ?   ?   ?   ?   ?   ?   ?   ?
//   A   " "  !   c   L   o   Y   |   S   "   O   a   <   -   -   O   -
//   B    o   +   2   3   '   u   ""  .   ,   1   o   >  1/4 1/2 3/4  ?
//   C    A   A   A   A   A   A   AE  C   E   E   E   E   I   I   I   I
//   D    D   N   O   O   O   O   O   x   O   U   U   U   U   Y   P   B
//   E    a   a   a   a   a   a   ae  c   e   e   e   e   i   i   i   i
//   F    d   n   o   o   o   o   o   +   o   u   u   u   u   y   p   y
#include <string_view>

namespace cv {

// The byte a printer gets for a byte of a label text.
unsigned char printerByte(unsigned char windows1252);

// The ASCII characters a character of a label text above 127 measures as
// in the printers' fonts: its look-alike ("" for none, and below 128).
std::string_view printedLookAlike(unsigned char windows1252);

}  // namespace cv
