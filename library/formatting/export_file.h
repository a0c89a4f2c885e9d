#pragma once
// The export file ("Quenmar" file) that a good print of a full face or of
// the product-and-date label leaves for the next system in line, when the
// export flag of CVOpen is set (GlobalStruct::gQuenmar).
//
// Layout: "Quenmar/" below the home folder, one file per print,
//   <key>_<yyyymmdd>_<hhnnsszzz>.txt
// holding one line of seven double-quoted fields joined by commas, CR LF:
//   "interface","description","DIN","product","ABO/Rh","expiration","additional attributes"
// Fields 1 and 2 are the port's interface and description for a network
// printer and empty for a serial one.  The key is the donation number
// structure without its "=" (full faces) or the product code structure
// without its "=<" (product-and-date label).
//
// Invariants:
//   - The key part of the name keeps only ASCII letters and digits, so it
//     can never name another folder; the file is created beside the target
//     with O_NOFOLLOW | O_EXCL and renamed over it, so no link is followed
//     and a failed write leaves no half-written export behind.
//   - A field can never break the line or its quoting: CR and LF become
//     blanks and an embedded double quote is doubled.
//   - A failure is logged as the warning "Unable to write the Quenmar text
//     file." and never changes the print result.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "library/interface/public/cv_base.h"
#include "library/storage/global_state.h"
#include "platform/clock.h"

namespace cv {

inline constexpr const char *kExportFolder = "Quenmar";
inline constexpr const char *kExportWarning = "Unable to write the Quenmar text file.";

using ExportFields = std::array<std::string, 7>;

// Which structure names the file and which fields the label fills.
enum class ExportKind {
    kFullFace,        // key gDINBC without "="; every field
    kProductAndDate,  // key gProductBC without "=<"; no DIN, no ABO/Rh
};

// One quoted field as it stands in the line.
std::string exportField(std::string_view text);
// The whole line with its CR LF.
std::string exportLine(const ExportFields &fields);
// "<key letters and digits>_yyyymmdd_hhnnsszzz.txt".
std::string exportFileName(std::string_view key, const LocalTime &t);

// The seven fields of a label from the data structures in `g` and the port
// record (interface and description only for a network printer).
ExportFields exportFields(ExportKind kind, const PortStruct *port, const GlobalStruct &g);

// Writes `line` as the file `name` below "<homeDir>Quenmar/", creating the
// folder when missing.  False (nothing left behind) when the folder or the
// file would leave the home folder or the write fails.
bool writeExportFile(const std::string &homeDir, const std::string &name, std::string_view line);

// The whole export step of a print function after a good print: reads the
// port record again, makes the line, empties gQuenmarAddAttributes, writes
// the file and logs the warning on failure.  Does nothing without the flag.
void exportAfterPrint(ExportKind kind, uint16_t portNumber, GlobalStruct &g);

}  // namespace cv
