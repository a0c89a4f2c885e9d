#pragma once
// A product row of the print server's product table as the client fills
// and reads it: 38 text fields in column order, the 12-character search
// key built from the seven attribute lists, the "?" volume placeholders of
// the additional information and the number rule of the volume ranges.
// Widget-free; the search windows and the product editor show what these
// helpers compute.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "client/link/containers.h"

namespace cv::client {

// Indexes into a product row (0-based, column order).
enum ProductField : int {
    kProdCode = 0,          // ICCBBAProdCode
    kProdSearchKey = 1,     // CorvProdCode
    kProdDescription = 2,   // ProdDescription
    kProdModifier = 3,      // Modifier
    kProdName = 4,          // ComponentClass
    kProdAdditive = 5,      // AdditiveSolution
    kProdAttributes = 6,    // Attributes
    kProdCaution = 7,       // MfrCaution
    kProdAddAttributes = 8, // AddAttributes
    kProdTestMessage = 9,   // TestMessage
    kProdReverseTM = 10,    // PrintReverseTM
    kProdVolumeFirst = 11,  // VolCode1; a group is four fields
    kProdLife = 35,
    kProdLifeUnit = 36,
    kProdRequiredDate = 37,
};
inline constexpr int kProductFields = 38;
inline constexpr int kVolumeGroups = 6;

// The field of a row, "" when the row is shorter.
std::u16string productField(const TStringArray &row, int field);

// The seven attribute lists in key order (first column code, second the
// text shown; the intended-use list's third column is the caution code).
enum AttributeList : int {
    kListCategory,
    kListModifier,
    kListAnticoagulant,
    kListAdditive,
    kListStorage,
    kListDrawVolume,
    kListIntendedUse,
};
inline constexpr int kAttributeLists = 7;
inline constexpr std::array<std::u16string_view, kAttributeLists> kAttributeListFiles = {
    u"ProductCategory.txt", u"ProductModifier.txt", u"Anticoagulant.txt",  u"Additives.txt",
    u"StorageTemperature.txt", u"DrawVolume.txt", u"IntendedUse.txt"};
inline constexpr std::u16string_view kUnknownCodeFile = u"ProdEdit/UnknownCode.txt";

using AttributeLists = std::array<TStringArray2D, kAttributeLists>;

// Reads the seven lists below directory's "Data".  A list that cannot be
// read stays empty and is named in *errors (one text per list).
AttributeLists loadAttributeLists(std::u16string_view directory, TStringArray *errors = nullptr);

// What the search group shows: the text chosen in each list and the two
// check boxes.
struct KeyChoice {
    std::array<std::u16string, kAttributeLists> texts;
    bool irradiated = false;
    bool systemOpened = false;
};

// The seven codes and the digit of a choice, not yet joined.  A text no
// row shows gives ""; of two rows with the same text the later one counts.
struct KeyParts {
    std::array<std::u16string, kAttributeLists> codes;
    std::u16string digit;
};
KeyParts keyParts(const AttributeLists &lists, const KeyChoice &choice);
// The codes joined and the digit appended; no width is checked, so a code
// of another width moves every later part.
std::u16string joinKey(const KeyParts &parts);
inline std::u16string buildSearchKey(const AttributeLists &lists, const KeyChoice &choice) {
    return joinKey(keyParts(lists, choice));
}

// A stored key cut at its fixed positions: seven parts and the digit
// (shorter keys give shorter or empty parts).
KeyParts cutKey(std::u16string_view key);

// What the search group shows for a stored key: per list the index of the
// last row whose code equals the part exactly (0 when none), and the boxes
// the digit ticks ("1" opened, "2" irradiated, "3" both, else neither).
struct KeyDisplay {
    std::array<int, kAttributeLists> rows{};
    bool irradiated = false;
    bool systemOpened = false;
};
KeyDisplay showSearchKey(const AttributeLists &lists, std::u16string_view key);

// The number of "?" in the additional information: the volume groups in use.
int volumeGroupsInUse(std::u16string_view addAttributes);
inline constexpr std::u16string_view kTooManyVolumePrompts =
    u"You may not have more than 6 unknown volume prompts in the additional information.";
// The warning for more than six placeholders, none otherwise.
std::optional<std::u16string> volumePlaceholderProblem(std::u16string_view addAttributes);

// Low and high value of a volume group: empty, or at most 8 characters
// (the column's width), a sign, point or digit first, then digits and at
// most one point in all, at least one digit, and a value above -9999999
// and below 99999999.
bool validRangeNumber(std::u16string_view text);

// A list line of a product: code, TAB, description.
std::u16string productLine(const TStringArray &row);

}  // namespace cv::client
