#pragma once
// CRC-32 of ISO 3309 / IEEE 802.3 (reflected polynomial EDB88320, initial
// and final value FFFFFFFF).  crc32("123456789") == 0xCBF43926.
#include <cstdint>
#include <string_view>

namespace cv {
uint32_t crc32(std::string_view bytes);
}
