/*
 * Tests the monthly log exports. Before CVOpen, every one of them answers 99. Once the fixture has
 * opened the library with the clock fixed at the last second of March 2024, writes go to
 * Log/Log2024_03.dat and its .idx. CVLogCheck counts the records of a month, and CVLogRead returns
 * one record by its 1-based number, with the user right-aligned in 10 characters, the code in 4
 * and the text cut to 4096. Stamped writes are filed by the month of their own stamp.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "library/interface/public/CorvantaLIB.h"
#include "testsupport/open_library_fixture.h"
#include "library/storage/global_state.h"
#include "platform/clock.h"

namespace {

namespace fs = std::filesystem;

TEST(LogExports, GatedBeforeOpen) {
    ASSERT_EQ(CVClose(), 0);
    uint32_t count = 7;
    char user[12], date[12], time[10], code[6], text[4097];
    EXPECT_EQ(CVLogWrite("u", "1", "t"), 99);
    EXPECT_EQ(CVLogWriteWithin("u", "1", "t", 0), 99);
    EXPECT_EQ(CVLogCanWrite(0), 99);
    EXPECT_EQ(CVLogWriteStampedWithin("u", "1", "t", "2024/03/31|23:59:59", 0), 99);
    EXPECT_EQ(CVLogCheck("202403", &count), 99);
    EXPECT_EQ(CVLogRead("202403", 1, user, date, time, code, text), 99);
}

class LogExportsOpen : public OpenLibraryTest {
protected:
    void SetUp() override {
        OpenLibraryTest::SetUp();
        // The last second of March checks that a write lands in that month, whose date and time
        // read back exactly.
        cv::setClockForTesting([] { return cv::LocalTime{2024, 3, 31, 23, 59, 59, 0, 0}; });
    }
    void TearDown() override {
        cv::setClockForTesting(nullptr);
        OpenLibraryTest::TearDown();
    }
    std::string scope_;
};

TEST_F(LogExportsOpen, WriteCheckRead) {
    uint32_t count = 7;
    char user[12], date[12], time[10], code[6];
    static char text[4097];
    // A month with no log answers 41 and sets the count to 0.
    EXPECT_EQ(CVLogCheck("202403", &count), 41);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(CVLogRead("202403", 1, user, date, time, code, text), 41);
    // The 12-character user reads back cut to 10, and the code "7" reads back right-aligned in
    // four characters.
    ASSERT_EQ(CVLogWrite("ABCDEFGHIJKL", "7", "printed"), 0);
    // The 5000-character text reads back as its first 4096 characters.
    ASSERT_EQ(CVLogWrite("bob", "12", std::string(5000, 'z').c_str()), 0);
    EXPECT_TRUE(fs::exists(dir_ / "Log" / "Log2024_03.dat"));
    EXPECT_TRUE(fs::exists(dir_ / "Log" / "Log2024_03.idx"));
    ASSERT_EQ(CVLogCheck("202403", &count), 0);
    EXPECT_EQ(count, 2u);
    ASSERT_EQ(CVLogRead("202403", 1, user, date, time, code, text), 0);
    EXPECT_STREQ(user, "ABCDEFGHIJ");
    EXPECT_STREQ(date, "2024/03/31");
    EXPECT_STREQ(time, "23:59:59");
    EXPECT_STREQ(code, "   7");
    EXPECT_STREQ(text, "printed");
    ASSERT_EQ(CVLogRead("202403", 2, user, date, time, code, text), 0);
    EXPECT_STREQ(user, "       bob");
    EXPECT_EQ(std::string(text), std::string(4096, 'z'));
    // Record 0 answers 63 and a record past the count answers 55.
    EXPECT_EQ(CVLogRead("202403", 0, user, date, time, code, text), 63);
    EXPECT_EQ(CVLogRead("202403", 3, user, date, time, code, text), 55);
    // A month given as a path finds no log, so nothing outside the Log folder is read.
    EXPECT_EQ(CVLogRead("../Config", 1, user, date, time, code, text), 41);
    EXPECT_EQ(CVLogCheck("", &count), 0) << "the current month";
    EXPECT_EQ(count, 2u);
}

// A check makes the month as its first write would, and writes no record;
// a write with a wait of its own writes as CVLogWrite does.
TEST_F(LogExportsOpen, ACheckAndAWriteWithin) {
    uint32_t count = 7;
    char user[12], date[12], time[10], code[6];
    static char text[4097];
    // A wait of 0 answers 0 at once; the check then finds the month empty rather than missing.
    ASSERT_EQ(CVLogCanWrite(0), 0);
    ASSERT_EQ(CVLogCheck("202403", &count), 0);
    EXPECT_EQ(count, 0u);
    ASSERT_EQ(CVLogWriteWithin("bob", "9", "within", 0), 0);
    // A wait of -1 also answers 0 when the log is free.
    ASSERT_EQ(CVLogCanWrite(-1), 0);
    ASSERT_EQ(CVLogCheck("202403", &count), 0);
    EXPECT_EQ(count, 1u);
    ASSERT_EQ(CVLogRead("202403", 1, user, date, time, code, text), 0);
    EXPECT_STREQ(user, "       bob");
    EXPECT_STREQ(text, "within");
}

// A stamped write lands in its stamp's month with its stamp, whatever the
// clock says; a stamp of another form writes nothing.
TEST_F(LogExportsOpen, AStampedWriteKeepsItsStamp) {
    const struct {
        const char *stamp;
        uint16_t rc;
        const char *month;  // where it lands
    } cases[] = {
        {"2024/02/29|08:15:02", 0, "202402"},
        {"2024/03/01|00:00:00", 0, "202403"},
        {"2024-03-01 00:00:00", 62, nullptr},
        {"2024/03/01", 62, nullptr},
        {"", 62, nullptr},
        {nullptr, 62, nullptr},
    };
    for (const auto &c : cases) {
        const std::string what = c.stamp ? c.stamp : "(null)";
        uint32_t before = 0;
        // The count is taken first, since earlier cases may already have written to the same
        // month.
        if (c.month) CVLogCheck(c.month, &before);
        ASSERT_EQ(CVLogWriteStampedWithin("bob", "9", "kept", c.stamp, 0), c.rc) << what;
        if (!c.month) continue;
        uint32_t count = 0;
        ASSERT_EQ(CVLogCheck(c.month, &count), 0) << what;
        ASSERT_EQ(count, before + 1) << what;
        char user[12], date[12], time[10], code[6];
        static char text[4097];
        ASSERT_EQ(CVLogRead(c.month, count, user, date, time, code, text), 0) << what;
        // The date and the time joined with "|" must rebuild the stamp exactly.
        EXPECT_EQ(std::string(date) + "|" + time, c.stamp) << what;
        EXPECT_STREQ(text, "kept") << what;
    }
    uint32_t count = 7;
    // March holds only the 00:00:00 record; the February 29 record went to 202402.
    EXPECT_EQ(CVLogCheck("202403", &count), 0);
    EXPECT_EQ(count, 1u) << "only the stamp of March went to March";
}

}  // namespace
