#pragma once
// The client's text containers and the free helpers that work on them.
//
// Every list, table row, reply and lookup list of the client is text of
// 16-bit characters (the Qt client hands QString::utf16() across unchanged;
// the wire converts to Windows-1252 at the last moment).
//
//   TStringArray     texts, indexed from 0
//   TStringArray2D   rows of TStringArray; a helper takes the column count of
//                    a table from its FIRST row; an empty table has no rows
//   TIntegerArray    column indexes
//
// The containers are values: a helper that sorts in place changes only the
// table it is given.  Result convention of the client: cell 0 holds the
// reply (cell 1 empty) on success, "ERROR" and the message on failure; a
// table reports failure the same way in its row 0.
//
// Misuse that the interactive client reports in a warning box
// (appendArray, filterArray) comes back here as an empty table and, when the
// caller asks for it, the warning text; the widgets show it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cv::client {

using TStringArray = std::vector<std::u16string>;
using TStringArray2D = std::vector<TStringArray>;
using TIntegerArray = std::vector<int32_t>;

// ASCII and Latin-1 letters upper-cased one character at a time; what
// "comparing ignoring case" means throughout the client.
std::u16string upperCase(std::u16string_view text);

// Puts escape in front of every character of text that is one of reserved.
std::u16string escapeReserved(std::u16string_view text, char16_t escape,
                              const TStringArray &reserved);

// Rows of all tables, in order, under the column count of the first table.
// Neighbouring tables with different column counts: empty result and
// *warning = "Error in function appendArray: the field count per record of
// array k is <> the field count per record of array k+1."
TStringArray2D appendArray(const std::vector<TStringArray2D> &tables,
                           std::u16string *warning = nullptr);

// Stable ascending sort on column, in place; returns table.  numeric compares
// the cells as signed 32-bit integers; a cell that is no integer leaves the
// table unsorted and clears *ok.  Otherwise the upper-cased texts are
// compared by character code.
TStringArray2D &arraySort(TStringArray2D &table, int column, bool numeric,
                          bool *ok = nullptr);

// Input-mask test: "*" any, "0" letter or digit, "9" digit, "A" letter,
// "B" upper-case letter, "b" lower-case letter, "Z" digit or upper-case,
// "z" digit or lower-case; "\x" stands for x literally.  Letters are ASCII.
bool checkFormat(std::u16string_view text, std::u16string_view mask);

int countChar(std::u16string_view text, char16_t ch);

// Rows whose cell at column differs from value (case counts).  When none is
// left: one row of empty cells as wide as the input.
TStringArray2D deleteRows(const TStringArray2D &table, int column,
                          std::u16string_view value);

// Rows whose cell equals value ignoring case.  "-v" selects the rows whose
// cell does not equal v; then one leading backslash is dropped ("\-x" finds
// "-x").  "-" alone selects the rows whose cell is not empty.
TStringArray2D filterRows(const TStringArray2D &table, int column,
                          std::u16string_view value);

// Rows that satisfy every (column, value) pair as filterRows does, without the
// backslash rule.  Lists of different lengths: empty result and *warning =
// "Error in function filterArray: the size of the filterColumn set <> the
// size of the filterValue set."
TStringArray2D filterArray(const TStringArray2D &table, const TIntegerArray &columns,
                           const TStringArray &values, std::u16string *warning = nullptr);

// One-column table of the names in folder matching mask ("*", "?"; letter
// case ignored, as the names were chosen on a case-blind file system).
// "." and ".." are not listed.
TStringArray2D listFiles(std::u16string_view folder, std::u16string_view mask);

// Value-column cell of the LAST row whose key-column cell equals key ignoring
// case ("" when none).
std::u16string lookUpValue(const TStringArray2D &table, std::u16string_view key,
                           int keyColumn, int valueColumn);
// As lookUpValue; exactCase compares exactly.  The last matching row wins.
std::u16string lookUpValueCase(const TStringArray2D &table, std::u16string_view key,
                               int keyColumn, int valueColumn, bool exactCase);
// As lookUpValueCase, but the FIRST matching row wins.
std::u16string lookUpFirstValue(const TStringArray2D &table, std::u16string_view key,
                                int keyColumn, int valueColumn, bool exactCase);

// Parses the text of a lookup-list file (Windows-1252 bytes):
//   - lines beginning with "~" or "//" are comments; empty lines are skipped;
//   - fields are separated by commas outside double quotes; only text inside
//     quotes is kept ("\x" inside quotes is x); "//" outside quotes ends the
//     line;
//   - as many columns as the widest line; short lines padded with "".
TStringArray2D parseLookupList(std::string_view bytes);
// Reads directory + "/Data/" + name ("\" in name taken as "/", names matched
// ignoring case).  A file that cannot be read gives nullopt and *error names
// it; a name that climbs out of "Data" ("..") is refused the same way.
std::optional<TStringArray2D> loadDataFile(std::u16string_view name,
                                           std::u16string_view directory,
                                           std::u16string *error = nullptr);

// Pads with pad in front (inFront) or behind up to length; a text as long or
// longer is returned unchanged.
std::u16string padString(std::u16string_view text, int length, char16_t pad, bool inFront);

// Replaces the first occurrence of oldText by newText again and again until
// none is left, so that an occurrence a replacement creates is replaced too
// ("a...b", ".." -> ".0." gives "a.0.0.b").  When newText contains oldText
// that would never end; then every occurrence present is replaced once, left
// to right.  An empty oldText changes nothing.  The work is bounded whatever
// the arguments.
std::u16string ReplaceStr(std::u16string_view text, std::u16string_view oldText,
                          std::u16string_view newText);

// Text of the error box of the free-text edits: "The " + name + " (" + ch +
// ") is a reserved character and is not permitted."
std::u16string reservedCharMessage(char16_t ch, std::u16string_view name);
// The free-text edits refuse the double quote whatever character is named.
bool holdsReservedQuote(std::u16string_view text);
// The characters no print field may hold: the double quote, inside which
// every request field travels, and the tilde, the printers' command prefix,
// which the print server refuses in any print field.  The refusal of the
// first of them the text holds (reservedCharMessage; with a field named,
// "... is not permitted in the <field>."), or nullopt.
std::optional<std::u16string> printFieldRefusal(std::u16string_view text, std::u16string_view field = {});

// Exit check of an X or Y offset edit: empty passes; otherwise an optional
// sign or point first, digits and at most one ".", at most two decimals, and
// a value above -1000 and below 1000.
bool checkDecimalRange(std::u16string_view text);
inline constexpr std::u16string_view kDecimalRangeMessage =
    u"The valid range is between -999.99 to 999.99 and can have up to two decimal places";

// Month and day of the dayOfYear-th day (1..365, 366 in a leap year) of year.
// Out-of-range days give false.
bool JulianDayToCalendar(int dayOfYear, int year, int *month, int *day);

// Conversions at the edge of the client: Windows-1252 bytes <-> 16-bit text.
std::u16string fromWire(std::string_view bytes);
std::string toWire(std::u16string_view text);

}  // namespace cv::client
