#pragma once
// The red-cell-antigen ("=\") and HLA / platelet-antigen ("&{") structure
// builders of the special-testing dialogs, without widgets: the structure
// from the list items, the restore from a stored structure, the Rh rule, the
// grid of positions 17-18, the message limits and what "OK" stores.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "client/link/containers.h"
#include "client/model/label_state.h"

namespace cv::client {

// ---- red-cell antigens ------------------------------------------------------

inline constexpr int kDS12Lists = 16;
inline constexpr int kDS12NotIdentified = 9;  // "ni", the Rh list's form item
enum DS12List { kListRh = 0, kListJsaC = 13, kListcE = 14, kListeCMV = 15 };

struct DS12Choice {
    std::array<int, kDS12Lists> items{kDS12NotIdentified};  // the item index = the digit
    int cell = 0;                                           // positions 17-18, 0 to 99
    bool rhEnabled = true;
};

// "=\", the sixteen item indexes and the two digits of the cell.
std::u16string ds12Code(const DS12Choice &choice);
// The choice of a stored "=\" code (digits at positions 3 to 20), with the
// Rh rule applied: a restored tested C, c, E or e keeps "Rh" at "ni" and
// disabled, so the dialog cannot build a code the scan refuses.  nullopt
// for anything but "=\" and 18 digits.
std::optional<DS12Choice> ds12FromCode(std::u16string_view code);
// The Rh rule: a tested C in "Js C", anything tested in "c E" or a tested e
// in "e CMV" sets "Rh" to "ni" and disables it; otherwise "Rh" is enabled
// again and keeps its item.
void applyRhRule(DS12Choice &choice);
// The cell a click on `value` selects: a cell whose text (column 0 of the
// list file's line `value`) is "removed" or "reserved for future use" moves
// to 99.
int ds12CellFor(const TStringArray2D &pos1718, int value);

// The items of the antigen-pair lists, index 0 to 9, and of "Rh".
const std::array<std::u16string_view, 10> &antigenPairItems();
const std::array<std::u16string_view, 10> &rhItems();

// ---- HLA and platelet antigens ----------------------------------------------

inline constexpr int kDS14Results = 8;
struct DS14Choice {
    std::array<int, kDS14Parts> types{};  // row indexes into HLA-A, HLA-A, HLA-B, HLA-B
    std::array<int, kDS14Results> results{};
};

// "&{", the code (column 1) of the last row whose type equals the shown type
// (case ignored) for each of the four lists, the eight result digits, "00".
std::u16string ds14Code(const TStringArray2D &hlaA, const TStringArray2D &hlaB, const DS14Choice &choice);
// The choice of a stored "&{" code: each list on the last row whose type is
// the kept text exactly; a kept type the list no longer holds is found by
// the structure's own two characters (positions 3-10, column 1), else the
// list's first type.  The results from positions 11 to 18.
DS14Choice ds14FromCode(const TStringArray2D &hlaA, const TStringArray2D &hlaB, std::u16string_view code,
                        const TStringArray &kept);

// ---- both ---------------------------------------------------------------------

// 200 characters with the bar code, 300 without; the counter's text.
int testMemoLimit(bool barCode);
std::u16string testMemoCount(int length, bool barCode);

// "OK": the cleaned message, and with the bar code the structure, into the
// label; the test type is `type` whenever something was stored.
void storeSpecialTest(LabelState &label, bool barCode, std::u16string_view code, std::u16string_view memo,
                      std::u16string_view type);

}  // namespace cv::client
