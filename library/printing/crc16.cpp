/*
 * Builds a 256-entry CRC lookup table at compile time, uses it to sum a frame byte by byte, and
 * closes frames by appending the sum and EOT.
 */
#include "library/printing/crc16.h"

#include <array>

namespace cv {
namespace {

constexpr std::array<uint16_t, 256> makeTable() {
    std::array<uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t c = static_cast<uint16_t>(i << 8);
        // Eight shifts of the index byte, XORing in the polynomial whenever the top bit falls out.
        for (int b = 0; b < 8; ++b) c = static_cast<uint16_t>((c & 0x8000) ? (c << 1) ^ 0x1021 : c << 1);
        t[i] = c;
    }
    return t;
}
constexpr std::array<uint16_t, 256> kTable = makeTable();

}  // namespace

uint16_t CRCCalc(const uint8_t *data, std::size_t count) {
    uint16_t crc = 0;
    for (std::size_t i = 0; i < count; ++i) {
        crc = static_cast<uint16_t>((crc << 8) ^ kTable[((crc >> 8) ^ data[i]) & 0xFF]);
        // The ETX byte is summed before the loop stops.
        if (data[i] == kETX) break;
    }
    return crc;
}

void closeFrame(std::string &frame, std::size_t from) {
    const uint16_t crc = CRCCalc(reinterpret_cast<const uint8_t *>(frame.data()) + from, frame.size() - from);
    frame.push_back(static_cast<char>(crc >> 8));
    frame.push_back(static_cast<char>(crc & 0xFF));
    frame.push_back(static_cast<char>(kEOT));
}

}  // namespace cv
