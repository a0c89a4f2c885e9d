#pragma once
// The pick list ("Selvix"): the short, ordered list of the products a site
// labels most often, one table row (Item_No, Product_Desc, ICCBBA_Code) per
// entry, Item_No being the position from "000".  Widget-free: the pick-list
// window and its maintenance window show what these classes hold.
#include <string>
#include <vector>

#include "client/link/containers.h"

namespace cv::client {

enum PickListColumn { kPickItemNo = 0, kPickDescription = 1, kPickCode = 2 };
inline constexpr int kPickListMost = 100;
inline constexpr std::u16string_view kPickListTable = u"Selvix";
inline constexpr std::u16string_view kPickListTooLong = u"The Selvix List can not be longer than 100 products.";
inline constexpr std::u16string_view kPickListSaved = u"The Selvix list has been saved.";
inline constexpr std::u16string_view kPickListEmptyOffer =
    u"The Selvix list does not contain any entries. Would you like to open up the Selvix Maintenance screen?";

// A list line: code, TAB, description.
std::u16string pickLine(const TStringArray &row);

class PickList {
public:
    // The rows of a table read; an error or an empty table leaves the list
    // empty (the error row never becomes an entry).
    void load(const TStringArray2D &read);
    const TStringArray2D &rows() const { return rows_; }
    int size() const { return static_cast<int>(rows_.size()); }
    bool holds(std::u16string_view code) const;
    TStringArray lines() const;
    TStringArray codes() const;
    // False (nothing added) when the list would exceed kPickListMost.
    bool fits(int more) const { return size() + more <= kPickListMost; }
    // Appends (description, code) rows in order and renumbers.
    void append(const TStringArray2D &rows);
    // Takes the lines at these indexes off (top to bottom) and renumbers;
    // returns their rows.
    TStringArray2D takeOut(std::vector<int> indexes);
    // Moves each selected line one place up (top to bottom) or down (bottom
    // to top), so that a block moves together; nothing when the first
    // (last) line is among them.  Returns the lines' new indexes.
    std::vector<int> moveUp(std::vector<int> indexes);
    std::vector<int> moveDown(std::vector<int> indexes);

private:
    void renumber();
    TStringArray2D rows_;
};

// The products found and not on the pick list, in alphabetical order of
// their lines.
class SearchedProducts {
public:
    void set(const TStringArray2D &rows);
    const TStringArray2D &rows() const { return rows_; }
    int size() const { return static_cast<int>(rows_.size()); }
    TStringArray lines() const;
    // The rows at these indexes (top to bottom), taken off.
    TStringArray2D takeOut(std::vector<int> indexes);
    // Puts rows back whose code is not there yet; true when any was.
    bool putBack(const TStringArray2D &rows);

private:
    void sort();
    TStringArray2D rows_;
};

// The table's rows in list order ("RGE"/"RNX" from "00").
TStringArray2D readPickList();
// Replaces every row of the table by the list's; [reply, ""] or an error row.
TStringArray savePickList(const PickList &list);

}  // namespace cv::client
