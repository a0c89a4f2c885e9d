#pragma once
// The About window's contents, widget-free: the three version lines made
// from the print server's version text, and its picture decoded from JPEG.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cv::client {

inline constexpr std::u16string_view kClientBuildLine = u"Corvanta Client: Build 21193.1351";

struct AboutLines {
    std::u16string version;  // "Corvanta Version Number: ..."
    std::u16string client;   // kClientBuildLine
    std::u16string release;  // "Product Code Table Release: ..."
};
// From a version text of at least four lines (the first "... Version V[...",
// the fourth "label: value").  A failure text or a malformed reply gives
// empty values in the same lines.
AboutLines aboutLines(std::u16string_view versionText, std::u16string_view serverType);
// The lines, each followed by CR LF.
std::u16string aboutText(const AboutLines &lines);

// A decoded picture: 8-bit RGB rows, or the decoder's error.
struct DecodedPicture {
    bool ok = false;
    std::string error;
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // width * 3 bytes per row
};
// Never ends the program: a damaged or truncated JPEG (any decoder warning
// included) is an error result.
DecodedPicture decodeJpeg(std::span<const uint8_t> jpeg);

// The window's picture (600 by 166 pixels), as the JPEG bytes it ships with.
std::span<const uint8_t> aboutPictureJpeg();

}  // namespace cv::client
