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
// A slot expires 60 s after its last use.  Only regular files directly in
// the data folder's "Format" folder may be read, which the operators' group
// may change: the begin takes a plain name (no folder part, which a link
// put in a folder's place could lead elsewhere), opens the file once (no link followed, no pipe waited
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
//
// A file is served whole or refused.  The reader joins the pieces of a line
// and ends the line with CR LF where a piece ended with ETX, so only these
// files come back byte for byte: no NUL and no ETX, every CR followed by an
// LF and every LF after a CR (a last line may end without them).  Any other
// byte refuses the read (kFrUncarriedByte) at its begin, or at the piece
// that meets it when the file was rewritten in place since; so does a file
// larger than kMaxFormatFileBytes (common/set_format.h: the client and the
// library bound their format files so), from its size (kFrTooLarge).  No
// read ever ends short at such a byte as though the file ended there.
//
//   bytes from the piece's offset   count  piece        consumed
//   "AB" CR LF "C"                  10     "AB" ETX     4 (the LF with its CR)
//   "C"                             10     "C"          1 (the file's end)
//   "ABCDEF" CR LF                  3      "ABC"        3
//   CR LF                           5      ETX          2
//   "AB" NUL "CD"                   10     refused
//   "AB" LF "CD" CR LF              10     refused (an LF alone)
//   "AB" CR "CD"                    10     refused (a CR alone)
//   "AB" CR (the file's end)        10     refused
//   "A" ETX "B"                     10     refused (the reader would end a line there)
//   "ERR,\"1\",\"x\"" CR LF          10     "E"          1
//   "RR,\"1\",\"x\"" CR LF           10     "RR,\"1\",\"x" 10
//
// A piece is never in the form of the print server's other answers to a
// piece's request (an error reply: it begins "ERR", protocol/wire.h): one
// that would begin so is its first byte alone, the rest of its line coming
// in the next piece, so that a reader tells the file's pieces from the
// server's answers (the file's end among them) whatever lines the file
// holds, and a reader of an older version, which joins pieces that end no
// line and knows the end by its text, reads such a line whole too.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cv {

constexpr int kFrSlots = 256;
constexpr int kFrSlotSize = 269;
constexpr int kFrNameMax = 256;
constexpr int kFrLifeSeconds = 60;
constexpr int kFrReclaimSeconds = 5;
constexpr char kEtx = 3;
// What no piece begins with: the start of the server's error reply.
constexpr std::string_view kFrAnswerStart = "ERR";
// The map: the slots, then the ring of closed reads and its next entry.
constexpr size_t kFrClosedAt = static_cast<size_t>(kFrSlots) * kFrSlotSize;
constexpr size_t kFrCheckedAt = kFrClosedAt + kFrSlots * 4 + 4;
constexpr size_t kFrCheckedSize = 40;
constexpr int32_t kFrChecked = 1;
constexpr int32_t kFrCheckedBirth = 2;
constexpr int32_t kFrCheckedGeneration = 4;
constexpr size_t kFrMapSize = kFrCheckedAt + kFrSlots * kFrCheckedSize;

// The piece of a text line at the front of bytes, at most count characters
// (table above): a piece that reaches the end of its line (CR LF) ends with
// ETX.  bytes holds the file from the piece's offset, count + 2 bytes of it
// or up to the file's end (toEnd).  nullopt when the piece meets a byte no
// piece can carry.
struct TextPiece {
    std::string text;
    int64_t consumed = 0;  // file bytes used, the line's CR LF included
};
std::optional<TextPiece> textPiece(std::string_view bytes, int count, bool toEnd);
// The same for the piece of an open file at offset: the characters placed,
// or -1 when the piece meets a byte no piece can carry.
int readTextPiece(int fd, int64_t offset, int count, std::string *piece, int64_t *consumed);
// Whether a whole file's text comes back byte for byte from its pieces.
bool frCarriesWhole(std::string_view content);

// True when a slot with expiry e is stale at second of the day t.
bool frExpired(int32_t expiry, int32_t now);
// The whole seconds since the last use of a slot that is not stale.
int32_t frIdleSeconds(int32_t expiry, int32_t now);

// fileName: a plain name of a file in "Format" (case-insensitive), never a
// path; kFrFileNotFound for anything else.  A file served but for its path,
// the data folder's included, being longer than kFrNameMax bytes (which
// its slot keeps) is refused with kFrPathTooLong.
int frBegin(const std::string &fileName, int32_t *handle, std::string *stamp14);
int frData(int32_t handle, int high, std::string *piece);
int frFinish(int32_t handle);

}  // namespace cv
