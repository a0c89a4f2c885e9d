/*
 * Maps and updates a table's change marker file at the MK_ offsets. open creates or completes the
 * file and maps its first 4096 bytes shared, so the generation is a lock-free atomic moved in
 * place for every process that maps it. The other fields are read through the mapping but, except
 * the retired byte, written with engine_io::writeAt, so the write hook sees them and syncData
 * makes them durable; lock and unlock take an OFD lock on byte 0.
 */
#include "library/storage/engine_marker.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "library/storage/data_file.h"
#include "library/storage/engine_codes.h"
#include "library/storage/engine_io.h"

namespace cv {

namespace {
constexpr char kMagic[8] = {'C', 'V', 'C', 'H', 'G', '0', '1', 0};
}

// Read once per process; cut to 36 characters so it fits the 37-byte field with its terminator.
const std::string &ChangeMarker::currentBootId() {
    static const std::string id = [] {
        std::ifstream f("/proc/sys/kernel/random/boot_id");
        std::string s;
        std::getline(f, s);
        if (s.size() > 36) s.resize(36);
        return s;
    }();
    return id;
}

std::string ChangeMarker::initialContent() {
    std::string s(MARKER_SIZE, '\0');
    std::memcpy(&s[0], kMagic, 8);
    s[MK_STATE] = 'C';
    return s;
}

ChangeMarker::~ChangeMarker() { close(); }

bool ChangeMarker::open(const std::string &path) {
    close();
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        // A table made elsewhere: start it clean.  O_EXCL so that two
        // openers do not both write the first content.
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0664);
        if (fd >= 0) {
            std::string c = initialContent();
            if (!engine_io::writeAt(fd, c.data(), c.size(), 0)) {
                ::close(fd);
                return false;
            }
        } else if (errno == EEXIST) {
            // Another opener won the O_EXCL race; its file may still be short and is completed
            // below.
            fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        }
    }
    if (fd < 0) return false;
    off_t size = engine_io::fileSize(fd);
    if (size < MARKER_SIZE) {
        // Cut short while being made: make it whole (generation odd, so
        // the first locker rebuilds).
        std::string c = initialContent();
        // Setting the low byte of the little-endian generation makes it 1, odd, so needsRecovery
        // asks for a rebuild.
        c[MK_GENERATION] = 1;
        if (!engine_io::writeAt(fd, c.data(), c.size(), 0)) {
            ::close(fd);
            return false;
        }
    }
    void *m = ::mmap(nullptr, MARKER_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (m == MAP_FAILED) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    map_ = m;
    return true;
}

void ChangeMarker::close() {
    if (map_) ::munmap(map_, MARKER_SIZE);
    map_ = nullptr;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::atomic<uint64_t> *ChangeMarker::gen() const {
    // The atomic must be exactly the 8 mapped bytes and lock-free to work across processes.
    static_assert(sizeof(std::atomic<uint64_t>) == 8 && std::atomic<uint64_t>::is_always_lock_free);
    return reinterpret_cast<std::atomic<uint64_t> *>(static_cast<char *>(map_) + MK_GENERATION);
}

uint64_t ChangeMarker::generation() const { return gen()->load(std::memory_order_acquire); }

void ChangeMarker::bumpGeneration() { gen()->fetch_add(1, std::memory_order_acq_rel); }

char ChangeMarker::state() const { return static_cast<const char *>(map_)[MK_STATE]; }

std::string ChangeMarker::bootId() const {
    const char *p = static_cast<const char *>(map_) + MK_BOOT_ID;
    return std::string(p, strnlen(p, 36));
}

bool ChangeMarker::needsRecovery() const {
    // An odd generation or a wrong magic always asks for a rebuild; state 'S' does only when it
    // was set in another boot.
    if (generation() & 1) return true;
    if (std::memcmp(map_, kMagic, 8) != 0) return true;
    return state() != 'C' && bootId() != currentBootId();
}

bool ChangeMarker::lock(int waitMs) { return engine_io::lockWait(fd_, 0, 1, waitMs); }
void ChangeMarker::unlock() { engine_io::unlock(fd_, 0, 1); }

bool ChangeMarker::markChanging() {
    // Only the first change after 'C' or after a reboot pays the write and sync.
    if (state() == 'S' && bootId() == currentBootId()) return true;
    // 38 zero bytes cover state and boot id (offsets 16 to 53), keeping a shorter id terminated.
    char b[1 + 37] = {};
    b[0] = 'S';
    std::memcpy(b + 1, currentBootId().data(), currentBootId().size());
    if (!engine_io::writeAt(fd_, b, sizeof b, MK_STATE)) return false;
    return engine_io::syncData(fd_);
}

bool ChangeMarker::markClean() {
    char b[1 + 37] = {};
    b[0] = 'C';
    char none = 0;
    if (!engine_io::writeAt(fd_, kMagic, 8, 0) || !engine_io::writeAt(fd_, b, sizeof b, MK_STATE) ||
        !engine_io::writeAt(fd_, &none, 1, MK_UNDO_ON_DISK))
        return false;
    return engine_io::syncData(fd_);
}

bool ChangeMarker::retired() const { return static_cast<const char *>(map_)[MK_RETIRED] == 'R'; }

void ChangeMarker::retire() {
    // Written through the mapping, not writeAt; two bumps move the generation by 2, keeping its
    // parity while holders see it move.
    static_cast<char *>(map_)[MK_RETIRED] = 'R';
    bumpGeneration();
    bumpGeneration();
}

bool ChangeMarker::saveUndo(int32_t row, const uint8_t *image, int32_t len, uint32_t newCrc) {
    uint8_t h[8];
    putLE32(h, 0);
    putLE32(h + 4, len);
    uint8_t tail[5];
    tail[0] = 'U';
    putLE32(tail + 1, static_cast<int32_t>(newCrc));
    // Image first, row number last: a number is only ever seen with its image.
    if (!engine_io::writeAt(fd_, image, static_cast<size_t>(len), MK_UNDO_IMAGE) ||
        !engine_io::writeAt(fd_, h + 4, 4, MK_UNDO_LEN) || !engine_io::writeAt(fd_, tail, 5, MK_UNDO_ON_DISK))
        return false;
    putLE32(h, row);
    if (!engine_io::writeAt(fd_, h, 4, MK_UNDO_ROW)) return false;
    return engine_io::syncData(fd_);
}

bool ChangeMarker::clearUndo() {
    uint8_t z[4] = {};
    // Not synced and 'U' stays set, so settleUndo later zeroes the row again and syncs it.
    return engine_io::writeAt(fd_, z, 4, MK_UNDO_ROW);
}

bool ChangeMarker::settleUndo() {
    if (static_cast<const char *>(map_)[MK_UNDO_ON_DISK] != 'U') return true;
    uint8_t z[4] = {};
    // The zeroed row is synced before 'U' is dropped, so the flag never goes while a stale row may
    // still be on the disk.
    if (!engine_io::writeAt(fd_, z, 4, MK_UNDO_ROW) || !engine_io::syncData(fd_)) return false;
    char none = 0;
    return engine_io::writeAt(fd_, &none, 1, MK_UNDO_ON_DISK);
}

bool ChangeMarker::readUndo(int32_t *row, std::string *image, uint32_t *newCrc) {
    uint8_t h[8], c[4];
    if (!engine_io::readAt(fd_, h, 8, MK_UNDO_ROW) || !engine_io::readAt(fd_, c, 4, MK_UNDO_NEW_CRC)) return false;
    *row = getLE32(h);
    *newCrc = static_cast<uint32_t>(getLE32(c));
    int32_t len = getLE32(h + 4);
    // Any zero, negative or out-of-range field means no image: row 0 and true; the length counts
    // the status byte, hence MAX_ROW_LENGTH + 1.
    if (*row <= 0 || len < 1 || len > MAX_ROW_LENGTH + 1) {
        *row = 0;
        return true;
    }
    image->resize(static_cast<size_t>(len));
    return engine_io::readAt(fd_, image->data(), image->size(), MK_UNDO_IMAGE);
}

}  // namespace cv
