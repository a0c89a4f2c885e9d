#pragma once
// The user file "Config/paswrd.dat" decoded once and kept between calls, so
// that finding a user costs the same however many users are on file.
//
// Guarantee: usersOnFile(path, fd), called while fd holds the file with
// flock (shared or exclusive, as every access of UserFile does), returns
// the records exactly as decoding every whole line of the file now would,
// with the current cipher tables, whatever any program or handle wrote
// before (append, change, a whole file put in its place, a rewrite of the
// same size).  The file's bytes are never changed by it.
//
// How: the file is known by its identity (device, inode, size, modification
// and change times to the nanosecond).  Any write changes the change time,
// which no program can set, but two writes within one tick of the file
// system's clock may leave the same times.  So a snapshot is trusted on its
// identity alone only once the file's times lie more than kSettledMargin
// before the moment the snapshot was taken: a later write then bears a later
// time.  Until then (just after a write) every use reads the file again
// and compares its bytes with the snapshot's, decoding only the lines that
// differ.  A write through this process changes the identity like any
// other, so it needs no path of its own.
//
// While another process holds the file, a snapshot is used on its identity
// alone only when settled; one read just after a write settles once the
// margin has passed: its bytes read again then (without the lock) and found
// the snapshot's, with the identity unchanged while they are read, any
// later write must bear a later time.  So a write followed at once by a
// long hold (a backup, the table tool) leaves look-ups waiting at most the
// rest of the margin, never for the whole hold.
//
// Assumed: the file system's timestamps come from a clock that does not run
// behind this machine's by more than kSettledMargin less its granularity
// (true of local file systems; a file server's clock must be kept in time),
// and a write's bytes are in the file within kSettledMargin of the time it
// bears (the kernel stamps a write just before it copies its bytes).
// The snapshot of a folder stays in memory (about 1 KB a user) for the
// process; a handful of folders are kept, the least recent dropped.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "library/interface/public/cv_users.h"

namespace cv {

constexpr long long kSettledMarginNs = 2'000'000'000;  // kSettledMargin: 2 s

// The decoded users of one state of the file; never changes once made.
struct UsersOnFile {
    std::vector<UserRecStruct> records;  // line n is records[n]
    std::unordered_map<std::string, int> firstLine;  // user ID -> first line holding it
    // Line of the first user with exactly that ID, or -1.
    int find(std::string_view userId) const;
};

// The users of the file at path as fd (holding the file) shows it now;
// nullptr when the file could not be read.
std::shared_ptr<const UsersOnFile> usersOnFile(const std::string &path, int fd);
// The users of path as last read whole, when fd (open, but not holding the
// file: another process holds it) shows the file as it was then and the
// snapshot is settled: any write since would bear a later time, so its
// bytes are the snapshot's, and a holder that has written nothing yet
// leaves them so.  A snapshot read just after a write is settled here once
// the file's times lie kSettledMargin behind now and its bytes, read again,
// are the snapshot's.  nullptr otherwise (no snapshot, one whose margin has
// not passed, other cipher tables, a file changed or replaced, bytes that
// differ under the same times).
std::shared_ptr<const UsersOnFile> settledUsersOnFile(const std::string &path, int fd);

// Tests take a snapshot's moment as the clock plus offsetNs (an hour on: the
// file looks long settled, so its identity alone is checked).
void setUsersClockOffsetForTesting(long long offsetNs);

}  // namespace cv
