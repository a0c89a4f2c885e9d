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
//       54    1  retired: "R" once the table was dropped or made anew; the
//                files of this marker belong to no table any more
//       55    1  undo on disk: "U" while a saved undo image may still be on
//                the disk after the change that saved it has ended
//       56    4  CRC-32 of the new row image the saved change writes
//       60    4  zero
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
// no change can leave untouched.  A process keeps tables open between calls
// and reads them again when the generation moves; a drop or a new create
// marks the old marker retired (and moves its generation) before the files
// go, so that whoever still holds them opens the table anew.
//
// Crash safety: what each change syncs, and why that is enough.
//   A writer killed at any point (the process dies, the machine runs on)
//   loses nothing: the page cache holds every write, the odd generation
//   names the cut-short change, and the undo image puts back a row that was
//   being overwritten.  No sync is needed for this.
//   For a power failure or a crash of the system, a change whose call has
//   returned is on the disk, and the rest is rebuilt from the rows:
//   - before the first change after a clean state, "S" with this boot is
//     written and synced: from then on, a marker read in another boot with
//     "S" makes the opener rebuild the deleted chain and every index from
//     the data file (index files are therefore never synced per change);
//   - an add or a delete syncs the data file once, at its end (the row, its
//     status byte and the header's row number and chain head);
//   - a change of a row in place first syncs the undo image (old row, with
//     the CRC of the new one) and then the data file: a rebuild after a
//     power failure puts the old row back unless the row on disk is the new
//     one whole, so a row is never left half old, half new.  A row that lies
//     within one 512-byte sector needs no undo image and syncs the data file
//     only: a write within one sector reaches the disk whole or not at all
//     (what file systems' own journals rely on), and within one page of the
//     page cache a dying process cannot cut it short;
//   - an undo image left on the disk after its change ended is cleared, and
//     synced, before the next add or delete begins ("U"), so that no later
//     rebuild brings back a row that was changed or deleted since;
//   - "C" is written, after the data and index files are synced, only when
//     the table is closed (by the library at CVClose), never per call.
//   Stamps (".dte") are not synced per change, and a table kept open writes
//   its stamp through a mapping (MappedStamp), so that the stamp file's
//   inode does not ride along in every change's sync; a rebuild after a
//   power failure writes the table's stamp anew, so readers see it changed.
#include <atomic>
#include <cstdint>
#include <string>

namespace cv {

constexpr int MARKER_SIZE = 4096;
constexpr int MK_GENERATION = 8;
constexpr int MK_STATE = 16;
constexpr int MK_BOOT_ID = 17;
constexpr int MK_RETIRED = 54;
constexpr int MK_UNDO_ON_DISK = 55;
constexpr int MK_UNDO_NEW_CRC = 56;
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
    // True when the marker was retired: its table was dropped or made anew.
    bool retired() const;
    // Under the change lock: marks the marker retired and moves the
    // generation, so that every holder of the table reads it anew.
    void retire();
    // The old image of the row about to be overwritten with an image whose
    // CRC-32 is newCrc, synced.
    bool saveUndo(int32_t row, const uint8_t *image, int32_t len, uint32_t newCrc);
    bool clearUndo();
    // Before an add or a delete: an undo image that may still be on the disk
    // is cleared there too.
    bool settleUndo();
    // The saved image, if any, and the CRC of the image that replaced it.
    bool readUndo(int32_t *row, std::string *image, uint32_t *newCrc);

    // The marker file's content of a new table.
    static std::string initialContent();
    static const std::string &currentBootId();

private:
    std::atomic<uint64_t> *gen() const;
    int fd_ = -1;
    void *map_ = nullptr;
};

}  // namespace cv
