/*
 * Builds the red-cell-antigen default test text from an 18-digit code and the table's rows, along
 * with the mask, sort, replace and number helpers that the maintenance forms share.
 * buildDS12TestText first normalises the code. It then makes fragments: one for each digit class
 * of positions 1 to 16 that lists the code's digit, and one for each position-17 row from the last
 * two digits. It sorts them by line, then by print order, and joins them into a first line, "|",
 * and the rest. The only shared state is the column-name list, which is built once on first use.
 */
#include "common/rca_test_text.h"

#include <algorithm>
#include <cctype>

namespace cv {
namespace {

// Blanks and control characters, as both ends of the system trim them.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string trimRight(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && isBlank(s[n - 1])) --n;
    return std::string(s.substr(0, n));
}

std::string trimBothEnds(std::string_view s) {
    size_t a = 0;
    while (a < s.size() && isBlank(s[a])) ++a;
    return trimRight(s.substr(a));
}

bool isDigitChar(char c) { return c >= '0' && c <= '9'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }

// A column past the row's end reads as one shared empty string. So does a negative column, because
// the unsigned cast makes it huge.
const std::string &cell(const DS12Row &row, int column) {
    static const std::string empty;
    return static_cast<size_t>(column) < row.size() ? row[static_cast<size_t>(column)] : empty;
}

// Sort key of a print order: whole numbers first, by value; anything else
// after them, all equal to each other.
struct OrderKey {
    bool whole;
    long long value;
    // Any whole number sorts before any other text. Two whole numbers compare by value, so "3"
    // comes before "10". Two texts that are not whole numbers always compare equal, so a stable
    // sort keeps them in the order they came.
    bool operator<(const OrderKey &o) const {
        if (whole != o.whole) return whole;
        return whole && value < o.value;
    }
};

OrderKey orderKey(std::string_view text) {
    long long v = 0;
    if (parseWholeNumber(text, &v)) return {true, v};
    return {false, 0};
}

struct Fragment {
    std::string text;
    OrderKey order;
    int group;  // 1: antigen rows (first line), 2: the others
};

// Text cut to its trimmed form without a last ";", "," (and "|" when asked)
// when it ends with one; otherwise unchanged.
std::string cutTrailing(const std::string &text, std::string_view enders) {
    // The trimmed text is only used to find the ender. Without one, the original text comes back
    // with its blanks: "A; " gives "A", but "A " stays "A ".
    std::string t = trimRight(text);
    if (!t.empty() && enders.find(t.back()) != std::string_view::npos) {
        t.pop_back();
        return t;
    }
    return text;
}

}  // namespace

// Built on the first call and returned by reference afterwards. The order matches DS12Column.
const std::vector<std::string> &ds12ColumnNames() {
    static const std::vector<std::string> names = {
        "ISBTCode", "Name",   "AKA",        "PosInDS12",       "Positive",  "Negative",
        "NT",       "NI",     "Antigen",    "PossibleResults", "TextPos",   "TextNeg",
        "TextNT",   "TextNI", "PrintOrder", "DS12Order",       "Separator", "UseBuilder"};
    return names;
}

const char *const kDS12TestTextDefinition =
    "DS12TestText:\r\n"
    "ISBTCode,C,10,\r\n"
    "Name,C,40,\r\n"
    "AKA,C,30,\r\n"
    "PosInDS12,C,2,\r\n"
    "Positive,C,10,\r\n"
    "Negative,C,300,\r\n"
    "NT,C,10,\r\n"
    "NI,C,10,\r\n"
    "Antigen,C,1,\r\n"
    "PossibleResults,C,40,\r\n"
    "TextPos,C,20,\r\n"
    "TextNeg,C,20,\r\n"
    "TextNT,C,20,\r\n"
    "TextNI,C,20,\r\n"
    "PrintOrder,C,4,\r\n"
    "DS12Order,I,0,\r\n"
    "Separator,C,2,\r\n"
    "UseBuilder,C,1;\r\n"
    "DS12OrderIndex: DS12Order;\r\n";

// At most 18 digits keeps the value below the long long limit, so the loop cannot overflow.
// "-0042" gives -42. "+ 5" fails on the blank after the sign. *value is written only on success.
bool parseWholeNumber(std::string_view text, long long *value) {
    std::string t = trimBothEnds(text);
    size_t i = 0;
    bool neg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
    const size_t digits = t.size() - i;
    if (digits == 0 || digits > 18) return false;
    long long v = 0;
    for (; i < t.size(); ++i) {
        if (!isDigitChar(t[i])) return false;
        v = v * 10 + (t[i] - '0');
    }
    *value = neg ? -v : v;
    return true;
}

void arraySort(std::vector<DS12Row> &rows, int column, bool numeric) {
    if (numeric) {
        std::stable_sort(rows.begin(), rows.end(), [column](const DS12Row &a, const DS12Row &b) {
            return orderKey(cell(a, column)) < orderKey(cell(b, column));
        });
        return;
    }
    // Only ASCII letters are raised, so other Windows-1252 letters compare by their byte values.
    auto upper = [](std::string s) {
        for (char &c : s)
            if (isLower(c)) c = static_cast<char>(c - 'a' + 'A');
        return s;
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const DS12Row &a, const DS12Row &b) {
        return upper(cell(a, column)) < upper(cell(b, column));
    });
}

// The first pass counts the characters the mask stands for. A backslash and the character after it
// count as one, and a lone backslash at the end counts as none.
bool checkFormat(std::string_view text, std::string_view mask) {
    size_t maskLen = 0;
    for (size_t i = 0; i < mask.size(); ++i) {
        if (mask[i] == '\\') {
            if (i + 1 < mask.size()) ++maskLen;
            ++i;
            continue;
        }
        ++maskLen;
    }
    if (maskLen != text.size()) return false;
    size_t t = 0;
    for (size_t m = 0; m < mask.size(); ++m) {
        char k = mask[m];
        if (k == '\\') {
            if (m + 1 >= mask.size()) break;
            // A literal must match exactly: the mask "\A9" accepts "A5" and rejects "B5".
            if (t >= text.size() || text[t] != mask[++m]) return false;
            ++t;
            continue;
        }
        bool ok;
        if (t >= text.size()) return false;
        const char c = text[t];
        switch (k) {
            case '*':
                ok = true;
                break;
            case 'A':
                ok = isUpper(c) || isLower(c);
                break;
            case 'B':
                ok = isUpper(c);
                break;
            case 'b':
                ok = isLower(c);
                break;
            case '9':
                ok = isDigitChar(c);
                break;
            case '0':
                ok = isUpper(c) || isLower(c) || isDigitChar(c);
                break;
            case 'Z':
                ok = isDigitChar(c) || isUpper(c);
                break;
            case 'z':
                ok = isDigitChar(c) || isLower(c);
                break;
            default:
                continue;  // consumes no text character
        }
        if (!ok) return false;
        ++t;
    }
    return true;
}

// Matches are found left to right without overlap, and the search resumes after each replaced
// match: "aaa" with "aa" replaced by "b" gives "ba".
std::string ReplaceStr(std::string_view text, std::string_view pattern, std::string_view replacement) {
    if (pattern.empty()) return std::string(text);
    std::string out;
    size_t pos = 0;
    for (size_t hit; (hit = text.find(pattern, pos)) != std::string_view::npos; pos = hit + pattern.size()) {
        out.append(text.substr(pos, hit - pos));
        out.append(replacement);
    }
    out.append(text.substr(pos));
    return out;
}

std::string buildDS12DefaultTestMessage(std::string_view code, const std::vector<DS12Row> &rows) {
    // Without a first row there is neither a switch nor a separator.
    if (rows.empty() || cell(rows.front(), kDS12UseBuilder) == "F") return {};
    return buildDS12TestText(code, rows);
}

std::string buildDS12TestText(std::string_view code, const std::vector<DS12Row> &rows) {
    if (rows.empty()) return {};
    const DS12Row &first = rows.front();
    // Separator "^;" becomes " ;" here, and sepTrim becomes ";".
    const std::string sep = ReplaceStr(cell(first, kDS12Separator), "^", " ");
    const std::string sepTrim = trimBothEnds(sep);

    std::string_view digits = code;
    // "=\" followed by 18 digits gives those 18 digits. A plain code of 20 digits keeps its first
    // 18.
    if (digits.size() > 19 && digits.substr(0, 2) == "=\\") digits = digits.substr(2, 18);
    if (digits.size() > 18) digits = digits.substr(0, 18);
    if (digits.size() < 18) return kDS12ShortError;
    if (!checkFormat(digits, "999999999999999999")) return kDS12NumericError;

    std::vector<Fragment> fragments;
    auto add = [&](const DS12Row &row, const std::string &text) {
        // Fragments past the cap are dropped in the order they are made, so the last positions
        // lose theirs first.
        if (fragments.size() >= static_cast<size_t>(kDS12MaxFragments)) return;
        fragments.push_back({text, orderKey(cell(row, kDS12PrintOrder)), cell(row, kDS12Antigen) == "T" ? 1 : 2});
    };
    // Each row's PosInDS12 must equal the position written without leading zeros ("1", not "01").
    // A digit found in several of a row's lists adds one fragment per list, in the order Positive,
    // Negative, NT, NI.
    for (int pos = 1; pos <= 16; ++pos) {
        const std::string posText = std::to_string(pos);
        const char digit = digits[static_cast<size_t>(pos - 1)];
        for (const DS12Row &row : rows) {
            if (cell(row, kDS12PosInDS12) != posText) continue;
            static const int lists[4][2] = {{kDS12Positive, kDS12TextPos},
                                            {kDS12Negative, kDS12TextNeg},
                                            {kDS12NT, kDS12TextNT},
                                            {kDS12NI, kDS12TextNI}};
            for (const auto &l : lists)
                if (cell(row, l[0]).find(digit) != std::string::npos) add(row, cell(row, l[1]));
        }
    }
    // Digits 17 and 18 are looked up together as a two-character substring of the Negative list.
    // Any pair not found there takes the positive text.
    const std::string pair(digits.substr(16, 2));
    for (const DS12Row &row : rows) {
        if (cell(row, kDS12PosInDS12) != "17") continue;
        add(row, cell(row, kDS12Negative).find(pair) != std::string::npos ? cell(row, kDS12TextNeg)
                                                                          : cell(row, kDS12TextPos));
    }

    // By line, then print order, then the order the fragments were made.
    std::stable_sort(fragments.begin(), fragments.end(),
                     [](const Fragment &a, const Fragment &b) { return a.order < b.order; });
    // This second stable sort keeps the print order from the first sort within each group.
    std::stable_sort(fragments.begin(), fragments.end(),
                     [](const Fragment &a, const Fragment &b) { return a.group < b.group; });

    std::string firstLine;
    size_t i = 0;
    for (; i < fragments.size() && fragments[i].group == 1; ++i) {
        // Empty fragment texts are skipped, so they never produce a doubled separator.
        if (fragments[i].text.empty()) continue;
        if (!firstLine.empty()) firstLine += sep;
        firstLine += fragments[i].text;
    }
    firstLine = cutTrailing(firstLine, ";,");
    std::string text = firstLine;
    // The line break is added only when there is a first line. Without one, the text starts with
    // the other fragments.
    if (!text.empty()) text += "|";
    for (; i < fragments.size(); ++i) {
        if (fragments[i].text.empty()) continue;
        text += fragments[i].text + sepTrim + " ";
    }
    // With separator "^;" and fragments A, B (antigen) and C, D, the text is "A ;B|C; D; ", which
    // is cut to "A ;B|C; D". With antigen fragments only, "A ;B|" becomes "A ;B".
    return cutTrailing(text, ";,|");
}

}  // namespace cv
