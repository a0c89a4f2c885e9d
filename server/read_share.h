#pragma once
// Whose file read makes room when the library's table of reads is full.
//
// The library's table (256 reads, shared by every process of the data
// folder) is first come, first served; its own rule closes only a read
// idle for FileReadReclaimSeconds, so sessions that keep their reads busy
// would hold it for ever.  When a begin finds the table full even so, this
// rule decides between the owners of the reads this server's sessions hold:
//
//   Owners.  Every user and every address owns the reads of its sessions
//   (a session is one user at one address).  Of the H reads held, the
//   share of a user is H / U, U the users holding reads with the asking
//   user counted; the share of an address is H / A likewise.
//
//   An owner is below its share when one more read leaves it within it
//   (holding c of its kind's n owners: (c + 1) x n <= H), above it when it
//   holds more (c x n > H).  So of 40 hosts sharing 256 reads (6.4 each),
//   one holding 6 is not below its share: those holding 6 do not take
//   turns at taking a read from those holding 7.
//
//   A begin whose user or whose address is below its share may close a
//   read of another session, busy or not: of the sessions whose user or
//   address is above its share, the one whose owner is furthest above it
//   (c x U, or c x A, largest), then the one holding the most reads, then
//   the first by user and address; its read begun last (the least of it is
//   lost).  Its owner's next block is answered 229, "FR read closed to make
//   room for another".
//
//   Any other begin is refused: 157, "FR index is full".
//
// So no user and no address keeps more than its share while another waits:
// one user logged in from many hosts, or many users at one host, gives way
// to a workstation that holds less.  A workstation's reads (the operator's
// and the synchronisation's, one at a time) keep its address within its
// share, so a session holding more loses a read first.  Only with more
// owners than reads (a share of less than one) may a newcomer find no read.
// A host that several people share is one address: its users share its
// part.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace cv::server {

// The reads one session holds.
struct ReadHolding {
    std::string user, address;
    size_t reads = 0;
};

class ReadShare {
public:
    // The session (an index into holdings) whose read the begin of user at
    // address may close, or none: the begin is refused.  The asking session
    // itself is never chosen.
    static std::optional<size_t> reclaimFrom(const std::vector<ReadHolding> &holdings, const std::string &user,
                                             const std::string &address);
};

}  // namespace cv::server
