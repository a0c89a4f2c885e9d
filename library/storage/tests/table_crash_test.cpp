// A writer killed (SIGKILL) at random points, over and over: every time the
// table reopens (rebuilt where the change marker says so), passes the
// checker, and holds every row whose call returned.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "library/storage/check.h"
#include "library/storage/engine_io.h"
#include "library/storage/table.h"
#include "library/storage/tests/crash_replay.h"
#include "library/storage/tests/engine_test_util.h"

namespace cv {
namespace {

using Model = test::CrashModel;

// A table that fails to open yields an empty model. Rows whose read fails are skipped, and each
// remaining row maps K to its G and V.
Model readTable(const std::string &dir) {
    Model m;
    int h = PliSAM_TableOpen(dir, "C");
    if (h < 0) return m;
    for (int r = PliSAM_FindFirst(h); r >= 0; r = PliSAM_FindNext(h)) {
        if (PliSAM_RowRead(h) != PL_NOERROR) continue;
        m[PliSAM_GetColumn(h, "K")] = {PliSAM_GetColumn(h, "G"), PliSAM_GetColumn(h, "V")};
    }
    PliSAM_TableClose(h);
    return m;
}

// The writer: adds, changes, updates and deletes rows until it is killed,
// reporting "B op key g v" before each call and "E" after each success.
[[noreturn]] void writer(const std::string &dir, unsigned seed, int out) {
    // The seed comes from the parent, so each run's call sequence is reproducible.
    std::mt19937 rng(seed);
    // The model and key list start from what the table holds after the previous kill, so deletes
    // and changes target rows that exist.
    Model m = readTable(dir);
    std::vector<std::string> keys;
    for (auto &[k, v] : m) keys.push_back(k);
    int h = PliSAM_TableOpen(dir, "C");
    if (h < 0) _exit(3);
    for (;;) {
        test::WriterCall c = test::nextCall(rng, m, keys, 40, 2500);
        const std::string &k = c.key, &g = c.g, &v = c.v;
        int what = c.what;
        // A failed add is never reported with "E" and stays out of the model.
        if (c.add) {
            test::say(out, "B A " + k + " " + g + " " + v);
            if (test::addRow(h, {{"K", k}, {"G", g}, {"V", v}}) == PL_NOERROR) {
                test::say(out, "E");
                m[k] = {g, v};
                keys.push_back(k);
            }
            continue;
        }
        size_t at = c.at;
        // Each distinct exit code from 4 to 7 marks which step failed, so a broken table is told
        // apart from a kill.
        if (test::findRow(h, {{"K", k}}) != 0 || PliSAM_RowReadWithLock(h) != PL_NOERROR) _exit(4);
        if (what < 65) {
            test::say(out, "B D " + k);
            if (PliSAM_RowDelete(h) != PL_NOERROR) _exit(5);
            test::say(out, "E");
            m.erase(k);
            // The key is removed by position c.at, which nextCall chose together with k.
            keys.erase(keys.begin() + static_cast<long>(at));
        } else if (what < 85) {
            test::say(out, "B C " + k + " " + g + " " + v);
            // A change rewrites the whole row from a fresh buffer. An update changes only V of the
            // locked row, so its log line carries the current G to give the replay the full row.
            PliSAM_NewRow(h);
            PliSAM_SetColumn(h, "K", k);
            PliSAM_SetColumn(h, "G", g);
            PliSAM_SetColumn(h, "V", v);
            if (PliSAM_RowChange(h, PliSAM_RowBuffer(h)) != PL_NOERROR) _exit(6);
            test::say(out, "E");
            m[k] = {g, v};
        } else {
            test::say(out, "B U " + k + " " + m[k].g + " " + v);
            PliSAM_SetColumn(h, "V", v);
            if (PliSAM_RowUpdate(h) != PL_NOERROR) _exit(7);
            test::say(out, "E");
            m[k].v = v;
        }
    }
}

TEST(Crash, KilledWritersLoseNoReturnedRow) {
    test::TempDir dir;
    // K has a unique index, while G is indexed with duplicates allowed; V can hold up to 3000
    // characters.
    ASSERT_EQ(PliSAM_TableCreate(dir.path, "C: K,C,8, G,C,2, V,C,3000; KI: K; GI:[DUPS] G;"), PL_NOERROR);
    Model model;
    std::mt19937 rng(20240611);
    auto start = std::chrono::steady_clock::now();
    int runs = 0, rebuilt = 0;
    // The loop runs for at least ten seconds and at least twenty runs, whichever takes longer.
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10) || runs < 20) {
        ++runs;
        // Kill-by-hook alternates between runs, and every fifth run is durable.
        bool byHook = runs % 2 == 0;
        bool durable = runs % 5 == 0;
        // The kill point is drawn from 1 to 600.
        uint64_t killAt = 1 + rng() % 600;
        unsigned seed = static_cast<unsigned>(rng());
        bool killed = false;
        std::string log = test::runKilledWriter([&](int fd) { writer(dir.path, seed, fd); }, durable, byHook, killAt,
                                                rng, &killed);
        ASSERT_TRUE(killed) << "writer ended on its own";

        // Replay what returned; the last call may or may not have happened.
        test::PendingCall pending = test::replayLog(log, &model);
        // The low bit of the byte at offset 8 of C.chg counts the run as one whose kill left a
        // change marked for rebuilding.
        std::string marker = std::string(reinterpret_cast<const char *>(test::fileBytes(dir.path + "C.chg").data() + 8), 1);
        if (marker[0] & 1) ++rebuilt;

        Model got = readTable(dir.path);  // the open mends what the writer left
        auto res = checkTable(dir.path, "C");
        ASSERT_TRUE(res.ok()) << "run " << runs << "\n" << res.text();
        // The pending call may count as done or not done, but every other difference is reported.
        std::string wrong = test::settleAgainst(got, &model, pending);
        ASSERT_TRUE(wrong.empty()) << "run " << runs << ": " << wrong;
    }
    RecordProperty("runs", runs);
    RecordProperty("cut_short", rebuilt);
    // At least one kill must have landed inside a change, or the rebuild path went untested.
    EXPECT_GT(rebuilt, 0) << "no kill landed inside a change";
}

}  // namespace
}  // namespace cv
