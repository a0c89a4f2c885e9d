#pragma once
// The SATO translator: a PILF line list becomes the lines of a job in the
// SATO command language for the printer models 1 ("M8450") and 2 ("CL412").
//
// Pass 1 reads every command with the PILF tokenizer, keeps it and refuses
// what makes a label unprintable; pass 2 walks the kept commands with the
// current settings and writes one output line per printed element:
//
//   [0]        ESC "A" ESC "A3H1V1"               (written by "~FB")
//   [1]        ESC "%2"                           rotation 0
//   [2..k-1]   one element each: ESC "H" x ESC "V" y, then the element
//   [k]        ESC "Q" <copies> ESC "Z" ETX       k = lastIndex on return
//
// Positions are dots at 12 per mm measured from the printer's own origin at
// the far corner of the print area (TrueXY).  Every command begins with ESC.
//
// Printer-command safety: label texts drop every byte below 0x20, so no text
// can carry an ESC (begin a command) or an ETX (end the job); bar-code data
// holding a control byte or a byte above 127 are refused
// (kTranslateBadBarCodeData), as are Code 128 data whose subset segments the
// command cannot express and Codabar data with a character Codabar cannot
// encode.  A text's bytes above 127 go into the job as they are; the job
// sends them in the printers' code page (job.h).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/printing/pilf.h"

namespace cv {

// Results: TranslateResult codes (printer_results.h); element 0 of the output
// carries the message of a failure.
inline constexpr int kSatoMaxCommands = 4000;

// Translates one label for `model` (1 or 2; another number has no room at
// all).  W runs across the print head, H along the feed (mm).  `output` is the
// caller's array; its highest index is output.size() - 1.  lastIndex is the
// index of the last line written (the ESC "Q" line on success).
int32_t PILF_Sato(int32_t model, const PrinterOffsets &offsets, double W, double H,
                  std::span<const std::string> lines, std::span<std::string> output, int32_t &lastIndex);

// The dot position of (x, y) mm under `rotation`, with the label origin
// (ox, oy), the model's limit width Wm and the port offsets.  Values below 0
// become 0; a position of 0 dots becomes 1, so another angle gives 1, 1.
void TrueXY(double W, double H, double Wm, double XOffset, double YOffset, double ox, double oy, double x,
            double y, int32_t rotation, int64_t &xDots, int64_t &yDots);

// The width (mm) of one character at character width `charWidth` (mm), as
// the printer prints it, by the one width table of the texts ("$A") of
// both models.  Characters below 32, which the translator drops,
// measure 0; 127 measures as the "|" it prints; a character above 127, for
// which the table holds no width, as its ASCII look-alike
// (common/printer_code_page.h: an accented letter as its base letter, one
// the printers' code page lacks as the "?" it prints), or as the font's
// widest character where it has none.
double SATOCharWidth(double charWidth, unsigned char c);

// The printed width (mm) of `text`, the pitch taken down to whole dots.
double SatoTextWidth(double charWidth, double pitch, std::string_view text);

// The character width, shrinking in 0.02 mm steps from `charWidth`, at which
// `text` is no wider than `width`; the search stops below 0.8 mm or once half
// of `charWidth` is lost.  Never grows.
double SFitChrW(double width, double charWidth, double pitch, std::string_view text);

}  // namespace cv
