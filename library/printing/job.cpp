/*
 * Joins translated lines into one job buffer, converting each byte to the printers' code page.
 * SATO serial jobs are then framed with STX and, when acknowledged, CRC and EOT.
 */
#include "library/printing/job.h"

#include "library/printing/crc16.h"
#include "common/printer_code_page.h"

namespace cv {

int32_t joinJob(std::span<const std::string> lines, std::size_t framing, std::string &job) {
    job.clear();
    // What the job may use: the buffer less its zero byte and the frame's bytes. Framing 4 leaves
    // 16,379 bytes.
    const std::size_t room = kJobBufferSize - 1 - framing;
    for (const std::string &line : lines) {
        // Compared as room minus the bytes joined, which never exceeds room, so an oversized line
        // cannot wrap the sum.
        if (line.size() > room - job.size()) return kPrtExceedsBuffer;
        for (char c : line) job.push_back(static_cast<char>(printerByte(static_cast<unsigned char>(c))));
    }
    return kPrtOk;
}

int32_t buildSatoFrame(std::span<const std::string> lines, bool serial, bool crc, std::string &frame) {
    if (!serial) return joinJob(lines, 0, frame);
    std::string job;
    // STX before the job; CRC (two bytes) and EOT after it.
    if (int32_t r = joinJob(lines, crc ? 4 : 1, job); r != kPrtOk) {
        frame.clear();
        return r;
    }
    frame.assign(1, static_cast<char>(kSTX));
    frame += job;
    if (crc) closeFrame(frame, 1);
    return kPrtOk;
}

}  // namespace cv
