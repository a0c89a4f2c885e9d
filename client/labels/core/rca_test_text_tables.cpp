/*
 * Holds the working state of the two DS12TestText maintenance windows and the requests that read
 * and store that table. Each model keeps read_, the rows as the server gave them, and rows_, the
 * working copy the grid shows and edits. changed_ tells whether rows_ holds anything unsaved.
 * PrintOrderModel renumbers rows as they are dragged and sends every row on save. TestTextModel
 * edits AKA and the four texts, searches and restores from read_, sends only the rows that differ,
 * and copies each stored row back into read_.
 */
#include "client/labels/core/rca_test_text_tables.h"

#include <algorithm>

#include "client/link/list_requests.h"
#include "client/link/requests.h"
#include "common/rca_test_text.h"

namespace cv::client {

namespace {

const TStringArray &columnNames() {
    // Built once, on first use, from ds12ColumnNames and reused by every changeDS12Row.
    static const TStringArray names = [] {
        TStringArray n;
        for (const std::string &c : ds12ColumnNames()) n.push_back(fromWire(c));
        return n;
    }();
    return names;
}

// A missing cell, or one not starting with a number, counts as 0. std::stoll takes a leading
// number, so "12x" is 12, and a value out of range also falls to 0.
long long number(const TStringArray &row, int column) {
    if (static_cast<int>(row.size()) <= column) return 0;
    try {
        return std::stoll(toWire(row[column]));
    } catch (...) {
        return 0;
    }
}

void sortNumeric(TStringArray2D &rows, int column) {
    // The sort is stable, so rows with equal numbers, including all those read as 0, keep their
    // current relative order.
    std::stable_sort(rows.begin(), rows.end(),
                     [column](const TStringArray &a, const TStringArray &b) { return number(a, column) < number(b, column); });
}

// Only A to Z are folded; every other character compares as it is.
std::u16string lower(std::u16string_view t) {
    std::u16string s(t);
    for (auto &c : s)
        if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
    return s;
}

std::u16string replaced(std::u16string_view t, char16_t from, char16_t to) {
    std::u16string s(t);
    std::replace(s.begin(), s.end(), from, to);
    return s;
}

// The DS12 columns of the grid's AKA and four text columns.
int tableColumn(int gridColumn) {
    // The Name, PrintOrder and DS12Order grid columns map to -1. testTextLimit turns that into 0,
    // and setText never reaches it because editable refuses those columns.
    switch (gridColumn) {
        case kTcAKA: return kDS12AKA;
        case kTcPos: return kDS12TextPos;
        case kTcNeg: return kDS12TextNeg;
        case kTcNT: return kDS12TextNT;
        case kTcNI: return kDS12TextNI;
        default: return -1;
    }
}

}  // namespace

int testTextLimit(int column) {
    switch (tableColumn(column)) {
        case kDS12AKA: return 30;
        case kDS12TextPos:
        case kDS12TextNeg:
        case kDS12TextNT:
        case kDS12TextNI: return 20;
        default: return 0;
    }
}

TStringArray2D readDS12Table() {
    TStringArray2D rows = GetTableRows(u"DS12TestText", {u"DS12Order"}, {u"0"}, {kDS12Order});
    // A failed read, or a first row shorter than the column count or without a name, gives no rows
    // at all.
    if (rows.empty() || rows[0].empty() || rows[0][0] == kError) return {};
    if (rows[0].size() < kDS12ColumnCount || rows[0][kDS12Name].empty()) return {};
    return rows;
}

std::u16string changeDS12Row(const TStringArray &row) {
    TStringArray reply = ChangeTableRow(u"DS12TestText", columnNames(), row);
    // An "ERROR" reply without text still returns "ERROR", so the caller always gets a non-empty
    // error.
    if (!reply.empty() && reply[0] == kError) return reply.size() > 1 ? reply[1] : std::u16string(u"ERROR");
    return {};
}

void renewDefaultTestText(LabelState &label, const std::function<std::u16string(std::u16string_view)> &defaultText) {
    // Only a "=\" code whose default text is both printed and active is rebuilt; a message typed
    // by hand stays.
    if (!label.gPrintDefaultTestMsg || !label.gDefaultTestMsgActive || !label.gTestCode.starts_with(u"=\\")) return;
    label.gTestMessage = defaultText(label.gTestCode);
}

// ---- print order ---------------------------------------------------------------

void PrintOrderModel::load(TStringArray2D read) {
    // read_ is kept so that reset can discard every drag and every setting change.
    read_ = std::move(read);
    reset();
}

void PrintOrderModel::sortRows() { sortNumeric(rows_, kDS12PrintOrder); }

void PrintOrderModel::reset() {
    rows_ = read_;
    // The working rows are shown in PrintOrder, not DS12Order.
    sortRows();
    changed_ = false;
}

std::u16string PrintOrderModel::separatorShown() const {
    // The first row speaks for all because setSeparator writes every row; e.g. a stored "^-^"
    // shows as " - ".
    return rows_.empty() ? std::u16string() : replaced(rows_[0][kDS12Separator], u'^', u' ');
}

bool PrintOrderModel::printsDefault() const { return !rows_.empty() && rows_[0][kDS12UseBuilder] == u"T"; }

void PrintOrderModel::setPrintsDefault(bool print) {
    // Every row gets the flag, because printsDefault reads only the first.
    for (auto &row : rows_) row[kDS12UseBuilder] = print ? u"T" : u"F";
    changed_ = true;
}

std::optional<std::u16string> PrintOrderModel::setSeparator(std::u16string_view text) {
    // "^" stands for a blank in the stored separator: a typed one would
    // print as a blank, not as itself.
    if (text.find(u'^') != std::u16string_view::npos) return std::u16string(kCaretSeparator);
    // e.g. " / " is stored as "^/^".
    for (auto &row : rows_) row[kDS12Separator] = replaced(text, u' ', u'^');
    changed_ = true;
    return std::nullopt;
}

void PrintOrderModel::moveRow(int from, int to) {
    const int n = static_cast<int>(rows_.size());
    // An index out of range, or a move onto itself, changes nothing and leaves changed_ as it was.
    if (from < 0 || from >= n || to < 0 || to >= n || from == to) return;
    TStringArray moved = rows_[from];
    rows_.erase(rows_.begin() + from);
    rows_.insert(rows_.begin() + to, std::move(moved));
    // After the move each row's PrintOrder is its 1-based place. Rows A, B, C with A moved from 0
    // to 2 become B 1, C 2, A 3, so the sort that follows keeps this order.
    for (int i = 0; i < n; ++i) {
        const std::string order = std::to_string(i + 1);
        rows_[i][kDS12PrintOrder] = fromWire(order);
    }
    sortRows();
    changed_ = true;
}

std::u16string PrintOrderModel::save(bool printDefault, LabelState &label,
                                     const std::function<std::u16string(const TStringArray &)> &change) {
    // Every working row is sent, changed or not. On a refusal, the rows before it are already
    // stored and changed_ stays true.
    for (const auto &row : rows_)
        if (std::u16string error = change(row); !error.empty()) return error;
    label.gPrintDefaultTestMsg = printDefault;
    changed_ = false;
    return {};
}

// ---- fragment texts ------------------------------------------------------------

void TestTextModel::load(TStringArray2D read) {
    read_ = std::move(read);
    rows_ = read_;
    // Keeps the order last chosen, which is DS12Order until sort is first called.
    sort(order_);
    changed_ = false;
}

void TestTextModel::sort(TextSort order) {
    order_ = order;
    // Alphabetical order is by Name with A to Z folded; the other two orders are by PrintOrder or
    // DS12Order as numbers. All are stable.
    if (order == TextSort::kAlphabetical)
        std::stable_sort(rows_.begin(), rows_.end(), [](const TStringArray &a, const TStringArray &b) {
            return lower(a[kDS12Name]) < lower(b[kDS12Name]);
        });
    else
        sortNumeric(rows_, order == TextSort::kPrintOrder ? kDS12PrintOrder : kDS12Order);
}

bool TestTextModel::isPos1718(const TStringArray &row) {
    // Any PosInDS12 holding "17" anywhere counts, e.g. "17" or "17,18".
    return row[kDS12PosInDS12].find(u"17") != std::u16string::npos;
}

TStringArray TestTextModel::gridRow(const TStringArray &row) {
    const std::u16string last =
        isPos1718(row) ? u"17,18 (" + row[kDS12Negative] + u")" : row[kDS12PosInDS12];
    return {row[kDS12Name],  row[kDS12AKA],  row[kDS12TextPos],    row[kDS12TextNeg],
            row[kDS12TextNT], row[kDS12TextNI], row[kDS12PrintOrder], last};
}

bool TestTextModel::editable(const TStringArray &row, int column) {
    if (isPos1718(row)) return column == kTcAKA || column == kTcNeg;
    return column >= kTcAKA && column <= kTcNI;
}

bool TestTextModel::setText(int row, int column, std::u16string_view text, std::u16string *error) {
    // A row index outside the working rows, or a column the row may not edit, is refused before
    // the quote check.
    if (row < 0 || row >= static_cast<int>(rows_.size()) || !editable(rows_[row], column)) return false;
    if (holdsReservedQuote(text)) {
        if (error) *error = reservedCharMessage(u'"', u"double quote");
        return false;
    }
    // tableColumn maps the grid column to its DS12 column; editable has already ruled out the
    // columns that map to -1.
    std::u16string &cell = rows_[row][tableColumn(column)];
    // Typing the same text again does not mark the window as changed.
    if (cell != text) changed_ = true;
    cell = text;
    return true;
}

bool TestTextModel::search(std::u16string_view text) {
    // An empty text or a single blank restores every row, as Clear does.
    if (text.empty() || text == u" ") {
        clear();
        return true;
    }
    const std::u16string wanted = lower(text);
    TStringArray2D found;
    // Matches are taken from read_, not from the working copy, so edits not yet saved are absent
    // from the result.
    for (const auto &row : read_)
        if (lower(row[kDS12Name]).find(wanted) != std::u16string::npos ||
            lower(row[kDS12AKA]).find(wanted) != std::u16string::npos)
            found.push_back(row);
    changed_ = false;
    if (found.empty()) return false;
    rows_ = std::move(found);
    // The found rows are shown in the order last chosen.
    sort(order_);
    return true;
}

void TestTextModel::clear() {
    rows_ = read_;
    sort(order_);
    changed_ = false;
}

std::u16string TestTextModel::save(const std::function<std::u16string(const TStringArray &)> &change) {
    static const int edited[] = {kDS12AKA, kDS12TextPos, kDS12TextNeg, kDS12TextNT, kDS12TextNI};
    for (const auto &row : rows_) {
        // Each working row is paired with the as-read row that has the same DS12Order; a working
        // row without one is skipped.
        auto was = std::find_if(read_.begin(), read_.end(),
                                [&](const TStringArray &r) { return r[kDS12Order] == row[kDS12Order]; });
        if (was == read_.end()) continue;
        // Only AKA and the four texts are compared, so a row that differs only in PrintOrder is
        // not sent.
        const bool differs = std::any_of(std::begin(edited), std::end(edited), [&](int c) { return (*was)[c] != row[c]; });
        if (!differs) continue;
        if (std::u16string error = change(row); !error.empty()) return error;
        // The server holds this row now: a search or "Clear" must show it,
        // and a later save must not send the text it replaced.
        *was = row;
    }
    changed_ = false;
    return {};
}

}  // namespace cv::client
