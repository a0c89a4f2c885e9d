/*
 * Converts between Windows-1252 bytes and UTF-16 or UTF-8 text through one table covering bytes
 * 0x80..0x9F. Every other byte stands for the code point of the same value. Encoding searches that
 * table for a character, and anything that is not found becomes '?'. The UTF-8 functions pass each
 * character through the same byte mappings as the UTF-16 ones.
 */
#include "platform/cp1252.h"

#include <array>

namespace cv {
namespace {
// 0x80..0x9F; zero where Windows-1252 leaves the byte undefined (those bytes
// map to the C1 control of the same value).
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char16_t decodeByte(unsigned char b) {
    // A byte whose table entry is zero falls through and decodes to its own value.
    if (b >= 0x80 && b < 0xA0 && kHigh[b - 0x80]) return kHigh[b - 0x80];
    return b;
}

char encodeChar(char32_t c) {
    // Below 0x80 and from 0xA0 to 0xFF the byte and the code point are the same number.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] && kHigh[i] == c) return static_cast<char>(0x80 + i);
    // Together with the zero entries in decodeByte, this makes every byte come back unchanged
    // after decoding and then encoding.
    if (c >= 0x80 && c < 0xA0 && !kHigh[c - 0x80]) return static_cast<char>(c);
    return '?';
}
}  // namespace

std::u16string cp1252ToUtf16(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (unsigned char b : bytes) out.push_back(decodeByte(b));
    return out;
}

std::string utf16ToCp1252(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        // A high surrogate takes the next unit with it and yields a single '?'; a lone surrogate
        // reaches encodeChar, which also gives '?' since it is above 0xFF and not in the table.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
            ++i;  // a surrogate pair: outside the code page
            out.push_back('?');
            continue;
        }
        out.push_back(encodeChar(c));
    }
    return out;
}

std::string cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    for (unsigned char b : bytes) {
        // Decoded values never exceed 0xFFFF, so at most three UTF-8 bytes are needed; for
        // example, byte 0xE9 gives 0xC0|0x03 = 0xC3 and then 0x80|0x29 = 0xA9.
        char32_t c = decodeByte(b);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string utf8ToCp1252(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        char32_t c;
        size_t len;
        // The lead byte sets the length and the payload bits; a continuation byte or a byte from
        // 0xF8 up in lead position gives '?' and advances by one.
        if (b < 0x80) { c = b; len = 1; }
        else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; len = 2; }
        else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; len = 3; }
        else if ((b & 0xF8) == 0xF0) { c = b & 0x07; len = 4; }
        else { out.push_back('?'); ++i; continue; }
        // A sequence cut off by the end of the input gives one '?' and ends the conversion.
        if (i + len > s.size()) { out.push_back('?'); break; }
        bool ok = true;
        for (size_t k = 1; k < len; ++k) {
            unsigned char cb = static_cast<unsigned char>(s[i + k]);
            if ((cb & 0xC0) != 0x80) { ok = false; break; }
            c = (c << 6) | (cb & 0x3F);
        }
        // Only the lead byte is consumed, so the byte that broke the sequence is read again as a
        // lead.
        if (!ok) { out.push_back('?'); ++i; continue; }
        // Four-byte sequences decode above 0xFFFF and so become '?'.
        out.push_back(encodeChar(c));
        i += len;
    }
    return out;
}

}  // namespace cv
