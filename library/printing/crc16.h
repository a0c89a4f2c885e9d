#pragma once
// CRC-16/XMODEM of the acknowledged serial protocols: polynomial 0x1021,
// initial value 0, no reflection, no final XOR.  The sum runs over `count`
// bytes from `data` and stops after the first ETX (byte 3) it meets, which is
// where every frame of those protocols ends its protected part.
#include <cstddef>
#include <cstdint>
#include <string>

namespace cv {

inline constexpr uint8_t kSOH = 1, kSTX = 2, kETX = 3, kEOT = 4, kENQ = 5, kACK = 6,
                         kNAK = 0x15, kSUB = 26, kESC = 27;

uint16_t CRCCalc(const uint8_t *data, std::size_t count);

// Closes a frame: appends the CRC of its bytes from `from` on, high byte
// first, and EOT.
void closeFrame(std::string &frame, std::size_t from);

}  // namespace cv
