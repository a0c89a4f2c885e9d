/*
 * Builds the 256-entry lookup table at compile time, then folds each input byte into a running
 * register through it, with one table lookup per byte.
 */
#include "common/crc32.h"

#include <array>

namespace cv {
namespace {
constexpr std::array<uint32_t, 256> makeTable() {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[n] = c;
    }
    return t;
}
constexpr auto kTable = makeTable();
}  // namespace

uint32_t crc32(std::string_view bytes) {
    uint32_t c = 0xFFFFFFFFu;
    // The register's low byte, XORed with the input byte, picks the table entry, and the register
    // shifts right by one byte.
    for (unsigned char b : bytes) c = kTable[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}
}  // namespace cv
