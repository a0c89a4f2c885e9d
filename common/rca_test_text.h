#pragma once
// The red-cell-antigen default test text: the eye-readable message of an
// ISBT 128 red-cell-antigen special-testing structure ("=\" + 18 digits),
// built from the rows of the table "DS12TestText".  The library (printed
// label) and the client (entry and preview) both build it with this code, so
// the same rows and code always give the same text.  Qt-free and free of the
// table engine: callers read the rows their own way and pass them in.
//
// Table "DS12TestText", one row per antigen result, every column read as
// text, columns in this order (DS12Column):
//
//   0 ISBTCode  1 Name  2 AKA  3 PosInDS12 ("1".."16", "17" = positions 17+18)
//   4 Positive  5 Negative  6 NT  7 NI        digit lists of the four classes
//   8 Antigen ("T": first line)  9 PossibleResults
//  10 TextPos  11 TextNeg  12 TextNT  13 TextNI   the fragment texts
//  14 PrintOrder (whole number)  15 DS12Order (row key)
//  16 Separator (first row only; "^" stands for a blank)
//  17 UseBuilder (first row only; "F" switches the text off)
//
// Result text: the antigen-row fragments joined by the separator, "|", then
// every other fragment followed by the trimmed separator and a blank; a
// trailing ";", "," or "|" is cut.  "|" marks the line break.
#include <string>
#include <string_view>
#include <vector>

namespace cv {

enum DS12Column : int {
    kDS12ISBTCode = 0,
    kDS12Name,
    kDS12AKA,
    kDS12PosInDS12,
    kDS12Positive,
    kDS12Negative,
    kDS12NT,
    kDS12NI,
    kDS12Antigen,
    kDS12PossibleResults,
    kDS12TextPos,
    kDS12TextNeg,
    kDS12TextNT,
    kDS12TextNI,
    kDS12PrintOrder,
    kDS12Order,
    kDS12Separator,
    kDS12UseBuilder,
    kDS12ColumnCount
};

// The 18 column names in table order.
const std::vector<std::string> &ds12ColumnNames();

// The table's definition in the engine's definition language, for the demo
// data, the tools and the tests that create it.  Its first index is unique
// on DS12Order (an integer column, so rows come back in numeric key order);
// PrintOrder is text because the maintenance forms write it as text.
extern const char *const kDS12TestTextDefinition;

inline constexpr const char *kDS12ShortError = "ERROR: DS12 is less than 18 characters.";
inline constexpr const char *kDS12NumericError = "ERROR: DS12 is not all numeric.";

// At most this many fragments take part in one text (one per row of the
// full table); further ones are left out.
inline constexpr int kDS12MaxFragments = 134;

using DS12Row = std::vector<std::string>;

// The default test text of `code` (with or without "=\"; a longer text is
// cut) from `rows` in table order.  "" when there is no row or the first
// row's UseBuilder is "F"; one of the two error texts for a code that is not
// 18 digits.  Missing cells read as "".  A PrintOrder that is not a whole
// number sorts after every whole number of its line, in the order the
// fragments were made.
std::string buildDS12DefaultTestMessage(std::string_view code, const std::vector<DS12Row> &rows);
// The same text whatever the first row's UseBuilder: "" only without rows.
// What an operator asks for by hand gets the text even where the site
// switched printing it off.
std::string buildDS12TestText(std::string_view code, const std::vector<DS12Row> &rows);

// The helpers the maintenance forms share with the builder.
//
// Stable ascending sort of rows by one column: numeric compares whole
// numbers (a cell that is not one sorts after all that are, keeping its
// order), text compares upper-case forms.
void arraySort(std::vector<DS12Row> &rows, int column, bool numeric);
// Text against an entry mask: "*" any, "A" letter, "B" upper-case letter,
// "b" lower-case letter, "9" digit, "0" letter or digit, "Z" digit or
// upper-case, "z" digit or lower-case, "\" makes the next character a
// literal; any other mask character consumes nothing.  The mask without its
// backslashes must be as long as the text.
bool checkFormat(std::string_view text, std::string_view mask);
// Every occurrence of pattern replaced (an empty pattern changes nothing).
std::string ReplaceStr(std::string_view text, std::string_view pattern, std::string_view replacement);
// A whole number: optional blanks around, optional sign, 1 to 18 digits.
bool parseWholeNumber(std::string_view text, long long *value);

}  // namespace cv
