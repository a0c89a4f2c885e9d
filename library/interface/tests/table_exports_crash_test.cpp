// A writer killed (SIGKILL) at random points while it adds, changes and
// deletes rows through the table exports, over and over: every time, the
// table read back through the exports (which keep tables open between
// calls) passes the checker and holds every row whose call returned.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "library/interface/public/CorvantaLIB.h"
#include "library/storage/check.h"
#include "library/storage/engine_io.h"
#include "library/storage/engine_table_access.h"
#include "library/storage/tests/crash_replay.h"
#include "library/storage/tests/engine_test_util.h"
#include "testsupport/open_library_fixture.h"

namespace {

using cv::test::CrashModel;
using cv::test::say;

// Every row in key order, walked through the find exports.
CrashModel readTable() {
    CrashModel m;
    static char names[4097], values[4097];
    std::strcpy(names, "\"Code\"");
    std::strcpy(values, "\"\"");
    int32_t count = 1;
    for (uint16_t r = CVRowFindGE("Crash", names, values, &count); r == 0;
         r = CVRowReadNext("Crash", names, values, &count)) {
        std::string k = CVGetColumnValue("Code", names, values);
        m[k] = {CVGetColumnValue("Grp", names, values), CVGetColumnValue("Val", names, values)};
        std::snprintf(names, sizeof names, "\"Code\"");
        std::snprintf(values, sizeof values, "\"%s\"", k.c_str());
        count = 1;
    }
    return m;
}

uint16_t put(uint16_t (*fn)(const char *, const char *const *, const char *const *, int32_t), const std::string &k,
             const std::string &g, const std::string &v) {
    const char *n[] = {"Code", "Grp", "Val"}, *vals[] = {k.c_str(), g.c_str(), v.c_str()};
    return fn("Crash", n, vals, 3);
}

// The writer: adds, changes and deletes rows through the exports until it
// is killed, reporting each call before it is made and after it returned.
[[noreturn]] void writer(unsigned seed, int out) {
    std::mt19937 rng(seed);
    CrashModel m = readTable();
    std::vector<std::string> keys;
    for (auto &[k, v] : m) keys.push_back(k);
    for (;;) {
        cv::test::WriterCall c = cv::test::nextCall(rng, m, keys, 45, 1500);
        const std::string &k = c.key, &g = c.g, &v = c.v;
        if (c.add) {
            say(out, "B A " + k + " " + g + " " + v);
            if (put(CVRowAdd, k, g, v) != 0) _exit(3);
            say(out, "E");
            m[k] = {g, v};
            keys.push_back(k);
            continue;
        }
        size_t at = c.at;
        if (c.what < 70) {
            say(out, "B D " + k);
            const char *n[] = {"Code"}, *vals[] = {k.c_str()};
            if (CVRowDelete("Crash", n, vals, 1) != 0) _exit(4);
            say(out, "E");
            m.erase(k);
            keys.erase(keys.begin() + static_cast<long>(at));
        } else {
            say(out, "B C " + k + " " + g + " " + v);
            if (put(CVRowChange, k, g, v) != 0) _exit(5);
            say(out, "E");
            m[k] = {g, v};
        }
    }
}

class ExportCrash : public OpenLibraryTest {};

TEST_F(ExportCrash, KilledWritersLoseNoReturnedRow) {
    ASSERT_EQ(CVTableCreate("Crash", "Crash:|Code,C,8,|Grp,C,2,|Val,C,1600;|CodeIdx: Code;|GrpIdx:[DUPS] Grp;"), 0);
    std::string data = (dir_ / "Data").string() + "/";
    CrashModel model;
    std::mt19937 rng(20261213);
    auto start = std::chrono::steady_clock::now();
    int runs = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10) || runs < 20) {
        ++runs;
        // The writer must open the table itself, not share this process's
        // open files (and their locks).
        cv::closeKeptTables();
        bool byHook = runs % 2 == 0;
        uint64_t killAt = 1 + rng() % 400;
        unsigned seed = static_cast<unsigned>(rng());
        bool killed = false;
        std::string log = cv::test::runKilledWriter([&](int fd) { writer(seed, fd); }, runs % 5 == 0, byHook,
                                                    killAt, rng, &killed);
        ASSERT_TRUE(killed) << "writer ended on its own";

        cv::test::PendingCall pending = cv::test::replayLog(log, &model);
        CrashModel got = readTable();  // the first call mends what the writer left
        auto res = cv::checkTable(data, "Crash");
        ASSERT_TRUE(res.ok()) << "run " << runs << "\n" << res.text();
        std::string wrong = cv::test::settleAgainst(got, &model, pending);
        ASSERT_TRUE(wrong.empty()) << "run " << runs << ": " << wrong;
    }
    RecordProperty("runs", runs);
    EXPECT_FALSE(model.empty()) << "the writers committed nothing";
}

}  // namespace
