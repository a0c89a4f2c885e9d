// Walking a table by read-next, as every list of the client does: find
// greater-or-equal, then read-next with the key of the row just returned.
// A table kept open carries on from where its last read stopped; that must
// answer, read by read, exactly what a fresh search answers, whatever
// changed in between and whoever changed it.  Each read of the walk is
// compared with a fresh search through a table handle of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "library/interface/public/CorvantaLIB.h"
#include "library/storage/check.h"
#include "library/storage/engine_table_access.h"
#include "library/storage/table.h"
#include "library/storage/tests/engine_test_util.h"
#include "testsupport/open_library_fixture.h"

namespace {

using cv::PL_ERROR;
using cv::PL_NOERROR;

const char *const kUnique = "Walk:|Code,C,4,|Txt,C,8;|CodeIdx: Code;";
const char *const kDups = "Walk:|Code,C,4,|Txt,C,8;|CodeIdx:[DUPS] Code;";
const std::vector<std::pair<std::string, std::string>> kOdd = {
    {"01", "t01"}, {"03", "t03"}, {"05", "t05"}, {"07", "t07"}, {"09", "t09"}};
const std::vector<std::pair<std::string, std::string>> kTwins = {
    {"01", "a"}, {"03", "b1"}, {"03", "b2"}, {"05", "c"}};

// What one read answers: its result and, when 0, the row's values text.
struct Answer {
    int code = 0;
    std::string values;
    bool operator==(const Answer &o) const { return code == o.code && (code != 0 || values == o.values); }
};
std::ostream &operator<<(std::ostream &os, const Answer &a) {
    return os << a.code << " " << (a.code == 0 ? a.values : "");
}

uint16_t exportRow(uint16_t (*fn)(const char *, const char *const *, const char *const *, int32_t),
                   const std::string &code, const std::string &txt) {
    const char *n[] = {"Code", "Txt"}, *v[] = {code.c_str(), txt.c_str()};
    return fn("Walk", n, v, 2);
}

uint16_t exportDelete(const std::string &code) {
    const char *n[] = {"Code"}, *v[] = {code.c_str()};
    return CVRowDelete("Walk", n, v, 1);
}

class ReadNext : public OpenLibraryTest {
public:
    std::string data() const { return (dir_ / "Data").string() + "/"; }

    // A find or read-next export on key, as a caller makes it.
    Answer viaExports(uint16_t (*fn)(const char *, char *, char *, int32_t *), const std::string &key) {
        char names[4097], values[4097];
        std::strcpy(names, "\"Code\"");
        std::snprintf(values, sizeof values, "\"%s\"", key.c_str());
        int32_t count = 1;
        Answer a;
        a.code = fn("Walk", names, values, &count);
        if (a.code == 0) a.values = values;
        return a;
    }

    // The same search made fresh, on a table handle opened for it alone:
    // greater-or-equal, then (next) one step on.
    Answer fresh(const std::string &key, bool next) {
        int h = cv::PliSAM_TableOpen(data(), "Walk");
        EXPECT_GT(h, 0);
        Answer a;
        cv::PliSAM_NewRow(h);
        cv::PliSAM_SetColumn(h, "Code", key);
        bool found = cv::PliSAM_FindGtrEqu(h) >= 0 && (!next || cv::PliSAM_FindNext(h) == 1);
        std::string names;
        if (!found) a.code = cv::PliSAM_GetLastError() == 0 ? 211 : cv::libraryCodeOf(cv::PliSAM_GetLastError());
        else if (cv::PliSAM_RowRead(h) != PL_NOERROR || cv::PliSAM_RowTexts(h, &names, &a.values) < 0)
            a.code = cv::libraryCodeOf(cv::PliSAM_GetLastError());
        cv::PliSAM_TableClose(h);
        return a;
    }

    // One read of the walk, checked against the fresh search; the key of
    // the row it returned becomes the walk's key.
    Answer step(bool next, const std::string &key) {
        Answer want = fresh(key, next);
        Answer got = viaExports(next ? CVRowReadNext : CVRowFindGE, key);
        EXPECT_EQ(got, want) << (next ? "read-next " : "find ") << key;
        if (got.code == 0) key_ = CVGetColumnValue("Code", "\"Code\",\"Txt\"", got.values.c_str());
        return got;
    }

    // Runs fn on a second table handle of this process.
    void otherHandle(const std::function<int(int)> &fn) {
        int h = cv::PliSAM_TableOpen(data(), "Walk");
        ASSERT_GT(h, 0);
        EXPECT_EQ(fn(h), PL_NOERROR) << cv::PliSAM_GetLastError();
        cv::PliSAM_TableClose(h);
    }
    static int lockRow(int h, const std::string &code) {
        if (cv::test::findRow(h, {{"Code", code}}) != 0) return PL_ERROR;
        return cv::PliSAM_RowReadWithLock(h);
    }

    std::string key_;
};

TEST_F(ReadNext, AnswersAsAFreshSearchWhateverChangedBetweenReads) {
    using Rows = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char *what;
        const char *definition;
        const Rows *rows;
        int readsBefore;  // reads before the change: the first by find, then read-next
        std::function<void(ReadNext &)> change;
        const char *key;       // the next read-next's key; nullptr: the row just returned
        const char *expected;  // its values, or nullptr for no row (211)
    };
    auto none = [](ReadNext &) {};
    const std::vector<Case> cases = {
        {"nothing changed", kUnique, &kOdd, 2, none, nullptr, "\"05\",\"t05\""},
        {"the key is not the row just returned", kUnique, &kOdd, 2, none, "05", "\"07\",\"t07\""},
        {"a search of another key moved the table on", kUnique, &kOdd, 2,
         [](ReadNext &t) { EXPECT_EQ(t.viaExports(CVRowFindEQ, "09").code, 0); }, nullptr, "\"05\",\"t05\""},
        {"the last row was returned", kUnique, &kOdd, 5, none, nullptr, nullptr},

        {"this handle adds a row after it", kUnique, &kOdd, 2,
         [](ReadNext &) { EXPECT_EQ(exportRow(CVRowAdd, "04", "new"), 0); }, nullptr, "\"04\",\"new\""},
        {"this handle deletes the row just returned", kUnique, &kOdd, 2,
         [](ReadNext &) { EXPECT_EQ(exportDelete("03"), 0); }, nullptr, "\"07\",\"t07\""},
        {"this handle deletes the next row", kUnique, &kOdd, 2,
         [](ReadNext &) { EXPECT_EQ(exportDelete("05"), 0); }, nullptr, "\"07\",\"t07\""},
        {"this handle changes the next row", kUnique, &kOdd, 2,
         [](ReadNext &) { EXPECT_EQ(exportRow(CVRowChange, "05", "chg"), 0); }, nullptr, "\"05\",\"chg\""},

        {"another handle adds a row after it", kUnique, &kOdd, 2,
         [](ReadNext &t) { t.otherHandle([](int h) { return cv::test::addRow(h, {{"Code", "04"}, {"Txt", "new"}}); }); },
         nullptr, "\"04\",\"new\""},
        {"another handle deletes the row just returned", kUnique, &kOdd, 2,
         [](ReadNext &t) {
             t.otherHandle([](int h) { return lockRow(h, "03") == PL_NOERROR ? cv::PliSAM_RowDelete(h) : PL_ERROR; });
         },
         nullptr, "\"07\",\"t07\""},
        {"another handle deletes the next row", kUnique, &kOdd, 2,
         [](ReadNext &t) {
             t.otherHandle([](int h) { return lockRow(h, "05") == PL_NOERROR ? cv::PliSAM_RowDelete(h) : PL_ERROR; });
         },
         nullptr, "\"07\",\"t07\""},
        {"another handle updates the next row in place", kUnique, &kOdd, 2,
         [](ReadNext &t) {
             t.otherHandle([](int h) {
                 if (lockRow(h, "05") != PL_NOERROR || cv::PliSAM_SetColumn(h, "Txt", "upd") != PL_NOERROR) return PL_ERROR;
                 return cv::PliSAM_RowUpdate(h);
             });
         },
         nullptr, "\"05\",\"upd\""},

        {"another process adds a row after it", kUnique, &kOdd, 2,
         [](ReadNext &) { elsewhere([] { return exportRow(CVRowAdd, "04", "new") == 0; }); }, nullptr, "\"04\",\"new\""},
        {"another process deletes the row just returned", kUnique, &kOdd, 2,
         [](ReadNext &) { elsewhere([] { return exportDelete("03") == 0; }); }, nullptr, "\"07\",\"t07\""},
        {"another process changes the next row", kUnique, &kOdd, 2,
         [](ReadNext &) { elsewhere([] { return exportRow(CVRowChange, "05", "chg") == 0; }); }, nullptr,
         "\"05\",\"chg\""},
        {"another process adds a row after the last", kUnique, &kOdd, 5,
         [](ReadNext &) { elsewhere([] { return exportRow(CVRowAdd, "11", "new") == 0; }); }, nullptr,
         "\"11\",\"new\""},
        {"another process rebuilds the indexes", kUnique, &kOdd, 2,
         [](ReadNext &t) {
             std::string dir = t.data();
             elsewhere([&] { return cv::rebuildTable(dir, "Walk") == PL_NOERROR; });
         },
         nullptr, "\"05\",\"t05\""},
        // Its first index is now on the text: the key names no column of it,
        // so every search starts at the lowest text.
        {"another process makes the table anew with another first index", kUnique, &kOdd, 2,
         [](ReadNext &) {
             elsewhere([] {
                 return CVTableDrop("Walk") == 0 && CVTableCreate("Walk", "Walk:|Code,C,4,|Txt,C,8;|TxtIdx: Txt;") == 0 &&
                        exportRow(CVRowAdd, "01", "z") == 0 && exportRow(CVRowAdd, "03", "y") == 0 &&
                        exportRow(CVRowAdd, "05", "x") == 0;
             });
         },
         nullptr, "\"03\",\"y\""},

        // Equal keys: a search lands on the first row of a key, so read-next
        // from the second of two returns that second row again.
        {"equal keys, from the first of two", kDups, &kTwins, 2, none, nullptr, "\"03\",\"b2\""},
        {"equal keys, from the second of two", kDups, &kTwins, 3, none, nullptr, "\"03\",\"b2\""},
        {"equal keys, another process deletes the first of two", kDups, &kTwins, 2,
         [](ReadNext &) { elsewhere([] { return exportDelete("03") == 0; }); }, nullptr, "\"05\",\"c\""},
        {"equal keys, this handle adds a third", kDups, &kTwins, 2,
         [](ReadNext &) { EXPECT_EQ(exportRow(CVRowAdd, "03", "b3"), 0); }, nullptr, "\"03\",\"b2\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(CVTableCreate("Walk", c.definition), 0);
        for (auto &[code, txt] : *c.rows) ASSERT_EQ(exportRow(CVRowAdd, code, txt), 0);
        key_ = "00";
        for (int i = 0; i < c.readsBefore; ++i) ASSERT_EQ(step(i > 0, key_).code, 0);
        c.change(*this);
        Answer got = step(true, c.key ? c.key : key_);
        EXPECT_EQ(got, (Answer{c.expected ? 0 : 211, c.expected ? c.expected : ""}));
        // And on to the end (a walk over equal keys stops nowhere).
        for (int i = 0; i < 8 && got.code == 0; ++i) got = step(true, key_);
        EXPECT_EQ(CVTableDrop("Walk"), 0);
    }
}

}  // namespace
