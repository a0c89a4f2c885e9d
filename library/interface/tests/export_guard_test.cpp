// No exception crosses the C interface: an export whose work throws returns
// the failure of its own family and leaves the cause in the event log.  The
// fault is real: this program's operator new refuses any allocation above a
// limit while armed, and each export is handed a text too large to copy.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "library/interface/public/CorvantaLIB.h"
#include "platform/event_log.h"
#include "testsupport/open_library_fixture.h"

namespace {

constexpr std::size_t kRefusedAbove = 16u << 20;
bool g_refuseLarge = false;

}  // namespace

void *operator new(std::size_t size) {
    if (g_refuseLarge && size > kRefusedAbove) throw std::bad_alloc();
    if (void *p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

namespace {

class ExportGuard : public OpenLibraryTest {
protected:
    void SetUp() override {
        OpenLibraryTest::SetUp();
        huge_.assign(kRefusedAbove * 2, 'x');
        cv::setEventSinkForTesting([this](const std::string &text) { events_.push_back(text); });
        g_refuseLarge = true;
    }
    void TearDown() override {
        g_refuseLarge = false;
        cv::setEventSinkForTesting(nullptr);
        OpenLibraryTest::TearDown();
    }
    std::string huge_;
    std::vector<std::string> events_;
};

TEST_F(ExportGuard, ResultCodesOfTheExportsOwnFamily) {
    struct Case {
        const char *name;
        std::function<long(const char *)> call;
        long failure;
    } cases[] = {
        {"CVTableCreate", [](const char *t) { return long{CVTableCreate("Big", t)}; }, 165},
        {"CVLogWrite", [](const char *t) { return long{CVLogWrite("USER", "C", t)}; }, 50},
        {"CVUserLogIn",
         [](const char *t) {
             uint16_t level = 0;
             char rights[128];
             return long{CVUserLogIn("USER", t, 10, &level, rights)};
         },
         144},
        {"CVSetFileLiteralDTS", [](const char *t) { return long{CVSetFileLiteralDTS(t, "A.tbl", "1")}; }, 223},
        {"CVFRBegin",
         [](const char *t) {
             int32_t handle = 0;
             char stamp[15];
             return long{CVFRBegin(t, &handle, stamp, 14)};
         },
         228},
        {"CVValidDINCode", [](const char *t) { return long{CVValidDINCode(t)}; }, 1},
        {"CVCRC32", [](const char *t) { return long{CVCRC32(t)}; }, 0},
        {"CVPrintExtFormat", [](const char *t) { return long{CVPrintExtFormat(t, 50.8, 50.8, 1, 1)}; }, 95},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        events_.clear();
        EXPECT_EQ(c.call(huge_.c_str()), c.failure);
        ASSERT_EQ(events_.size(), 1u);
        EXPECT_EQ(events_[0], std::string(c.name) + " failed: std::bad_alloc");
    }
}

TEST_F(ExportGuard, TextExportsGiveAnEmptyText) {
    EXPECT_STREQ(CVEncrypt("AB", huge_.c_str()), "");
    EXPECT_STREQ(CVDecrypt("AB", huge_.c_str()), "");
    ASSERT_EQ(events_.size(), 2u);
    EXPECT_EQ(events_[0], "CVEncrypt failed: std::bad_alloc");
    EXPECT_EQ(events_[1], "CVDecrypt failed: std::bad_alloc");
    // A column is read from the texts in place: however long they are,
    // nothing of their size is copied.
    g_refuseLarge = false;
    const std::string values = "\"" + huge_ + "\"";
    g_refuseLarge = true;
    EXPECT_EQ(std::string(CVGetColumnValue("Name", "\"Name\"", values.c_str())), std::string(2049, 'x'));
    EXPECT_EQ(events_.size(), 2u);
}

TEST_F(ExportGuard, ExportsWithoutResultStillReturn) {
    char out[513];
    CVGetStmts(out, out, huge_.c_str(), "");
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0], "CVGetStmts failed: std::bad_alloc");
}

// Without the fault the same calls work: the guard changes nothing else.
TEST_F(ExportGuard, NoFaultNoReport) {
    g_refuseLarge = false;
    EXPECT_EQ(CVCRC32("123456789"), 0xCBF43926u);
    EXPECT_STRNE(CVEncrypt("AB", "text"), "");
    EXPECT_TRUE(events_.empty());
}

}  // namespace
