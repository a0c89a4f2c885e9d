#pragma once
// The Zebra translator: a PILF line list becomes the lines of a ZPL II job.
//
// Pass 1 reads every command with the PILF tokenizer, keeps it and refuses
// what makes a label unprintable; pass 2 walks the kept commands with the
// current settings and writes one output line per printed element:
//
//   [0]        ^XA^JZN^LH1,1^FS
//   [1..k-1]   one element each (^FW.., ^FO..^GB..^FS, ^FO..^A..^FD..^FS, ...)
//   [k]        ^PQ<copies>^FS^XZ          k = lastIndex on return
//
// Positions and sizes are turned from millimetres into dots at 12 dots/mm
// (character widths at 19.1 dots/mm).  The port's offsets, the printer model
// and the label size are plain parameters: the caller reads the port record.
//
// Printer-command safety: no label text can start a printer command.  A text
// holding "^", "~", "#" or a control byte is written with ^FH# and those bytes
// as #5E, #7E, #23 or their hex code; bar-code data holding "^", "~", a
// control byte or a byte above 127 are refused (kTranslateBadBarCodeData), as
// are Codabar data of fewer than 3 characters or with a character Codabar
// cannot encode.  A text's bytes above 127 go into the job as they are; the
// job sends them in the printers' code page (job.h).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/printing/pilf.h"

namespace cv {

// Results: TranslateResult codes (printer_results.h); element 0 of the output
// carries the message of a failure.
inline constexpr int kZebraMaxCommands = 2000;
// The output array the dispatcher hands in: elements 0 to 512.
inline constexpr int kZebraOutputLines = kOutputLines;

// Translates one label.  model 0..3 selects the limits that "~AO" is checked
// against (3 is the Zebra printer; another number has no room at all); W runs
// across the print head (dots' x), H along the feed (mm).  `output` is the
// caller's array; its highest index is output.size() - 1.  lastIndex is the
// index of the last line written (the ^PQ line on success).
int32_t PILF_Zebra(int32_t model, const PrinterOffsets &offsets, double W, double H,
                   std::span<const std::string> lines, std::span<std::string> output, int32_t &lastIndex);

// The dot position of a point (x, y) in mm under `rotation`, with the label
// origin (ox, oy) and the port offsets.  A negative position becomes 0; an
// angle other than 0, 90, 180, 270 gives 0, 0.
void ZTrueXY(double W, double H, double XOffset, double YOffset, double ox, double oy, double x, double y,
             int32_t rotation, int64_t &xDots, int64_t &yDots);

// The printed width (mm) of `text` at character width `charWidth` (mm).  The
// pitch is not used.  Characters above 127 measure as their ASCII look-alike
// (common/printer_code_page.h).
double ZebraTextWidth(double charWidth, double pitch, std::string_view text);

// The character width, in 0.02 mm steps from `charWidth`, at which `text`
// meets `width`: growing, the first at which it is at least as wide; shrinking,
// the first at which it is no wider.  The search ends where the printer's
// character size stops changing (12 to 1000 dots), and an empty text keeps
// `charWidth`.
double ZFitChrW(double width, double charWidth, double pitch, std::string_view text);

// The ZPL field data of Code 128 PILF data ("$B..." with "^A/^B/^C" subset
// switches), with ZPL's invocation codes (">:" start B, ">6" code B...).
// Data that do not begin with "$" and a subset letter keep every character
// and start in subset B.
std::string ZebraCode128Data(std::string_view data);

// Reusable form of PILF_Zebra: keeps its command array between labels.
class ZebraTranslator {
public:
    int32_t translate(int32_t model, const PrinterOffsets &offsets, double W, double H,
                      std::span<const std::string> lines, std::span<std::string> output, int32_t &lastIndex);

private:
    int32_t firstPass(int32_t model, std::span<const std::string> lines, std::span<std::string> output);
    int32_t secondPass(const PrinterOffsets &offsets, double W, double H, std::span<std::string> output,
                       int32_t &lastIndex);

    std::vector<IntLStruct> commands_;
    std::string scratch_;
    int32_t copies_ = 1;
};

}  // namespace cv
