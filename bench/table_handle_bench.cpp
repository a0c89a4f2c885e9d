// Handle level: the table engine's own handle calls on a table held open
// (no caller outside the library works this way; table_exports_bench
// measures what callers see) against SQLite on the same work: keyed insert, exact find
// (hit and miss), range scan, full scan, update and delete, at 1k, 10k and
// 100k rows, durable (engine write-through; SQLite WAL with synchronous=FULL)
// and not (engine without fdatasync; SQLite synchronous=OFF).  Every write
// is its own transaction on both sides.  After the runs the engine/SQLite
// ratio of each pair is printed.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "library/storage/engine_io.h"
#include "library/storage/table.h"

namespace {

using namespace cv;

// Zero-pads to ten digits so that text order equals number order, since both the engine's key and
// SQLite's TEXT key compare text: keyOf(42) is "k0000000042", 11 characters, the width of column
// K. The largest uint32_t also has ten digits, so 16 bytes hold it.
std::string keyOf(uint32_t n) {
    char b[16];
    std::snprintf(b, sizeof b, "k%010u", n);
    return b;
}
// Eighty bytes, the width of column V, so each row carries a full value on both sides.
const std::string kValue(80, 'v');

// One data set: n rows under keys 2, 4, 6, ... (odd numbers miss), inserted
// in the same shuffled order on both sides; spare keys above for inserts.
struct DataSet {
    std::string dir;
    int n = 0;
    std::vector<uint32_t> keys;  // shuffled
    int engine = 0;
    sqlite3 *db = nullptr;
    // Starts at 2n+2 and steps by 2, so added rows are even keys above every loaded one, and odd
    // keys still miss. With n = 1000 the first added key is 2002.
    uint32_t nextNew = 0;
    // Seed 7 makes the load order, and the random keys drawn later from the same generator, repeat
    // from run to run.
    std::mt19937 rng{7};

    explicit DataSet(int rows) : n(rows) {
        char tmpl[] = "/tmp/cvbenchXXXXXX";
        dir = std::string(mkdtemp(tmpl)) + "/";
        for (int i = 1; i <= n; ++i) keys.push_back(static_cast<uint32_t>(2 * i));
        std::shuffle(keys.begin(), keys.end(), rng);
        nextNew = static_cast<uint32_t>(2 * n + 2);
        // The load runs without the engine's fdatasync, and the SQLite side loads inside one
        // BEGIN/COMMIT, so neither side pays per-row durability for set-up.
        engine_io::setDurable(false);
        PliSAM_TableCreate(dir, "B: K,C,11, V,C,80; KI: K;");
        engine = PliSAM_TableOpen(dir, "B");
        for (uint32_t k : keys) {
            PliSAM_NewRow(engine);
            PliSAM_SetColumn(engine, "K", keyOf(k));
            PliSAM_SetColumn(engine, "V", kValue);
            PliSAM_RowAdd(engine);
        }
        sqlite3_open((dir + "b.sqlite").c_str(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA cache_size=-65536; CREATE TABLE t(k TEXT PRIMARY KEY, v TEXT);", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *ins = prepare("INSERT INTO t VALUES(?, ?)");
        for (uint32_t k : keys) {
            std::string key = keyOf(k);
            // The key string dies each pass, so SQLite must copy it (SQLITE_TRANSIENT); kValue
            // lives for the whole program, so SQLITE_STATIC lets SQLite skip the copy.
            sqlite3_bind_text(ins, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 2, kValue.c_str(), -1, SQLITE_STATIC);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    // Runs only when the static map in dataSet is torn down at exit, and removes the temporary
    // folder holding both stores.
    ~DataSet() {
        PliSAM_TableClose(engine);
        sqlite3_close(db);
        std::filesystem::remove_all(dir);
    }
    sqlite3_stmt *prepare(const char *sql) {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        return s;
    }
    // Switches both sides together; run calls it every time because a data set is shared by every
    // run of its size.
    void durable(bool on) {
        engine_io::setDurable(on);
        sqlite3_exec(db, on ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    }
    uint32_t randomKey() { return keys[rng() % keys.size()]; }
};

// Builds a size's data set on first use and keeps it for every later run of that size, so loading
// happens once. Each run must therefore leave it with n rows.
DataSet &dataSet(int n) {
    static std::map<int, std::unique_ptr<DataSet>> sets;
    auto &p = sets[n];
    if (!p) p = std::make_unique<DataSet>(n);
    return *p;
}

// ---------------------------------------------------------------- engine

bool engineFind(int h, const std::string &key) {
    // NewRow and K build the search key, and FindEqual returns 0 on an exact match. Only then is
    // the row read, and a non-empty V counts as found.
    PliSAM_NewRow(h);
    PliSAM_SetColumn(h, "K", key);
    if (PliSAM_FindEqual(h) != 0) return false;
    PliSAM_RowRead(h);
    return !PliSAM_GetColumn(h, "V").empty();
}

void engineInsert(DataSet &d, uint32_t k) {
    PliSAM_NewRow(d.engine);
    PliSAM_SetColumn(d.engine, "K", keyOf(k));
    PliSAM_SetColumn(d.engine, "V", kValue);
    PliSAM_RowAdd(d.engine);
}

void engineDelete(DataSet &d, uint32_t k) {
    // The row is found, then read again with a lock, and it is deleted only when that read returns
    // PL_NOERROR.
    if (engineFind(d.engine, keyOf(k)) && PliSAM_RowReadWithLock(d.engine) == PL_NOERROR) PliSAM_RowDelete(d.engine);
}

// ---------------------------------------------------------------- SQLite

bool sqliteFind(sqlite3_stmt *s, const std::string &key) {
    sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    // A row with a non-null first column counts as found; the reset lets the same prepared
    // statement serve the next call.
    bool found = sqlite3_step(s) == SQLITE_ROW && sqlite3_column_text(s, 0) != nullptr;
    sqlite3_reset(s);
    return found;
}

// Binds the key to parameter 1 and, when given, the value to parameter 2. This fits the insert (k,
// v) and the delete (k only); the update binds in the other order, so run binds it directly.
void sqliteKeyed(sqlite3_stmt *s, const std::string &key, const std::string *value = nullptr) {
    sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    if (value) sqlite3_bind_text(s, 2, value->c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(s);
    sqlite3_reset(s);
}

enum class Side { Engine, SQLite };
enum class Work { Insert, FindHit, FindMiss, RangeScan, FullScan, Update, Delete };
// Indexed by the Work value in registerAll, so its order must follow the enum's.
const char *kWorkNames[] = {"insert", "find_hit", "find_miss", "range_scan_100", "full_scan", "update", "delete"};

void run(benchmark::State &state, Side side, Work work, int n, bool durable) {
    DataSet &d = dataSet(n);
    d.durable(durable);
    // Each run prepares these against the shared connection and finalizes them at its end.
    sqlite3_stmt *find = d.prepare("SELECT v FROM t WHERE k = ?");
    sqlite3_stmt *range = d.prepare("SELECT k, v FROM t WHERE k >= ? ORDER BY k LIMIT 100");
    sqlite3_stmt *all = d.prepare("SELECT k, v FROM t ORDER BY k");
    sqlite3_stmt *ins = d.prepare("INSERT INTO t VALUES(?, ?)");
    sqlite3_stmt *upd = d.prepare("UPDATE t SET v = ? WHERE k = ?");
    sqlite3_stmt *del = d.prepare("DELETE FROM t WHERE k = ?");
    // Only scans add to this; other kinds leave it 0 and report no items figure.
    int64_t items = 0;
    std::vector<uint32_t> added;
    for (auto _ : state) {
        switch (work) {
        case Work::Insert: {
            uint32_t k = d.nextNew;
            d.nextNew += 2;
            added.push_back(k);
            if (side == Side::Engine) engineInsert(d, k);
            else sqliteKeyed(ins, keyOf(k), &kValue);
            break;
        }
        case Work::FindHit:
        case Work::FindMiss: {
            // Loaded keys are all even, so 2*i+1 is a key never stored.
            uint32_t k = d.randomKey() + (work == Work::FindMiss ? 1 : 0);
            bool f = side == Side::Engine ? engineFind(d.engine, keyOf(k)) : sqliteFind(find, keyOf(k));
            benchmark::DoNotOptimize(f);
            break;
        }
        case Work::RangeScan:
        case Work::FullScan: {
            // keyOf(0) sorts below every stored key, so a full scan starts at the first row. Its
            // limit, n + 1,000,000, lies far above n, leaving the table's end to stop it.
            std::string start = keyOf(work == Work::FullScan ? 0 : d.randomKey());
            int limit = work == Work::FullScan ? n + 1000000 : 100, rows = 0;
            size_t bytes = 0;
            if (side == Side::Engine) {
                int h = d.engine;
                PliSAM_NewRow(h);
                PliSAM_SetColumn(h, "K", start);
                // FindGtrEqu goes to the first key at or above start. A negative result from it or
                // from FindNext ends the loop, as does reaching the limit, so a range scan reads
                // at most 100 rows.
                for (int r = PliSAM_FindGtrEqu(h); r >= 0 && rows < limit; r = PliSAM_FindNext(h), ++rows) {
                    PliSAM_RowRead(h);
                    bytes += PliSAM_GetColumn(h, "V").size();
                }
            } else {
                // The full-scan statement takes no parameter, while the range statement takes the
                // start key and has LIMIT 100 in its SQL. Column 1 is v, so both sides sum value
                // bytes.
                sqlite3_stmt *s = work == Work::FullScan ? all : range;
                if (work == Work::RangeScan) sqlite3_bind_text(s, 1, start.c_str(), -1, SQLITE_TRANSIENT);
                while (sqlite3_step(s) == SQLITE_ROW) {
                    bytes += static_cast<size_t>(sqlite3_column_bytes(s, 1));
                    ++rows;
                }
                sqlite3_reset(s);
            }
            benchmark::DoNotOptimize(bytes);
            items += rows;
            break;
        }
        case Work::Update: {
            std::string key = keyOf(d.randomKey());
            std::string v = kValue;
            // Sets the first byte to 'a' plus the iteration count mod 26, so successive updates
            // write differing values.
            v[0] = static_cast<char>('a' + state.iterations() % 26);
            if (side == Side::Engine) {
                if (engineFind(d.engine, key) && PliSAM_RowReadWithLock(d.engine) == PL_NOERROR) {
                    PliSAM_SetColumn(d.engine, "V", v);
                    PliSAM_RowUpdate(d.engine);
                }
            } else {
                sqlite3_bind_text(upd, 1, v.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(upd, 2, key.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_step(upd);
                sqlite3_reset(upd);
            }
            break;
        }
        case Work::Delete: {
            // Deletes rows that the set-up of this run added, so the data
            // set keeps its size for the runs after it.
            state.PauseTiming();
            uint32_t k = d.nextNew;
            d.nextNew += 2;
            // The set-up insert runs untimed and non-durable, and the run's own durability returns
            // before the timed delete; these keys never enter added.
            bool dur = durable;
            d.durable(false);
            if (side == Side::Engine) engineInsert(d, k);
            else sqliteKeyed(ins, keyOf(k), &kValue);
            d.durable(dur);
            state.ResumeTiming();
            if (side == Side::Engine) engineDelete(d, k);
            else sqliteKeyed(del, keyOf(k));
            break;
        }
        }
    }
    // Inserted rows go again (untimed) so that every run sees n rows.
    d.durable(false);
    // Each delete here runs outside any transaction, so on SQLite each one commits on its own.
    for (uint32_t k : added) {
        if (side == Side::Engine) engineDelete(d, k);
        else sqliteKeyed(del, keyOf(k));
    }
    for (auto *s : {find, range, all, ins, upd, del}) sqlite3_finalize(s);
    if (items) state.SetItemsProcessed(items);
}

void registerAll() {
    for (int n : {1000, 10000, 100000}) {
        for (Work w : {Work::Insert, Work::FindHit, Work::FindMiss, Work::RangeScan, Work::FullScan, Work::Update, Work::Delete}) {
            // Durability affects only writes, so reads register just one variant, with no mode in
            // the name: "engine/find_hit/1000" beside "sqlite/insert/durable/1000".
            bool writes = w == Work::Insert || w == Work::Update || w == Work::Delete;
            for (bool durable : {false, true}) {
                if (!writes && durable) continue;
                for (Side side : {Side::Engine, Side::SQLite}) {
                    std::string name = std::string(side == Side::Engine ? "engine/" : "sqlite/") + kWorkNames[static_cast<int>(w)] +
                                       (writes ? (durable ? "/durable/" : "/nondurable/") : "/") + std::to_string(n);
                    // Captures side, work, size and mode by value, since the loop variables change
                    // before the benchmark runs.
                    auto *b = benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State &s) { run(s, side, w, n, durable); });
                    b->Unit(benchmark::kMicrosecond);
                    // Fixed counts bound full scans and writes; each Insert iteration adds one
                    // row, so 2000 iterations add 2000 rows for the cleanup to remove.
                    if (w == Work::FullScan) b->Iterations(n >= 100000 ? 5 : 50);
                    else if (writes) b->Iterations(durable ? 200 : 2000);
                }
            }
        }
    }
}

}  // namespace

int main(int argc, char **argv) {
    // Registration has to come before RunSpecifiedBenchmarks, which applies the flags that
    // Initialize parses, such as a filter.
    registerAll();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter("engine");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
