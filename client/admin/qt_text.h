#pragma once
// The client's 16-bit texts as QString, for the windows of this folder.
#include <QString>
#include <string_view>

namespace cv::client {

inline QString qtext(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace cv::client
