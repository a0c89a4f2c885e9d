#pragma once
// The serial transport: delivery of a translated job to a printer on a serial
// line, plainly or through the acknowledged protocol of the printer's family.
// (A port whose interface is an IPv4 address goes to lpd.h instead; dispatch
// chooses.)
//
// Zebra frames (SOH 1, STX 2, ETX 3, EOT 4; the CRC-16 of crc16.h covers
// byte 1 through the ETX, high byte first):
//
//   status request   SOH "000000" "I" "0" STX "^XA~HS^XZ" ETX crcH crcL EOT
//   data frame       SOH "000000" ("I" first | "P" later) seq STX <=1024 job
//                    bytes ETX crcH crcL EOT          seq: "0".."9", then "0"
//   acknowledgement  14 bytes: [7] "A", [13] EOT
//   status frame     [7] "S" ... STX <host status> ETX crcH crcL EOT; control
//                    bytes inside the host status travel as SUB, byte + 64
//
// SATO frame: see job.h (STX, the job, and with the acknowledged protocol
// crcH crcL EOT).  The status request is ENQ; a status reply (and the reply
// to a job) reads
//   [0] any  [1] "0" = accepted  [2] "9" = busy  [3] printer state  [4] any
//   [5] crcH [6] crcL   (CRC of bytes 1..4)
//
// A serial port is held with an exclusive flock from open to close, so a
// second job on the same device waits (by the bounded open attempts) until
// the first is done.  Every wait is bounded by a setting (transport_settings.h).
//
// Under a deadline (print_deadline.h) the waits before the job -- the open
// attempts, the status polls and their busy pauses -- are cut to what is
// left, and the job starts only while what is left covers its time on the
// line and, when the printer answers it, the reserve for that answer;
// otherwise the result is kPrtNoTime and nothing of the job was sent.  Once
// the job is going out its waits keep their own settings: a job half sent is
// never abandoned for want of time.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "library/printing/job.h"
#include "library/printing/print_deadline.h"
#include "library/printing/printer_results.h"
#include "library/printing/transport_settings.h"

namespace cv {

// A printer on a serial line: the device of its "COMn" and the port's line
// settings.
struct SerialTarget {
    std::string device;      // serial device path, from the validated "COMn"
    int32_t baudRate = 9600; // line settings: baud rate, no parity, 8 data bits, 1 stop bit
    bool crc = false;        // acknowledged protocol
};

// One open, exclusively held serial line in raw mode.
class SerialLine {
public:
    SerialLine() = default;
    ~SerialLine() { close(); }
    SerialLine(const SerialLine &) = delete;
    SerialLine &operator=(const SerialLine &) = delete;

    // Opens and locks `device` at `baud`, 8N1, raw, no flow control, and
    // discards unread input.  False (nothing left open) on any failure,
    // including a device another job holds and a baud rate without a speed.
    bool open(const std::string &device, int32_t baud);
    bool isOpen() const { return fd_ >= 0; }
    void close();

    // Writes all bytes within writeMsPerByte per byte plus writeTimeoutMs,
    // then pauses byteDelayUs per byte.  False when the write failed.
    bool sendStr(std::string_view bytes, const SerialSettings &s);
    // Reads up to `max` bytes: nothing when no byte comes within firstMs;
    // after the first byte, reading stops at `max` or when gapMs pass quietly.
    std::string getStr(std::size_t max, int firstMs, int gapMs);

private:
    int fd_ = -1;
};

// Opens a line with the bounded attempts of the settings: kPrtOk, kPrtNoTime
// when the deadline passed first, else kPrtCommErrors.
int32_t openWithRetries(SerialLine &line, const SerialTarget &target, const SerialSettings &s,
                        const PrintDeadline &deadline);

// Meaning of a SATO status character (0 ready, else a printer result).
int32_t SATO_Status(uint8_t c);

// Frames of the Zebra protocol (exposed for tests and tools).
std::string zebraStatusRequest();
std::string zebraDataFrame(std::string_view chunk, bool first, int seq);

// A Zebra job (already joined, its texts in the printers' code page).
int32_t PrtToZEBRA(const SerialTarget &target, std::string_view job, const SerialSettings &settings,
                   const PrintDeadline &deadline = {});

// A SATO job: lines 0..last of the translator's output, framed here (job.h).
// `confirmed` becomes the quantity when an acknowledged printer confirms the
// job.
int32_t PrtToSATO(const SerialTarget &target, std::span<const std::string> lines, int32_t quantity,
                  int32_t &confirmed, const SerialSettings &settings, const PrintDeadline &deadline = {});

}  // namespace cv
