// Tables the exports keep open between calls follow what another process
// does to them: changed rows, a drop, a table made anew (emptied, or with
// another definition).
#include <gtest/gtest.h>

#include <cstring>

#include "library/interface/public/CorvantaLIB.h"
#include "testsupport/open_library_fixture.h"

namespace {

class KeptTables : public OpenLibraryTest {
protected:
    static uint16_t put(uint16_t (*fn)(const char *, const char *const *, const char *const *, int32_t),
                        const char *code, const char *txt) {
        const char *n[] = {"Code", "Txt"}, *v[] = {code, txt};
        return fn("Kept", n, v, 2);
    }
    uint16_t find(const char *code) {
        std::strcpy(names_, "\"Code\"");
        std::snprintf(values_, sizeof values_, "\"%s\"", code);
        int32_t count = 1;
        return CVRowFindEQ("Kept", names_, values_, &count);
    }
    char names_[4097], values_[4097];
};

TEST_F(KeptTables, FollowChangesDropsAndNewTablesOfAnotherProcess) {
    ASSERT_EQ(CVTableCreate("Kept", "Kept:|Code,C,4,|Txt,C,8;|CodeIdx: Code;"), 0);
    ASSERT_EQ(put(CVRowAdd, "a", "one"), 0);
    ASSERT_EQ(find("a"), 0);

    elsewhere([] { return put(CVRowChange, "a", "two") == 0 && put(CVRowAdd, "b", "bee") == 0; });
    ASSERT_EQ(find("a"), 0);
    EXPECT_STREQ(values_, "\"a\",\"two\"");
    ASSERT_EQ(find("b"), 0);
    EXPECT_STREQ(values_, "\"b\",\"bee\"");

    // Emptied: dropped and made again with the same definition.
    elsewhere([] { return CVTableDrop("Kept") == 0 && CVTableCreate("Kept", "Kept:|Code,C,4,|Txt,C,8;|CodeIdx: Code;") == 0; });
    EXPECT_EQ(find("a"), 211);
    EXPECT_EQ(put(CVRowAdd, "c", "sea"), 0);

    // Made anew with another layout.
    elsewhere([] {
        const char *n[] = {"Code", "Txt", "More"}, *v[] = {"a", "new", "x"};
        return CVTableDrop("Kept") == 0 &&
               CVTableCreate("Kept", "Kept:|Code,C,4,|Txt,C,8,|More,C,3;|CodeIdx: Code;") == 0 &&
               CVRowAdd("Kept", n, v, 3) == 0;
    });
    ASSERT_EQ(find("a"), 0);
    EXPECT_STREQ(names_, "\"Code\",\"Txt\",\"More\"");
    EXPECT_STREQ(values_, "\"a\",\"new\",\"x\"");
    EXPECT_EQ(find("c"), 211);

    // Dropped: no table any more.
    elsewhere([] { return CVTableDrop("Kept") == 0; });
    EXPECT_EQ(find("a"), 171);
    EXPECT_EQ(put(CVRowAdd, "d", "dee"), 171);
}

TEST_F(KeptTables, MoreTablesThanSlotsStillOpen) {
    // More tables than the engine has slots, each used in turn and again.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 30; ++i) {
            std::string t = "Many" + std::to_string(i);
            if (round == 0) {
                ASSERT_EQ(CVTableCreate(t.c_str(), (t + ":|Code,C,4;|CodeIdx: Code;").c_str()), 0);
            }
            const char *n[] = {"Code"};
            std::string c = std::to_string(round);
            const char *v[] = {c.c_str()};
            ASSERT_EQ(CVRowAdd(t.c_str(), n, v, 1), 0) << t;
        }
}

}  // namespace
