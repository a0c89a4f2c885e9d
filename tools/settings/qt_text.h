#pragma once
// QString to and from the Windows-1252 bytes of the settings and user files.
#include <QString>

#include <string>

#include "platform/cp1252.h"

namespace cv::settings {
inline std::string toBytes(const QString &s) {
    return utf16ToCp1252(std::u16string_view(reinterpret_cast<const char16_t *>(s.utf16()), s.size()));
}
inline QString fromBytes(const std::string &b) {
    std::u16string u = cp1252ToUtf16(b);
    return QString::fromUtf16(u.data(), static_cast<qsizetype>(u.size()));
}
}  // namespace cv::settings
