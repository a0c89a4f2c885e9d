#include "library/storage/file_read.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "common/set_format.h"
#include "library/storage/global_state.h"
#include "library/storage/result_codes.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/server_conf.h"

namespace cv {

static_assert(kFrMapSize == kFileReadMapSize, "every process maps the slots and the ring of closed reads");

namespace {

struct Slot {
    unsigned char *base;
    int32_t handle() const { return get(0); }
    void setHandle(int32_t v) { put(0, v); }
    std::string name() const {
        const char *p = reinterpret_cast<const char *>(base + 4);
        return std::string(p, strnlen(p, kFrNameMax));
    }
    void setName(const std::string &n) {
        std::memset(base + 4, 0, kFrNameMax + 1);
        std::memcpy(base + 4, n.data(), std::min<size_t>(n.size(), kFrNameMax));
    }
    int32_t offset() const { return get(261); }
    void setOffset(int32_t v) { put(261, v); }
    int32_t expiry() const { return get(265); }
    void setExpiry(int32_t v) { put(265, v); }
    bool free() const { return base[4] == 0; }
    void clear() {
        setName("");
        setOffset(0);
        setExpiry(0);
    }
    int32_t get(int at) const {
        int32_t v;
        std::memcpy(&v, base + at, 4);
        return v;
    }
    void put(int at, int32_t v) { std::memcpy(base + at, &v, 4); }
};

Slot slot(int i) { return Slot{globals().gpMemMapFR->data() + static_cast<size_t>(i) * kFrSlotSize}; }

// The ring of the reads closed to make room, behind the slots.
int32_t mapWord(size_t at) {
    int32_t v;
    std::memcpy(&v, globals().gpMemMapFR->data() + at, 4);
    return v;
}
void setMapWord(size_t at, int32_t v) { std::memcpy(globals().gpMemMapFR->data() + at, &v, 4); }
size_t closedEntry(int i) { return kFrClosedAt + static_cast<size_t>(i) * 4; }
constexpr size_t kClosedNext = kFrClosedAt + kFrSlots * 4;

// The file a read checked at its begin, beside its slot.
size_t checkedEntry(int i) { return kFrCheckedAt + static_cast<size_t>(i) * kFrCheckedSize; }

// Which file an open descriptor is: device and inode, and what tells the
// file checked from a later one given its inode after it was removed (a
// save by rename, a removal and a new file under the name): its birth time
// (statx), and, as the birth time counts in the kernel's coarse clock (a
// few ms: a file removed and made again within one tick is born at the
// same time), the inode's generation (FS_IOC_GETVERSION: new with every
// inode ext4 gives out).  Where the file system keeps either not (statx
// leaves STATX_BTIME out of its mask, the ioctl is refused: some network
// and older file systems), the read is checked by what it does keep, as
// the entry marks; on one that keeps neither, by device and inode alone.
struct FileIdentity {
    int32_t kept = 0;  // kFrChecked and what else was kept
    uint64_t dev = 0, ino = 0;
    int64_t bornSec = 0;
    uint32_t bornNsec = 0, generation = 0;
    bool operator==(const FileIdentity &) const = default;
};

FileIdentity identityOf(int fd, const struct stat &st) {
    FileIdentity id;
    id.kept = kFrChecked;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    struct statx sx {};
    if (statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME) != 0) {
        id.kept |= kFrCheckedBirth;
        id.bornSec = sx.stx_btime.tv_sec;
        id.bornNsec = sx.stx_btime.tv_nsec;
    }
    int generation = 0;
    if (ioctl(fd, FS_IOC_GETVERSION, &generation) == 0) {
        id.kept |= kFrCheckedGeneration;
        id.generation = static_cast<uint32_t>(generation);
    }
    return id;
}

void setChecked(int i, int32_t handle, const FileIdentity &id) {
    unsigned char *at = globals().gpMemMapFR->data() + checkedEntry(i);
    std::memcpy(at, &handle, 4);
    std::memcpy(at + 4, &id.kept, 4);
    std::memcpy(at + 8, &id.dev, 8);
    std::memcpy(at + 16, &id.ino, 8);
    std::memcpy(at + 24, &id.bornSec, 8);
    std::memcpy(at + 32, &id.bornNsec, 4);
    std::memcpy(at + 36, &id.generation, 4);
}

// Whether id is the file the read of slot i (whose handle is handle)
// checked at its begin.  An entry of an older layout (without kFrChecked
// where this one marks what it kept) is no check at all.
bool isChecked(int i, int32_t handle, const FileIdentity &id) {
    const unsigned char *at = globals().gpMemMapFR->data() + checkedEntry(i);
    int32_t owner;
    FileIdentity checked;
    std::memcpy(&owner, at, 4);
    std::memcpy(&checked.kept, at + 4, 4);
    std::memcpy(&checked.dev, at + 8, 8);
    std::memcpy(&checked.ino, at + 16, 8);
    std::memcpy(&checked.bornSec, at + 24, 8);
    std::memcpy(&checked.bornNsec, at + 32, 4);
    std::memcpy(&checked.generation, at + 36, 4);
    return owner == handle && (checked.kept & kFrChecked) != 0 && checked == id;
}

void noteClosed(int32_t handle) {
    // Another process of an older layout may have left anything here.
    const int32_t next = mapWord(kClosedNext);
    const int i = next >= 0 && next < kFrSlots ? next : 0;
    setMapWord(closedEntry(i), handle);
    setMapWord(kClosedNext, (i + 1) % kFrSlots);
}

// Whether handle names a read closed to make room; forget drops it from
// the ring (its owner has been told, or has finished it).
bool wasClosed(int32_t handle, bool forget) {
    if (handle == 0) return false;
    for (int i = 0; i < kFrSlots; ++i) {
        if (mapWord(closedEntry(i)) != handle) continue;
        if (forget) setMapWord(closedEntry(i), 0);
        return true;
    }
    return false;
}

int32_t secondOfDay() {
    LocalTime t = localNow();
    return t.hour * 3600 + t.minute * 60 + t.second;
}

int32_t newExpiry() { return (secondOfDay() + kFrLifeSeconds) % 86400; }

int findSlot(int32_t handle) {
    for (int i = 0; i < kFrSlots; ++i) {
        Slot s = slot(i);
        if (!s.free() && s.handle() == handle) return i;
    }
    return -1;
}

// First free slot, freeing stale ones on the way; -1 when all are taken.
int scanSlots() {
    int32_t now = secondOfDay();
    int first = -1;
    for (int i = 0; i < kFrSlots; ++i) {
        Slot s = slot(i);
        if (!s.free() && frExpired(s.expiry(), now)) s.clear();
        if (s.free() && first < 0) first = i;
    }
    return first;
}

// When every slot is taken: closes the read idle longest, if it has been
// idle long enough, and gives its slot; -1 when every read is in use.  Of
// reads idle alike, the first in slot order goes.
int reclaimSlot() {
    const long least = std::clamp<long>(serverConf().number("FileReadReclaimSeconds", kFrReclaimSeconds), 0,
                                        kFrLifeSeconds);
    const int32_t now = secondOfDay();
    int chosen = -1;
    int32_t longest = -1;
    for (int i = 0; i < kFrSlots; ++i) {
        Slot s = slot(i);
        const int32_t idle = frIdleSeconds(s.expiry(), now);
        if (!s.free() && idle >= least && idle > longest) {
            chosen = i;
            longest = idle;
        }
    }
    if (chosen >= 0) {
        noteClosed(slot(chosen).handle());
        slot(chosen).clear();
    }
    return chosen;
}

// Handle from the time of day; a handle in use, or one whose owner has
// yet to learn that its read was closed, moves on by one.
int32_t newHandle() {
    LocalTime t = localNow();
    int32_t h = t.hour * 3600000 + t.minute * 60000 + t.second * 1000 + t.ms;
    if (h == 0) h = 1;
    while (findSlot(h) >= 0 || wasClosed(h, false)) h = h % 86400000 + 1;
    return h;
}

}  // namespace

bool frExpired(int32_t expiry, int32_t now) {
    // Seconds from now until the expiry, around the clock: the slot lives
    // while the expiry is at most one lifetime ahead.
    int32_t ahead = ((expiry - now) % 86400 + 86400) % 86400;
    return ahead == 0 || ahead > kFrLifeSeconds;
}

int32_t frIdleSeconds(int32_t expiry, int32_t now) {
    const int32_t ahead = ((expiry - now) % 86400 + 86400) % 86400;
    return kFrLifeSeconds - ahead;
}

std::optional<TextPiece> textPiece(std::string_view bytes, int count, bool toEnd) {
    TextPiece out;
    size_t at = 0;
    // Its first byte alone; the next piece begins past the answer's form.
    if (bytes.starts_with(kFrAnswerStart) && count > 0) count = 1;
    while (static_cast<int>(out.text.size()) < count && at < bytes.size()) {
        const char c = bytes[at];
        if (c == '\r') {
            // A CR whose next byte is not there yet is judged by the next piece.
            if (at + 1 == bytes.size() && !toEnd) break;
            if (at + 1 == bytes.size() || bytes[at + 1] != '\n') return std::nullopt;
            out.text.push_back(kEtx);
            out.consumed = static_cast<int64_t>(at + 2);
            return out;
        }
        if (c == 0 || c == kEtx || c == '\n') return std::nullopt;
        out.text.push_back(c);
        out.consumed = static_cast<int64_t>(++at);
    }
    return out;
}

int readTextPiece(int fd, int64_t offset, int count, std::string *piece, int64_t *consumed) {
    piece->clear();
    *consumed = 0;
    if (count <= 0 || offset < 0) return 0;
    // A piece uses at most count bytes and a line's CR LF, and no file read
    // is larger than kMaxFormatFileBytes, whatever buffer the caller has.
    const size_t want = std::min<size_t>(static_cast<size_t>(count), kMaxFormatFileBytes) + 2;
    std::string bytes(want, '\0');
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = pread(fd, bytes.data() + got, bytes.size() - got, offset + static_cast<int64_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    const std::optional<TextPiece> p = textPiece(bytes, count, got < want);
    if (!p) return -1;
    *piece = p->text;
    *consumed = p->consumed;
    return static_cast<int>(piece->size());
}

bool frCarriesWhole(std::string_view content) {
    size_t at = 0;
    while (at < content.size()) {
        // Each piece a whole line: no line is longer than the text.
        const std::optional<TextPiece> p =
            textPiece(content.substr(at), static_cast<int>(std::min<size_t>(content.size(), INT32_MAX)), true);
        if (!p || p->consumed == 0) return false;
        at += static_cast<size_t>(p->consumed);
    }
    return true;
}

int frBegin(const std::string &fileName, int32_t *handle, std::string *stamp14) {
    const std::string path = confinedPath(homePath("Format"), fileName);
    if (path.empty()) return kFrFileNotFound;
    // The file is opened once, and what was opened is the file the read
    // stays on: its stamp, its device and inode, and the text judged here.
    struct stat st;
    const int fd = openRegularFile(path, O_RDONLY, nullptr, 0, &st, Opens::kToServe);
    if (fd < 0) return kFrFileNotFound;
    // The slot keeps the full path that later pieces open: a file of the
    // folder's whose path does not fit is refused, never stored in another
    // form, and told as such rather than as not found.
    if (path.size() > kFrNameMax) {
        close(fd);
        return kFrPathTooLong;
    }
    const FileIdentity checked = identityOf(fd, st);
    if (static_cast<uintmax_t>(st.st_size) > kMaxFormatFileBytes) {
        close(fd);
        return kFrTooLarge;
    }
    std::string content;
    const bool read = readOpenFile(fd, &content, kMaxFormatFileBytes);
    const int readError = errno;
    close(fd);
    if (!read) return readError == EFBIG ? kFrTooLarge : kFrOpenFailed;
    if (!frCarriesWhole(content)) return kFrUncarriedByte;
    *handle = -1;
    NamedLock lock(*globals().ghMutexFR, kMapWaitMs);
    if (!lock.locked()) return kFrLockFailed;
    int i = scanSlots();
    if (i < 0) i = reclaimSlot();
    if (i < 0) return kFrIndexFull;
    Slot s = slot(i);
    s.setName(path);
    s.setExpiry(newExpiry());
    s.setHandle(newHandle());
    s.setOffset(0);
    setChecked(i, s.handle(), checked);
    *handle = s.handle();
    std::tm tm;
    gmtime_r(&st.st_mtime, &tm);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    *stamp14 = buf;
    return kOk;
}

int frData(int32_t handle, int high, std::string *piece) {
    piece->clear();
    NamedLock lock(*globals().ghMutexFR, kMapWaitMs);
    if (!lock.locked()) return kFrLockFailed;
    int i = findSlot(handle);
    if (i < 0) return wasClosed(handle, true) ? kFrReadClosed : kFrFileNotFound;
    Slot s = slot(i);
    struct stat st;
    const int fd = openRegularFile(s.name(), O_RDONLY, nullptr, 0, &st, Opens::kToServe);
    if (fd < 0 && errno == ENOENT) return kFrFileNotFound;
    if (fd >= 0 && frExpired(s.expiry(), secondOfDay())) {
        close(fd);
        return kFrTimedOut;
    }
    // A link, a pipe or another file in the checked file's place ends the
    // read: not a byte of it is given.
    if (fd < 0 || !isChecked(i, handle, identityOf(fd, st))) {
        if (fd >= 0) close(fd);
        s.clear();
        return kFrOpenFailed;
    }
    // The last byte of a file without a final line break is still read.
    if (st.st_size == 0 || s.offset() >= st.st_size) {
        close(fd);
        s.clear();
        return kFrEndOfFile;
    }
    // The file checked at the begin, rewritten in place since: what it
    // holds now is served whole or refused as at a begin.
    if (static_cast<uintmax_t>(st.st_size) > kMaxFormatFileBytes) {
        close(fd);
        s.clear();
        return kFrTooLarge;
    }
    int64_t consumed = 0;
    const int placed = readTextPiece(fd, s.offset(), high, piece, &consumed);
    close(fd);
    if (placed < 0) {
        s.clear();
        return kFrUncarriedByte;
    }
    if (piece->empty()) {  // nothing left to hand out
        s.clear();
        return kFrEndOfFile;
    }
    s.setOffset(static_cast<int32_t>(s.offset() + consumed));
    s.setExpiry(newExpiry());
    return kOk;
}

int frFinish(int32_t handle) {
    NamedLock lock(*globals().ghMutexFR, kMapWaitMs);
    if (!lock.locked()) return kFrLockFailed;
    int i = findSlot(handle);
    if (i >= 0)
        slot(i).clear();
    else
        wasClosed(handle, true);
    return kOk;
}

}  // namespace cv
