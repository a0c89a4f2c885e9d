#pragma once
// A translated job as the transports take it.  A translator's output lines,
// from index 0 to its last index, are joined one after another, without
// separators, into one job buffer of kJobBufferSize bytes that holds the job
// and the zero byte after it; every byte above 127 (a character of a text,
// which the library writes in Windows-1252) becomes the byte of the same
// character in the printers' code page, 850, or "?" where it has none
// (common/printer_code_page.h: the degree sign 0xB0 becomes 0xF8).  Only
// texts carry such bytes: the translators refuse bar-code data holding one,
// and commands, escapes and frames are ASCII.
//
//   Zebra job, every road      the joined lines
//   SATO job to an LPD queue   the joined lines
//   SATO job on a serial line  STX, the joined lines (ending in ETX), and with
//                              the acknowledged protocol crcH crcL EOT: the
//                              CRC-16 of crc16.h from the byte after STX
//                              through the ETX, high byte first
//
// A job whose bytes, framing included, leave no room for the zero byte gives
// kPrtExceedsBuffer and is not sent.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "library/printing/printer_results.h"

namespace cv {

inline constexpr std::size_t kJobBufferSize = 16384;  // job bytes plus the zero byte after them

// Joins `lines` into `job`, leaving room for `framing` bytes of a frame
// around it.
int32_t joinJob(std::span<const std::string> lines, std::size_t framing, std::string &job);

// A Zebra job: at most 16,383 bytes.
inline int32_t joinZebraJob(std::span<const std::string> lines, std::string &job) { return joinJob(lines, 0, job); }

// A SATO job as built for its road: `serial` frames it with STX, and `crc`
// (only on a serial line) adds CRC and EOT.
int32_t buildSatoFrame(std::span<const std::string> lines, bool serial, bool crc, std::string &frame);

}  // namespace cv
