#pragma once
// The system's two-rotor substitution cipher over the 95 printable
// characters (32..126).  It hides the settings files, the user file and the
// wire traffic.  Bytes outside 32..126 pass unchanged, but the rotors still
// step for them, so a text keeps its length.
//
//   key  = two characters; R1 = key[0]-32, R2 = key[1]-32 (a short key is
//          padded with blanks)
//   enc  : a = T2[(R1 + x) mod 95]; out = T3[(R2 + a) mod 95]
//   dec  : a = T1[c];  b = T0[(a - R2) mod 95];  out = (b - R1) mod 95
//   step : R1 += 2; if R1 > 94 { R1 -= 95; ++R2 }; if R2 > 94 { R2 = 0 }
//
// The tables are a setting: built-in defaults, replaced for the whole process
// by "Config/cipher.tab" below the data folder when that file exists (four
// lines of 95 numbers, T0 to T3).  Every deliverable reads the same file.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace cv {

struct CipherTables {
    std::array<std::array<uint8_t, 95>, 4> t{};  // T0..T3

    static CipherTables builtIn();
    // Parses the four lines of a cipher.tab text.  Returns false (and leaves
    // *out alone) unless T2 and T3 are permutations and T0, T1 their inverses.
    static bool parse(std::string_view text, CipherTables *out);
};

// The tables every cipher call uses.  Starts as the built-in tables.
const CipherTables &cipherTables();
void setCipherTables(const CipherTables &tables);
// Loads "Config/cipher.tab" below dataPath when present (case-insensitive
// names).  Returns false only when the file exists but is not valid, or
// cannot be read (a link, a pipe or anything but a regular file in its
// place, which is never followed or waited on); the tables then stay as
// they were.
bool loadCipherTables(const std::string &dataPath);

// Longest text the cipher handles; longer input is cut to this length.
constexpr size_t kCipherMaxText = 4095;

std::string encrypt(std::string_view key, std::string_view text);
std::string decrypt(std::string_view key, std::string_view text);
// A fresh random two-character key.
std::string newCipherKey();

}  // namespace cv
