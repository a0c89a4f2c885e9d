/*
 * Builds the admin client's database lists and reports from print-server tables. Each search reads
 * a table through a DatabaseReader, turns a failed read (first cell kError) into a message box,
 * drops empty rows, filters by an optional code range and stores the result in DatabaseTables; an
 * empty DatabaseOutcome means the search succeeded. gridCaptions and gridRows then show what was
 * stored, and databaseReport turns the same tables into report rows, built by DetailLines as
 * CR-separated label and value columns. Product rows are read through ProductColumns, either one
 * of two fixed layouts or one parsed from the table's own definition. readOpeningTables must run
 * first for the Intended Use text to appear.
 */
#include "client/admin/core/database_reports.h"

#include <algorithm>
#include <string>

#include "client/link/list_requests.h"
#include "client/link/requests.h"

namespace cv::client {

namespace {

// Splits at the first stop character at or after position, dropping that character, except that a
// "|" is kept at the end of the first part when keepBar is set. For example, "AB CD" split at 1 on
// blanks gives "AB" and "CD", while "AB|CD" with keepBar gives "AB|" and "CD". A text no longer
// than position, or one with no stop, stays whole with an empty second part.
SplitText splitAfter(std::u16string_view text, size_t position, std::u16string_view stops, bool keepBar) {
    if (text.size() <= position) return {std::u16string(text), {}};
    size_t stop = text.find_first_of(stops, position);
    if (stop == std::u16string_view::npos) return {std::u16string(text), {}};
    const bool bar = keepBar && text[stop] == u'|';
    return {std::u16string(text.substr(0, bar ? stop + 1 : stop)), std::u16string(text.substr(stop + 1))};
}

bool isUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
// ASCII letters only; every other character passes through unchanged.
char16_t toUpper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }
char16_t toLower(char16_t c) { return isUpper(c) ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// The cell of a row; "" for a missing column or one past the row's end.
std::u16string cell(const TStringArray &row, int column) {
    return column >= 0 && static_cast<size_t>(column) < row.size() ? row[column] : std::u16string();
}

// failure() reads t[0], so it is only called after failed() has returned true, which guarantees
// that the row exists.
bool failed(const TStringArray2D &t) { return !t.empty() && !t[0].empty() && t[0][0] == kError; }
std::u16string failure(const TStringArray2D &t) { return cell(t[0], 1); }

// The rows that hold something (the request layer's "nothing found" row
// has an empty first cell).
TStringArray2D dataRows(TStringArray2D t) {
    std::erase_if(t, [](const TStringArray &r) { return cell(r, 0).empty(); });
    return t;
}

// With no range, every code passes. Otherwise the comparison is lexicographic by UTF-16 unit and
// inclusive at both ends, so for A000 to A999 the code "A12" passes, because it sorts between
// them.
bool inRange(std::u16string_view code, const std::optional<CodeRange> &range) {
    return !range || (code >= range->start && code <= range->end);
}

DatabaseOutcome box(DatabaseBox kind, std::u16string_view text) { return {kind, std::u16string(text)}; }

// A failed read of a table: when the print server has no such table (an
// installation without the older product table), that in the operator's
// words; otherwise the failure's own text.
DatabaseOutcome readFailure(DatabaseBox kind, const DatabaseReader &reader, std::u16string_view table,
                            const TStringArray2D &read) {
    // The reader's definition function may be unset; in that case the read's own failure text is
    // always used.
    if (reader.definition && reader.definition(table) == kNoTableDefinition)
        return box(kind, missingTableMessage(table));
    return box(kind, failure(read));
}

// Labels and values line by line, each line ended by a CR.
class DetailLines {
public:
    // An empty value adds nothing; a value longer than splitAt takes two
    // lines, its label then followed by an empty one.
    void add(std::u16string_view label, std::u16string_view value, size_t splitAt = std::u16string::npos) {
        // With the default splitAt of npos the value is never split, because splitAfter returns
        // any text no longer than its position whole. With 85, a 100-character description breaks
        // at the first blank or bar from index 85 onward.
        if (value.empty()) return;
        SplitText parts = splitAtBlankOrBar(value, splitAt);
        line(label, parts.first);
        if (!parts.second.empty()) line(u"", parts.second);
    }
    // A name whose "|" marks where it breaks: each part on a line of its
    // own (the second under an empty label), each split as add() does.
    void addName(std::u16string_view label, std::u16string_view value, size_t splitAt) {
        // A name without a bar is handled exactly as add() does; with a bar, an empty part adds no
        // line.
        const size_t bar = value.find(u'|');
        if (bar == std::u16string_view::npos) return add(label, value, splitAt);
        add(label, value.substr(0, bar), splitAt);
        add(u"", value.substr(bar + 1), splitAt);
    }
    const std::u16string &labels() const { return labels_; }
    const std::u16string &values() const { return values_; }

private:
    // Each line adds one CR to both columns, so labels and values always hold the same number of
    // lines and stay aligned row by row.
    void line(std::u16string_view label, std::u16string_view value) {
        (labels_ += label) += u'\r';
        (values_ += value) += u'\r';
    }
    std::u16string labels_, values_;
};

// Scans anTable in order: the first row whose first cell equals the code gives its second cell. An
// empty code or no match gives an empty text, which add() then leaves out.
std::u16string statementOf(std::u16string_view code, const TStringArray2D &anTable) {
    if (code.empty()) return {};
    for (const auto &row : anTable)
        if (cell(row, 0) == code) return cell(row, 1);
    return {};
}

// Any code other than "1" to "3" gives an empty text, so no Required Date line is added.
std::u16string requiredDateText(std::u16string_view code) {
    if (code == u"1") return u"Collection Date Required";
    if (code == u"2") return u"Expirationtion Date Required";
    if (code == u"3") return u"Collection & Expiration Date Required";
    return {};
}

// The life as an integer directly followed by its unit; "" when the life
// is not a number.
std::u16string lifeText(std::u16string_view life, std::u16string_view unit) {
    // Leading and trailing blanks are trimmed first; when b is found, e is too.
    size_t b = life.find_first_not_of(u' '), e = life.find_last_not_of(u' ');
    if (b == std::u16string_view::npos) return {};
    life = life.substr(b, e - b + 1);
    if (!std::all_of(life.begin(), life.end(), isDigit)) return {};
    while (life.size() > 1 && life[0] == u'0') life.remove_prefix(1);  // "042" reads 42
    return std::u16string(life) + std::u16string(unit);
}

// Widens each char to one UTF-16 unit; here it is used only on digit strings.
std::u16string text(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace

SplitText splitAtBlank(std::u16string_view text, size_t position) {
    return splitAfter(text, position, u" ", false);
}

SplitText splitAtBlankOrBar(std::u16string_view text, size_t position) {
    return splitAfter(text, position, u" |", true);
}

std::u16string missingTableMessage(std::u16string_view table) {
    // A table not listed in kNames appears under its own name.
    static constexpr std::pair<std::u16string_view, std::u16string_view> kNames[] = {
        {u"AltPCode", u"Alternate Product Code"}, {u"PCode", u"Product Code"}, {u"Facility", u"Facility"},
        {u"License", u"Licensed Product"},         {u"NCodes", u"NCode"},        {u"SpcTst", u"NCode label text"}};
    std::u16string_view name = table;
    for (const auto &[t, n] : kNames)
        if (t == table) name = n;
    return u"The " + std::u16string(name) + u" table does not exist on this print server.";
}

// A product code is uppercased and must start with a letter, followed by letters or digits. For
// any other kind the case follows the first typed character: a leading N or n uppercases, and
// anything else lowercases. The first character must be N or 1; after N only digits are accepted,
// and after 1 only "a". Refused characters are dropped and counted. For example, "n12x" gives
// "N12" with one refusal, and "1A" gives "1a".
RangeTyping typeRangeCode(RangeCodeKind kind, std::u16string_view typed) {
    RangeTyping out;
    const bool upper = kind == RangeCodeKind::kProduct || (!typed.empty() && toUpper(typed[0]) == u'N');
    for (char16_t c : typed) {
        c = upper ? toUpper(c) : toLower(c);
        bool ok = false;
        if (kind == RangeCodeKind::kProduct) {
            ok = out.text.empty() ? isUpper(c) : isUpper(c) || isDigit(c);
        } else if (out.text.empty()) {
            ok = c == u'N' || c == u'1';
        } else {
            ok = out.text[0] == u'N' ? isDigit(c) : c == u'a';
        }
        if (ok)
            out.text += c;
        else
            ++out.refused;
    }
    return out;
}

ProductColumns currentProductColumns() {
    ProductColumns c;
    // Six volume groups at columns 12–14 through 32–34, followed by life, unit and required-date
    // code at 35–37.
    for (int g = 0; g < 6; ++g) c.volumes.push_back({12 + 4 * g, 13 + 4 * g, 14 + 4 * g});
    c.life = 35, c.lifeUnit = 36, c.requiredDate = 37;
    return c;
}

ProductColumns olderProductColumns() {
    // ... AddAttributes, OtherInfo, four volume groups, NotUSA, ProdLife,
    // ProdLifeUnit, CollDateFlag.
    ProductColumns c;
    // Four groups at 11–13 through 23–25, with life at 27 and unit at 28; requiredDate is not set
    // here and keeps ProductColumns' default.
    for (int g = 0; g < 4; ++g) c.volumes.push_back({11 + 4 * g, 12 + 4 * g, 13 + 4 * g});
    c.life = 27, c.lifeUnit = 28;
    return c;
}

std::optional<ProductColumns> productColumnsFromDefinition(std::u16string_view definition) {
    // The name line, then one column a line up to the one ended by ";";
    // lines end with CR LF, or with "|" as the definition travels.
    if (definition.size() >= 2 && definition.front() == u'"' && definition.back() == u'"')
        definition = definition.substr(1, definition.size() - 2);
    std::vector<std::u16string> names;
    bool nameLine = true;
    for (size_t pos = 0; pos < definition.size();) {
        size_t end = definition.find_first_of(u"\r\n|", pos);
        if (end == std::u16string_view::npos) end = definition.size();
        std::u16string_view line = definition.substr(pos, end - pos);
        pos = end + 1;
        while (!line.empty() && line.back() == u' ') line.remove_suffix(1);
        if (line.empty()) continue;
        if (nameLine) {
            nameLine = false;
            continue;
        }
        // A line holding ":" ends the column list. Otherwise the name is the text before the first
        // comma, and a line ending in ";" is the last one taken; for example, "ProdLife, N;" adds
        // "ProdLife" and stops.
        if (line.find(u':') != std::u16string_view::npos) break;
        names.emplace_back(line.substr(0, line.find(u',')));
        if (line.back() == u';') break;
    }
    // Gives the column's position in the list, or -1 when it is absent; cell() reads -1 as an
    // empty value.
    auto at = [&](std::u16string_view name) {
        auto it = std::find(names.begin(), names.end(), name);
        return it == names.end() ? -1 : static_cast<int>(it - names.begin());
    };
    ProductColumns c;
    c.code = at(u"ICCBBAProdCode");
    // Without the code column the definition is of no use; searchPCodes then falls back to
    // olderProductColumns.
    if (c.code < 0) return std::nullopt;
    c.searchKey = at(u"CorvProdCode"), c.description = at(u"ProdDescription"), c.modifier = at(u"Modifier");
    c.componentClass = at(u"ComponentClass"), c.additive = at(u"AdditiveSolution"), c.attributes = at(u"Attributes");
    c.caution = at(u"MfrCaution"), c.addAttributes = at(u"AddAttributes");
    // Volume groups are numbered from 1 and stop at the first missing VolPrompt<n>; a missing low
    // or high in a group stays at -1.
    for (int g = 1;; ++g) {
        const std::u16string n = text(std::to_string(g));
        ProductColumns::Volume v{at(u"VolPrompt" + n), at(u"VolRngLow" + n), at(u"VolRngHigh" + n)};
        if (v.prompt < 0) break;
        c.volumes.push_back(v);
    }
    c.life = at(u"ProdLife"), c.lifeUnit = at(u"ProdLifeUnit"), c.requiredDate = at(u"RequiredDateCode");
    return c;
}

DatabaseReader serverDatabaseReader() {
    return {GetTableRows, GetTableRowRange, GetProductInfoList, GetTableDefinition};
}

DatabaseOutcome searchAltPCodes(const DatabaseReader &reader, const std::optional<CodeRange> &range,
                                DatabaseTables &tables) {
    // With a range, only codes between its ends are read; without one, the whole AltPCode table is
    // read.
    TStringArray2D t = range ? reader.range(u"AltPCode", u"ICCBBAProdCode", range->start, range->end, 0)
                             : reader.rows(u"AltPCode", {u"ICCBBAProdCode"}, {u""}, {0});
    if (failed(t)) return readFailure(DatabaseBox::kInformation, reader, u"AltPCode", t);
    t = dataRows(std::move(t));
    // The message depends on whether a range was given. On this path and on a failure, altPCodes
    // is left unchanged, so the previous list stays.
    if (t.empty()) return box(DatabaseBox::kInformation, range ? kNoAltPCodesInRange : kNoAltPCodes);
    tables.altPCodes = std::move(t);
    return {};
}

DatabaseOutcome searchPCodes(const DatabaseReader &reader, const CodeRange &range, DatabaseTables &tables) {
    TStringArray2D t = reader.range(u"PCode", u"ICCBBAProdCode", range.start, range.end, 0);
    if (failed(t)) return readFailure(DatabaseBox::kInformation, reader, u"PCode", t);
    t = dataRows(std::move(t));
    // The rows from the range read are filtered again here by inRange, so only codes within the
    // range remain.
    std::erase_if(t, [&](const TStringArray &r) { return !inRange(cell(r, 0), range); });
    if (t.empty()) return box(DatabaseBox::kInformation, kNoPCodesInRange);
    // The older table's columns by name: its definition tells where each
    // one is, whatever the layout of this installation's copy.
    tables.pCodeColumns = productColumnsFromDefinition(reader.definition(u"PCode")).value_or(olderProductColumns());
    tables.pCodes = std::move(t);
    return {};
}

DatabaseOutcome searchLicensed(const DatabaseReader &reader, std::u16string_view facilityCode,
                               std::u16string_view facilityName, const std::optional<CodeRange> &range,
                               DatabaseTables &tables) {
    // Checked before any read, so no request is sent until a facility is chosen.
    if (facilityCode.empty()) return box(DatabaseBox::kWarning, kSelectFacilityFirst);
    TStringArray2D licences = reader.rows(u"License", {u"FacWrldCode", u"ProdCode"}, {u"00", u"00"}, {0, 1});
    if (failed(licences)) return readFailure(DatabaseBox::kError, reader, u"License", licences);
    TStringArray2D codes;
    bool any = false;
    // License rows hold the facility in cell 0 and the product code in cell 1. The flag any
    // separates a facility with no licences from one that has licences but none in the range. Each
    // row of codes is {code, ""}, as products() is given it.
    for (const auto &row : licences) {
        if (cell(row, 0) != facilityCode || cell(row, 1).empty()) continue;
        any = true;
        if (inRange(cell(row, 1), range)) codes.push_back({cell(row, 1), u""});
    }
    if (!any) return box(DatabaseBox::kInformation, kNoLicensedProducts);
    // Only an empty range result clears the previous list; a failure leaves it unchanged.
    if (codes.empty()) {
        tables.licensed.clear();
        return box(DatabaseBox::kInformation, kNoDataInRange);
    }
    TStringArray2D products = reader.products(codes);
    // A failed product lookup shows its own text directly, with no missing-table check.
    if (failed(products)) return box(DatabaseBox::kError, failure(products));
    tables.licensed = dataRows(std::move(products));
    tables.licensedFacility = facilityCode;
    tables.licensedFacilityName = facilityName;
    return {};
}

DatabaseOutcome searchNCodes(const DatabaseReader &reader, const std::optional<CodeRange> &range,
                             DatabaseTables &tables) {
    TStringArray2D codes = reader.rows(u"NCodes", {u"NCode"}, {u""}, {0});
    if (failed(codes)) return readFailure(DatabaseBox::kError, reader, u"NCodes", codes);
    TStringArray2D texts = reader.rows(u"SpcTst", {u"NCode"}, {u""}, {0});
    if (failed(texts)) return readFailure(DatabaseBox::kError, reader, u"SpcTst", texts);
    TStringArray2D rows;
    // Each NCode within the range takes its short and long texts from the SpcTst rows with the
    // same code. When several match, the last wins; with none, the texts stay empty.
    for (const auto &row : dataRows(std::move(codes))) {
        if (!inRange(cell(row, 0), range)) continue;
        TStringArray out{cell(row, 0), cell(row, 1), u"", u""};
        for (const auto &t : texts)
            if (cell(t, 0) == out[0]) out[2] = cell(t, 2), out[3] = cell(t, 3);
        rows.push_back(std::move(out));
    }
    // Without a range, an empty result is stored with no message; with a range, the list is
    // cleared and a message is shown.
    if (range && rows.empty()) {
        tables.nCodes.clear();
        return box(DatabaseBox::kInformation, kNoDataInRange);
    }
    tables.nCodes = std::move(rows);
    return {};
}

DatabaseOutcome readOpeningTables(const DatabaseReader &reader, DatabaseTables &tables) {
    TStringArray2D an = reader.rows(u"AnTable", {u"AnCode"}, {u"00"}, {0});
    // A failed AnTable read is silent: anTable is left empty, so products show no Intended Use
    // line.
    tables.anTable = failed(an) ? TStringArray2D{} : dataRows(std::move(an));
    TStringArray2D facilities = reader.rows(u"Facility", {u"CollFacWrldCode"}, {u"00000"}, {0});
    // Cleared before the check, so a failed read leaves an empty facility list rather than the old
    // one.
    tables.facilities.clear();
    if (failed(facilities)) return readFailure(DatabaseBox::kError, reader, u"Facility", facilities);
    tables.facilities = dataRows(std::move(facilities));
    return {};
}

TStringArray gridCaptions(DatabaseList list) {
    switch (list) {
        case DatabaseList::kNone:
            return {};
        case DatabaseList::kFacilities:
            return {u"Facility World Code",  u"Facility Name",       u"Facility City State Zip", u"License Holder Name",
                    u"Holder City State Zip", u"Registration Number", u"License Number"};
        case DatabaseList::kNCodes:
            return {u"NCode", u"NCode Description", u"Text With Bar Code", u"Text Without Bar Code"};
        default:
            // The default case covers the three product lists.
            return {u"Product Code", u"Product Description"};
    }
}

TStringArray2D gridRows(DatabaseList list, const DatabaseTables &tables) {
    // Each product row becomes two cells, code and description, taken through the given layout.
    // PCode rows use the layout found by searchPCodes, and the other lists use the current one.
    auto products = [](const TStringArray2D &rows, const ProductColumns &c) {
        TStringArray2D out;
        for (const auto &r : rows) out.push_back({cell(r, c.code), cell(r, c.description)});
        return out;
    };
    switch (list) {
        case DatabaseList::kAltPCodes:
            return products(tables.altPCodes, currentProductColumns());
        case DatabaseList::kPCodes:
            return products(tables.pCodes, tables.pCodeColumns);
        case DatabaseList::kLicensed:
            return products(tables.licensed, currentProductColumns());
        case DatabaseList::kFacilities: {
            TStringArray2D out;
            for (const auto &r : tables.facilities) {
                TStringArray row;
                // Exactly seven cells per facility; columns the row lacks come out empty.
                for (int c = 0; c < 7; ++c) row.push_back(cell(r, c));
                out.push_back(std::move(row));
            }
            return out;
        }
        case DatabaseList::kNCodes:
            return tables.nCodes;
        case DatabaseList::kNone:
            break;
    }
    return {};
}

// The result has six cells: the title, the label and value columns, then CR-separated volume
// prompts, lows and highs. Each group whose prompt is empty is left out of all three, so they stay
// aligned.
TStringArray productReportRow(const TStringArray &row, const ProductColumns &c, const TStringArray2D &anTable) {
    DetailLines d;
    d.add(u"ICCBBA Code:", cell(row, c.code));
    d.add(u"Corvanta Code:", cell(row, c.searchKey));
    d.add(u"Product Description:", cell(row, c.description), 85);
    d.add(u"Class Modifier:", cell(row, c.modifier));
    d.add(u"Component Class:", cell(row, c.componentClass));
    d.add(u"Additive Solution:", cell(row, c.additive));
    d.add(u"Attributes:", cell(row, c.attributes));
    d.add(u"Intended Use:", statementOf(cell(row, c.caution), anTable));
    const std::u16string other = cell(row, c.addAttributes);
    size_t from = 0;
    // The other attributes are split at every "|": "A|B" gives "Other Attributes1:" with A and
    // "Other Attributes2:" with B. An empty part adds no line but still uses up its number.
    for (int part = 1; !other.empty(); ++part) {
        size_t bar = other.find(u'|', from);
        d.add(u"Other Attributes" + text(std::to_string(part)) + u":", std::u16string_view(other).substr(from, bar - from));
        if (bar == std::u16string::npos) break;
        from = bar + 1;
    }
    d.add(u"Product Life:", lifeText(cell(row, c.life), cell(row, c.lifeUnit)));
    d.add(u"Required Date:", requiredDateText(cell(row, c.requiredDate)));
    std::u16string prompts, lows, highs;
    for (const auto &v : c.volumes) {
        if (cell(row, v.prompt).empty()) continue;
        (prompts += cell(row, v.prompt)) += u'\r';
        (lows += cell(row, v.low)) += u'\r';
        (highs += cell(row, v.high)) += u'\r';
    }
    return {u"Product Label Report", d.labels(), d.values(), prompts, lows, highs};
}

TStringArray facilityReportRow(const TStringArray &row) {
    DetailLines d;
    d.add(u"Facility World Code:", cell(row, 0));
    d.addName(u"Facility Name:", cell(row, 1), 100);
    d.add(u"Facility City State & Zip:", cell(row, 2));
    d.addName(u"License Holder Name:", cell(row, 3), 100);
    d.add(u"Holder City State & Zip:", cell(row, 4));
    d.add(u"Registration Number:", cell(row, 5));
    d.add(u"License Number:", cell(row, 6));
    return {u"Facility Information Report", d.labels(), d.values()};
}

TStringArray nCodeReportRow(const TStringArray &row) {
    DetailLines d;
    d.add(u"NCode:", cell(row, 0));
    d.add(u"Description:", cell(row, 1), 100);
    d.add(u"Text (Short):", cell(row, 2));
    d.add(u"Text (Long):", cell(row, 3), 100);
    return {u"NCode Report", d.labels(), d.values()};
}

TStringArray licensedReportRow(std::u16string_view facilityCode, std::u16string_view facilityName,
                               const TStringArray &productRow) {
    const ProductColumns c = currentProductColumns();
    SplitText desc = splitAtBlankOrBar(cell(productRow, c.description), 90);
    // When the description takes two lines, the code gains a second CR so that its column stays
    // level with the description lines.
    std::u16string code = cell(productRow, c.code) + u"\r";
    std::u16string lines = desc.first + u"\r";
    if (!desc.second.empty()) {
        code += u"\r";
        lines += desc.second + u"\r";
    }
    // A "|" in the facility's name breaks its line.
    std::u16string name(facilityName);
    std::replace(name.begin(), name.end(), u'|', u'\r');
    return {u"Licensed Product Report", std::u16string(facilityCode) + u"\r" + name, code, lines};
}

// Only kNone gives no report. Each field is a name with its width, and each case below stores its
// rows under the one connection it creates.
std::optional<DatabaseReport> databaseReport(DatabaseList list, const DatabaseTables &tables) {
    auto table = [](std::vector<std::pair<std::u16string_view, int>> fields, TStringArray2D rows) {
        ReportTable t;
        for (auto [name, width] : fields) t.fields.push_back({std::u16string(name), width});
        t.rows = std::move(rows);
        return t;
    };
    DatabaseReport r;
    TStringArray2D rows;
    switch (list) {
        case DatabaseList::kNone:
            return std::nullopt;
        case DatabaseList::kAltPCodes:
        case DatabaseList::kPCodes: {
            const bool current = list == DatabaseList::kAltPCodes;
            const ProductColumns c = current ? currentProductColumns() : tables.pCodeColumns;
            for (const auto &p : current ? tables.altPCodes : tables.pCodes)
                rows.push_back(productReportRow(p, c, tables.anTable));
            r.name = u"Database2";
            r.data.params[u"unknownVolume"] = u"DataMirrorHeader";
            r.data.connections[u"RvCustomConnectionDatabase2"] =
                table({{u"title", 100}, {u"detailsDesc", 240}, {u"details", 989}, {u"unknownVolPrompt", 240},
                       {u"rangeLow", 48}, {u"rangeHigh", 48}},
                      std::move(rows));
            break;
        }
        case DatabaseList::kFacilities:
        case DatabaseList::kNCodes: {
            const bool facilities = list == DatabaseList::kFacilities;
            for (const auto &row : facilities ? tables.facilities : tables.nCodes)
                rows.push_back(facilities ? facilityReportRow(row) : nCodeReportRow(row));
            r.name = u"Database";
            r.data.connections[u"RvCustomConnectionDatabase"] = table(
                {{u"title", 100}, {u"detailsDesc", facilities ? 139 : 73}, {u"details", facilities ? 295 : 405}},
                std::move(rows));
            break;
        }
        case DatabaseList::kLicensed:
            for (const auto &p : tables.licensed)
                rows.push_back(licensedReportRow(tables.licensedFacility, tables.licensedFacilityName, p));
            r.name = u"Database3";
            r.data.connections[u"RvCustomConnectionDatabase3"] = table(
                {{u"title", 100}, {u"facilityCode", 105}, {u"ICCBBACode", 5}, {u"ProdDesc", 128}}, std::move(rows));
            break;
    }
    // Every case that reaches this point adds exactly one connection, so begin() points at it and
    // r.rows counts its rows.
    r.rows = r.data.connections.begin()->second.rows.size();
    return r;
}

}  // namespace cv::client
