#pragma once
// The change marker ".chg": a file of our own beside each table that tells
// whether a change to the table was cut short, so that its indexes and its
// deleted-row chain are rebuilt from the rows.  The table's own files have
// no room for this: the journal file stays empty.
//
//   offset size field
//        0    8  magic "CVCHG01" and a zero byte
//        8    8  change generation, 64-bit little-endian: odd while a change
//                is under way, even otherwise; every change adds 2
//       16    1  sync state: "C" every file of the table is on disk;
//                "S" changes made since, trusted only within boot_id
//       17   37  boot_id: the boot in which the state was set, zero-terminated
//       54   10  zero
//       64    4  undo row number: 0, or the row whose old image follows
//       68    4  undo length: status byte plus row data
//       72       undo image (at most 65536 bytes)
//   the file is at least 4096 bytes long.
//
// A change takes the change lock (a write lock on byte 0 of this file), so
// changes of one table never overlap, between processes as well.  Under it
// the writer makes the generation odd, changes the files, and makes it even
// again.  Whoever next takes the lock and finds it odd knows the writer
// died: it puts back the undo image and rebuilds.  Readers keep the blocks
// they read for as long as the generation stays the same and even, which
// no change can leave untouched.
//
// The state byte covers power failures: before the first change after a
// clean state, "S" is written and synced; the indexes are synced and "C"
// written when a slot that made changes closes the table.  "S" from another
// boot means the last changes may not have reached the disk: rebuild.
#include <atomic>
#include <cstdint>
#include <string>

namespace cv {

constexpr int MARKER_SIZE = 4096;
constexpr int MK_GENERATION = 8;
constexpr int MK_STATE = 16;
constexpr int MK_BOOT_ID = 17;
constexpr int MK_UNDO_ROW = 64;
constexpr int MK_UNDO_LEN = 68;
constexpr int MK_UNDO_IMAGE = 72;

class ChangeMarker {
public:
    ChangeMarker() = default;
    ~ChangeMarker();
    ChangeMarker(const ChangeMarker &) = delete;
    ChangeMarker &operator=(const ChangeMarker &) = delete;

    // Opens the marker of a table, creating a clean one when it is missing.
    bool open(const std::string &path);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    uint64_t generation() const;
    // Under the change lock.
    void bumpGeneration();
    char state() const;
    std::string bootId() const;
    // True when a rebuild is due: a change was cut short, or the last
    // changes were made in another boot and never synced.
    bool needsRecovery() const;

    bool lock(int waitMs);
    void unlock();

    bool markChanging();  // state "S" for this boot, synced when it was not
    bool markClean();     // state "C", synced
    bool saveUndo(int32_t row, const uint8_t *image, int32_t len);
    bool clearUndo();
    // The saved image, if any.
    bool readUndo(int32_t *row, std::string *image);

    // The marker file's content of a new table.
    static std::string initialContent();
    static const std::string &currentBootId();

private:
    std::atomic<uint64_t> *gen() const;
    int fd_ = -1;
    void *map_ = nullptr;
};

}  // namespace cv
