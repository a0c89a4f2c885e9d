/*
 * Implements the text helpers declared in containers.h: case folding, table editing (append, sort,
 * filter, delete, look up), input-mask and number checks, lookup-list parsing and loading,
 * repeated replacement, reserved-character messages and day-of-year conversion. upperChar
 * underlies both upperCase and equalIgnoringCase, which drive every case-blind comparison in
 * sorting, filtering and lookups. cell reads a missing or out-of-range column as empty text, so
 * every table helper accepts short rows and bad column indexes. loadDataFile checks and resolves a
 * path, reads the bytes and hands them to parseLookupList; text crosses to and from the platform
 * through the Windows-1252 conversions.
 */
#include "client/link/containers.h"

#include <dirent.h>
#include <fnmatch.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "common/number_format.h"
#include "platform/cp1252.h"
#include "platform/paths.h"

namespace cv::client {
namespace {

// Folds one character without changing the length, so folded texts can be compared position by
// position. Example: 0xE9 minus 32 gives 0xC9.
char16_t upperChar(char16_t c) {
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
    // Latin-1 small letters (not the division sign, not y-diaeresis).
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
    // The Windows-1252 small letters outside Latin-1, and y-diaeresis, whose capital lies outside
    // Latin-1, map to their capitals' Unicode code points.
    switch (c) {
        case 0xFF: return 0x178;
        case 0x161: return 0x160;
        case 0x153: return 0x152;
        case 0x17E: return 0x17D;
        default: return c;
    }
}

bool equalIgnoringCase(std::u16string_view a, std::u16string_view b) {
    // Folding never changes the length, so different lengths can never be equal.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upperChar(a[i]) != upperChar(b[i])) return false;
    return true;
}

std::u16string cell(const TStringArray &row, int column) {
    // A negative column or one past the row's end reads as "", so short rows compare as empty
    // cells instead of indexing out of bounds.
    if (column < 0 || static_cast<size_t>(column) >= row.size()) return {};
    return row[column];
}

bool parseInt32(std::u16string_view text, int32_t *out) {
    std::string narrow;
    for (char16_t c : text) {
        // Any character above 127 makes the text no number; the rest is narrowed for from_chars.
        if (c > 127) return false;
        narrow.push_back(static_cast<char>(c));
    }
    size_t start = 0;
    // from_chars accepts no '+', so it is skipped here: "+12" parses as 12.
    if (!narrow.empty() && narrow[0] == '+') start = 1;  // a leading plus is allowed
    if (start == narrow.size()) return false;
    const char *b = narrow.data() + start, *e = narrow.data() + narrow.size();
    // Without this check "+-5" would be accepted, because from_chars takes the '-' that follows
    // the skipped plus.
    if (start == 1 && *b == '-') return false;
    auto [p, ec] = std::from_chars(b, e, *out);
    // The whole text must be consumed and must fit 32 bits: "12a" and "2147483648" both fail.
    return ec == std::errc() && p == e;
}

bool isAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool isLower(char16_t c) { return c >= u'a' && c <= u'z'; }

// Cell test of filterRows/filterArray: plain equality ignoring case, or with
// a leading "-" the negation; backslashRule drops one leading backslash of
// the compared value afterwards.
bool cellMatches(std::u16string_view cellText, std::u16string_view value, bool backslashRule) {
    bool negate = false;
    if (!value.empty() && value[0] == u'-') {
        // "-" alone selects the non-empty cells.
        if (value.size() == 1) return !cellText.empty();
        negate = true;
        value.remove_prefix(1);
    }
    // The backslash is removed only after the negation, so "\-x" compares with "-x" and "-\x"
    // selects the cells not equal to "x".
    if (backslashRule && !value.empty() && value[0] == u'\\') value.remove_prefix(1);
    bool eq = equalIgnoringCase(cellText, value);
    return negate ? !eq : eq;
}

}  // namespace

std::u16string upperCase(std::u16string_view text) {
    std::u16string out(text);
    for (auto &c : out) c = upperChar(c);
    return out;
}

std::u16string fromWire(std::string_view bytes) { return cp1252ToUtf16(bytes); }
std::string toWire(std::u16string_view text) { return utf16ToCp1252(text); }

std::u16string escapeReserved(std::u16string_view text, char16_t escape,
                              const TStringArray &reserved) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        // Only one-character entries of reserved count; the break puts a single escape in front
        // even when reserved repeats a character.
        for (const auto &r : reserved) {
            if (r.size() == 1 && r[0] == c) {
                out.push_back(escape);
                break;
            }
        }
        out.push_back(c);
    }
    return out;
}

TStringArray2D appendArray(const std::vector<TStringArray2D> &tables, std::u16string *warning) {
    // A table's width is that of its first row, and an empty table has width 0, so an empty table
    // next to a non-empty one counts as a mismatch.
    auto width = [](const TStringArray2D &t) -> size_t { return t.empty() ? 0 : t[0].size(); };
    // Only neighbouring tables are compared; the message numbers them from 1.
    for (size_t k = 0; k + 1 < tables.size(); ++k) {
        if (width(tables[k]) != width(tables[k + 1])) {
            if (warning) {
                *warning = u"Error in function appendArray: the field count per record of array " +
                           fromWire(std::to_string(k + 1)) +
                           u" is <> the field count per record of array " +
                           fromWire(std::to_string(k + 2)) + u".";
            }
            return {};
        }
    }
    TStringArray2D out;
    if (tables.empty()) return out;
    size_t columns = width(tables[0]);
    for (const auto &t : tables) {
        for (const auto &row : t) {
            // Each row is cut or padded with "" to the first table's width.
            TStringArray r(columns);
            for (size_t c = 0; c < columns && c < row.size(); ++c) r[c] = row[c];
            out.push_back(std::move(r));
        }
    }
    return out;
}

TStringArray2D &arraySort(TStringArray2D &table, int column, bool numeric, bool *ok) {
    if (ok) *ok = true;
    std::vector<int32_t> keys;
    if (numeric) {
        keys.resize(table.size());
        // All keys are parsed before anything moves, so a bad cell returns the table in its
        // original order. A missing cell reads as "", which fails the parse.
        for (size_t i = 0; i < table.size(); ++i) {
            if (!parseInt32(cell(table[i], column), &keys[i])) {
                if (ok) *ok = false;
                return table;
            }
        }
        std::vector<size_t> order(table.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        // The sort works on indexes and then moves the rows once; stability keeps equal keys in
        // their input order.
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return keys[a] < keys[b]; });
        TStringArray2D sorted;
        sorted.reserve(table.size());
        for (size_t i : order) sorted.push_back(std::move(table[i]));
        table = std::move(sorted);
        return table;
    }
    // Both cells are upper-cased on every comparison, so "b", "A", "a" sorts to "A", "a", "b",
    // with "A" before "a" by stability.
    std::stable_sort(table.begin(), table.end(), [&](const TStringArray &a, const TStringArray &b) {
        return upperCase(cell(a, column)) < upperCase(cell(b, column));
    });
    return table;
}

bool checkFormat(std::u16string_view text, std::u16string_view mask) {
    struct MaskChar {
        char16_t c;
        bool literal;
    };
    std::vector<MaskChar> m;
    // Backslash pairs are resolved first, so the length check counts mask entries: "\A9" is two
    // entries (a literal A, then a digit) and accepts "A5".
    for (size_t i = 0; i < mask.size(); ++i) {
        if (mask[i] == u'\\' && i + 1 < mask.size()) {
            m.push_back({mask[++i], true});
        } else if (mask[i] == u'\\') {
            // A lone trailing backslash stands for nothing.
        } else {
            m.push_back({mask[i], false});
        }
    }
    // Text and mask must have the same number of characters; there is no optional position.
    if (m.size() != text.size()) return false;
    for (size_t i = 0; i < m.size(); ++i) {
        char16_t t = text[i];
        if (m[i].literal) {
            if (t != m[i].c) return false;
            continue;
        }
        bool pass;
        switch (m[i].c) {
            case u'*': pass = true; break;
            case u'0': pass = isAsciiLetter(t) || isDigit(t); break;
            case u'9': pass = isDigit(t); break;
            case u'A': pass = isAsciiLetter(t); break;
            case u'B': pass = isUpper(t); break;
            case u'b': pass = isLower(t); break;
            case u'Z': pass = isDigit(t) || isUpper(t); break;
            case u'z': pass = isDigit(t) || isLower(t); break;
            default: pass = (t == m[i].c); break;  // outside the mask set: itself
        }
        if (!pass) return false;
    }
    return true;
}

int countChar(std::u16string_view text, char16_t ch) {
    return static_cast<int>(std::count(text.begin(), text.end(), ch));
}

TStringArray2D deleteRows(const TStringArray2D &table, int column, std::u16string_view value) {
    TStringArray2D out;
    for (const auto &row : table)
        if (cell(row, column) != value) out.push_back(row);
    // The result is never empty. With an empty input the one row has no cells.
    if (out.empty()) out.push_back(TStringArray(table.empty() ? 0 : table[0].size()));
    return out;
}

TStringArray2D filterRows(const TStringArray2D &table, int column, std::u16string_view value) {
    TStringArray2D out;
    for (const auto &row : table)
        if (cellMatches(cell(row, column), value, true)) out.push_back(row);
    return out;
}

TStringArray2D filterArray(const TStringArray2D &table, const TIntegerArray &columns,
                           const TStringArray &values, std::u16string *warning) {
    if (columns.size() != values.size()) {
        if (warning) {
            *warning =
                u"Error in function filterArray: the size of the filterColumn set <> the size of "
                u"the filterValue set.";
        }
        return {};
    }
    TStringArray2D out;
    for (const auto &row : table) {
        // An empty list of columns lets every row pass, and the loop stops at the first pair that
        // fails.
        bool all = true;
        for (size_t k = 0; k < columns.size() && all; ++k)
            all = cellMatches(cell(row, columns[k]), values[k], false);
        if (all) out.push_back(row);
    }
    return out;
}

TStringArray2D listFiles(std::u16string_view folder, std::u16string_view mask) {
    TStringArray2D out;
    // Paths go from 16-bit text through Windows-1252 to UTF-8 for the file system; an empty folder
    // means the current directory.
    std::string dir = toSlashes(cp1252ToUtf8(toWire(folder)));
    std::string pattern = cp1252ToUtf8(toWire(mask));
    DIR *d = opendir(dir.empty() ? "." : dir.c_str());
    // A folder that cannot be opened gives an empty table. Names come in readdir order, unsorted.
    if (!d) return out;
    while (dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0)
            out.push_back({fromWire(utf8ToCp1252(name))});
    }
    closedir(d);
    return out;
}

std::u16string lookUpValueCase(const TStringArray2D &table, std::u16string_view key,
                               int keyColumn, int valueColumn, bool exactCase) {
    // Walking backwards makes the last matching row win.
    for (auto it = table.rbegin(); it != table.rend(); ++it) {
        auto k = cell(*it, keyColumn);
        if (exactCase ? k == key : equalIgnoringCase(k, key)) return cell(*it, valueColumn);
    }
    return {};
}

std::u16string lookUpValue(const TStringArray2D &table, std::u16string_view key, int keyColumn,
                           int valueColumn) {
    return lookUpValueCase(table, key, keyColumn, valueColumn, false);
}

std::u16string lookUpFirstValue(const TStringArray2D &table, std::u16string_view key,
                                int keyColumn, int valueColumn, bool exactCase) {
    for (const auto &row : table) {
        auto k = cell(row, keyColumn);
        if (exactCase ? k == key : equalIgnoringCase(k, key)) return cell(row, valueColumn);
    }
    return {};
}

TStringArray2D parseLookupList(std::string_view bytes) {
    std::vector<std::vector<std::string>> rows;
    size_t widest = 0;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find('\n', pos);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(pos, end - pos);
        // pos moves past the LF; a last line without LF ends the loop at the end of the bytes.
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        // Comment markers count only in the first column; a line beginning with a space and "~" is
        // data.
        if (line[0] == '~' || line.substr(0, 2) == "//") continue;
        std::vector<std::string> fields;
        std::string field;
        bool inQuotes = false, escaped = false;
        // Outside quotes, only commas and "//" act: any other unquoted character is dropped. So
        // a,"b" gives "" and "b". An unclosed quote runs to the end of the line, keeping any "//".
        for (size_t i = 0; i < line.size(); ++i) {
            char c = line[i];
            if (inQuotes) {
                if (escaped) {
                    field.push_back(c);
                    escaped = false;
                } else if (c == '\\') {
                    escaped = true;
                } else if (c == '"') {
                    inQuotes = false;
                } else {
                    field.push_back(c);
                }
                continue;
            }
            if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') break;
            if (c == '"') {
                inQuotes = true;
            } else if (c == ',') {
                fields.push_back(std::move(field));
                field.clear();
            }
        }
        // The last field is always pushed, so a line with no comma still yields one field.
        fields.push_back(std::move(field));
        widest = std::max(widest, fields.size());
        rows.push_back(std::move(fields));
    }
    TStringArray2D out;
    out.reserve(rows.size());
    for (auto &r : rows) {
        TStringArray row(widest);
        for (size_t c = 0; c < r.size(); ++c) row[c] = fromWire(r[c]);
        out.push_back(std::move(row));
    }
    return out;
}

std::optional<TStringArray2D> loadDataFile(std::u16string_view name,
                                           std::u16string_view directory,
                                           std::u16string *error) {
    std::string rel = toSlashes(cp1252ToUtf8(toWire(name)));
    std::string base = toSlashes(cp1252ToUtf8(toWire(directory)));
    // The names are the client's own constants, but a component ".." would
    // still leave the Data folder, so it is refused.
    bool climbs = rel.empty() || rel[0] == '/';
    // Each '/'-separated component is checked; only a component exactly ".." climbs, so "..a"
    // passes. Testing p <= size also covers the last component.
    for (size_t p = 0; p <= rel.size() && !climbs;) {
        size_t e = rel.find('/', p);
        if (e == std::string::npos) e = rel.size();
        if (rel.compare(p, e - p, "..") == 0 && e - p == 2) climbs = true;
        p = e + 1;
    }
    std::string path = climbs ? std::string() : resolvePath(base, "Data/" + rel);
    std::string content;
    if (climbs || !readFile(path, &content)) {
        // The message names the path joined from directory and name, also for a refused name.
        if (error) *error = u"Cannot open file \"" + fromWire(utf8ToCp1252(joinPath(base, "Data/" + rel))) + u"\".";
        return std::nullopt;
    }
    return parseLookupList(content);
}

std::u16string padString(std::u16string_view text, int length, char16_t pad, bool inFront) {
    std::u16string out(text);
    // A negative length, or a text already long enough, comes back unchanged. Example: "7", 3,
    // '0', inFront gives "007".
    if (length < 0 || out.size() >= static_cast<size_t>(length)) return out;
    std::u16string fill(static_cast<size_t>(length) - out.size(), pad);
    return inFront ? fill + out : out + fill;
}

std::u16string ReplaceStr(std::u16string_view text, std::u16string_view oldText,
                          std::u16string_view newText) {
    std::u16string out(text);
    if (oldText.empty()) return out;
    // Example: "aa", "a" -> "ab" gives "abab", found left to right in the unchanged text.
    if (newText.find(oldText) != std::u16string_view::npos) {
        // Replacing again would replace the replacement forever: one pass.
        std::u16string r;
        size_t p = 0;
        for (size_t f; (f = out.find(oldText, p)) != std::u16string::npos; p = f + oldText.size())
            r.append(out, p, f - p).append(newText);
        r.append(out, p, std::u16string::npos);
        return r;
    }
    // Every occurrence that a replacement creates overlaps the replaced text,
    // so the search resumes just before it.  Rewriting with one rule may still
    // grow without end for odd arguments; the growth bound stops that.
    const size_t limit = std::max<size_t>(text.size() * 16, 1u << 20);
    size_t from = 0;
    for (size_t f; (f = out.find(oldText, from)) != std::u16string::npos;) {
        out.replace(f, oldText.size(), newText);
        if (out.size() > limit) break;
        // A new occurrence must overlap the replacement, so it starts at most oldText.size()-1
        // before f. Trace of "a...b", ".." -> ".0.": the match at 1 gives "a.0..b", the search
        // resumes at 0, the match at 3 gives "a.0.0.b", and nothing is left.
        from = f >= oldText.size() - 1 ? f - (oldText.size() - 1) : 0;
    }
    return out;
}

std::u16string reservedCharMessage(char16_t ch, std::u16string_view name) {
    return u"The " + std::u16string(name) + u" (" + std::u16string(1, ch) +
           u") is a reserved character and is not permitted.";
}

bool holdsReservedQuote(std::u16string_view text) {
    return text.find(u'"') != std::u16string_view::npos;
}

std::optional<std::u16string> printFieldRefusal(std::u16string_view text, std::u16string_view field) {
    static constexpr struct {
        char16_t ch;
        std::u16string_view name;
    } kReserved[] = {{u'"', u"double quote"}, {u'~', u"tilde"}};
    // The quote is checked before the tilde, so a text holding both is refused for the quote.
    for (const auto &r : kReserved) {
        if (text.find(r.ch) == std::u16string_view::npos) continue;
        std::u16string message = reservedCharMessage(r.ch, r.name);
        // "...is not permitted." becomes "...is not permitted in the <field>."
        if (!field.empty()) message.insert(message.size() - 1, u" in the " + std::u16string(field));
        return message;
    }
    return std::nullopt;
}

bool checkDecimalRange(std::u16string_view text) {
    if (text.empty()) return true;
    // "1..2" and "1.2.3" fail here before any parsing.
    if (countChar(text, u'.') > 1) return false;
    char16_t first = text[0];
    // A sign may stand only first; every later character must be a digit or the point.
    if (!(first == u'+' || first == u'-' || first == u'.' || isDigit(first))) return false;
    for (size_t i = 1; i < text.size(); ++i)
        if (!isDigit(text[i]) && text[i] != u'.') return false;
    size_t dot = text.find(u'.');
    // More than two digits after the point fail: "1.234".
    if (dot != std::u16string_view::npos && text.size() - dot - 1 > 2) return false;
    double v = 0;
    // A sign or a point alone is no number.
    if (!parseNumber(toWire(text), &v)) return false;
    // Both bounds are strict: "999.99" passes, while "1000" and "-1000" fail.
    return v < 1000.0 && v > -1000.0;
}

bool JulianDayToCalendar(int dayOfYear, int year, int *month, int *day) {
    static const int kLen[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    static const int kBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    // Gregorian rule: 1900 is no leap year, 2000 is.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (dayOfYear < 1 || dayOfYear > (leap ? 366 : 365)) return false;
    for (int m = 0; m < 12; ++m) {
        // In a leap year every day after the 60th shifts one day later against the table. Day 61
        // gives 61 - (59 + 1) = 1, March 1.
        int d = dayOfYear - (kBefore[m] + ((leap && dayOfYear > 60) ? 1 : 0));
        // Day 60 of a leap year lengthens the month to 29 days, so it lands on February 29: 60 -
        // 31 = 29 ≤ 28 + 1.
        int len = kLen[m] + ((leap && dayOfYear == 60) ? 1 : 0);
        if (d <= len) {
            *month = m + 1;
            *day = d;
            return true;
        }
    }
    return false;
}

}  // namespace cv::client
