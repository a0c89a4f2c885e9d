/*
 * Maps each Windows-1252 byte to the byte the printers receive, and to the ASCII text its width is
 * measured as. Both lookups use a 128-entry table indexed by the byte minus 128. Bytes below 128
 * pass through printerByte unchanged and have no look-alike. Each table's rows follow the high
 * digit and its columns the low digit, as in the tables of printer_code_page.h.
 */
#include "common/printer_code_page.h"

#include <array>

namespace cv {
namespace {

// The tables of printer_code_page.h, from 0x80 on; 0 marks a character
// that goes out as "?".
constexpr std::array<unsigned char, 128> kCodePage850 = {
    0,    0,    0,    0x9F, 0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,     // 8
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,     // 9
    0xFF, 0xAD, 0xBD, 0x9C, 0xCF, 0xBE, 0xDD, 0xF5, 0xF9, 0xB8, 0xA6, 0xAE, 0xAA, 0xF0, 0xA9, 0xEE,  // A
    0xF8, 0xF1, 0xFD, 0xFC, 0xEF, 0xE6, 0xF4, 0xFA, 0xF7, 0xFB, 0xA7, 0xAF, 0xAC, 0xAB, 0xF3, 0xA8,  // B
    0xB7, 0xB5, 0xB6, 0xC7, 0x8E, 0x8F, 0x92, 0x80, 0xD4, 0x90, 0xD2, 0xD3, 0xDE, 0xD6, 0xD7, 0xD8,  // C
    0xD1, 0xA5, 0xE3, 0xE0, 0xE2, 0xE5, 0x99, 0x9E, 0x9D, 0xEB, 0xE9, 0xEA, 0x9A, 0xED, 0xE8, 0xE1,  // D
    0x85, 0xA0, 0x83, 0xC6, 0x84, 0x86, 0x91, 0x87, 0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B,  // E
    0xD0, 0xA4, 0x95, 0xA2, 0x93, 0xE4, 0x94, 0xF6, 0x9B, 0x97, 0xA3, 0x96, 0x81, 0xEC, 0xE7, 0x98,  // F
};

// Each entry is the text one byte is measured as. The one empty entry, at 0xB6, returns an empty
// view, the same result as a byte below 128.
constexpr std::array<std::string_view, 128> kLookAlike = {
    "?", "?", "?", "f", "?", "?", "?", "?", "?", "?", "?",  "?",   "?",   "?",   "?",   "?",  // 8
    "?", "?", "?", "?", "?", "?", "?", "?", "?", "?", "?",  "?",   "?",   "?",   "?",   "?",  // 9
    " ", "!", "c", "L", "o", "Y", "|", "S", "\"", "O", "a", "<",   "-",   "-",   "O",   "-",  // A
    "o", "+", "2", "3", "'", "u", "",  ".", ",",  "1", "o", ">",   "1/4", "1/2", "3/4", "?",  // B
    "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E",  "I",   "I",   "I",   "I",  // C
    "D", "N", "O", "O", "O", "O", "O", "x", "O", "U", "U", "U",   "U",   "Y",   "P",   "B",  // D
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e",  "i",   "i",   "i",   "i",  // E
    "d", "n", "o", "o", "o", "o", "o", "+", "o", "u", "u", "u",   "u",   "y",   "p",   "y",  // F
};

}  // namespace

// Example: 0x41 goes out unchanged; 0x81 indexes entry 1, which is 0, so "?" goes out; 0xB0
// indexes entry 48, giving 0xF8.
unsigned char printerByte(unsigned char windows1252) {
    if (windows1252 < 128) return windows1252;
    // A 0 entry marks a byte with no code page counterpart, and "?" replaces it.
    const unsigned char b = kCodePage850[windows1252 - 128u];
    return b != 0 ? b : static_cast<unsigned char>('?');
}

std::string_view printedLookAlike(unsigned char windows1252) {
    // The empty view alone does not tell a byte below 128 from a character without a look-alike.
    return windows1252 < 128 ? std::string_view() : kLookAlike[windows1252 - 128u];
}

}  // namespace cv
