// The wait hooks: the library calls them around exactly the waits that
// touch none of its shared state -- a job's transport to its printer and a
// log-in's password key -- and around nothing else.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/interface/public/CorvantaLIB.h"
#include "platform/server_conf.h"
#include "testsupport/loopback.h"
#include "testsupport/open_library_fixture.h"

namespace {

// Every hook call, in order, as one string each; it is cleared per case and compared whole, so an
// extra, missing or reordered call fails.
std::vector<std::string> gCalls;

int32_t enter(const char *resource, void *context) {
    // The context check shows the library passes back the pointer given when the hooks were set.
    gCalls.push_back(std::string("enter ") + resource + (context == &gCalls ? "" : " (wrong context)"));
    // Returning -1 lets each wait go ahead; the printer job then fails at the closed port, as the
    // result test shows.
    return -1;
}
void leave(const char *resource, void *context) {
    gCalls.push_back(std::string("leave ") + resource + (context == &gCalls ? "" : " (wrong context)"));
}

class WaitHooks : public OpenLibraryTest {
protected:
    // The printer's port, where nothing listens while the test runs.
    const cv::test::PortReservation closedPort_;
    void SetUp() override {
        OpenLibraryTest::SetUp();
        gCalls.clear();
        // Value-initialised so the other fields are zero; this user makes runAll's first log-in
        // succeed and its second fail on the password.
        UserRecStruct u{};
        std::strcpy(u.UserID, "HOOKS");
        std::strcpy(u.Paswrd, "Hooks123");
        std::strcpy(u.SecLevel, "1");
        ASSERT_EQ(CVUserAdd(u), 0);
        // Port 1: a Zebra printer at a loopback address where nothing listens.
        cv::ServerConf conf;
        // Nothing listens on the reserved port, so the connect fails each time; the 500 ms connect
        // timeout bounds how long that takes.
        conf.set("LPDPort", std::to_string(closedPort_.port()));
        conf.set("LPDConnectTimeoutMs", "500");
        cv::setServerConf(conf);
        PortStruct p{};
        p.PortNmbr = 1;
        std::strcpy(p.PortIntr, "127.0.0.1");
        p.Prtr = 3;
        p.FormCode = 2;
        ASSERT_EQ(CVSetPort(p), 0);
    }
    void TearDown() override {
        // Clears all three hooks so no later test calls into this file's functions or gCalls.
        CVSetWaitHooks(nullptr, nullptr, nullptr);
        CVSetAnswerWaitHook(nullptr, nullptr);
        CVSetWaitResultHook(nullptr, nullptr);
        cv::setServerConf(cv::ServerConf());
        OpenLibraryTest::TearDown();
    }
    // One pass over the calls checked: three log-ins (right password, wrong password, unknown
    // user), one print on port 1, and two file calls that should reach no hook.
    void runAll() {
        uint16_t level = 0;
        char rights[128];
        CVUserLogIn("HOOKS", "Hooks123", 10, &level, rights);
        CVUserLogIn("HOOKS", "wrong", 10, &level, rights);
        CVUserLogIn("NOBODY", "wrong", 10, &level, rights);
        ABOStruct abo{};
        abo.BloodType = 2;
        abo.DonationCode[0] = 'V';
        EXPECT_NE(CVPrintABO(&abo, 1, 1), 0) << "nothing listens at the printer";
        char stamp[19];
        CVGetFileDTS("Data", "AltPCode", stamp);
        std::vector<char> def(4097, 0);
        CVTableDefinition("AltPCode", def.data());
    }
};

TEST_F(WaitHooks, AroundKeyDerivationsAndPrinterWaitsOnly) {
    CVSetWaitHooks(enter, leave, &gCalls);
    runAll();
    // Each log-in's key wait, the unknown user's included, is entered with an empty resource; the
    // print's is named by the printer's address.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"enter ", "leave ", "enter ", "leave ", "enter ", "leave ",
                                                 "enter 127.0.0.1", "leave 127.0.0.1"}));
}

// The wait for a printer's answer to a job's data is asked for right after
// enter has bounded a printer's waits, and only then.
int32_t gPrinterBound = -1;
int32_t boundedEnter(const char *resource, void *context) {
    enter(resource, context);
    // Only the printer's wait, the one with a nonempty resource, gets the case's bound; the key
    // waits stay at -1.
    return *resource ? gPrinterBound : -1;
}
int32_t answerWait(const char *resource, void *context) {
    gCalls.push_back(std::string("answer ") + resource + (context == &gCalls ? "" : " (wrong context)"));
    // A positive answer wait; it only shows up in the calls when the printer's bound is positive
    // too.
    return 2000;
}

TEST_F(WaitHooks, TheAnswerWaitIsAskedOnlyOnceAPrinterWaitIsBounded) {
    const std::vector<std::string> keys = {"enter ", "leave ", "enter ", "leave ", "enter ", "leave "};
    struct Case {
        int32_t bound;
        std::vector<std::string> printer;
    } cases[] = {
        {-1, {"enter 127.0.0.1", "leave 127.0.0.1"}},
        {0, {"enter 127.0.0.1", "leave 127.0.0.1"}},
        {400, {"enter 127.0.0.1", "answer 127.0.0.1", "leave 127.0.0.1"}},
    };
    CVSetWaitHooks(boundedEnter, leave, &gCalls);
    CVSetAnswerWaitHook(answerWait, &gCalls);
    // Bounds -1 and 0 give no answer call, and 400 gives one between enter and leave; the key
    // waits are the same in every case.
    for (const Case &c : cases) {
        gCalls.clear();
        gPrinterBound = c.bound;
        runAll();
        std::vector<std::string> expected = keys;
        expected.insert(expected.end(), c.printer.begin(), c.printer.end());
        EXPECT_EQ(gCalls, expected) << "bound " << c.bound;
    }
}

// A printer's wait tells how the job ended there, as the print function
// reports it, right before it is left; a key derivation's tells nothing.
void result(const char *resource, int32_t code, const char *text, void *context) {
    // One string per result call, with its code and text, so the expected list checks their values
    // too.
    gCalls.push_back(std::string("result ") + resource + " " + std::to_string(code) + " " + text +
                     (context == &gCalls ? "" : " (wrong context)"));
}

// With bound 0 the print settles with CV_PRINT_NO_TIME without connecting; with -1 it tries the
// closed port and fails with 104.
TEST_F(WaitHooks, APrintersWaitTellsTheJobsResultBeforeItIsLeft) {
    const std::vector<std::string> keys = {"enter ", "leave ", "enter ", "leave ", "enter ", "leave "};
    struct Case {
        int32_t bound;
        std::string result;
    } cases[] = {
        {-1, "result 127.0.0.1 104 LPD socket connect failed"},
        {0, "result 127.0.0.1 " + std::to_string(CV_PRINT_NO_TIME) + " Network printer communication failure"},
    };
    CVSetWaitHooks(boundedEnter, leave, &gCalls);
    CVSetWaitResultHook(result, &gCalls);
    for (const Case &c : cases) {
        gCalls.clear();
        gPrinterBound = c.bound;
        runAll();
        std::vector<std::string> expected = keys;
        // The result comes between the printer's enter and leave, and the key waits give none.
        expected.insert(expected.end(), {"enter 127.0.0.1", c.result, "leave 127.0.0.1"});
        EXPECT_EQ(gCalls, expected) << "bound " << c.bound;
    }
}

TEST_F(WaitHooks, NoneOrOnlyOneIsNeverCalled) {
    struct Case {
        const char *what;
        CVWaitEnter enter;
        CVWaitLeave leave;
    } cases[] = {{"none", nullptr, nullptr}, {"enter only", enter, nullptr}, {"leave only", nullptr, leave}};
    for (const Case &c : cases) {
        gCalls.clear();
        // Installing one hook, or none, turns both off: the list stays empty in every case.
        CVSetWaitHooks(c.enter, c.leave, &gCalls);
        runAll();
        EXPECT_TRUE(gCalls.empty()) << c.what;
    }
}

}  // namespace
