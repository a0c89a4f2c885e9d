#pragma once
// The file-read service: a remote client reads a text file of the server
// piece by piece through a handle.  Open reads live in the shared map
// "CVPSFileRead" (guarded by "FRMutex") so that every process of the
// installation sees them:
//
//   256 slots of 269 bytes, slot i at 269*i
//     0   int32     handle (ms of the day at begin), 0 = never used
//     4   char[257] file name, NUL-terminated; "" = free slot
//   261   int32     byte offset of the next piece
//   265   int32     expiry, second of the day after which the slot is stale
//   then, at 68,864, the reads closed to make room:
//     0   int32[256] their handles, a ring (0 = none)
//  1024   int32      the ring's next entry
//   then, at 69,892, the file each read checked at its begin, slot i at
//   69,892 + 40*i:
//     0   int32     the slot's handle when they were stored
//     4   int32     what was kept: 1 (this layout: device and inode), + 2
//                   the birth time, + 4 the inode's generation, each where
//                   the file system keeps it (0, an older layout's entry,
//                   is refused)
//     8   uint64    device
//    16   uint64    inode
//    24   int64     birth time, seconds
//    32   uint32    birth time, nanoseconds
//    36   uint32    generation
//
// A slot expires 60 s after its last use.  Only regular files of the data
// folder's "Format" folder may be read, which the operators' group may
// change: the begin opens the file once (no link followed, no pipe waited
// on: platform/paths.h openRegularFile) and takes its stamp from what it
// opened; each piece opens the name the same way and reads only when it
// is still the file the begin checked (device, inode, birth time and
// generation, stored with the slot's handle: a slot an older process wrote
// in an older layout is refused).  A read whose file was replaced, even by one that
// got the checked file's inode back, or swapped for a link, ends there
// (kFrOpenFailed) with no byte of anything else.
//
// No caller keeps the others out by holding every slot: when all are taken,
// a begin closes the read idle longest, if it has been idle at least
// FileReadReclaimSeconds ("Config/cvprintserver.conf", default
// kFrReclaimSeconds), and takes its slot.  A read in use (its pieces
// asked for one after the other) is never closed so.  The closed read's
// owner learns it at its next piece: kFrReadClosed, not "not found".
#include <cstdint>
#include <string>

namespace cv {

constexpr int kFrSlots = 256;
constexpr int kFrSlotSize = 269;
constexpr int kFrNameMax = 256;
constexpr int kFrLifeSeconds = 60;
constexpr int kFrReclaimSeconds = 5;
constexpr char kEtx = 3;
// The map: the slots, then the ring of closed reads and its next entry.
constexpr size_t kFrClosedAt = static_cast<size_t>(kFrSlots) * kFrSlotSize;
constexpr size_t kFrCheckedAt = kFrClosedAt + kFrSlots * 4 + 4;
constexpr size_t kFrCheckedSize = 40;
constexpr int32_t kFrChecked = 1;
constexpr int32_t kFrCheckedBirth = 2;
constexpr int32_t kFrCheckedGeneration = 4;
constexpr size_t kFrMapSize = kFrCheckedAt + kFrSlots * kFrCheckedSize;

// Reads the piece of a text line that starts at offset, at most count
// characters, into *piece.  A piece that reaches the end of its line (a CR)
// ends with ETX.  *consumed is the number of file bytes used (an LF is
// skipped).  Returns the characters placed.
int readTextPiece(int fd, int64_t offset, int count, std::string *piece, int64_t *consumed);

// True when a slot with expiry e is stale at second of the day t.
bool frExpired(int32_t expiry, int32_t now);
// The whole seconds since the last use of a slot that is not stale.
int32_t frIdleSeconds(int32_t expiry, int32_t now);

int frBegin(const std::string &fileName, int32_t *handle, std::string *stamp14);
int frData(int32_t handle, int high, std::string *piece);
int frFinish(int32_t handle);

}  // namespace cv
