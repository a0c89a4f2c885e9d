/*
 * Computes ISO 7064 MOD 37-2 check characters over the 37-character alphabet and validates
 * donation identification numbers. validDinCode cuts the number into fixed-width fields by its
 * length, checks each field's characters, and compares a trailing check character with isoMod37_2
 * over the 13-character body.
 */
#include "common/check_char.h"

#include <algorithm>

namespace cv {
namespace {
constexpr std::string_view kAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ*";

// Lower-case letters and any other character give -1.
int charValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    if (c == '*') return 36;
    return -1;
}

bool allDigits(std::string_view s, size_t len) {
    return s.size() == len && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}
}  // namespace

int isoValue(std::string_view text, int pos) {
    if (pos < 1 || static_cast<size_t>(pos) > text.size()) return -1;
    return charValue(text[pos - 1]);
}

char isoChkValue(int position) {
    if (position < 1 || position > 37) return '?';
    return kAlphabet[position - 1];
}

// An empty text, or a start past its end, gives '1'. count is clipped to the characters available,
// and characters outside the alphabet are skipped without changing p.
char isoMod37_2(std::string_view text, int count, int start) {
    if (text.empty()) return '1';
    if (start < 1) start = 1;
    if (static_cast<size_t>(start) > text.size()) return '1';
    size_t avail = text.size() - (start - 1);
    size_t n = count < 0 ? 0 : std::min<size_t>(count, avail);
    int p = 0;
    for (size_t i = 0; i < n; ++i) {
        int v = charValue(text[start - 1 + i]);
        if (v < 0) continue;
        p = ((p + v) * 2) % 37;
    }
    // p = 0 gives k = 38 % 37 = 1, which is '1'. An empty range therefore agrees with the early
    // returns.
    int k = (38 - p) % 37;
    return kAlphabet[k];
}

// The length after an optional '=' decides the layout. 13 has neither flags nor check, 14 adds a
// check character, 15 two flags, and 16 both. For a 14-character number, 1+4+2+6 = 13 body
// characters, then the check. Shorter input leaves short fields that fail their checks, and longer
// input leaves characters over.
int validDinCode(std::string_view din) {
    if (din.empty()) return kDinEmpty;
    if (din[0] == '=') din.remove_prefix(1);
    if (din.empty()) return kDinEmpty;
    const size_t n = din.size();
    auto take = [&din](size_t len) {
        auto part = din.substr(0, std::min(len, din.size()));
        din.remove_prefix(part.size());
        return part;
    };
    std::string_view facChar = take(1), facNum = take(4), year = take(2), seq = take(6);
    std::string_view flags = "00", check;
    if (n == 15 || n == 16) flags = take(2);
    if (n == 14 || n == 16) check = take(1);
    if (!din.empty()) return kDinLeftOver;
    if (facChar.size() != 1) return kDinFacility;
    char fc = facChar[0];
    // '0' and 'O' are not accepted as the facility letter.
    bool fcOk = (fc >= '1' && fc <= '9') || (fc >= 'A' && fc <= 'Z' && fc != 'O');
    if (!fcOk || !allDigits(facNum, 4)) return kDinFacility;
    if (!allDigits(year, 2)) return kDinYear;
    if (!allDigits(seq, 6)) return kDinSequence;
    if (!allDigits(flags, 2)) return kDinFlags;
    if (check.empty()) return kDinValid;
    std::string body;
    body.append(facChar).append(facNum).append(year).append(seq);
    // The check covers the 13 body characters only, never the flags.
    return isoMod37_2(body, 13, 1) == check[0] ? kDinValid : kDinCheck;
}

}  // namespace cv
