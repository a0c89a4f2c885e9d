#pragma once
// What every formatter needs to put outside texts into PILF lines safely, and
// the writer through which formatters append to a print function's line list.
//
// Invariants:
//   - A text from a record, a setting or a table file goes through pilfText()
//     before it is placed between "{" and "}": "\", "}" and "~" get a "\" in
//     front, so the text can neither close itself nor start a command (a
//     field "X~PN999~FE" prints as it stands, it does not ask for 999 labels).
//   - Bar-code data know no escape; outside data are checked with
//     barCodeDataSafe() and refused by the formatter when they fail.
//   - Fixed character fields are read with their size as the limit: a field
//     filled to the last byte without a NUL is a valid text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "library/printing/pilf.h"

namespace cv {

// `text` escaped for use inside a PILF text ("{...}").  This is the one place
// that knows the PILF text escapes.
std::string pilfText(std::string_view text);

// True when `data` can stand between "(" and ")" as bar-code data of a
// formatter: printable ASCII without "~", "(", ")" and "^" (the Code 128
// subset switch), so that outside data can neither end the bar code, start a
// command nor change the subset.
bool barCodeDataSafe(std::string_view data);

// The text of a fixed character field: up to its first NUL, at most `size`.
std::string recordText(const char *field, std::size_t size);
template <std::size_t N>
std::string recordText(const char (&field)[N]) {
    return recordText(field, N);
}

// "%f" and "%2.2f" of the layouts (two decimals) and "%g" (shortest form).
std::string fmtF(double value);
std::string fmtG(double value);

// The margin (mm) every label keeps clear at its edges, and what a fitted
// text keeps more: the printers draw a character a few dots right of its
// field's origin.
inline constexpr double kLabelEdgeMargin = 1.0;
inline constexpr double kFitReserve = 0.6;

// The character width (mm) of a left-aligned text that starts `room` mm
// before the label's right edge: charWidth, narrowed by the Zebra font's
// widths when the text would come nearer that edge than the margin (and
// kFitReserve).
double charWidthToFit(double room, double charWidth, std::string_view text);

// A text's letters narrowed to a room: the character width and pitch it
// prints with, its width (mm) as the printer prints it (by which the
// translator places and centres it) and the most the printer may draw of it
// (its reach).  On a SATO printer both are the SATO font's width; on a
// Zebra printer they are zebraTextPrintWidth and zebraTextReach.
struct TextFit {
    double charWidth, pitch, width, reach;
};
// The letters at which `text` stands inside `room` mm on a printer of
// `model`: begun at the room's left side, its reach no wider than the room;
// or, given `centre` (mm from the room's left side), centred on it by its
// width, neither half of it (the left one by its width, the right one by
// its reach) passing the room's side.  charWidth and pitch themselves when
// it fits; else the widest character width (in 0.02 mm steps, as the PILF
// line writes it) that fits.  A SATO printer whose smallest letters are
// still too wide at the pitch closes up the pitch instead (the Zebra
// printers space a text by their font alone).  When nothing fits, the
// smallest letters without pitch.
TextFit fitText(uint16_t model, double room, double charWidth, double pitch, std::string_view text,
                std::optional<double> centre = std::nullopt);

// Where a formatter writes its block: its origin (mm) and rotation, the
// quantity of its "~PN" line, and the line list with the running index.
struct FormatterPlace {
    double x, y;
    int rotation;
    int quantity;
    PilfLineList &lines;
    int &index;
};

// Appends lines to a print function's line list from the running index.  A
// line that does not fit marks the writer full instead of being dropped
// silently; the formatter then returns result() (98) and the print function
// prints nothing, never a truncated label.
class LineWriter {
public:
    LineWriter(PilfLineList &lines, int &index) : lines_(lines), index_(index) {}

    void put(std::string line);
    void appendToPrevious(std::string_view text);
    // "~RT%d~AO%f,%f": the opening line of most blocks.
    void origin(int rotation, double x, double y);
    // "~PN%d~FE" when the quantity is above 0.
    void quantity(int quantity);

    bool full() const { return full_; }
    // 0, or 98 "Printer commands exceeded buffer size" when a line did not fit.
    int result() const;

private:
    PilfLineList &lines_;
    int &index_;
    bool full_ = false;
};

}  // namespace cv
