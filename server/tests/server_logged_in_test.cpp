// The library's table of logged-in users holds 256 users.  The 257th log-in
// with a right password is told the table is full -- not that its log-in
// failed -- and is no failed guess to the log-in slow-down; a place freed by
// a log-out or a session's time-out is there for it at once.
//
// A program of its own: its data folder's table starts empty.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/print_server_fixture.h"
#include "testsupport/wait.h"

using namespace cv::server;
using namespace cv::server::testing;

namespace {

// Any failed guess counted would make the third attempt wait beyond the
// longest wait: it would be answered "log in failed" unchecked.
class SlowDownEnvironment : public ::testing::Environment {
public:
    void SetUp() override { LibraryEnvironment::extraConf["LogInFailDelayMs"] = "60000"; }
};
::testing::Environment *const kSlowDown = ::testing::AddGlobalTestEnvironment(new SlowDownEnvironment);
::testing::Environment *const kLibrary = ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);

constexpr int kPlaces = 256;
const std::string kPassword = "Place2log";

std::string userId(int i) { return "PLACE" + std::to_string(1000 + i); }
// Each user works at a workstation of its own.
std::string addressOf(int i) { return "127.1." + std::to_string(i / 200) + "." + std::to_string(i % 200 + 1); }

std::string logInRequest(const std::string &user, const std::string &password) {
    return "LGI,\"" + user + "\",\"" + password + "\"";
}

// One request on a connection of its own from `from`.
std::string askFrom(int port, const std::string &from, const std::string &user, const std::string &request) {
    WireClient c;
    c.sourceAddress = from;
    if (!c.connect(port)) return "<no connection: " + c.refusal + ">";
    return c.request(user, request);
}

// Runs one(i) for i in [0, n) on a few threads.
template <class One>
void inParallel(int n, One one) {
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&] {
            for (int i; (i = next++) < n;) one(i);
        });
    for (auto &t : threads) t.join();
}

using LoggedInTableTest = ServerTest;

TEST_F(LoggedInTableTest, The257thLogInIsToldTheTableIsFullUntilAPlaceIsFree) {
#if defined(__SANITIZE_ADDRESS__)
    // Over 500 password key derivations, several times slower under the
    // sanitizers; the other server tests take the same roads there.
    GTEST_SKIP() << "left to the build without sanitizers";
#endif
    ASSERT_EQ(logIn(kAdmin, kAdminPassword), "ACK");  // place 1
    const int users = kPlaces + 1;  // PLACE1000 .. PLACE1256
    const std::string rights(kRightsLength, '1');
    std::atomic<int> added{0};
    inParallel(users, [&](int i) {
        const std::string reply = ask(kAdmin, "UAD,\"" + userId(i) + "\",\"" + kPassword +
                                                  "\",\"Place\",\"Holder\",\"\",\"\",\"1\",\"" + rights + "\"");
        if (reply == "ACK") ++added;
    });
    ASSERT_EQ(added.load(), users);

    // Places 2 to 256.
    const int fill = kPlaces - 1;
    std::atomic<int> in{0};
    inParallel(fill, [&](int i) {
        if (askFrom(port, addressOf(i), userId(i), logInRequest(userId(i), kPassword)) == "ACK") ++in;
    });
    ASSERT_EQ(in.load(), fill);
    const int late = fill, timedOut = fill - 1;
    const std::string full =
        "ERR,\"148\",\"Maximum users logged on: every place is taken; log in again once a user has logged out\"";
    EXPECT_EQ(askFrom(port, addressOf(late), userId(late), logInRequest(userId(late), kPassword)), full);

    // A session found timed out (here by a request that comes an hour and
    // more after its last) gives its place up with the server's next
    // request.
    const auto later = std::chrono::steady_clock::now() + std::chrono::seconds(
                                                               dispatcher->settings().sessionTimeoutSeconds + 1);
    EXPECT_FALSE(dispatcher->sessions().active(userId(timedOut), addressOf(timedOut), later));
    EXPECT_EQ(askFrom(port, addressOf(late), userId(late), logInRequest(userId(late), kPassword)), "ACK");

    // Full again: the next one is told so however often it tries, and a
    // wrong password is still "log in failed".
    const int next = late + 1;
    for (int attempt = 0; attempt < 3; ++attempt)
        EXPECT_EQ(askFrom(port, addressOf(next), userId(next), logInRequest(userId(next), kPassword)), full)
            << "attempt " << attempt;
    EXPECT_EQ(askFrom(port, addressOf(next), userId(next), logInRequest(userId(next), "Wrong1234")),
              "ERR,\"703\",\"Log in failed\"");
    EXPECT_EQ(askFrom(port, addressOf(next), userId(next), "PSS"), "ERR,\"824\",\"User not logged in\"");

    // A log-out frees a place at once.
    ASSERT_EQ(askFrom(port, addressOf(0), userId(0), "LGO,\"\""), "ACK");
    EXPECT_EQ(askFrom(port, addressOf(next), userId(next), logInRequest(userId(next), kPassword)), "ACK");
    EXPECT_EQ(askFrom(port, addressOf(0), userId(0), logInRequest(userId(0), kPassword)), full);
}

}  // namespace
