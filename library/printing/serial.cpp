/*
 * Sends finished print jobs to Zebra and SATO printers over a serial device. SerialLine opens the
 * device in raw 8N1 mode under an exclusive lock, writes with a time limit and reads until the
 * line goes quiet. PrtToZEBRA and PrtToSATO open the port with retries. Without CRC they write the
 * job and return. With CRC they first ask the printer's state until it is ready, then send the job
 * and check the printer's answer. Every wait is measured against the caller's PrintDeadline.
 */
#include "library/printing/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "library/printing/crc16.h"

namespace cv {
namespace {

using Clock = std::chrono::steady_clock;

// A zero or negative time means no pause at all.
void pauseMs(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Maps a numeric rate to its termios constant; an unlisted rate such as 14400 returns false and
// leaves *speed untouched, so SerialLine::open fails.
bool baudSpeed(int32_t baud, speed_t *speed) {
    static const struct {
        int32_t baud;
        speed_t speed;
    } kSpeeds[] = {{1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},
                   {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
                   {230400, B230400}, {300, B300},       {600, B600}};
    for (const auto &s : kSpeeds) {
        if (s.baud == baud) {
            *speed = s.speed;
            return true;
        }
    }
    return false;
}

// Reads the byte as unsigned so comparisons with byte constants behave the same whatever the sign
// of char.
uint8_t byteAt(const std::string &s, std::size_t i) { return static_cast<uint8_t>(s[i]); }

// Bytes 5 and 6 of a SATO reply carry the CRC of bytes 1..4.
bool satoReplyCrcOk(const std::string &r) {
    if (r.size() < 7) return false;
    // Byte 0 is left out of the CRC; the high byte of the CRC must sit at index 5 and the low byte
    // at index 6.
    uint16_t want = CRCCalc(reinterpret_cast<const uint8_t *>(r.data()) + 1, 4);
    return byteAt(r, 5) == (want >> 8) && byteAt(r, 6) == (want & 0xFF);
}

// Reads one host-status reply of a Zebra printer and judges it.  Returns
// 0 when the printer may take the job, a printer result, or -1 when the
// printer is busy and should be asked again.
struct ZebraStatus {
    // Counts consecutive replies with the buffer-full flag set; a reply without that flag resets
    // it to zero.
    int fullInRow = 0;
    int partialInRow = 0;
    // Once set, it stays set for the rest of the exchange, so a later reply that is otherwise
    // ready still yields kPrtPaused.
    bool paused = false;
};

// Takes the reply by value because it strips and unescapes it in place. The reply is a 14-byte
// acknowledgement ('A' at 7, EOT at 13) followed by the status frame.
int judgeZebraStatus(std::string r, ZebraStatus &st, const SerialSettings &s) {
    // The acknowledgement of the request comes first.
    if (r.size() < 45 || r[7] != 'A' || byteAt(r, 13) != kEOT) return kPrtCommErrors;
    r.erase(0, 14);
    std::size_t n = r.size();
    // After the acknowledgement is removed, the frame ends with ETX, two CRC bytes and one final
    // byte, so ETX sits at n - 4.
    if (n < 45 || r[7] != 'S' || byteAt(r, n - 4) != kETX) return kPrtCommErrors;
    // The CRC covers index 1 through n - 4, so it includes the ETX but not the leading byte.
    uint16_t want = CRCCalc(reinterpret_cast<const uint8_t *>(r.data()) + 1, n - 4);
    uint16_t got = static_cast<uint16_t>(byteAt(r, n - 3) << 8 | byteAt(r, n - 2));
    if (want != got) return kPrtCommErrors;
    r.resize(n - 4);
    std::string reply;
    // Undoes the escaping: SUB followed by a byte b stands for b - 64, so SUB 'B' (66) becomes 2,
    // an STX. A SUB in the last position is kept as it is.
    for (std::size_t i = 0; i < r.size(); ++i) {
        if (byteAt(r, i) == kSUB && i + 1 < r.size()) {
            reply.push_back(static_cast<char>(byteAt(r, i + 1) - 64));
            ++i;
        } else {
            reply.push_back(r[i]);
        }
    }
    // Through the frame's STX and the reply's own STX: the first string.
    std::size_t p = reply.find(static_cast<char>(kSTX));
    if (p == std::string::npos || p + 2 > reply.size()) return kPrtCommErrors;
    std::string first = reply.substr(p + 2);
    if (first.size() < 28) return kPrtCommErrors;
    // A flag counts as set only when its character is '1'.
    auto set = [](const std::string &str, std::size_t i) { return str[i] == '1'; };
    if (set(first, 4)) return kPrtOutOfLabels;
    if (set(first, 6)) st.paused = true;
    if (set(first, 27)) return kPrtZebraRamCorrupt;
    // With busyRetries 3, the fourth full reply in a row returns kPrtCommErrors; the three before
    // it return -1 so the caller asks again.
    if (set(first, 17)) {
        st.partialInRow = 0;
        return ++st.fullInRow > s.busyRetries ? kPrtCommErrors : -1;
    }
    st.fullInRow = 0;
    if (set(first, 21)) return ++st.partialInRow > s.busyRetries ? kPrtCommErrors : -1;
    st.partialInRow = 0;
    // The second status string begins after the next STX; its flags are indexed from there.
    std::size_t q = first.find(static_cast<char>(kSTX));
    if (q == std::string::npos) return kPrtCommErrors;
    std::string second = first.substr(q + 1);
    if (second.size() < 9) return kPrtCommErrors;
    if (set(second, 6)) return kPrtHeadUnlatched;
    if (set(second, 8)) return kPrtOutOfRibbon;
    if (st.paused) return kPrtPaused;
    return kPrtOk;
}

// The time a job of `bytes` takes to go out on the line: the line time at
// the baud rate (ten bits a byte) and the pause after each byte written.
long long sendingMs(std::size_t bytes, int32_t baud, const SerialSettings &s) {
    // Ten bits per byte: 960 bytes at 9600 baud gives 1000 ms, plus 960 × byteDelayUs / 1000 ms of
    // pauses. A baud rate of 0 or below adds no line time.
    const long long bits = static_cast<long long>(bytes) * 10;
    return (baud > 0 ? bits * 1000 / baud : 0) + static_cast<long long>(bytes) * s.byteDelayUs / 1000;
}

// True when the job may start: what is left of the deadline covers its
// sending and, when the printer answers it, the reserve for that answer.
bool timeForJob(std::size_t bytes, const SerialTarget &target, const SerialSettings &s,
                const PrintDeadline &deadline, bool answered) {
    return deadline.leaves(sendingMs(bytes, target.baudRate, s) + (answered ? deadline.reserveMs() : 0));
}

// Asks again after a busy answer, unless the deadline has passed by then.
bool pauseForBusy(const SerialSettings &s, const PrintDeadline &deadline) {
    // A false result makes the caller report kPrtNoTime rather than ask again.
    if (deadline.passed()) return false;
    pauseMs(deadline.cut(s.busyWaitMs));
    return !deadline.passed();
}

int32_t zebraAcknowledged(SerialLine &line, const SerialTarget &target, std::string_view job,
                          const SerialSettings &s, const PrintDeadline &deadline) {
    const std::string request = zebraStatusRequest();
    ZebraStatus st;
    for (;;) {
        if (!line.sendStr(request, s)) return kPrtCommErrors;
        // An empty reply before the deadline is still judged, and judging fails it as
        // kPrtCommErrors because it is too short.
        std::string reply = line.getStr(1024, deadline.cut(s.statusTimeoutMs), s.gapMs);
        if (reply.empty() && deadline.passed()) return kPrtNoTime;
        int r = judgeZebraStatus(reply, st, s);
        if (r == 0) break;
        if (r > 0) return r;
        if (!pauseForBusy(s, deadline)) return kPrtNoTime;
    }
    if (!timeForJob(job.size(), target, s, deadline, true)) return kPrtNoTime;
    int seq = 0;
    // Sends the job in chunks of 1024 bytes, each of which must be acknowledged. For example, 2500
    // bytes go as frames of 1024, 1024 and 452 bytes with sequence digits 0, 1 and 2; the digit
    // wraps after 9.
    for (std::size_t off = 0; off < job.size(); off += 1024) {
        std::string frame = zebraDataFrame(job.substr(off, 1024), off == 0, seq);
        seq = (seq + 1) % 10;
        if (!line.sendStr(frame, s)) return kPrtCommErrors;
        // The wait for an acknowledgement uses the fixed ackTimeoutMs and is not cut by the
        // deadline.
        std::string ack = line.getStr(1024, s.ackTimeoutMs, s.ackGapMs);
        if (ack.empty()) return kPrtNotResponding;
        if (ack.size() < 14 || ack[7] != 'A') return kPrtCommErrors;
    }
    return kPrtOk;
}

// Polls a SATO printer until it reports ready.
int32_t satoPoll(SerialLine &line, const SerialSettings &s, const PrintDeadline &deadline) {
    // Bad replies and not-ready states share this one counter; the twelfth failure ends the poll.
    int failed = 0;
    int busy = 0;
    const std::string enq(1, static_cast<char>(kENQ));
    for (;;) {
        std::string r;
        // Sends ENQ up to 11 times per round, stopping at the first reply or when the deadline
        // passes.
        for (int i = 0; i < 11 && r.empty() && !deadline.passed(); ++i) {
            if (!line.sendStr(enq, s)) return kPrtCommErrors;
            r = line.getStr(1025, deadline.cut(s.enqTimeoutMs), s.gapMs);
        }
        if (r.empty()) return deadline.passed() ? kPrtNoTime : kPrtNotResponding;
        // Byte 1 must be '0'. Byte 2 '9' means busy; byte 3 holds the printer state, where '0'
        // means ready.
        if (!satoReplyCrcOk(r) || r[1] != '0') {
            if (++failed >= 12) return kPrtCommErrors;
            continue;
        }
        if (r[2] == '9') {
            // Busy does not count as a failure, but a printer that stays
            // busy must not hold the caller for ever.
            if (++busy > s.busyRetries) return kPrtCommErrors;
            if (!pauseForBusy(s, deadline)) return kPrtNoTime;
            continue;
        }
        if (r[3] == '0') return kPrtOk;
        // A state that is not ready is asked again at once; only on the twelfth failure is the
        // state mapped to a result.
        if (++failed >= 12) return SATO_Status(byteAt(r, 3));
    }
}

int32_t satoAcknowledged(SerialLine &line, const SerialTarget &target, const std::string &frame,
                         int32_t quantity, int32_t &confirmed, const SerialSettings &s,
                         const PrintDeadline &deadline) {
    int32_t r = satoPoll(line, s, deadline);
    if (r != kPrtOk) return r;
    if (!timeForJob(frame.size(), target, s, deadline, true)) return kPrtNoTime;
    pauseMs(s.pauseMs);
    if (!line.sendStr(frame, s)) return kPrtCommErrors;
    std::string reply = line.getStr(1024, s.jobAckTimeoutMs, s.gapMs);
    // A short or empty answer is reported as a CRC error, not as a silent printer.
    if (reply.size() < 9) return kPrtCrcErrors;
    // The reply has the layout of a status reply: a corrupt or refused one
    // means the job did not arrive whole; a printer state other than ready
    // is reported as such.
    if (byteAt(reply, 0) == kNAK || !satoReplyCrcOk(reply) || reply[1] != '0') return kPrtCrcErrors;
    if (reply[3] != '0') return SATO_Status(byteAt(reply, 3));
    // confirmed is written only here, on success, and takes the whole quantity.
    confirmed = quantity;
    return kPrtOk;
}

}  // namespace

// Any open device is closed first. The non-blocking exclusive flock makes the open fail at once
// when another process holds the lock.
bool SerialLine::open(const std::string &device, int32_t baud) {
    close();
    speed_t speed;
    if (device.empty() || !baudSpeed(baud, &speed)) return false;
    int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    termios tio{};
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || tcgetattr(fd, &tio) != 0) {
        ::close(fd);
        return false;
    }
    // Sets raw mode with 8 data bits, no parity and one stop bit, turns off hardware and software
    // flow control, and ignores the modem lines.
    cfmakeraw(&tio);
    tio.c_cflag &= ~(PARENB | CSTOPB | CSIZE | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    // read returns at once with whatever is there; getStr does all waiting with poll.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (cfsetispeed(&tio, speed) != 0 || cfsetospeed(&tio, speed) != 0 ||
        tcsetattr(fd, TCSANOW, &tio) != 0) {
        ::close(fd);
        return false;
    }
    // Stale input would be read as a reply.  Output is left alone: on a
    // pseudo-terminal it may still hold the previous job on its way out.
    tcflush(fd, TCIFLUSH);
    fd_ = fd;
    return true;
}

void SerialLine::close() {
    if (fd_ >= 0) {
        ::close(fd_);  // also releases the flock
        fd_ = -1;
    }
}

// The time limit grows with length: at 2 ms per byte, 100 bytes with writeTimeoutMs 500 allow 700
// ms. Partial writes are resumed, and EAGAIN, EINTR or a zero-length write waits for POLLOUT until
// the limit.
bool SerialLine::sendStr(std::string_view bytes, const SerialSettings &s) {
    if (fd_ < 0) return false;
    auto deadline = Clock::now() + std::chrono::milliseconds(
                                       static_cast<long long>(s.writeMsPerByte) * bytes.size() + s.writeTimeoutMs);
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd_, POLLOUT, 0};
        if (poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) return false;
    }
    // The per-byte delay is taken as one sleep after the whole write, matching the time sendingMs
    // counts.
    if (s.byteDelayUs > 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long long>(s.byteDelayUs) * bytes.size()));
    }
    return true;
}

// Waits up to firstMs for the first bytes, then gapMs for each further batch. It returns what
// arrived once the line stays quiet for gapMs, once max bytes are read, or on an error.
std::string SerialLine::getStr(std::size_t max, int firstMs, int gapMs) {
    std::string out;
    if (fd_ < 0 || max == 0) return out;
    int wait = firstMs;
    char buf[1024];
    while (out.size() < max) {
        pollfd p{fd_, POLLIN, 0};
        int r = poll(&p, 1, wait);
        // An interrupted poll restarts with the full wait.
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        ssize_t n = ::read(fd_, buf, std::min(sizeof buf, max - out.size()));
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) break;  // the far end is gone
        out.append(buf, static_cast<std::size_t>(n));
        wait = gapMs;
    }
    return out;
}

// Between attempts it pauses for openRetryMs cut by the deadline, but not after the last attempt.
// With openAttempts 0 or below, no open is tried at all.
int32_t openWithRetries(SerialLine &line, const SerialTarget &target, const SerialSettings &s,
                        const PrintDeadline &deadline) {
    for (int attempt = 1; attempt <= s.openAttempts; ++attempt) {
        if (line.open(target.device, target.baudRate)) return kPrtOk;
        if (attempt == s.openAttempts) break;
        if (deadline.passed()) return kPrtNoTime;
        pauseMs(deadline.cut(s.openRetryMs));
    }
    return deadline.passed() ? kPrtNoTime : kPrtCommErrors;
}

// Maps a SATO state byte to a printer result; any byte not listed becomes kPrtSatoUndefined.
int32_t SATO_Status(uint8_t c) {
    switch (c) {
        case '0': return kPrtOk;
        case '1': return kPrtPaused;
        case '@': return kPrtOutOfRibbon;
        case 'A': return kPrtOutOfLabels;
        case 'E': return kPrtHeadUnlatched;
        case 'G': return kPrtHeadFailure;
        default: return kPrtSatoUndefined;
    }
}

std::string zebraStatusRequest() {
    std::string f;
    f.push_back(static_cast<char>(kSOH));
    f += "000000I0";
    f.push_back(static_cast<char>(kSTX));
    f += "^XA~HS^XZ";
    f.push_back(static_cast<char>(kETX));
    closeFrame(f, 1);
    return f;
}

// Has the same layout as the status request; 'I' marks the first chunk, 'P' marks a following one,
// and the digit after it is the sequence number.
std::string zebraDataFrame(std::string_view chunk, bool first, int seq) {
    std::string f;
    f.push_back(static_cast<char>(kSOH));
    f += "000000";
    f.push_back(first ? 'I' : 'P');
    f.push_back(static_cast<char>('0' + seq % 10));
    f.push_back(static_cast<char>(kSTX));
    f.append(chunk);
    f.push_back(static_cast<char>(kETX));
    closeFrame(f, 1);
    return f;
}

int32_t PrtToZEBRA(const SerialTarget &target, std::string_view job, const SerialSettings &settings,
                   const PrintDeadline &deadline) {
    SerialLine line;
    if (int32_t r = openWithRetries(line, target, settings, deadline); r != kPrtOk) return r;
    if (target.crc) return zebraAcknowledged(line, target, job, settings, deadline);
    // Without CRC the printer gives no answer, so no reserve is added for one.
    if (!timeForJob(job.size(), target, settings, deadline, false)) return kPrtNoTime;
    // A failed write is reported as kPrtCommTimeout here, whereas PrtToSATO reports it as
    // kPrtCommErrors.
    return line.sendStr(job, settings) ? kPrtOk : kPrtCommTimeout;
}

int32_t PrtToSATO(const SerialTarget &target, std::span<const std::string> lines, int32_t quantity,
                  int32_t &confirmed, const SerialSettings &settings, const PrintDeadline &deadline) {
    std::string frame;
    // The frame is built before the port is opened, so a job that cannot be framed never touches
    // the device.
    int32_t r = buildSatoFrame(lines, true, target.crc, frame);
    if (r != kPrtOk) return r;
    SerialLine line;
    if (r = openWithRetries(line, target, settings, deadline); r != kPrtOk) return r;
    if (target.crc) return satoAcknowledged(line, target, frame, quantity, confirmed, settings, deadline);
    // On this path confirmed is left as the caller passed it.
    if (!timeForJob(frame.size(), target, settings, deadline, false)) return kPrtNoTime;
    pauseMs(settings.pauseMs);
    return line.sendStr(frame, settings) ? kPrtOk : kPrtCommErrors;
}

}  // namespace cv
