/*
 * String checks and line breaking for label text. The checks over part of a string take a 1-based
 * start and a count, which rangeOf cuts to the characters actually there. trimBoth strips bytes up
 * to the blank from both ends and feeds wordWrap and wrapLine. These break a text into lines, by
 * measured width or by a character limit, with a '|' forcing a break.
 */
#include "common/str_funcs.h"

#include <algorithm>
#include <cmath>

namespace cv {
namespace {
bool isDigitChar(char c) { return c >= '0' && c <= '9'; }

// Cuts count to the characters left from start; false in *valid when the
// range ends before position 1.
bool rangeOf(const std::string &text, int start, int *count, bool *empty) {
    // On "ABC": start 2 count 5 becomes count 2; start 5 lies past the end and counts as empty, so
    // the checks pass; start 0 count 3 fails; start 1 count 0 fails, while start 2 count 0 is
    // empty.
    long long avail = static_cast<long long>(text.size()) - start + 1;
    long long c = std::min<long long>(*count, avail);
    *empty = false;
    if (start + c - 1 < 1) return false;
    // Positions before the first character do not exist: a range that
    // reaches back before the text fails rather than reading outside it.
    if (start < 1 && c > 0) return false;
    if (c <= 0) {
        *empty = true;
        return true;
    }
    *count = static_cast<int>(c);
    return true;
}

bool isBreakChar(char c) { return c == ' ' || c == '.' || c == ',' || c == ';' || c == '+' || c == '-'; }

// A line of one blank stays one blank instead of becoming empty.
std::string trimLine(const std::string &s) { return s == " " ? s : trimBoth(s); }
}  // namespace

// Stops at the first byte outside printable ASCII, a NUL among them, so a buffer without a
// terminator is still cut at count.
std::string chrStr(const char *chars, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        unsigned char c = static_cast<unsigned char>(chars[i]);
        if (c < 32 || c > 126) break;
        out.push_back(static_cast<char>(c));
    }
    return out;
}

// Each match is erased from a copy before the next search, so matches formed by the erasing count
// too: "ab" in "aabb" counts 2.
int howMany(const std::string &sought, const std::string &text) {
    if (text.empty() || sought.empty()) return 0;
    std::string copy = text;
    int n = 0;
    for (size_t p; (p = copy.find(sought)) != std::string::npos; ++n) copy.erase(p, sought.size());
    return n;
}

bool isAlphaUpperCase(const std::string &text, int start, int count) {
    bool empty;
    if (!rangeOf(text, start, &count, &empty)) return false;
    if (empty) return true;
    for (int i = 0; i < count; ++i) {
        char c = text[start - 1 + i];
        if (c < 'A' || c > 'Z') return false;
    }
    return true;
}

bool isDigit(const std::string &text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), isDigitChar);
}

bool isInteger(const std::string &text, int start, int count) {
    bool empty;
    if (!rangeOf(text, start, &count, &empty)) return false;
    if (empty) return true;
    for (int i = 0; i < count; ++i) {
        char c = text[start - 1 + i];
        if (isDigitChar(c)) continue;
        if (i == 0 && (c == '+' || c == '-')) continue;
        return false;
    }
    return true;
}

bool isLicenseNumber(const std::string &text) {
    if (text.size() < 3) return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return isDigitChar(c) || c == '-' || c == '_' || c == '/'; });
}

// As in isInteger, a sign counts only at the range's first position, so "+" or "-" alone passes;
// one '.' is allowed too.
bool isNumeric(const std::string &text, int start, int count) {
    bool empty;
    if (!rangeOf(text, start, &count, &empty)) return false;
    if (empty) return true;
    int dots = 0;
    for (int i = 0; i < count; ++i) {
        char c = text[start - 1 + i];
        if (isDigitChar(c)) continue;
        if (c == '.' && ++dots <= 1) continue;
        if (i == 0 && (c == '+' || c == '-')) continue;
        return false;
    }
    return true;
}

// Compares the first min(aLen, bLen) bytes and stops true at a shared NUL, so "ab" matches "abc"
// and an empty side matches anything.
bool myStrMatch(const char *a, size_t aLen, const char *b, size_t bLen) {
    size_t n = std::min(aLen, bLen);
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return false;
        if (a[i] == 0) return true;
    }
    return true;
}

// 1-based position of the first match; 0 when there is none or sought is empty.
int strPos(const std::string &sought, const std::string &text) {
    if (sought.empty() || sought.size() > text.size()) return 0;
    auto p = text.find(sought);
    return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

bool isValidUserId(std::string_view id) {
    for (char ch : id) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 32 || c == 127 || c == '|' || c == '"' || c == '\\') return false;
    }
    return true;
}

// Removes bytes up to 32, which are blanks and control characters, from both ends; bytes of 128
// and up are kept.
std::string trimBoth(const std::string &text) {
    auto keep = [](unsigned char c) { return c > 32; };
    size_t a = 0, b = text.size();
    while (a < b && !keep(static_cast<unsigned char>(text[a]))) ++a;
    while (b > a && !keep(static_cast<unsigned char>(text[b - 1]))) --b;
    return text.substr(a, b - a);
}

bool testWrap(const std::string &text, int limit) {
    return text.find('|') != std::string::npos || static_cast<long long>(text.size()) > limit;
}

// A text fits whole when its length times 90% of charWidth is below availWidth; otherwise it
// breaks at the last blank among the characters that fit. With charWidth 10, availWidth 60 and
// "hello world", 99 is too wide and 6 characters fit, so the blank at position 6 gives "hello" and
// leaves "world". Without such a blank *noBreak is set and nothing is returned.
std::string wordWrap(std::string *text, double charWidth, double availWidth, bool *noBreak) {
    *text = trimBoth(*text);
    *noBreak = false;
    if (text->empty()) return {};
    double w = charWidth * 0.9;
    if (text->size() * w < availWidth) {
        std::string all = *text;
        text->clear();
        return all;
    }
    long long n = w > 0 ? static_cast<long long>(std::trunc(availWidth / w)) : 0;
    n = std::min<long long>(n, static_cast<long long>(text->size()));
    for (long long p = n; p >= 1; --p) {
        if ((*text)[p - 1] == ' ') {
            std::string first = text->substr(0, p - 1);
            *text = text->substr(p);
            return first;
        }
    }
    *noBreak = true;
    return {};
}

// Leading bars are dropped first. A bar with at most limit characters before it ends the line
// there, and the return tells whether text is left; a bar further on gives a hard cut of limit
// characters.
bool wrapLine(std::string *text, std::string *line, int limit) {
    if (limit < 1) limit = 1;
    size_t lead = text->find_first_not_of('|');
    text->erase(0, lead == std::string::npos ? text->size() : lead);
    size_t bar = text->find('|');
    if (bar != std::string::npos) {
        long long b = static_cast<long long>(bar) + 1;
        if (b <= limit + 1) {
            *line = trimLine(text->substr(0, bar));
            text->erase(0, bar + 1);
            return !text->empty();
        }
        *line = trimBoth(text->substr(0, limit));
        text->erase(0, limit);
    } else {
        if (static_cast<long long>(text->size()) <= limit) {
            *line = *text;
            text->clear();
            return false;
        }
        // Without a bar, the line ends at the last break character within limit. A blank there is
        // dropped ("ab cdefg" at limit 5 gives "ab" and "cdefg"), another break character stays on
        // the line, and none at all gives a hard cut.
        long long p = limit;
        while (p >= 1 && !isBreakChar((*text)[p - 1])) --p;
        if (p < 1) {
            *line = text->substr(0, limit);
            text->erase(0, limit);
        } else if ((*text)[p - 1] == ' ' && p >= 2) {
            *line = text->substr(0, p - 1);
            text->erase(0, p);
        } else {
            *line = trimLine(text->substr(0, p));
            text->erase(0, p);
        }
    }
    size_t bar2 = text->find('|');
    // A bar now lying before position limit of the rest becomes a blank, so it forces no break of
    // its own.
    if (bar2 != std::string::npos && static_cast<long long>(bar2) + 1 < limit) (*text)[bar2] = ' ';
    return true;
}

}  // namespace cv
