// The synchronisation against two real print servers, this machine's own
// one killed (SIGKILL) at random moments of a large copy: after every
// restart its "Facility" table is whole, the old one or the central one,
// never a part of either, and the labels verified here are all still there.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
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
#include "library/storage/log_files.h"
#include "library/storage/table.h"
#include "platform/paths.h"
#include "testsupport/demo_site.h"

namespace cv::client {
namespace {

// Large enough that a copy takes many moments to kill it in.
constexpr int kFacilities = 4000;
constexpr int kKills = 12;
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

ino_t inodeOf(const std::string &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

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

    // The operator logged in at the central server of a "Client"
    // installation whose own server is local_.
    void operatorSession() {
        ASSERT_TRUE(central_.logIn(u"CLERK"));
        gPort = fromWire(std::to_string(local_.serverPort));
        gDataPath = fromWire(local_.dir);
        gServerType = u"Client";
        gTemplatePassword = templatePassword_;
    }

    test::DemoSite central_, local_;
    std::u16string templatePassword_;
};

TEST_F(SyncKill, TheLocalTableIsOldOrNewAfterEveryKill) {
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
    int kept = 0, copied = 0;

    for (int round = 0; round < kKills; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The central site changes a facility, so the table differs again.
        ASSERT_TRUE(central_.logIn(u"ADMIN"));
        TStringArray changed{u"K0001", u"Renamed in round " + fromWire(std::to_string(round)), u"Northfield"};
        changed.resize(kFacilityColumns.size());
        ASSERT_EQ(ChangeTableRow(u"Facility", kFacilityColumns, changed)[0], u"ACK");
        const TStringArray2D centralRows = facilities();
        ASSERT_GE(centralRows.size(), size_t(kFacilities));
        ASSERT_NE(centralRows, localRows);

        // Killed when this machine's server has taken a chosen number of
        // writes of the copy (from none to all of them, a few more for the
        // log-in and the side table), or, every fourth round, once it has
        // begun to put the copy in place (its intent is written or the
        // table's data file is another).
        const bool placing = round % 4 == 3;
        const int32_t killAt = static_cast<int32_t>(rng() % (kFacilities + 4));
        const LogWatch writes(local_.dir);
        const std::string data = resolvePath(local_.dir, "Data") + "/";
        const ino_t table = inodeOf(data + "Facility.tbl");
        auto due = [&] {
            if (!placing) return writes.since() >= killAt;
            return fileExists(data + "_SyncCopy.rpl") || inodeOf(data + "Facility.tbl") != table;
        };
        operatorSession();
        std::atomic<bool> done{false};
        QuietUi ui;
        std::thread sync([&] {
            runLocalSync(ui);
            done = true;
        });
        test::waitUntil([&] { return done || due(); }, kBound);
        local_.killServer();
        sync.join();
        ASSERT_TRUE(local_.runServer());

        ASSERT_TRUE(local_.logIn(u"ADMIN"));
        const TStringArray2D after = facilities();
        EXPECT_TRUE(after == localRows || after == centralRows)
            << (placing ? std::string("killed while put in place") : "killed after " + std::to_string(killAt) + " writes")
            << ": " << after.size() << " rows, first "
            << toWire(after.empty() ? u"" : after[0][0]);
        EXPECT_EQ(verifications(), verified);
        ++(after == centralRows ? copied : kept);
        localRows = after;
    }
    std::printf("%d kills: %d left the old table, %d the central one\n", kKills, kept, copied);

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
}

}  // namespace
}  // namespace cv::client
