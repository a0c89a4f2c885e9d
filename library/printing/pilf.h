#pragma once
// PILF, the printer-independent label format, and its tokenizer.
//
// A label is a list of 8-bit text lines (Windows-1252).  A translator reads
// the lines in order; the list ends at its first empty line or after its last
// element.  A line holds commands written back to back:
//
//   ~XX<args>   a command word: "~" and two letters, arguments right behind
//   {text}      a text; "\" escapes the next character, an unescaped "~"
//               ends it early and begins the next command
//   (data)      bar-code data; no escape, a "~" ends it early
//   *comment    up to the next "~", "{", "*" or "("
//
// Lengths and positions are millimetres written with "." as the decimal
// separator.  Blanks, CR and LF between two commands are skipped; a command
// never continues onto the next line.
//
// The formatters write lines into a fixed line list (PilfLineList): line 0 is
// "~FB", a running index starts at 1 and every formatter leaves it on the
// first free line.  The translators read the list through PilfReader, which
// hands back one command at a time in an IntLStruct.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/printing/printer_results.h"

namespace cv {

// Command codes: a command word's code is its place in the sorted table of
// the 25 words; texts, bar-code data and comments follow.  0: nothing read.
enum PilfCode : int32_t {
    kPilfNone = 0,
    kPilfAO = 1,   // ~AO x,y       label origin
    kPilfBH,       // ~BH h         bar-code height
    kPilfBR,       // ~BR r         ratio of narrow to wide element
    kPilfBS,       // ~BS name      symbology (IntA = PilfSymbology)
    kPilfBW,       // ~BW w         narrow element width
    kPilfBX,       // ~BX w,h,t     box
    kPilfCB,       // ~CB w         centred block begins
    kPilfCE,       // ~CE           centred block ends
    kPilfCF,       // ~CF n         font number
    kPilfCH,       // ~CH h         character height
    kPilfCP,       // ~CP p         character pitch
    kPilfCW,       // ~CW w         character width
    kPilfFB,       // ~FB           format begin (first command of a list)
    kPilfFE,       // ~FE           format end
    kPilfGS,       // ~GS n[,h,w]   printer-resident graphic symbol
    kPilfHL,       // ~HL l,t       horizontal line
    kPilfPN,       // ~PN n         number of copies
    kPilfRB,       // ~RB w,h       reverse box
    kPilfRT,       // ~RT a         rotation in degrees
    kPilfRX,       // ~RX x         current x
    kPilfRY,       // ~RY y         current y
    kPilfTB,       // ~TB w         fitted block begins
    kPilfTE,       // ~TE           fitted block ends
    kPilfVL,       // ~VL l,t       vertical line
    kPilfZP,       // ~ZP raw}      printer command text passed through
    kPilfText = 26,
    kPilfBarCode = 27,
    kPilfComment = 28,
};

// Symbology codes of "~BS"; 0 when none was chosen.
enum PilfSymbology : int32_t {
    kSymNone = 0,
    kSymCodabar = 1,
    kSymCode128 = 2,
    kSymCode39 = 3,
    kSymCode93 = 4,
    kSymEan8 = 5,
    kSymInt2of5 = 6,
    kSymInd2of5 = 7,
    kSymPdf417 = 8,
    kSymPostnet = 9,
    kSymUpcA = 10,
    kSymUpcE = 11,
    kSymDataMatrix = 12,
};

// Result codes of the tokenizer.
enum PilfResult : int32_t {
    kPilfOk = 0,
    kPilfBadWord = 2,        // "~" with a word not in the table
    kPilfMissingFirst = 3,   // first argument missing
    kPilfMissingSecond = 4,  // second value missing
    kPilfMissingThird = 5,   // third value missing ("~BX")
    kPilfBadSymbology = 6,   // symbology name missing or unknown
    kPilfBadCharacter = 9,   // a character that begins no command
};

// Character code that stands for "|" in PILF texts; translators print "|".
inline constexpr unsigned char kPilfBarChar = 127;

// One command as read.  Fields a command does not use are 0 or empty:
//   ~AO ~HL ~RB ~VL                        ValA, ValB
//   ~BX                                    ValA, ValB, ValC
//   ~BH ~BR ~BW ~CB ~CH ~CP ~CW ~RX ~RY ~TB ValA
//   ~BS                                    IntA = symbology code
//   ~CF ~PN ~RT                            IntA
//   ~GS                                    IntA = n, ValA = h, ValB = w (integral)
//   ~ZP, text, bar-code data               ValS
struct IntLStruct {
    int32_t Cmd = kPilfNone;
    double ValA = 0;
    double ValB = 0;
    double ValC = 0;
    int32_t IntA = 0;
    std::string ValS;
};

// The name of a symbology code ("CODE128"), empty outside 1..12.
std::string_view pilfSymbologyName(int32_t code);

// Reads the first command of `line` (the unread rest of a line).
//   line     on return the rest after the command, with leading CR, LF and
//            byte-1 characters removed (blanks stay)
//   cmdText  what was read, for messages (see the reading rules)
//   cmd      the command; every field is reset first
// Returns a PilfResult.  A rest that holds only blanks, CR or LF gives code
// kPilfNone with result 0 and an empty rest: there is nothing more on it.
int32_t GetPILFCmd(std::string_view &line, std::string &cmdText, IntLStruct &cmd);

// Walks a line list command by command: the line in hand until it is used up,
// then the next, ending at the first empty line or after the last element.
// Blank-only rests are passed over.  next() returns the tokenizer's result;
// a command comes back with result 0 (comments included, as kPilfComment).
class PilfReader {
public:
    explicit PilfReader(std::span<const std::string> lines) : lines_(lines) {}
    // False at the end of the list (cmd.Cmd is then kPilfNone).
    bool next(IntLStruct &cmd, std::string &cmdText, int32_t &result);

private:
    std::span<const std::string> lines_;
    std::size_t lineNo_ = 0;
    std::string_view rest_;
    bool started_ = false;
};

// What the translators share.  The port's offsets (mm) are added to every
// position; the dispatcher hands each translator an output array of
// kOutputLines lines (index 0 to 512).
struct PrinterOffsets {
    double XOffset = 0;
    double YOffset = 0;
};
inline constexpr int kOutputLines = 513;

// The settings both translators keep in their second pass, with their
// starting values.  The commands that print nothing change them; a rotation
// ("~RT") also writes a turn, which each translator does itself.
struct LabelSettings {
    double ox = 0, oy = 0;            // ~AO label origin
    double x = 0, y = 0;              // ~RX ~RY current position
    int32_t rotation = 0;             // ~RT
    double barHeight = 10;            // ~BH
    double ratio = 0.33;              // ~BR
    int32_t symbology = kSymCode128;  // ~BS
    double narrow = 0.17;             // ~BW
    int32_t font = 0;                 // ~CF
    double charHeight = 2.0;          // ~CH, times the translator's height factor
    double pitch = 0.1;               // ~CP
    double charWidth = 2.0;           // ~CW; also changed by fitting
    bool centred = false;             // ~CB .. ~CE; opening it closes a fitted block
    bool fitted = false;              // ~TB .. ~TE; opening it closes a centred block
    double blockWidth = 0;            // width of the open block

    // Applies a command that only changes settings ("~CH" as its value times
    // heightFactor); false for any other command.
    bool apply(const IntLStruct &c, double heightFactor = 1.0);
};

// The first pass both translators make over a line list: it reads the
// commands into `commands` (comments dropped, up to and including "~FE") and
// refuses, with the message in *message, a list that does not begin with
// "~FB", an origin beyond the printer, a rotation other than 0/90/180/270, a
// ratio whose text does not begin "0.5", "0.4" or "0.3", Codabar data that
// no scanner could read, bar-code data holding a byte above 127 (the job
// sends such a byte in the printers' code page, job.h) or that barCodeOk
// refuses, or more than maxCommands commands.  *copies is the last "~PN" (1
// without one).  Results: the tokenizer's codes, or the TranslateResult
// codes.
//
// Codabar data are a start character, characters of "0123456789-$:/.+" and
// a stop character; start and stop are A, B, C or D, and are kept upper-case
// whatever case the list writes them in.
struct FirstPassLimits {
    double originX;
    double originY;
    std::size_t maxCommands;
};
using BarCodeCheck = bool (*)(void *context, int32_t symbology, std::string_view data);
int32_t readLabelCommands(std::span<const std::string> lines, const FirstPassLimits &limits, BarCodeCheck barCodeOk,
                          void *context, std::vector<IntLStruct> &commands, int32_t &copies, std::string &message);

// Whether a line list puts a mark on the label as the translators read it
// (up to its "~FE"): a text or bar-code data holding more than blanks, a box,
// a line, a reverse box, a graphic symbol or a printer's own command text.
// A list of settings, origins and quantities alone prints a blank label.  A
// list the tokenizer refuses counts as marking: its translator reports it.
bool pilfMarksLabel(std::span<const std::string> lines);

// The fixed line list a print function owns and its formatters append to.
// Line 0 is "~FB"; the running index starts at 1.  A formatter writes with
// put(), which refuses (and leaves the list and the index unchanged) once the
// index has passed the highest index, so no formatter can overrun the list.
class PilfLineList {
public:
    // Sizes used by the print functions (number of lines).
    static constexpr int kQuadrantLines = 100;
    static constexpr int kFullFaceLines = 200;
    static constexpr int kFormatFileLines = 1025;
    static constexpr int kWalletCardLines = 30;

    // `count` empty lines, line 0 set to "~FB".
    explicit PilfLineList(int count = kQuadrantLines);

    int size() const { return static_cast<int>(lines_.size()); }
    int highestIndex() const { return size() - 1; }

    // Writes `text` as line `index` and moves the index on; false when the
    // index is outside 1..highestIndex().
    bool put(int &index, std::string text);
    // Appends `text` to the line before `index` (a closing "~CE", say);
    // false when there is no such line.
    bool appendToPrevious(int index, std::string_view text);

    const std::string &operator[](int i) const { return lines_.at(static_cast<std::size_t>(i)); }
    std::string &operator[](int i) { return lines_.at(static_cast<std::size_t>(i)); }

    // The whole list, as the translators read it.
    std::span<const std::string> lines() const { return lines_; }
    operator std::span<const std::string>() const { return lines_; }

private:
    std::vector<std::string> lines_;
};

}  // namespace cv
