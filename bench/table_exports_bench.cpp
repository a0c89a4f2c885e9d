// The table exports (cv_tables.h), called as every caller outside the
// library calls them, each call naming its table, against SQLite in the same
// process on the same rows: 10,000 and 100,000 random 12-character keys,
// rows of four columns, two indexes.  SQLite runs in WAL mode with
// synchronous=FULL, one transaction per write, prepared statements on one
// connection; the engine writes through (its durable mode).  Work: exact
// find, find miss, range scan of 100 rows, full scan, durable insert,
// update and delete.  After the runs the engine / SQLite ratio of each pair
// is printed (scans per row).
//
// The exports walk rows in key order as their callers do: find
// greater-or-equal, then read-next with the key of the row just read.
// SQLite reads the same rows three ways ("sqlite" is the one the engine is
// held to):
//   sqlite          one prepared cursor stepped over the rows: a range as
//                   "k >= ? ORDER BY k LIMIT 100", a full scan "ORDER BY k"
//   sqlite_open     a range as "k >= ? ORDER BY k" (no limit), stepped 100 rows
//   sqlite_reseek   a search per row for the key after the last one read,
//                   "k > ? ORDER BY k LIMIT 1", as the exports are called
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <string_view>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "library/interface/public/CorvantaLIB.h"
#include "library/interface/public/cv_tables.h"
#include "bench/library_home.h"
#include "bench/ratio_reporter.h"
#include "library/storage/engine_io.h"

namespace {

constexpr size_t kTextMax = 4097;

std::string randomKey(std::mt19937 &rng) {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string k(12, ' ');
    for (char &c : k) c = kChars[rng() % 36];
    return k;
}

// The library opened on a home folder of its own, for the whole run.
cv::bench::LibraryHome &home() {
    static cv::bench::LibraryHome h("cvexportbench", [](const std::string &dir) {
        std::ofstream(dir + "/Data/DnrTyp.txt") << "Volunteer=V,2\r\n";
    });
    return h;
}

// One data set: n rows in an engine table "Tn" and a SQLite table.
struct DataSet {
    std::string table;
    std::vector<std::string> keys, misses;
    std::set<std::string> taken;
    std::mt19937 rng{7};
    sqlite3 *db = nullptr;

    explicit DataSet(int n) : table("T" + std::to_string(n)) {
        home();
        while (static_cast<int>(keys.size()) < n) {
            std::string k = randomKey(rng);
            if (taken.insert(k).second) keys.push_back(k);
        }
        while (misses.size() < 1000) {
            std::string k = randomKey(rng);
            if (!taken.count(k)) misses.push_back(k);
        }
        cv::engine_io::setDurable(false);
        CVTableCreate(table.c_str(), (table + ":|Code,C,12,|Grp,C,20,|Descr,C,40,|Num,I,0;|CodeIdx: Code;|GrpIdx:[DUPS] Grp;").c_str());
        for (auto &k : keys) add(k, 'a');
        cv::engine_io::setDurable(true);
        sqlite3_open((home().dir + "/" + table + ".sqlite").c_str(), &db);
        exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF; PRAGMA cache_size=-65536;"
             "CREATE TABLE t(k TEXT PRIMARY KEY, a TEXT, b TEXT, n INTEGER); CREATE INDEX ta ON t(a);");
        exec("BEGIN");
        sqlite3_stmt *ins = prepare("INSERT INTO t VALUES(?, ?, ?, ?)");
        for (auto &k : keys) sqliteWrite(ins, k, 'a');
        sqlite3_finalize(ins);
        exec("COMMIT; PRAGMA synchronous=FULL;");
        // The set-up wrote both sides without syncing: on the disk before
        // any durable work is timed, so that neither side's syncs wait for
        // the other's set-up.
        ::sync();
    }
    ~DataSet() { sqlite3_close(db); }

    void exec(const char *sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    sqlite3_stmt *prepare(const char *sql) {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        return s;
    }
    std::string valueA(const std::string &k) const { return "grp" + k.substr(0, 2); }
    std::string valueB(char v) const { return std::string(30, v); }

    uint16_t add(const std::string &k, char v) {
        std::string a = valueA(k), b = valueB(v);
        const char *names[] = {"Code", "Grp", "Descr", "Num"};
        const char *values[] = {k.c_str(), a.c_str(), b.c_str(), "42"};
        return CVRowAdd(table.c_str(), names, values, 4);
    }
    uint16_t change(const std::string &k, char v) {
        std::string a = valueA(k), b = valueB(v);
        const char *names[] = {"Code", "Grp", "Descr", "Num"};
        const char *values[] = {k.c_str(), a.c_str(), b.c_str(), "43"};
        return CVRowChange(table.c_str(), names, values, 4);
    }
    uint16_t remove(const std::string &k) {
        const char *names[] = {"Code"};
        const char *values[] = {k.c_str()};
        return CVRowDelete(table.c_str(), names, values, 1);
    }
    // Binds k, a, b, n in the statement's order of parameters and steps it.
    void sqliteWrite(sqlite3_stmt *s, const std::string &k, char v) {
        std::string a = valueA(k), b = valueB(v);
        sqlite3_bind_text(s, 1, k.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, a.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 3, b.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(s, 4, 42);
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    std::string newKey() {
        for (;;) {
            std::string k = randomKey(rng);
            if (taken.insert(k).second) return k;
        }
    }
};

DataSet &dataSet(int n) {
    static std::map<int, std::unique_ptr<DataSet>> sets;
    auto &p = sets[n];
    if (!p) p = std::make_unique<DataSet>(n);
    return *p;
}

// ---------------------------------------------------------------- engine

// Puts the key texts of a search for key into names and values.
void keyTexts(std::string_view key, char *names, char *values) {
    std::memcpy(names, "\"Code\"", 7);
    values[0] = '"';
    std::memcpy(values + 1, key.data(), key.size());
    values[key.size() + 1] = '"';
    values[key.size() + 2] = 0;
}

// A find export on key; the row's texts stay in names and values.
uint16_t exportFind(const std::string &table, const std::string &key, bool ge, char *names, char *values) {
    keyTexts(key, names, values);
    int32_t count = 1;
    return ge ? CVRowFindGE(table.c_str(), names, values, &count) : CVRowFindEQ(table.c_str(), names, values, &count);
}

// Walks from key as a caller does: find greater-or-equal, then read-next
// with the key of the row just read, up to limit rows.
int exportScan(const std::string &table, const std::string &key, int limit) {
    static char names[kTextMax], values[kTextMax];
    if (exportFind(table, key, true, names, values) != 0) return 0;
    int rows = 1;
    while (rows < limit) {
        keyTexts(CVGetColumnValue("Code", names, values), names, values);
        int32_t count = 1;
        if (CVRowReadNext(table.c_str(), names, values, &count) != 0) break;
        ++rows;
    }
    return rows;
}

// ---------------------------------------------------------------- SQLite

// Steps a query to its end, copying every column of every row out as the
// exports hand them (text); answers the rows.
int sqliteRows(sqlite3_stmt *s, int limit) {
    int rows = 0;
    std::string out;
    while (rows < limit && sqlite3_step(s) == SQLITE_ROW) {
        out.clear();
        for (int c = 0; c < 4; ++c) out += reinterpret_cast<const char *>(sqlite3_column_text(s, c));
        benchmark::DoNotOptimize(out.data());
        ++rows;
    }
    sqlite3_reset(s);
    return rows;
}

enum class Side { Engine, SQLite, SQLiteOpen, SQLiteReseek };
const char *kSideNames[] = {"exports", "sqlite", "sqlite_open", "sqlite_reseek"};
enum class Work { FindHit, FindMiss, RangeScan, FullScan, Insert, Update, Delete };
const char *kWorkNames[] = {"find_hit", "find_miss", "range_scan_100", "full_scan", "durable_insert", "durable_update", "durable_delete"};

struct Statements {
    sqlite3_stmt *find, *range, *rangeOpen, *after, *all, *ins, *upd, *del;
    explicit Statements(DataSet &d)
        : find(d.prepare("SELECT k, a, b, n FROM t WHERE k = ?")),
          range(d.prepare("SELECT k, a, b, n FROM t WHERE k >= ? ORDER BY k LIMIT 100")),
          rangeOpen(d.prepare("SELECT k, a, b, n FROM t WHERE k >= ? ORDER BY k")),
          after(d.prepare("SELECT k, a, b, n FROM t WHERE k > ? ORDER BY k LIMIT 1")),
          all(d.prepare("SELECT k, a, b, n FROM t ORDER BY k")),
          ins(d.prepare("INSERT INTO t VALUES(?, ?, ?, ?)")),
          upd(d.prepare("UPDATE t SET a = ?2, b = ?3, n = ?4 WHERE k = ?1")),
          del(d.prepare("DELETE FROM t WHERE k = ?")) {}
    ~Statements() {
        for (auto *s : {find, range, rangeOpen, after, all, ins, upd, del}) sqlite3_finalize(s);
    }
};

// Walks from key by a search per row: the first row at or above key, then
// each time the first row above the key just read, up to limit rows.
int sqliteReseek(Statements &st, const std::string &key, int limit) {
    std::string out, last = key;
    int rows = 0;
    sqlite3_stmt *s = st.rangeOpen;
    while (rows < limit) {
        sqlite3_bind_text(s, 1, last.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(s) != SQLITE_ROW) {
            sqlite3_reset(s);
            break;
        }
        out.clear();
        for (int c = 0; c < 4; ++c) out += reinterpret_cast<const char *>(sqlite3_column_text(s, c));
        benchmark::DoNotOptimize(out.data());
        last.assign(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
        sqlite3_reset(s);
        s = st.after;
        ++rows;
    }
    return rows;
}

int64_t findOrScan(Side side, Work work, DataSet &d, Statements &st, int n) {
    static char names[kTextMax], values[kTextMax];
    if (work == Work::FindHit || work == Work::FindMiss) {
        const std::string &k = work == Work::FindHit ? d.keys[d.rng() % d.keys.size()] : d.misses[d.rng() % d.misses.size()];
        if (side == Side::Engine) return exportFind(d.table, k, false, names, values) == 0;
        sqlite3_bind_text(st.find, 1, k.c_str(), -1, SQLITE_TRANSIENT);
        return sqliteRows(st.find, 1);
    }
    std::string k = work == Work::FullScan ? std::string() : d.keys[d.rng() % d.keys.size()];
    int limit = work == Work::FullScan ? n + 1 : 100;
    switch (side) {
    case Side::Engine: return exportScan(d.table, k, limit);
    case Side::SQLiteReseek: return sqliteReseek(st, k, limit);
    case Side::SQLite:
        if (work == Work::FullScan) return sqliteRows(st.all, limit);
        sqlite3_bind_text(st.range, 1, k.c_str(), -1, SQLITE_TRANSIENT);
        return sqliteRows(st.range, limit);
    case Side::SQLiteOpen:
        sqlite3_bind_text(st.rangeOpen, 1, k.c_str(), -1, SQLITE_TRANSIENT);
        return sqliteRows(st.rangeOpen, limit);
    }
    return 0;
}

void removeRow(Side side, DataSet &d, Statements &st, const std::string &k) {
    if (side == Side::Engine) {
        d.remove(k);
        return;
    }
    sqlite3_bind_text(st.del, 1, k.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(st.del);
    sqlite3_reset(st.del);
}

void write(Side side, Work work, DataSet &d, Statements &st, benchmark::State &state, std::vector<std::string> *added) {
    if (work == Work::Insert) {
        std::string k = d.newKey();
        added->push_back(k);
        if (side == Side::Engine) d.add(k, 'i');
        else d.sqliteWrite(st.ins, k, 'i');
    } else if (work == Work::Update) {
        const std::string &k = d.keys[d.rng() % d.keys.size()];
        char v = static_cast<char>('a' + state.iterations() % 26);
        if (side == Side::Engine) d.change(k, v);
        else d.sqliteWrite(st.upd, k, v);
    } else {
        // Deletes a row added for it, untimed, so the table keeps its size.
        state.PauseTiming();
        std::string k = d.newKey();
        if (side == Side::Engine) d.add(k, 'd');
        else d.sqliteWrite(st.ins, k, 'd');
        state.ResumeTiming();
        removeRow(side, d, st, k);
    }
}

void run(benchmark::State &state, Side side, Work work, int n) {
    DataSet &d = dataSet(n);
    Statements st(d);
    int64_t rows = 0;
    std::vector<std::string> added;
    for (auto _ : state) {
        if (work <= Work::FullScan) rows += findOrScan(side, work, d, st, n);
        else write(side, work, d, st, state, &added);
    }
    // Inserted rows go again (untimed) so that every run sees n rows.
    for (auto &k : added) {
        removeRow(side, d, st, k);
    }
    if (work == Work::RangeScan || work == Work::FullScan) state.SetItemsProcessed(rows);
    state.counters["rows"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
}

void registerAll() {
    for (int n : {10000, 100000}) {
        for (Work w : {Work::FindHit, Work::FindMiss, Work::RangeScan, Work::FullScan, Work::Insert, Work::Update, Work::Delete}) {
            for (Side side : {Side::Engine, Side::SQLite, Side::SQLiteOpen, Side::SQLiteReseek}) {
                bool scan = w == Work::RangeScan || w == Work::FullScan;
                if ((side == Side::SQLiteReseek && !scan) || (side == Side::SQLiteOpen && w != Work::RangeScan)) continue;
                std::string name = std::string(kSideNames[static_cast<int>(side)]) + "/" +
                                   kWorkNames[static_cast<int>(w)] + "/" + std::to_string(n);
                auto *b = benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State &s) { run(s, side, w, n); });
                b->Unit(benchmark::kMicrosecond);
                // Scans run for a second each: a shorter run on a busy
                // machine measures its neighbours as much as itself.
                if (scan) b->MinTime(1.0);
                else if (w > Work::FullScan) b->Iterations(200);
            }
        }
    }
}

}  // namespace

int main(int argc, char **argv) {
    registerAll();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter("exports");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
