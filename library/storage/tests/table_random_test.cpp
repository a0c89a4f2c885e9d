// Randomized runs against an in-memory model (std::map for the unique
// index, std::multimap for the duplicates index), with the checker after
// every batch.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "library/storage/check.h"
#include "library/storage/engine_io.h"
#include "library/storage/table.h"
#include "library/storage/tests/engine_test_util.h"

namespace cv {
namespace {

// The model's value for one key: g is the one-letter text written to column G and v the text
// written to column V.
struct Row {
    std::string g, v;
};

// The parameter is a seed for the generator and the width of column K, so one body runs against
// trees of very different shapes.
class RandomRun : public ::testing::TestWithParam<std::tuple<int, int>> {
protected:
    // Durable writes are off for the thousands of writes a run makes, and TearDown turns them back
    // on for the tests that follow.
    void SetUp() override { engine_io::setDurable(false); }
    void TearDown() override { engine_io::setDurable(true); }
};

// Drops trailing spaces only, so a key padded to the column width compares like the model's key;
// "k12     " becomes "k12".
std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

TEST_P(RandomRun, MatchesTheModel) {
    auto [seed, keyWidth] = GetParam();
    test::TempDir dir;
    // K is unique through KI, and G, two characters wide, has duplicates through GI; V holds up to
    // 30 characters. Keys are "k" with at most four digits, so they fit every width used.
    std::string def = "R: K,C," + std::to_string(keyWidth) + ", G,C,2, V,C,30; KI: K; GI:[DUPS] G;";
    ASSERT_EQ(PliSAM_TableCreate(dir.path, def), PL_NOERROR);
    int h = PliSAM_TableOpen(dir.path, "R");
    ASSERT_GT(h, 0);
    std::mt19937 rng(static_cast<unsigned>(seed));
    std::map<std::string, Row> model;
    // Yields 0 to n-1 from the generator's output by remainder.
    auto rnd = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // Only 3000 distinct keys, so adds often meet a key already present and deletes and updates
    // often find one.
    auto randKey = [&] { return "k" + std::to_string(rnd(3000)); };
    auto randG = [&] { return std::string(1, static_cast<char>('a' + rnd(6))); };

    // Twelve batches of 250 steps, with both indexes and the checker compared against the model
    // after each batch.
    for (int batch = 0; batch < 12; ++batch) {
        for (int op = 0; op < 250; ++op) {
            // 0 to 44 adds (45%), 45 to 64 deletes, 65 to 74 updates V, 75 to 84 changes a whole
            // row, and 85 to 99 searches greater-or-equal and steps on.
            int what = rnd(100);
            std::string k = randKey();
            bool present = model.count(k) > 0;
            if (what < 45) {
                Row r{randG(), "v" + std::to_string(rng())};
                int res = test::addRow(h, {{"K", k}, {"G", r.g}, {"V", r.v}});
                // An existing key must be refused as a duplicate, and the model keeps its old row.
                if (present) {
                    ASSERT_EQ(res, PL_ERROR);
                    ASSERT_EQ(PliSAM_GetLastError(), DUPLICATE_INDEX_KEY);
                } else {
                    ASSERT_EQ(res, PL_NOERROR) << PliSAM_GetLastError();
                    model[k] = r;
                }
            } else if (what < 65) {
                // findRow answers 0 only for a found key, so its result must agree with the model
                // either way.
                int f = test::findRow(h, {{"K", k}});
                ASSERT_EQ(f == 0, present) << k;
                if (!present) continue;
                ASSERT_EQ(PliSAM_RowReadWithLock(h), PL_NOERROR);
                ASSERT_EQ(PliSAM_RowDelete(h), PL_NOERROR);
                model.erase(k);
            } else if (what < 75) {
                // The search itself decides; a found key is always in the model, so model[k] never
                // adds an entry here.
                if (test::findRow(h, {{"K", k}}) != 0) continue;
                ASSERT_EQ(PliSAM_RowReadWithLock(h), PL_NOERROR);
                std::string v = "u" + std::to_string(rng());
                ASSERT_EQ(PliSAM_SetColumn(h, "V", v), PL_NOERROR);
                ASSERT_EQ(PliSAM_RowUpdate(h), PL_NOERROR);
                model[k].v = v;
            } else if (what < 85) {
                // The new row keeps the key but may carry another G, so its entry in GI has to
                // move; the GI walk after the batch checks that.
                if (!present) continue;
                Row r{randG(), "c" + std::to_string(rng())};
                PliSAM_NewRow(h);
                PliSAM_SetColumn(h, "K", k);
                PliSAM_SetColumn(h, "G", r.g);
                PliSAM_SetColumn(h, "V", r.v);
                // The buffer is taken once K, G and V are set, before the search and the lock, and
                // RowChange writes it over the locked row.
                auto buf = PliSAM_RowBuffer(h);
                ASSERT_EQ(PliSAM_FindEqual(h), 0);
                ASSERT_EQ(PliSAM_RowReadWithLock(h), PL_NOERROR);
                ASSERT_EQ(PliSAM_RowChange(h, buf), PL_NOERROR);
                model[k] = r;
            } else {
                // Greater-or-equal, then a few steps on.
                PliSAM_NewRow(h);
                PliSAM_SetColumn(h, "K", k);
                int r = PliSAM_FindGtrEqu(h);
                // Mirrors the padded key the engine compares. With keys of at most five characters
                // and widths of 8 or more, rtrim(kk) is k itself. Padding keeps map order too:
                // "k1" padded ends in a space, which sorts before '0' in "k10", just as "k1" sorts
                // before "k10" in the map.
                std::string kk(k.substr(0, static_cast<size_t>(keyWidth)));
                kk.resize(static_cast<size_t>(keyWidth), ' ');
                auto it = model.lower_bound(rtrim(kk));
                if (it == model.end()) {
                    ASSERT_EQ(r, PL_ERROR);
                    continue;
                }
                // 0 means the key itself was found and 1 means a greater key; the empty case has
                // already been handled above.
                ASSERT_EQ(r, it->first == k ? 0 : 1);
                // Reads up to three rows forward. Each FindNext must answer 1 while a later row
                // exists and PL_ERROR after the last.
                for (int step = 0; step < 3 && it != model.end(); ++step, ++it) {
                    ASSERT_EQ(PliSAM_RowRead(h), PL_NOERROR);
                    ASSERT_EQ(PliSAM_GetColumn(h, "K"), it->first);
                    ASSERT_EQ(PliSAM_GetColumn(h, "V"), it->second.v);
                    int n = PliSAM_FindNext(h);
                    if (std::next(it) == model.end()) ASSERT_EQ(n, PL_ERROR);
                    else ASSERT_EQ(n, 1);
                }
            }
        }
        // Both indexes in full against the model.
        PliSAM_UseIndex(h, "KI");
        // The model's keys come out in map order, which is the order the walk of KI must give.
        std::vector<std::string> want;
        for (auto &[k, r] : model) want.push_back(k);
        ASSERT_EQ(test::walk(h, "K"), want);
        PliSAM_UseIndex(h, "GI");
        // The engine's order among rows with equal G is not compared, only the sequence of G
        // values and the set of keys under each G.
        std::multimap<std::string, std::string> byG;
        for (auto &[k, r] : model) byG.emplace(r.g, k);
        std::vector<std::string> gotG, wantG;
        std::map<std::string, std::set<std::string>> gotSets, wantSets;
        // FindFirst and FindNext answer a negative value when no row is left, which ends the walk.
        for (int r = PliSAM_FindFirst(h); r >= 0; r = PliSAM_FindNext(h)) {
            ASSERT_EQ(PliSAM_RowRead(h), PL_NOERROR);
            gotG.push_back(PliSAM_GetColumn(h, "G"));
            gotSets[gotG.back()].insert(PliSAM_GetColumn(h, "K"));
        }
        for (auto &[g, k] : byG) {
            wantG.push_back(g);
            wantSets[g].insert(k);
        }
        ASSERT_EQ(gotG, wantG);
        ASSERT_EQ(gotSets, wantSets);
        // Puts KI back as the index, since the next batch's searches set K.
        PliSAM_UseIndex(h, "KI");
        auto res = checkTable(dir.path, "R");
        ASSERT_TRUE(res.ok()) << "batch " << batch << "\n" << res.text();
        // The checker's count of live rows must match the model, so a slot that leaks or a row
        // deleted twice would show here.
        ASSERT_EQ(res.liveRows, static_cast<int>(model.size()));
    }
    PliSAM_TableClose(h);
}

// Narrow keys give wide blocks; 1900-byte keys give four entries a block,
// so trees grow several levels and blocks are freed and reused often.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomRun,
                         ::testing::Values(std::make_tuple(1, 8), std::make_tuple(2, 8), std::make_tuple(3, 1900),
                                           std::make_tuple(4, 1900), std::make_tuple(5, 300)));

}  // namespace
}  // namespace cv
