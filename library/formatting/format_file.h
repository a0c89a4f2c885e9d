#pragma once
// Labels whose layout comes from outside the library: sets of donation-number
// labels (ISBT 128 unit-ID sets and Codabar sets) laid out by a set format
// file, wristbands and custom labels drawn by a template file, and complete
// PILF labels supplied by the caller.
//
// Files lie in "Format/" below the data folder.  A file name arrives from
// outside, so it must be a plain name (no "/", "\", "..", control
// characters); it is resolved case-insensitively among the files of the
// folder and must stay below it.  A name without "." gets ".FMT"; a name with
// one is taken as it stands, and when no such file exists, with ".FMT" added.
//
// Set format files and their comment lines: common/set_format.h (the
// client reads them too, to offer a dialog the sets that fit it).
//
// Template file: comment lines as in a set format file, a size line "W H", then up to 1,024
// PILF lines with numbered placeholders ("%0".."%99" the operator's values,
// "%%" a "%", "\c" the character c).  An empty value removes the text or
// bar-code element that encloses its placeholder.
//
// Values placed into a template cannot change what the template commands:
// inside a text they are escaped with pilfText(); inside bar-code data, a
// command's arguments, a comment or a "~ZP" printer-command text they are
// refused (refusedDataResult()) when they hold a character that would end
// the element or reach the printer as a command.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/set_format.h"
#include "library/interface/public/cv_print.h"
#include "library/interface/public/cv_print_ancillary.h"
#include "library/formatting/print_frame.h"
#include "library/printing/pilf.h"

namespace cv {

struct GlobalStruct;

// The operators' group may make, replace and remove the files of "Format":
// a format file is read through the descriptor that opened it, once, with
// no link followed and no pipe waited on (platform/paths.h
// openRegularFile); a link, pipe, socket or folder in its place is refused
// at once, as is a file with another name elsewhere (a hard link) or one
// larger than kMaxFormatFileBytes (common/set_format.h), from its size.
// Of a name's candidates in the folder, the first that is there decides:
// one that is there but no regular file is not found.

// The path of a format file below `formatFolder`, or "" when the name is not
// a plain name or no such regular file exists.
std::string findFormatFile(const std::string &formatFolder, const std::string &name);
// Reads the format file whole into *content: 0, or 66 when it is not there
// or is refused as above; 230 for one larger than kMaxFormatFileBytes and
// 231 for one holding a NUL (a line's text would end there), the codes a
// file read (FRB) answers for such a file.
int readFormatFile(const std::string &formatFolder, const std::string &name, std::string *content);

// Appends one Codabar donation-number label: the origin line, the
// eye-readable line (LabelType 1 and 2) and the bar code "(d<number>d)"
// (LabelType 2); "~PN%d~FE" for a quantity above 0.  A number that is not 7
// characters or an eye-readable line shorter than 6 append nothing (the
// print function refuses such data before it gets here); 32 when the number
// could not be bar-code data; 98 line list full.
int FmtCodabarDIN(int rotation, int quantity, PilfLineList &lines, int &index, const CodabarDINLabelStruct &label);

// The two set labels whole: "~FB" is line 0, then every label of the set and
// "~PN1~FE".  The donation number is checked first: 30, 31, 32 (unit-ID set:
// facility code of 5 letters or digits, year of 2 digits, sequence number of
// 6 digits; Codabar set: 32 unless the number is 7 digits and the
// eye-readable line at least 6 characters).
int composeUnitIDSet(PilfLineList &lines, const SetFormat &set, const UnitIDSetStruct &rec, GlobalStruct &g);
int composeCodabarDINSet(PilfLineList &lines, const SetFormat &set, const CodabarDINStruct &rec);
// The donation-number checks alone (0, 30, 31, 32).
int checkUnitIDSet(const UnitIDSetStruct &rec);
int checkCodabarDINSet(const CodabarDINStruct &rec);

struct TemplateFormat {
    double width = -1, height = -1;
    std::vector<std::string> lines;  // at most 1,024
};

// Reads a template file's text.  *height follows the size line as it is
// read.  0, or 65 when there is no template line or the size line is not
// made of numbers.
int readTemplate(const std::string &content, TemplateFormat &tmpl, double *height);

// The operator's values: BandData (at most 2,000 characters) split at "|",
// at most 100 values.
std::vector<std::string> splitBandData(const std::string &bandData);

// Expands the template lines into `out` from line 0 on; an empty result line
// is dropped.  0, refusedDataResult(model) for a value that may not stand
// where its placeholder is, 98 when the output list is full.
int FmtPWB(const std::vector<std::string> &values, const std::vector<std::string> &templateLines,
           PilfLineList &out, int32_t model);

// Splits caller-supplied PILF into lines: each CR and each LF ends its line
// (and stays on it).  False when a 1,025th line break is reached.
bool splitExtFormat(const char *text, std::vector<std::string> &lines);

// The four print functions after the frame's checks (99, the port's result,
// 88), with the printer replaceable for tests.  `height` may be null.  A
// label the file or text leaves without a mark is not sent: 67 (the frame's
// refusal; a set file of the other kind of set, read by the one it does not
// fit, lays out such a label).
//   sets       form code 8; 65 empty name, file too short, count 0; 66 file
//              not found or unreadable; 30/31/32 donation number refused
//   wristband  form code 13; 66 empty name or file not found; 65 no
//              template line; a refused value as FmtPWB
//   ext        no form-code check; 98 more than 1,024 line breaks
int printUnitIDSet(const UnitIDSetStruct &rec, uint16_t port, double *height, const SendLabel &send = sendToPrinter);
int printCodabarDINSet(const CodabarDINStruct &rec, uint16_t port, double *height,
                       const SendLabel &send = sendToPrinter);
int printWristband(const WristbandStruct &rec, uint16_t port, double *height, const SendLabel &send = sendToPrinter);
int printExtFormat(const char *pilf, double width, double height, uint16_t quantity, uint16_t port,
                   const SendLabel &send = sendToPrinter);

}  // namespace cv
