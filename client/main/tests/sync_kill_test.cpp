// The synchronisation against two real print servers, this machine's own
// one killed (SIGKILL) in the middle of a large copy: while it fills the
// side table, and while it puts the side table in the table's place.  Each
// kill is made at a point the test holds the server at (it takes the lock
// of the table the server must change next).  A kill for the swap is held
// from the start and always lands there; one for the fill is held once the
// fill has reached a row chosen at random, which a machine far over its
// cores may let the fill run past, and is then checked where it landed.
// After every restart the "Facility" table is whole, the old one after a
// kill during the fill, the central one after a kill during the swap; no
// side table and no temporary file is left; and the labels verified here
// are all still there.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>

#include "client/link/list_requests.h"
#include "client/link/requests.h"
#include "client/link/session.h"
#include "client/model/startup.h"
#include "client/main/sync.h"
#include "common/prot_ini.h"
#include "library/storage/data_file.h"
#include "library/storage/engine_io.h"
#include "library/storage/engine_marker.h"
#include "library/storage/log_files.h"
#include "library/storage/table.h"
#include "platform/paths.h"
#include "testsupport/demo_site.h"

namespace cv::client {
namespace {

// A copy of many rows, its fill long enough to be held at a point of the
// first half chosen at random.  No larger: the kills land at the points the
// test holds, whatever the machine's speed, and every row costs requests
// (a read and a write) in each of the ten copies and a read in each check
// (4,000 rows took over five minutes on a busy machine).
constexpr int kFacilities = 500;
constexpr int kKills = 9;
constexpr auto kBound = std::chrono::seconds(120);

const TStringArray kFacilityColumns{u"CollFacWrldCode",     u"PrimaryFacilityName", u"PrimaryCityStateZip",
                                    u"LicHldrName",         u"LicHldrCityStateZip", u"RegistrationNo",
                                    u"LicenseNo"};

// Adds the facilities straight into the central folder's table before its
// server starts (a site that has grown over the years).
bool addFacilities(const std::string &siteDir) {
    engine_io::setDurable(false);
    const std::string data = resolvePath(siteDir, "Data") + "/";
    int h = PliSAM_TableOpen(data, "Facility");
    bool ok = h > 0;
    for (int i = 0; ok && i < kFacilities; ++i) {
        char code[8];
        std::snprintf(code, sizeof code, "K%04d", i);
        PliSAM_NewRow(h);
        ok = PliSAM_SetColumn(h, "CollFacWrldCode", code) == PL_NOERROR &&
             PliSAM_SetColumn(h, "PrimaryFacilityName", std::string("Regional collection centre number ") + code) ==
                 PL_NOERROR &&
             PliSAM_SetColumn(h, "PrimaryCityStateZip", "Northfield NF 01234") == PL_NOERROR &&
             PliSAM_SetColumn(h, "LicHldrName", "Northfield Blood Services") == PL_NOERROR &&
             PliSAM_RowAdd(h) == PL_NOERROR;
    }
    if (h > 0) PliSAM_TableClose(h);
    engine_io::setDurable(true);
    return ok;
}

TStringArray2D facilities() { return GetTableRows(u"Facility", {u"CollFacWrldCode"}, {u""}, {0}); }
TStringArray2D verifications() { return GetTableRows(u"Verification", {u"Index"}, {u""}, {0}); }

struct QuietUi : SyncUi {
    std::vector<std::u16string> boxes;
    void status(const std::u16string &) override {}
    void errorBox(const std::u16string &t) override { boxes.push_back(t); }
};

// The number of entries in a month of the server's activity log: every
// write the server accepted (each row a copy sends, whichever way it goes
// about it) is one.
int32_t loggedEntries(const std::string &siteDir, const std::string &stem) {
    const std::string idx = resolvePath(resolvePath(siteDir, "Log"), stem + ".idx");
    uint8_t header[8] = {};
    FILE *f = std::fopen(idx.c_str(), "rb");
    if (!f) return 0;
    size_t got = std::fread(header, 1, sizeof header, f);
    std::fclose(f);
    return got == sizeof header ? getLE32(header + 4) : 0;
}

// Entries logged since a start (a month may end meanwhile).
class LogWatch {
public:
    explicit LogWatch(std::string siteDir) : dir_(std::move(siteDir)), stem_(logFileStem("")), base_(now(stem_)) {}
    int32_t since() const {
        const std::string stem = logFileStem("");
        return now(stem_) - base_ + (stem != stem_ ? now(stem) : 0);
    }

private:
    int32_t now(const std::string &stem) const { return loggedEntries(dir_, stem); }
    std::string dir_, stem_;
    int32_t base_;
};

// Where a kill landed, read from the data folder while the server is held
// (and after it is dead): the replacement recorded (the swap has begun),
// else the side table there (the fill), else neither.
enum class Landed { kFill, kSwap, kElsewhere };
const char *nameOf(Landed l) { return l == Landed::kFill ? "fill" : l == Landed::kSwap ? "swap" : "elsewhere"; }

Landed landedIn(const std::string &data) {
    if (fileExists(data + "_SyncCopy.rpl")) return Landed::kSwap;
    if (fileExists(data + "_SyncCopy.tbl")) return Landed::kFill;
    return Landed::kElsewhere;
}

// What a copy may leave in the data folder: its side table's files and
// temporary files of unfinished writes.
std::vector<std::string> leftovers(const std::string &data) {
    std::vector<std::string> out;
    for (const auto &e : std::filesystem::directory_iterator(data)) {
        const std::string name = e.path().filename().string();
        if (upperCase(fromWire(name)).rfind(u"_SYNCCOPY", 0) == 0 || name.ends_with(".new~")) out.push_back(name);
    }
    return out;
}

// Holds a table's change lock, as a writer of that table would: the server
// waits at its next change of the table until the hold ends.
class TableHold {
public:
    bool take(const std::string &marker) {
        release();
        if (!fileExists(marker) || !marker_.open(marker)) return false;
        locked_ = marker_.lock(test::kGenerousWaitMs);
        if (!locked_) marker_.close();
        return locked_;
    }
    void release() {
        if (!marker_.isOpen()) return;
        if (locked_) marker_.unlock();
        locked_ = false;
        marker_.close();
    }
    ~TableHold() { release(); }

private:
    ChangeMarker marker_;
    bool locked_ = false;
};
class SyncKill : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(central_.make("killc", "--central"));
        ASSERT_TRUE(addFacilities(central_.dir));
        ASSERT_TRUE(central_.run(false));
        // This machine's server takes the synchronisation's writes.
        local_.serverType = "Client";
        ASSERT_TRUE(local_.start("killl", "--central-site " + central_.dir, false));
        templatePassword_ = fromWire(
            TProtIniFile(local_.dir + "/Config/CVClient.ini").ReadString("CVPrtSrvr", "TemplatePassword", ""));
        ASSERT_FALSE(templatePassword_.empty());
    }

    // The operator ADMIN logged in at the central server of a "Client"
    // installation whose own server is local_ (which thereby learns ADMIN's
    // password: the test logs in there as ADMIN too).
    void operatorSession() {
        ASSERT_TRUE(central_.logIn(u"ADMIN"));
        gPort = fromWire(std::to_string(local_.serverPort));
        gDataPath = fromWire(local_.dir);
        gServerType = u"Client";
        gTemplatePassword = templatePassword_;
    }

    test::DemoSite central_, local_;
    std::u16string templatePassword_;
};

TEST_F(SyncKill, AKillDuringTheFillKeepsTheOldTableAndDuringTheSwapGivesTheNewOne) {
    std::random_device device;
    const unsigned seed = device();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);

    // A first run copies every table that differs; from then on only
    // "Facility" does.
    operatorSession();
    QuietUi first;
    runLocalSync(first);
    ASSERT_TRUE(first.boxes.empty()) << toWire(first.boxes[0]);
    // Labels verified here in local mode, into the work table the server
    // made at its start.
    ASSERT_TRUE(local_.logIn(u"ADMIN"));
    ASSERT_EQ(AddTableRows(u"Verification", {u"Index", u"UnitNumber"}, {{u"1", u"W1234LOCAL001"}})[0], u"ACK");
    const TStringArray2D verified = verifications();
    TStringArray2D localRows = facilities();
    const std::string data = resolvePath(local_.dir, "Data") + "/";
    int fills = 0, swaps = 0;

    for (int round = 0; round < kKills; ++round) {
        // Two kills during the fill, then one during the swap.
        const Landed meant = round % 3 == 2 ? Landed::kSwap : Landed::kFill;
        SCOPED_TRACE("round " + std::to_string(round) + ", meant for the " + nameOf(meant));
        // The central site changes a facility, so the table differs again.
        ASSERT_TRUE(central_.logIn(u"ADMIN"));
        TStringArray changed{u"K0001", u"Renamed in round " + fromWire(std::to_string(round)), u"Northfield"};
        changed.resize(kFacilityColumns.size());
        ASSERT_EQ(ChangeTableRow(u"Facility", kFacilityColumns, changed)[0], u"ACK");
        const TStringArray2D centralRows = facilities();
        ASSERT_GE(centralRows.size(), size_t(kFacilities));
        ASSERT_NE(centralRows, localRows);

        // The swap: the table's own lock is held from the start, so the
        // server, once it has recorded the replacement, waits before it
        // moves a file.  The fill: once the server has added a chosen number
        // of rows to the side table, that table's lock is taken, so the
        // server waits before its next row.
        TableHold hold;
        if (meant == Landed::kSwap) {
            ASSERT_TRUE(hold.take(data + "Facility.chg"));
        }
        const int32_t killAt = 10 + static_cast<int32_t>(rng() % (kFacilities / 2));
        const LogWatch writes(local_.dir);
        auto held = [&] {
            if (meant == Landed::kSwap) return fileExists(data + "_SyncCopy.rpl");
            return fileExists(data + "_SyncCopy.tbl") && writes.since() >= killAt && hold.take(data + "_SyncCopy.chg");
        };
        operatorSession();
        std::atomic<bool> done{false};
        QuietUi ui;
        std::thread sync([&] {
            runLocalSync(ui);
            done = true;
        });
        const bool reached = test::waitUntil([&] { return done || held(); }, kBound);
        const bool ended = done;
        const Landed landed = landedIn(data);
        local_.killServer();
        hold.release();
        sync.join();
        ASSERT_TRUE(reached && !ended) << "the run ended before the point of the kill";
        // A kill held for the swap always lands there.  One meant for the
        // fill lands in the swap only where this thread got no turn while
        // the rest of the fill went by (a machine far over its cores): the
        // round then checks what a kill during the swap leaves.
        ASSERT_NE(landed, Landed::kElsewhere) << "meant for the " << nameOf(meant);
        if (meant == Landed::kSwap) {
            EXPECT_EQ(nameOf(landed), std::string(nameOf(meant)));
        }
        EXPECT_EQ(nameOf(landedIn(data)), std::string(nameOf(landed))) << "as the dead server left it";
        ++(landed == Landed::kSwap ? swaps : fills);

        ASSERT_TRUE(local_.runServer());
        EXPECT_EQ(leftovers(data), std::vector<std::string>{}) << "after the restart";
        ASSERT_TRUE(local_.logIn(u"ADMIN"));
        const TStringArray2D after = facilities();
        EXPECT_TRUE(after == (landed == Landed::kSwap ? centralRows : localRows))
            << (landed == Landed::kSwap ? "the recorded swap was not finished" : "the fill changed the table")
            << ": " << after.size() << " rows, first " << toWire(after.empty() ? u"" : after[0][0]);
        EXPECT_EQ(verifications(), verified);
        localRows = after;
    }
    std::printf("%d kills: %d during the fill (the old table kept), %d during the swap (the central table)\n",
                kKills, fills, swaps);
    EXPECT_GE(fills, 1);
    EXPECT_GE(swaps, 1);

    // A run that is left alone brings the rest.
    operatorSession();
    QuietUi ui;
    runLocalSync(ui);
    EXPECT_TRUE(ui.boxes.empty()) << toWire(ui.boxes.empty() ? u"" : ui.boxes[0]);
    ASSERT_TRUE(central_.logIn(u"ADMIN"));
    const TStringArray2D centralRows = facilities();
    ASSERT_TRUE(local_.logIn(u"ADMIN"));
    EXPECT_EQ(facilities(), centralRows);
    EXPECT_EQ(verifications(), verified);
    EXPECT_EQ(leftovers(data), std::vector<std::string>{});
}

}  // namespace
}  // namespace cv::client
