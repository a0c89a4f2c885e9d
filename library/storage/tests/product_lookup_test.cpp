/*
 * Tests the product lookup calls over the AltPCode and PCode tables. getProdFirst builds a sorted
 * list of matching five-character product codes in globals() and returns the first row,
 * getProdNext hands out the row for each following code as quoted name and value texts, and
 * getProdFinish drops the list. getProdInfo, setProdInfo and removeProdInfo read, write and delete
 * single rows, and each successful change rewrites the table's file stamp. The sub-folder text
 * chooses Data/ for the current layout or Data/Old/ for the older one, whose PCode rows join
 * AltPCode rows. The fixture opens the library in a fresh folder and adds rows straight through
 * the engine.
 */
#include "library/storage/product_lookup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "library/storage/engine_io.h"
#include "library/storage/engine_table_access.h"
#include "library/storage/global_state.h"
#include "library/storage/library_open.h"
#include "library/storage/result_codes.h"
#include "library/storage/stamps.h"
#include "library/storage/table.h"

namespace cv {
namespace {

namespace fs = std::filesystem;
using Pairs = std::vector<std::pair<std::string, std::string>>;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Set as the stamp before a change so a test can see whether the change rewrote it.
constexpr const char *kOldStamp = "20000101000000000";

// Row texts as the client sends them.
std::pair<std::string, std::string> rowTexts(const Pairs &cols) {
    // Builds the two lists, e.g. {A,1},{B,2} gives "A","B" and "1","2"; values are inserted as
    // they are.
    std::string n, v;
    for (const auto &[c, val] : cols) {
        n += (n.empty() ? "\"" : ",\"") + c + "\"";
        v += (v.empty() ? "\"" : ",\"") + val + "\"";
    }
    return {n, v};
}

class ProductLookup : public ::testing::Test {
protected:
    void SetUp() override {
        // Closes any library left open and clears the list state directly, so nothing from an
        // earlier test carries over.
        closeLibrary();
        getProdFinishAnyway();
        char tmpl[] = "/tmp/cv_products_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fs::create_directories(dir_ / "Data");
        std::ofstream(dir_ / "Data" / "DnrTyp.txt", std::ios::binary) << "Volunteer=V,2\r\n";
        ASSERT_EQ(openLibrary(dir_.string(), 1, false), kOk);
        // Both folders end in '/', the form productFolder returns, which a later test compares
        // directly.
        current_ = (dir_ / "Data").string() + "/";
        older_ = (dir_ / "Data" / "Old").string() + "/";
    }
    void TearDown() override {
        // Finishing before closing keeps gbListRdy from surviving into the next test.
        getProdFinish();
        closeLibrary();
        fs::remove_all(dir_);
    }
    static void getProdFinishAnyway() {
        // Clears the state by hand rather than through getProdFinish, which reports
        // kNotInitialized when no library is open.
        globals().gbListRdy = false;
        globals().gPCodeCnt = 0;
    }

    // Adds product rows straight through the engine.
    void addRows(const std::string &folder, const std::string &table, const std::vector<Pairs> &rows) {
        // A handle above zero means the table opened; each row is started, filled column by
        // column, then added.
        int h = PliSAM_TableOpen(folder, table);
        ASSERT_GT(h, 0) << folder << table;
        for (const Pairs &row : rows) {
            PliSAM_NewRow(h);
            for (const auto &[c, v] : row) ASSERT_EQ(PliSAM_SetColumn(h, c, v), PL_NOERROR) << c;
            ASSERT_EQ(PliSAM_RowAdd(h), PL_NOERROR) << row[0].second;
        }
        PliSAM_TableClose(h);
    }
    void addCodes(const std::string &folder, const std::string &table, const std::vector<std::string> &codes) {
        std::vector<Pairs> rows;
        // Each code gets a twelve-character search key, K, the code and six zeros (E0401 gives
        // KE0401000000), and a description naming its table, which tests read to tell AltPCode
        // rows from PCode rows.
        for (const auto &c : codes)
            rows.push_back({{"ICCBBAProdCode", c}, {"CorvProdCode", "K" + c + "000000"}, {"ProdDescription", table + " " + c}});
        addRows(folder, table, rows);
    }

    // Every code a search hands out, in order, until it reports 36.
    std::vector<std::string> search(const std::string &sub, int keyType, const std::string &low,
                                    const std::string &high) {
        std::vector<std::string> out;
        std::string n, v;
        // getProdFirst returns the first matching row itself and each getProdNext the next; any
        // result but kOk ends the loop.
        int r = getProdFirst(sub, keyType, low, high, &n, &v);
        while (r == kOk) {
            out.push_back(getColumnValue("ICCBBAProdCode", n, v));
            r = getProdNext(sub, &n, &v);
        }
        EXPECT_EQ(r, kNoKeyMatch) << low;
        EXPECT_EQ(getProdFinish(), kOk);
        return out;
    }

    std::string stamp(const std::string &folder) {
        std::string s;
        getFileStamp(folder, "AltPCode", &s);
        return s;
    }

    fs::path dir_;
    std::string current_, older_;
};

TEST_F(ProductLookup, ArgumentsAreCheckedBeforeAnySearch) {
    addCodes(current_, "AltPCode", {"E0401"});
    std::string n = "x", v = "x";
    // Key type 2 is refused first, and the names text is cleared even on refusal.
    EXPECT_EQ(getProdFirst("", 2, "E0401", "E0401", &n, &v), kInvalidKeyType);
    EXPECT_EQ(n, "");
    // Code searches need both keys five characters long, here 6 and 4; search-key searches need
    // twelve, here 11 and 5.
    EXPECT_EQ(getProdFirst("", 0, "E04011", "E0401", &n, &v), kProductCodeLength);
    EXPECT_EQ(getProdFirst("", 0, "E0401", "E040", &n, &v), kProductCodeLength);
    EXPECT_EQ(getProdFirst("", 1, "KE0401000000", "KE040100000", &n, &v), kSearchKeyLength);
    EXPECT_EQ(getProdFirst("", 1, "E0401", "E0401", &n, &v), kSearchKeyLength);
    // No refused call left a list, so getProdNext finds no open search.
    EXPECT_FALSE(globals().gbListRdy);
    EXPECT_EQ(getProdNext("", &n, &v), kProductTableNotOpen);
    EXPECT_EQ(getProdInfo("", "E040", &n, &v), kProductCodeLength);
    EXPECT_EQ(getProdInfo("", "E04011", &n, &v), kProductCodeLength);
    EXPECT_EQ(removeProdInfo("", "E040"), kProductCodeLength);
    auto [sn, sv] = rowTexts({{"ICCBBAProdCode", "E04"}, {"CorvProdCode", "X"}});
    EXPECT_EQ(setProdInfo("", sn, sv), kProductCodeLength);

    // With the library closed every call reports kNotInitialized, even with arguments that would
    // be accepted.
    closeLibrary();
    EXPECT_EQ(getProdFirst("", 0, "E0401", "E0401", &n, &v), kNotInitialized);
    EXPECT_EQ(getProdNext("", &n, &v), kNotInitialized);
    EXPECT_EQ(getProdFinish(), kNotInitialized);
    EXPECT_EQ(getProdInfo("", "E0401", &n, &v), kNotInitialized);
    EXPECT_EQ(setProdInfo("", sn, sv), kNotInitialized);
    EXPECT_EQ(removeProdInfo("", "E0401"), kNotInitialized);
}

// Wildcard patterns over one table of the current layout, which has no
// PCode table: it reads as empty instead of failing every search.
TEST_F(ProductLookup, WildcardSearchesOfTheCurrentLayout) {
    addCodes(current_, "AltPCode",
             {"A0401", "E0399", "E0401", "E0403", "E0410", "E0500", "E1400", "E1401", "F0401", "Z9999"});
    struct Case {
        std::string low, high;
        std::vector<std::string> codes;
    };
    const std::vector<Case> cases = {
        {"E04??", "E04??", {"E0401", "E0403", "E0410"}},
        {"E040?", "E040?", {"E0401", "E0403"}},
        {"E0401", "E0401", {"E0401"}},
        {"E0400", "E0499", {"E0401", "E0403", "E0410"}},
        // A leading "?" must not end the scan at the first row.
        {"?04??", "?04??", {"A0401", "E0401", "E0403", "E0410", "F0401"}},
        {"?040?", "?040?", {"A0401", "E0401", "E0403", "F0401"}},
        // Rows between matches that do not match are passed by, not taken
        // as the end: E0500 lies between E0410 and E1400.
        {"E?4??", "E?4??", {"E0401", "E0403", "E0410", "E1400", "E1401"}},
        {"E???0", "E???0", {"E0410", "E0500", "E1400"}},
        {"?????", "?????", {"A0401", "E0399", "E0401", "E0403", "E0410", "E0500", "E1400", "E1401", "F0401", "Z9999"}},
        {"E????", "F????", {"E0399", "E0401", "E0403", "E0410", "E0500", "E1400", "E1401", "F0401"}},
    };
    for (const Case &c : cases) EXPECT_THAT(search("", 0, c.low, c.high), ElementsAreArray(c.codes)) << c.low;

    std::string n, v;
    // An empty result still leaves a list that counts as ready until getProdFinish.
    EXPECT_EQ(getProdFirst("", 0, "Y????", "Y????", &n, &v), kNoKeyMatch);
    EXPECT_TRUE(globals().gbListRdy);  // the empty list stays until finished
    EXPECT_EQ(getProdNext("", &n, &v), kNoKeyMatch);
    EXPECT_EQ(getProdFinish(), kOk);
    EXPECT_FALSE(globals().gbListRdy);
}

// Both tables of the older layout make one list: sorted, each code once,
// a code in both tables read from AltPCode.
TEST_F(ProductLookup, OlderLayoutMergesBothTables) {
    addCodes(older_, "AltPCode", {"E0401", "E0403", "E0500"});
    addCodes(older_, "PCode", {"E0400", "E0403", "E0499", "E0501"});
    // Each spelling, any case, a trailing slash or backslash, blanks and a leading backslash,
    // selects Data/Old/.
    for (std::string sub : {"Old", "Old\\", "old/", " \\OLD "}) {
        std::string n, v;
        ASSERT_EQ(getProdFirst(sub, 0, "E04??", "E04??", &n, &v), kOk) << sub;
        EXPECT_EQ(globals().gPCodeCnt, 4);
        EXPECT_THAT((std::vector<std::string>{PCodeListGet(0), PCodeListGet(1), PCodeListGet(2), PCodeListGet(3)}),
                    ElementsAre("E0400", "E0401", "E0403", "E0499"));
        // An index past the count reads as empty text.
        EXPECT_EQ(PCodeListGet(4), "");
        // The first row is for E0400, which only PCode holds.
        EXPECT_EQ(getColumnValue("ProdDescription", n, v), "PCode E0400");
        EXPECT_EQ(getColumnValue("ProdLife", n, v), "");
        EXPECT_THAT(n, ::testing::HasSubstr("\"OtherInfo\""));  // older layout's row
        ASSERT_EQ(getProdNext("Old", &n, &v), kOk);
        ASSERT_EQ(getProdNext("Old", &n, &v), kOk);
        EXPECT_EQ(getColumnValue("ICCBBAProdCode", n, v), "E0403");
        EXPECT_EQ(getColumnValue("ProdDescription", n, v), "AltPCode E0403");
        ASSERT_EQ(getProdNext("Old", &n, &v), kOk);
        EXPECT_EQ(getProdNext("Old", &n, &v), kNoKeyMatch);
        // Once the list is spent the names text is cleared.
        EXPECT_EQ(n, "");
        // Another first without a finish restarts the same list, whatever
        // its keys.
        ASSERT_EQ(getProdFirst("Old", 0, "Z????", "Z????", &n, &v), kOk);
        EXPECT_EQ(getColumnValue("ICCBBAProdCode", n, v), "E0400");
        EXPECT_EQ(getProdFinish(), kOk);
    }
    // ?0?0? needs 0 in the second and fourth places, so E0499 fails while E0500 from AltPCode and
    // E0501 from PCode pass.
    EXPECT_THAT(search("Old", 0, "?0?0?", "?0?0?"), ElementsAre("E0400", "E0401", "E0403", "E0500", "E0501"));
}

// Search keys: a matching row stands for its product code, and a key
// shorter than the pattern matches only as the blank-padded key it is.
TEST_F(ProductLookup, SearchKeysGiveTheRowsProductCodes) {
    addRows(current_, "AltPCode",
            {{{"ICCBBAProdCode", "E0401"}, {"CorvProdCode", "RBCLEUKORED1"}},
             {{"ICCBBAProdCode", "E0402"}, {"CorvProdCode", "RBC"}},
             {{"ICCBBAProdCode", "E0403"}, {"CorvProdCode", "RB"}},
             {{"ICCBBAProdCode", "E0404"}, {"CorvProdCode", "PLASMA000001"}},
             {{"ICCBBAProdCode", "A0001"}, {"CorvProdCode", "RBCLEUKORED2"}},
             {{"ICCBBAProdCode", ""}, {"CorvProdCode", "RBCNOCODE"}},
             {{"ICCBBAProdCode", "B01"}, {"CorvProdCode", "RBCSHORTCODE"}}});
    // RBC counts as RBC and nine blanks, so it matches here, while RB and ten blanks fails on the
    // blank in third place.
    EXPECT_THAT(search("", 1, "RBC?????????", "RBC?????????"), ElementsAre("A0001", "E0401", "E0402"));
    EXPECT_THAT(search("", 1, "RBCLEUKORED?", "RBCLEUKORED?"), ElementsAre("A0001", "E0401"));
    EXPECT_THAT(search("", 1, "????????????", "????????????"),
                ElementsAre("A0001", "E0401", "E0402", "E0403", "E0404"));
    EXPECT_THAT(search("", 1, "?LASMA??????", "?LASMA??????"), ElementsAre("E0404"));
    // Short codes never enter the list, whatever they match.
    EXPECT_THAT(search("", 0, "?????", "?????"), ElementsAre("A0001", "E0401", "E0402", "E0403", "E0404"));
}

TEST_F(ProductLookup, ListHoldsAtMost2001Codes) {
    // Durable writes are off only while the 2010 rows are added.
    engine_io::setDurable(false);
    std::vector<std::string> codes;
    // i runs from 2009 down to 0; 10000 + i without its first digit gives four digits, so 7 gives
    // C0007.
    for (int i = 2009; i >= 0; --i) codes.push_back("C" + std::to_string(10000 + i).substr(1));
    addCodes(current_, "AltPCode", codes);
    engine_io::setDurable(true);
    std::string n, v;
    ASSERT_EQ(getProdFirst("", 0, "C????", "C????", &n, &v), kOk);
    // Of 2010 matches the list keeps the lowest codes, C0000 to C2000, though the rows were added
    // from the top down.
    EXPECT_EQ(globals().gPCodeCnt, kMaxProductCodes);
    EXPECT_EQ(PCodeListGet(0), "C0000");
    EXPECT_EQ(PCodeListGet(2000), "C2000");
    EXPECT_EQ(PCodeListGet(2001), "");
    // PCodeListFind gives the slot index, or -1 for a code not held.
    EXPECT_EQ(PCodeListFind("C1234"), 1234);
    EXPECT_EQ(PCodeListFind("C2001"), -1);
    // A full list refuses even a code that would sort first.
    EXPECT_FALSE(PCodeListInsert("A0000"));
    // The layout the list is kept in: 6-byte slots of zero-ended codes.
    EXPECT_EQ(globals().gPCodeList.size(), kProductListBytes);
    // Slot i starts at byte 6 × i, so slot 2000 starts at 12000 and holds C2000 and its ending
    // zero.
    EXPECT_EQ(globals().gPCodeList.substr(6 * 2000, 6), std::string("C2000\0", 6));
}

TEST_F(ProductLookup, ListInsertKeepsOrderWithoutDuplicates) {
    // Builds the list state by hand with a full-size zeroed buffer, without running a search.
    globals().gPCodeList.assign(kProductListBytes, '\0');
    globals().gPCodeCnt = 0;
    // Inserts keep the slots sorted and drop the second E0401, so six inserts leave five codes.
    for (const char *c : {"E0403", "E0401", "Z0001", "E0402", "A0001", "E0401"}) PCodeListInsert(c);
    EXPECT_EQ(globals().gPCodeCnt, 5);
    EXPECT_EQ(globals().gPCodeList.substr(0, 30), std::string("A0001\0E0401\0E0402\0E0403\0Z0001\0", 30));
    EXPECT_FALSE(PCodeListInsert("E0402"));
    EXPECT_EQ(PCodeListFind("E0403"), 3);
    globals().gPCodeCnt = 0;
}

TEST_F(ProductLookup, SubFoldersAreConfinedToTheTwoLayouts) {
    addCodes(current_, "AltPCode", {"E0401"});
    addCodes(older_, "AltPCode", {"E0402"});
    // An empty sub-folder maps to Data/ and each accepted spelling of Old to Data/Old/.
    EXPECT_EQ(productFolder(""), current_);
    for (const char *ok : {"Old", "old", "OLD/", "Old\\"}) EXPECT_EQ(productFolder(ok), older_) << ok;
    auto [sn, sv] = rowTexts({{"ICCBBAProdCode", "E0409"}, {"CorvProdCode", "X"}});
    // Parent steps, other folders, bare separators, a doubled slash or a longer name are refused
    // by all four calls, and no list is left.
    for (const char *bad : {"..", "../Data", "Old/..", "Old/Old", "Config", "Data", "/", "\\", "Old//", "Olds",
                            "Old\\..\\.."}) {
        std::string n, v;
        EXPECT_EQ(getProdFirst(bad, 0, "E04??", "E04??", &n, &v), kProductTableOpen) << bad;
        EXPECT_FALSE(globals().gbListRdy);
        EXPECT_EQ(getProdInfo(bad, "E0401", &n, &v), kProductTableOpen) << bad;
        EXPECT_EQ(setProdInfo(bad, sn, sv), kProductTableOpen) << bad;
        EXPECT_EQ(removeProdInfo(bad, "E0401"), kProductTableOpen) << bad;
    }
    // The first call of a search tidies what the older client sends; the
    // other calls take the text as it is.
    std::string n, v;
    // getProdInfo does not trim, so a leading blank is refused; getProdFirst tidies such text, and
    // blanks alone become Data/.
    EXPECT_EQ(getProdInfo(" Old", "E0402", &n, &v), kProductTableOpen);
    EXPECT_THAT(search("  \\Old  ", 0, "E04??", "E04??"), ElementsAre("E0402"));
    EXPECT_THAT(search("  ", 0, "E04??", "E04??"), ElementsAre("E0401"));
}

TEST_F(ProductLookup, ProductInfoLooksInAltPCodeThenPCode) {
    addCodes(older_, "AltPCode", {"E0401"});
    addCodes(older_, "PCode", {"E0401", "E0402"});
    addCodes(current_, "AltPCode", {"E0403"});
    std::string n, v;
    // E0401 is in both older tables and comes from AltPCode; E0402 is only in PCode and is still
    // found.
    ASSERT_EQ(getProdInfo("Old", "E0401", &n, &v), kOk);
    EXPECT_EQ(getColumnValue("ProdDescription", n, v), "AltPCode E0401");
    ASSERT_EQ(getProdInfo("Old", "E0402", &n, &v), kOk);
    EXPECT_EQ(getColumnValue("ProdDescription", n, v), "PCode E0402");
    EXPECT_EQ(n.substr(0, 32), "\"ICCBBAProdCode\",\"CorvProdCode\",");
    EXPECT_EQ(getProdInfo("Old", "E0403", &n, &v), kProductCodeNotFound);
    EXPECT_EQ(n, "");
    ASSERT_EQ(getProdInfo("", "E0403", &n, &v), kOk);
    // The current layout's row carries RequiredDateCode, where the older one carried OtherInfo.
    EXPECT_THAT(n, ::testing::HasSubstr("\"RequiredDateCode\""));  // current layout's row
    EXPECT_EQ(getProdInfo("", "E0401", &n, &v), kProductCodeNotFound);  // no PCode in "Data/"

    // A PCode table that exists but cannot be opened is a failure.
    std::ofstream(older_ + "PCode.tbl", std::ios::binary | std::ios::trunc) << "broken";
    // E0401 is found in AltPCode before PCode is needed; E0402 needs the broken PCode and fails.
    EXPECT_EQ(getProdInfo("Old", "E0401", &n, &v), kOk);
    EXPECT_EQ(getProdInfo("Old", "E0402", &n, &v), kProductTableOpen);
    EXPECT_EQ(getProdFirst("Old", 0, "E04??", "E04??", &n, &v), kProductTableOpen);
    EXPECT_FALSE(globals().gbListRdy);
    // A failed first call leaves neither a ready flag nor a count.
    EXPECT_EQ(globals().gPCodeCnt, 0);
    // Without AltPCode nothing is found.
    fs::remove(current_ + "AltPCode.tbl");
    // With AltPCode gone, both calls fail to open it rather than reporting no match.
    EXPECT_EQ(getProdInfo("", "E0403", &n, &v), kProductTableOpen);
    EXPECT_EQ(getProdFirst("", 0, "E04??", "E04??", &n, &v), kProductTableOpen);
    EXPECT_FALSE(globals().gbListRdy);
}

// A search moves on past a product it cannot read.
TEST_F(ProductLookup, NextSkipsAProductThatVanished) {
    addCodes(current_, "AltPCode", {"E0401", "E0402", "E0403"});
    std::string n, v;
    ASSERT_EQ(getProdFirst("", 0, "E04??", "E04??", &n, &v), kOk);
    ASSERT_EQ(removeProdInfo("", "E0402"), kOk);
    // E0402 was removed after the list was built; the call reports it as not found yet moves past
    // it, so the next gives E0403.
    EXPECT_EQ(getProdNext("", &n, &v), kProductCodeNotFound);
    ASSERT_EQ(getProdNext("", &n, &v), kOk);
    EXPECT_EQ(getColumnValue("ICCBBAProdCode", n, v), "E0403");
    EXPECT_EQ(getProdNext("", &n, &v), kNoKeyMatch);
}

TEST_F(ProductLookup, SetAddsAndChangesProductsAndStampsTheTable) {
    // Setting a known stamp lets the EXPECT_NE below prove setProdInfo rewrote it.
    setFileLiteralStamp(current_, "AltPCode", kOldStamp);
    auto [n1, v1] = rowTexts({{"ICCBBAProdCode", "E0401"},
                              {"CorvProdCode", "RBCLEUKORED1"},
                              {"ProdDescription", "Red Blood Cells, Leukocytes Reduced"},
                              {"MfrCaution", "02"},
                              {"ProdLife", "42"},
                              {"ProdLifeUnit", "D"}});
    ASSERT_EQ(setProdInfo("", n1, v1), kOk);
    EXPECT_NE(stamp(current_), kOldStamp);
    std::string n, v;
    ASSERT_EQ(getProdInfo("", "E0401", &n, &v), kOk);
    EXPECT_EQ(getColumnValue("ProdDescription", n, v), "Red Blood Cells, Leukocytes Reduced");
    EXPECT_EQ(getColumnValue("ProdLife", n, v), "42");
    EXPECT_EQ(getColumnValue("ProdLifeUnit", n, v), "D");

    // A change sets every other column and keeps the two keys.
    setFileLiteralStamp(current_, "AltPCode", kOldStamp);
    auto [n2, v2] = rowTexts({{"ICCBBAProdCode", "E0401"},
                              {"CorvProdCode", "CHANGEDKEY00"},
                              {"ProdDescription", "Changed"},
                              {"ProdLife", "35"},
                              {"ProdLifeUnit", ""}});
    // The row exists, so the given columns are overwritten while CorvProdCode keeps its first
    // value despite the new one sent.
    ASSERT_EQ(setProdInfo("", n2, v2), kOk);
    EXPECT_NE(stamp(current_), kOldStamp);
    ASSERT_EQ(getProdInfo("", "E0401", &n, &v), kOk);
    EXPECT_EQ(getColumnValue("CorvProdCode", n, v), "RBCLEUKORED1");
    EXPECT_EQ(getColumnValue("ProdDescription", n, v), "Changed");
    EXPECT_EQ(getColumnValue("ProdLife", n, v), "35");
    // An empty value replaces the stored one with empty text.
    EXPECT_EQ(getColumnValue("ProdLifeUnit", n, v), "");
    EXPECT_EQ(getColumnValue("MfrCaution", n, v), "02");  // not given, kept
    // The search key is still RBCLEUKORED1, so an RBC search finds the row.
    EXPECT_THAT(search("", 1, "RBC?????????", "RBC?????????"), ElementsAre("E0401"));

    // Older layout: AltPCode of "Data/Old/" only, PCode untouched.
    setFileLiteralStamp(older_, "AltPCode", kOldStamp);
    auto [n3, v3] = rowTexts({{"ICCBBAProdCode", "E0402"}, {"CorvProdCode", "OLD"}, {"NotUSA", "T"}});
    // The row goes into Data/Old/AltPCode only, so Data/ does not find it.
    ASSERT_EQ(setProdInfo("old\\", n3, v3), kOk);
    EXPECT_NE(stamp(older_), kOldStamp);
    ASSERT_EQ(getProdInfo("Old", "E0402", &n, &v), kOk);
    EXPECT_EQ(getColumnValue("NotUSA", n, v), "T");
    EXPECT_EQ(getProdInfo("", "E0402", &n, &v), kProductCodeNotFound);
}

TEST_F(ProductLookup, RefusedSetsWriteNothing) {
    auto [n0, v0] = rowTexts({{"ICCBBAProdCode", "E0401"}, {"CorvProdCode", "KEY"}, {"ProdDescription", "Kept"}});
    ASSERT_EQ(setProdInfo("", n0, v0), kOk);
    setFileLiteralStamp(current_, "AltPCode", kOldStamp);
    struct Case {
        const char *what;
        std::string names, values;
        int result;
    };
    auto pairs = [](const Pairs &p) { return rowTexts(p); };
    auto [nLong, vLong] = pairs({{"ICCBBAProdCode", "E0401"}, {"ProdDescription", std::string(2040, 'x')}});
    auto [nLong2, vLong2] = pairs({{"ICCBBAProdCode", "E0402"}, {"AddAttributes", std::string(2100, 'x')}});
    auto [nBadCol, vBadCol] = pairs({{"ICCBBAProdCode", "E0401"}, {"ProdDescription", "New"}, {"NoSuchColumn", "1"}});
    auto [nBadNew, vBadNew] = pairs({{"ICCBBAProdCode", "E0402"}, {"NoSuchColumn", "1"}});
    // OtherInfo belongs to the older layout, so writing it into Data/ fails like an unknown
    // column.
    auto [nOld, vOld] = pairs({{"ICCBBAProdCode", "E0402"}, {"OtherInfo", "older layout only"}});
    const std::vector<Case> cases = {
        {"values longer than their buffer", nLong, vLong, kProductCodeWrite},
        {"a new row longer than its buffer", nLong2, vLong2, kProductCodeWrite},
        {"unknown column in a change", nBadCol, vBadCol, kProductCodeWrite},
        {"unknown column in an add", nBadNew, vBadNew, kProductCodeWrite},
        {"older layout's column", nOld, vOld, kProductCodeWrite},
        {"a value missing", "\"ICCBBAProdCode\",\"ProdDescription\"", "\"E0401\"", kProductCodeWrite},
        {"code of 4", "\"ICCBBAProdCode\"", "\"E040\"", kProductCodeLength},
        {"no code", "\"ProdDescription\"", "\"x\"", kProductCodeLength},
    };
    // A names list longer than its values fails as a write error, while a four-character code or
    // no code is caught as kProductCodeLength; no case changes the stamp.
    for (const Case &c : cases) {
        EXPECT_EQ(setProdInfo("", c.names, c.values), c.result) << c.what;
        EXPECT_EQ(stamp(current_), kOldStamp) << c.what;
    }
    std::string n, v;
    ASSERT_EQ(getProdInfo("", "E0401", &n, &v), kOk);
    // The change with an unknown column wrote none of its columns, and no add created E0402.
    EXPECT_EQ(getColumnValue("ProdDescription", n, v), "Kept");
    EXPECT_EQ(getProdInfo("", "E0402", &n, &v), kProductCodeNotFound);
}

TEST_F(ProductLookup, RemoveDeletesFromAltPCodeOnly) {
    addCodes(older_, "AltPCode", {"E0401"});
    addCodes(older_, "PCode", {"E0401", "E0402"});
    setFileLiteralStamp(older_, "AltPCode", kOldStamp);
    // E0402 exists only in PCode, which removeProdInfo leaves alone, so it reports no match and
    // keeps the stamp.
    EXPECT_EQ(removeProdInfo("Old", "E0402"), kNoKeyMatch);  // PCode is never changed
    EXPECT_EQ(stamp(older_), kOldStamp);
    ASSERT_EQ(removeProdInfo("Old/", "E0401"), kOk);
    EXPECT_NE(stamp(older_), kOldStamp);
    std::string n, v;
    // Removing E0401 from AltPCode uncovers the PCode row, which getProdInfo now returns.
    ASSERT_EQ(getProdInfo("Old", "E0401", &n, &v), kOk);  // PCode's row is still there
    EXPECT_EQ(getColumnValue("ProdDescription", n, v), "PCode E0401");
    setFileLiteralStamp(older_, "AltPCode", kOldStamp);
    EXPECT_EQ(removeProdInfo("Old", "E0401"), kNoKeyMatch);
    EXPECT_EQ(stamp(older_), kOldStamp);
}

// A row another writer holds locked can be neither changed nor removed,
// and both say so.
TEST_F(ProductLookup, LockedRowIsReportedAsNotWritten) {
    addCodes(current_, "AltPCode", {"E0401"});
    setFileLiteralStamp(current_, "AltPCode", kOldStamp);
    int h = PliSAM_TableOpen(current_, "AltPCode");
    ASSERT_GT(h, 0);
    // Finds E0401 through the ICCBBA_Code index and reads it with a lock that this handle keeps
    // until TableClose.
    PliSAM_UseIndex(h, "ICCBBA_Code");
    PliSAM_NewRow(h);
    PliSAM_SetColumn(h, "ICCBBAProdCode", "E0401");
    ASSERT_EQ(PliSAM_FindEqual(h), 0);
    ASSERT_EQ(PliSAM_RowReadWithLock(h), PL_NOERROR);
    // Both the remove and the set meet the lock, report kProductCodeWrite and leave the row and
    // stamp as they were.
    EXPECT_EQ(removeProdInfo("", "E0401"), kProductCodeWrite);
    auto [sn, sv] = rowTexts({{"ICCBBAProdCode", "E0401"}, {"ProdDescription", "x"}});
    EXPECT_EQ(setProdInfo("", sn, sv), kProductCodeWrite);
    EXPECT_EQ(stamp(current_), kOldStamp);
    PliSAM_TableClose(h);
    std::string n, v;
    // With the handle closed the row reads as before and can be removed.
    ASSERT_EQ(getProdInfo("", "E0401", &n, &v), kOk);
    EXPECT_EQ(getColumnValue("ProdDescription", n, v), "AltPCode E0401");
    EXPECT_EQ(removeProdInfo("", "E0401"), kOk);
}

}  // namespace
}  // namespace cv
