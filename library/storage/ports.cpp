/*
 * Reads and writes fixed-size printer port records in the Config ports file, and checks COM port
 * and IPv4 address texts. getPort and setPort both refuse out-of-range port numbers and an empty
 * home directory before touching the file. They then hold the shared ghPortShare mutex and take a
 * non-blocking flock, shared for reads and exclusive for writes, so a busy file fails at once
 * instead of waiting. Record n lies at (n - 1) * kPortRecordSize, so port 3 starts at byte 172.
 * The text checks share numberIn, which accepts only a whole decimal string within given bounds.
 */
#include "library/storage/ports.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "library/storage/global_state.h"
#include "library/storage/result_codes.h"
#include "library/storage/stamps.h"
#include "common/str_funcs.h"
#include "platform/paths.h"

namespace cv {
namespace {

std::string configFolder() { return homePath("Config"); }
std::string portsFile() { return resolvePath(configFolder(), "Portcfg.bin"); }

// Parses all of s as a decimal int and keeps it only when lo <= v <= hi. Trailing characters, an
// empty string or overflow make it false and leave *out untouched: with bounds 1..32, "07" gives
// 7, while "7a" fails because r.ptr stops before the end.
bool numberIn(const std::string &s, int lo, int hi, int *out) {
    int v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || v < lo || v > hi) return false;
    if (out) *out = v;
    return true;
}

}  // namespace

int getPort(PortStruct *port) {
    // Port numbers start at 1, so 0 and anything above kMaxPorts are refused here, which keeps the
    // file offset below from going negative or past the last record.
    if (port->PortNmbr == 0 || port->PortNmbr > kMaxPorts) return kPortOutOfRange;
    // Kept so the caller's number can be put back after a short or unwritten record has been
    // copied over *port.
    const uint16_t asked = port->PortNmbr;
    // Without a data folder there is no ports file (and no folder to make one in).
    if (globals().gHomeDir.empty()) return kPortNotDefined;
    std::lock_guard<std::mutex> lock(globals().ghPortShare);
    std::string path = portsFile();
    // A missing file is created empty with O_EXCL, so a file made at the same moment by another
    // process is not truncated; the lookup still answers not defined because no record exists yet.
    if (!fileExists(path)) {
        makeDirs(configFolder());
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0660);
        if (fd >= 0) close(fd);
        return kPortNotDefined;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // An unreadable file is reported as not defined rather than as an operating-system error,
    // unlike in setPort.
    if (fd < 0) return kPortNotDefined;
    // Readers share; a writer holds the file exclusively.
    if (flock(fd, LOCK_SH | LOCK_NB) != 0) {
        // With LOCK_NB, a writer holding the file makes this read report not defined at once.
        close(fd);
        return kPortNotDefined;
    }
    PortStruct rec;
    // Zeroed so that any byte not filled by a short read reads as unset in the check below.
    std::memset(&rec, 0, sizeof rec);
    // pread leaves the file offset alone; at or past the end of the file it returns 0, which the
    // check below treats as not defined.
    ssize_t n = pread(fd, &rec, sizeof rec, static_cast<off_t>(asked - 1) * kPortRecordSize);
    close(fd);
    // Even a partial record is copied into the caller's struct before it is judged; a failed read
    // (-1) copies nothing.
    if (n > 0) std::memcpy(port, &rec, static_cast<size_t>(n));
    // A record whose first PortIntr byte is zero was never written, so it counts as not defined;
    // the asked number is restored because the copied bytes may hold 0 there.
    if (n != kPortRecordSize || rec.PortIntr[0] == 0) {
        port->PortNmbr = asked;
        return kPortNotDefined;
    }
    return kOk;
}

int setPort(const PortStruct &port) {
    if (port.PortNmbr == 0 || port.PortNmbr > kMaxPorts) return kPortNumberOutOfRange;
    // Printer models above 4 are refused before the file is opened.
    if (port.Prtr > 4) return kPortModelInvalid;
    if (globals().gHomeDir.empty()) return kSetPortError;
    std::lock_guard<std::mutex> lock(globals().ghPortShare);
    makeDirs(configFolder());
    std::string path = portsFile();
    // O_CREAT without O_TRUNC keeps every other record; writing record n past the current end
    // leaves the gap reading as zeros, which getPort treats as undefined.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
    if (fd < 0) return kOsErrorBase + errno;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is saved before close, which may change it.
        int err = errno;
        close(fd);
        return kOsErrorBase + err;
    }
    ssize_t n = pwrite(fd, &port, sizeof port, static_cast<off_t>(port.PortNmbr - 1) * kPortRecordSize);
    // Success needs the whole record written and flushed by fdatasync; only then is the Portcfg
    // stamp renewed, so a failed write leaves the stamp unchanged.
    bool ok = n == kPortRecordSize && fdatasync(fd) == 0;
    if (ok) setFileStamp(configFolder(), "Portcfg");
    close(fd);
    return ok ? kOk : kSetPortError;
}

// Valid exactly when comPortNumber finds a number, since it returns 0 for every text it rejects.
bool validComPort(const std::string &text) { return comPortNumber(text) > 0; }

int comPortNumber(const std::string &text) {
    // Only an upper-case "COM" followed by one or two more characters goes on to be parsed: "COM7"
    // and "COM07" give 7, while "com7" and "COM100" give 0.
    if (text.size() < 4 || text.size() > 5 || text.compare(0, 3, "COM") != 0) return 0;
    std::string num = text.substr(3);
    if (!isNumeric(num)) return 0;
    int n = 0;
    return numberIn(num, 1, 32, &n) ? n : 0;
}

bool validIpAddress(const std::string &text) {
    if (text.size() < 7 || text.size() > 15) return false;
    int parts[4];
    size_t pos = 0;
    for (int i = 0; i < 4; ++i) {
        size_t dot = text.find('.', pos);
        // The first three parts must end at a dot and the fourth must not, so "1.2.3" and
        // "1.2.3.4.5" both fail here.
        if ((i < 3) != (dot != std::string::npos)) return false;
        std::string part = text.substr(pos, i < 3 ? dot - pos : std::string::npos);
        bool shape = i < 3 ? !part.empty() && isNumeric(part) : isInteger(part);
        // A lone sign or a trailing "." passes the shape test but is no number.
        if (!shape || !numberIn(part, 0, 255, &parts[i])) return false;
        // After the last part, dot is npos and pos wraps to 0, but the loop ends there, so pos is
        // not used again.
        pos = dot + 1;
    }
    bool allZero = true, allFull = true;
    for (int p : parts) {
        allZero = allZero && p == 0;
        allFull = allFull && p == 255;
    }
    return !allZero && !allFull;
}

}  // namespace cv
