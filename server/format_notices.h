#pragma once
// What the event log tells the site's administrator of the files of
// "Format" the server does not hand out, so that a file that is there is
// never only "not found" with no word of why:
//
//   a file refused as no file of the folder's     the file's path, why, and
//   (platform/paths.h notTheFoldersOwn: a file    the command that mends it
//   of the server's account its group may not     (chmod g+r; a copy of one
//   read, or one of more than one name): DIR      name put in its place)
//   leaves it out, FRB answers 158, a print 066
//   a format file refused whole: larger than      the file's path, why, and
//   4 MiB (230), or holding a byte a read         how it is saved so that
//   cannot hand out (231)                         it is served
//   a listing of one reply cut to its first       the address, the folder
//   page (a client that asks for the list in      and how many names it got
//   one reply: DIR without After)                 of how many
//
// A file is told once for each cause, by its device, inode and last
// status change: the next listing, read or print of it says nothing more
// until it changes (a mended file that breaks again is told again, also
// where the mend and the break are chmod alone, which leave the
// modification time as it was).  At most kKeptFiles are remembered; past
// them all are forgotten and may be told once more.
//
// An older stamp of the server's own (platform/paths.h isOlderStamp: one
// an older version wrote for itself alone) is never told: it is no format
// file, reads as no stamp, and the synchronisation's next stamp replaces
// it.  A cut listing is told at most twice an address and minute
// (once_a_minute.h).  Safe from any thread.
#include <sys/stat.h>

#include <cstddef>
#include <mutex>
#include <set>
#include <string>

#include "server/once_a_minute.h"

namespace cv::server {

class FormatNotices {
public:
    static constexpr size_t kKeptFiles = 4096;
    FormatNotices();
    FormatNotices(const FormatNotices &) = delete;
    FormatNotices &operator=(const FormatNotices &) = delete;

    // The file st at path is no file of its folder's, for the reason why
    // (notTheFoldersOwn's words).
    void notServed(const std::string &path, const struct stat &st, const std::string &why);
    // Whatever stands at path, which a read or a print was refused (158,
    // 066): told when it is a file notTheFoldersOwn refuses, nothing else.
    void lookAt(const std::string &path);
    // The format file at path was refused whole with the library's code
    // (230: larger than 4 MiB; 231: a byte a read cannot hand out).
    void refused(const std::string &path, int code);
    // A listing of folder for address held only the first listed of total
    // names.
    void listingCut(const std::string &address, const std::string &folder, size_t listed, size_t total);

private:
    // Whether the file and cause are told for the first time.
    bool first(const struct stat &st, const std::string &cause);

    std::mutex m_;
    std::set<std::string> told_;
    OnceAMinute cuts_;  // by address
};

}  // namespace cv::server
