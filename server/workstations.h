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
// workstations in memory only; one that is damaged (any line not as drawn,
// or larger than a file of kBound lines can be) is named in the event log,
// set aside as "cvprintserver.workstations.damaged", and the server goes
// on with none remembered.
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
// pending is written when this ends (the server's stop).  At most kBound
// workstations are remembered, in memory and on file alike: beyond that
// the longest without a successful log-in go.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace cv::server {

class Workstations {
public:
    using WallClock = std::chrono::system_clock;
    using Stamp = WallClock::time_point;

    static constexpr std::chrono::hours kDefaultLapse{24 * 30};
    static constexpr size_t kBound = 16384;
    static constexpr std::chrono::hours kRefreshAfter{1};
    static constexpr std::chrono::milliseconds kSaveWait{2000};
    static constexpr const char *kFileName = "cvprintserver.workstations";
    static constexpr const char *kHeader = "Corvanta workstations 1";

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
    // Beyond kBound: the longest without a log-in go.
    void bound();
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
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace cv::server
