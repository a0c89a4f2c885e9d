#pragma once
// The text of a label format file ("Format/<name>.FMT"), as the library reads
// it to print a set of donation-number labels and as the client reads it to
// offer a set dialog only the files that lay out its kind of set.
//
// Every line is read without its leading blanks and control characters; a
// line then empty or beginning with "#" is a comment, the client's
// "# PARAMETER BEGIN" ... "# PARAMETER END" block among them.
//
// Set format file:
//
//   50.8 76.2        size line: set width and height in mm (no blank: all
//                    height, width 0); each cut to 6 characters
//   2                count line: labels in the set; 0 is refused, below 0
//                    prints the first label only
//   0 0 1 5          one label line per label: X Y [T] F (unit-ID set) or
//   0 38.1 0         X Y [T] (Codabar set, T one digit); a field missing
//                    from a line keeps its value of the line before
//
// A label's kind is T + 1 (0 before any T was read).  The unit-ID set's
// formatter draws the kinds 1 to 3, the Codabar set's 1 and 2; a label of
// any other kind is an origin alone, a blank label.  So a file of one kind of
// set read as the other (a Codabar line "0 0 1" is X, Y and the flag of a
// unit-ID label, whose kind is then never set) lays out blank labels.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cv {

// No format file is larger: a larger file in the folder (a sparse file of
// many GB a member of the operators' group made) is refused from its size,
// unread, by the library's print and by the client's lists alike.
inline constexpr std::size_t kMaxFormatFileBytes = 4u << 20;

// The file names a print's format-file name may go by in "Format", in the
// order they are tried: a name without "." gets ".FMT"; one with a "." is
// tried as it stands, then with ".FMT" added.  None for a name that is not
// plain (platform/paths.h isPlainName).
std::vector<std::string> formatFileNames(const std::string &name);

// The lines of a file's text as a line reader gives them (CR LF, LF or CR
// end a line), each without its leading blanks and control characters.
std::vector<std::string> formatFileLines(std::string_view content);
// An empty line or one beginning with "#".
bool isFormatComment(const std::string &line);

// One label line of a set format file after the carry-over of missing fields.
struct SetLabelLine {
    std::string x, y;       // origin, mm, at most 6 characters
    int labelType = 0;      // T + 1; 0 before any T was read
    std::string flagDgts;   // unit-ID set: two characters
};

struct SetFormat {
    std::string widthText, heightText;  // as read, at most 6 characters each
    double width = 0, height = 0;
    std::vector<SetLabelLine> labels;
};

enum class SetKind { kUnitID, kCodabar };

// The highest label kind each set's formatter draws (from 1).
inline constexpr int kUnitIDLayouts = 3;
inline constexpr int kCodabarLabelTypes = 2;

// Reads a set format file's text.  *height becomes 0 when the size line is
// reached and the height once it is read (unchanged before).  False when the
// file ends before the size line, the count line and every label line have
// been read, when the count is 0, and when a size, count, kind or flag field
// is not a number.
bool readSetFormat(std::string_view content, SetKind kind, SetFormat &set, double *height = nullptr);

// Whether a file's text is a set of that kind: read whole, with at least one
// label of a kind that set's formatter draws.
bool laysOutSet(std::string_view content, SetKind kind);

}  // namespace cv
