#pragma once
// A user's workstations: the addresses from which a user ID has logged in
// successfully, where failures from other addresses do not slow it
// (login_throttle.h).  They outlast a restart in
// "Config/cvprintserver.workstations", LF-ended lines of 8-bit text:
//
//   Corvanta workstations 1\n            what the file is, and its version
//   1765802113\t127.0.0.1\tADMIN\n       one workstation a line:
//   |          |          |                the last successful log-in there,
//   |          |          |                  seconds since 1970-01-01 UTC
//   |          |          |                the address, as the listener names
//   |          |          |                  a peer
//   |          |          |                the user ID as logged in (no
//   |          |          |                  control character, so no tab)
//   (tab)      (tab)      (LF)
//
// The file is the server's own (mode 0600) and always whole: it is written
// beside itself, synced and renamed over the old one (writeFileAtomic), so
// a crash leaves the old file or the new one.  A file that cannot be read
// is named in the event log and left as it is, and this run keeps its
// workstations in memory only; one that is damaged is named in the event
// log, set aside as "cvprintserver.workstations.damaged", and the server
// goes on with none remembered.  Damaged is: larger than kLargestFile (told
// from its size before it is read), any line not as drawn, an address
// longer than kLongestAddress, a stamp later than kLatestStamp (the clock's
// type holds none later), or more than kTotal workstations.
//
// A workstation lapses once `lapse` has passed since its last successful
// log-in (WorkstationLapseDays, 30 by default): an address handed to
// another host does not stay exempt for ever.  A stamp later than the
// clock (the clock was set back) is read as now.
//
// When a log-in makes an address a workstation (new, or lapsed), the file
// is written at once off the log-in's lock, and the log-in's reply waits
// for it (at most kSaveWait): a server killed right after the reply still
// has it at its next start.  A later log-in there moves its stamp in
// memory, and to the file once the stamp is kRefreshAfter old; what is
// pending is written when this ends (the server's stop).
//
// Bounds, in memory and on file alike.  Each user ID keeps at most kPerUser
// workstations: a new one beyond that replaces that user's own longest
// without a log-in, so no user ID, however many addresses it logs in from
// (a low-level account, or a template user whose password every Client
// workstation holds), removes another user's.  At most kTotal are kept in
// all, for memory: at that bound the lapsed go (looked for at most once per
// kRefreshAfter), and a new workstation that still finds no room is not
// remembered (that user's failures from elsewhere slow it there), told in
// the event log once until there is room again.  A file read with more
// than kPerUser of a user keeps that user's newest.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace cv::server {

class Workstations {
public:
    using WallClock = std::chrono::system_clock;
    using Stamp = WallClock::time_point;

    static constexpr std::chrono::hours kDefaultLapse{24 * 30};
    static constexpr size_t kPerUser = 1024;
    static constexpr size_t kTotal = 65536;
    // The longest address the listener names (an IPv6 one: INET6_ADDRSTRLEN
    // less its NUL), and the longest line of the file.
    static constexpr size_t kLongestAddress = 45;
    static constexpr size_t kLongestUserId = 10;
    static constexpr size_t kLongestLine = 10 + 1 + kLongestAddress + 1 + kLongestUserId + 1;
    // The latest stamp on file, in seconds: the clock's type counts
    // nanoseconds in 64 bits, which end in the year 2262.
    static constexpr long long kLatestStamp =
        std::chrono::duration_cast<std::chrono::seconds>(Stamp::duration::max()).count();
    static constexpr std::chrono::hours kRefreshAfter{1};
    static constexpr std::chrono::milliseconds kSaveWait{2000};
    static constexpr const char *kFileName = "cvprintserver.workstations";
    static constexpr const char *kHeader = "Corvanta workstations 1";
    // The largest file of kTotal workstations.
    static constexpr size_t kLargestFile = std::char_traits<char>::length(kHeader) + 1 + kTotal * kLongestLine;

    // In memory only.
    explicit Workstations(std::chrono::hours lapse = kDefaultLapse) : lapse_(lapse) {}
    // Kept in `file`, read now; an empty name: in memory only.
    Workstations(std::string file, std::chrono::hours lapse, Stamp now = WallClock::now());
    // Writes what is pending.
    ~Workstations();
    Workstations(const Workstations &) = delete;
    Workstations &operator=(const Workstations &) = delete;

    // The file below a data folder.
    static std::string fileIn(const std::string &dataPath);

    // Whether user logged in successfully from peer less than the lapse ago.
    bool holds(const std::string &peer, const std::string &user, Stamp now = WallClock::now()) const;
    // A successful log-in of user from peer.  The save its reply waits for
    // (waitSaved), or 0: none.
    uint64_t loggedIn(const std::string &peer, const std::string &user, Stamp now = WallClock::now());
    // Waits until the save has been tried, at most kSaveWait; true when the
    // file holds it.
    bool waitSaved(uint64_t save);
    size_t size() const;

    // The file's text for these workstations (one line each, as drawn).
    static std::string encode(const std::map<std::pair<std::string, std::string>, Stamp> &all);
    // The workstations of a file's text; false (with the number of the first
    // line not as drawn) when it is damaged.
    static bool decode(const std::string &text, std::map<std::pair<std::string, std::string>, Stamp> *all,
                       size_t *badLine);

private:
    using Key = std::pair<std::string, std::string>;  // (user ID, address)
    bool lapsed(Stamp stamp, Stamp now) const { return now - stamp >= lapse_; }
    void load(Stamp now);
    // Room for one more workstation of user (see the bounds above); false
    // when there is none.
    bool makeRoomFor(const std::string &user, Stamp now);
    // Each user's newest kPerUser of what a file held.
    static void keepNewestOfEachUser(std::map<Key, Stamp> *all);
    void writer();

    std::chrono::hours lapse_;
    std::string file_;       // empty: in memory only
    bool saving_ = false;    // file_ is written (it was readable or missing)
    mutable std::mutex m_;
    std::condition_variable changed_, tried_;
    std::map<Key, Stamp> all_;
    uint64_t wanted_ = 0;    // changes made
    uint64_t triedUpTo_ = 0;  // changes whose write has been tried
    uint64_t savedUpTo_ = 0;  // ... and written
    bool failing_ = false;   // the last write failed (told once)
    bool fullTold_ = false;  // a workstation was not remembered at kTotal (told once)
    Stamp nextSweep_{};      // when the lapsed may next be looked for at kTotal
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace cv::server
