/*
 * Keeps the pick list and the list of searched products as rows of three cells (Item_No,
 * description, code), and moves rows between them. PickList is filled by load and edited by
 * append, takeOut, moveUp and moveDown; each of these edits renumbers Item_No to the row's
 * position, and savePickList writes the list back whole. SearchedProducts stays sorted by line
 * text, so rows taken off the pick list can be put back in order.
 */
#include "client/admin/core/pick_list.h"

#include <algorithm>

#include "client/link/list_requests.h"

namespace cv::client {
namespace {

// A cell past the end of the row reads as an empty text, so a short row gives blanks instead of
// faulting.
std::u16string cellOf(const TStringArray &row, int i) {
    return i < static_cast<int>(row.size()) ? row[static_cast<size_t>(i)] : std::u16string();
}

// Indexes are sorted and deduplicated, copied top to bottom, then erased bottom to top so that an
// erase never shifts a row still to be erased; out-of-range indexes are skipped. Example: {3, 1,
// 3} returns rows 1 and 3.
TStringArray2D takeRows(TStringArray2D &rows, std::vector<int> indexes) {
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    TStringArray2D taken;
    for (int i : indexes)
        if (i >= 0 && i < static_cast<int>(rows.size())) taken.push_back(rows[static_cast<size_t>(i)]);
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it)
        if (*it >= 0 && *it < static_cast<int>(rows.size())) rows.erase(rows.begin() + *it);
    return taken;
}

}  // namespace

std::u16string pickLine(const TStringArray &row) { return cellOf(row, kPickCode) + u"\t" + cellOf(row, kPickDescription); }

void PickList::load(const TStringArray2D &read) {
    rows_.clear();
    // The list is cleared first, so a failed or empty read leaves no stale entries.
    if (read.empty() || read[0].empty() || read[0][0].empty() || read[0][0] == u"ERROR") return;
    for (const TStringArray &row : read) {
        TStringArray r = row;
        // Each row is padded or cut to three cells so that holds and codes may index kPickCode
        // directly.
        r.resize(3);
        rows_.push_back(std::move(r));
    }
}

bool PickList::holds(std::u16string_view code) const {
    return std::any_of(rows_.begin(), rows_.end(), [&](const TStringArray &r) { return r[kPickCode] == code; });
}

TStringArray PickList::lines() const {
    TStringArray out;
    for (const auto &r : rows_) out.push_back(pickLine(r));
    return out;
}

TStringArray PickList::codes() const {
    TStringArray out;
    for (const auto &r : rows_) out.push_back(r[kPickCode]);
    return out;
}

void PickList::append(const TStringArray2D &rows) {
    // Incoming rows are read with the description in column 1 and the code in column 2, and
    // Item_No is left blank for renumber. kPickListMost is not enforced here, so callers ask fits
    // first.
    for (const TStringArray &row : rows) rows_.push_back({u"", cellOf(row, kPickDescription), cellOf(row, kPickCode)});
    renumber();
}

TStringArray2D PickList::takeOut(std::vector<int> indexes) {
    TStringArray2D taken = takeRows(rows_, std::move(indexes));
    renumber();
    return taken;
}

std::vector<int> PickList::moveUp(std::vector<int> indexes) {
    std::sort(indexes.begin(), indexes.end());
    if (indexes.empty() || indexes.front() <= 0 || indexes.back() >= size()) return indexes;
    for (int &i : indexes) {
        std::swap(rows_[static_cast<size_t>(i)], rows_[static_cast<size_t>(i - 1)]);
        --i;
    }
    renumber();
    return indexes;
}

std::vector<int> PickList::moveDown(std::vector<int> indexes) {
    std::sort(indexes.begin(), indexes.end());
    if (indexes.empty() || indexes.front() < 0 || indexes.back() >= size() - 1) return indexes;
    // Walking bottom to top, {1, 2} swaps 2 with 3 before 1 with 2 and returns {2, 3}.
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
        std::swap(rows_[static_cast<size_t>(*it)], rows_[static_cast<size_t>(*it + 1)]);
        ++*it;
    }
    renumber();
    return indexes;
}

void PickList::renumber() {
    for (size_t i = 0; i < rows_.size(); ++i) {
        const std::string n = std::to_string(i);
        // Position 7 becomes "007".
        rows_[i][kPickItemNo] = padString(std::u16string(n.begin(), n.end()), 3, u'0', true);
    }
}

void SearchedProducts::set(const TStringArray2D &rows) {
    rows_.clear();
    for (const TStringArray &row : rows) rows_.push_back({u"", cellOf(row, kPickDescription), cellOf(row, kPickCode)});
    sort();
}

TStringArray SearchedProducts::lines() const {
    TStringArray out;
    for (const auto &r : rows_) out.push_back(pickLine(r));
    return out;
}

TStringArray2D SearchedProducts::takeOut(std::vector<int> indexes) { return takeRows(rows_, std::move(indexes)); }

bool SearchedProducts::putBack(const TStringArray2D &rows) {
    bool any = false;
    for (const TStringArray &row : rows) {
        const std::u16string code = cellOf(row, kPickCode);
        // Each code is checked against rows_ as it grows, so a code repeated within rows is added
        // once.
        if (std::any_of(rows_.begin(), rows_.end(), [&](const TStringArray &r) { return r[kPickCode] == code; }))
            continue;
        rows_.push_back({u"", cellOf(row, kPickDescription), code});
        any = true;
    }
    sort();
    return any;
}

void SearchedProducts::sort() {
    // Lines start with the code, so rows sort by code, comparing UTF-16 code units; equal lines
    // keep their order.
    std::stable_sort(rows_.begin(), rows_.end(),
                     [](const TStringArray &a, const TStringArray &b) { return pickLine(a) < pickLine(b); });
}

TStringArray2D readPickList() { return GetTableRows(kPickListTable, {u"Item_No"}, {u"00"}, {0}); }

TStringArray savePickList(const PickList &list) {
    return ReplaceTableRows(kPickListTable, {u"Item_No", u"Product_Desc", u"ICCBBA_Code"}, {0}, list.rows());
}

}  // namespace cv::client
