#pragma once
// Windows-1252, the byte encoding of every text in files, on the wire and in
// library records.  Characters that it cannot hold become "?".
#include <string>
#include <string_view>

namespace cv {
std::u16string cp1252ToUtf16(std::string_view bytes);
std::string utf16ToCp1252(std::u16string_view text);
std::string cp1252ToUtf8(std::string_view bytes);
std::string utf8ToCp1252(std::string_view utf8);
}  // namespace cv
