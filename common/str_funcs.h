#pragma once
// Predicates on 8-bit text and the line-wrapping routines that lay out label
// text.  Positions count from 1, as the label layouts were drawn.
#include <string>
#include <string_view>

namespace cv {

// Characters of text up to count, stopping before the first byte outside
// 32..126.
std::string chrStr(const char *chars, size_t count);
// Occurrences of sought in text, deleting each as found (so "ab" in "aabb"
// counts 2).
int howMany(const std::string &sought, const std::string &text);
bool isAlphaUpperCase(const std::string &text, int start, int count);
bool isDigit(const std::string &text);
bool isInteger(const std::string &text, int start, int count);
bool isLicenseNumber(const std::string &text);
bool isNumeric(const std::string &text, int start, int count);
// Whole-text forms.
inline bool isInteger(const std::string &t) { return isInteger(t, 1, static_cast<int>(t.size())); }
inline bool isNumeric(const std::string &t) { return isNumeric(t, 1, static_cast<int>(t.size())); }
// A user ID travels unescaped in requests and keys the user file: it may
// carry no "|", double quote, backslash or control character.
bool isValidUserId(std::string_view id);
bool myStrMatch(const char *a, size_t aLen, const char *b, size_t bLen);
int strPos(const std::string &sought, const std::string &text);
// Trims blanks and control characters at both ends.
std::string trimBoth(const std::string &text);
bool testWrap(const std::string &text, int limit);
// Fits the front of *text into availWidth for a character width (mm).
// Returns the part that fits and leaves the rest in *text; sets *noBreak
// (and returns "") when no blank allows a break.
std::string wordWrap(std::string *text, double charWidth, double availWidth, bool *noBreak);
// Cuts the next line of at most limit characters off *text ("|" forces a
// break).  Returns true while text remains.
bool wrapLine(std::string *text, std::string *line, int limit);

}  // namespace cv
