/*
 * Runs an LpdReceiver on its own thread over a fresh temporary folder and talks raw LPD to it
 * through Peer sockets. The tests check that each data file becomes a numbered job file with its
 * exact bytes, and that wrong queues, unknown subcommands and oversized counts are answered with 1
 * and produce no job.
 */
#include "tools/demoprinter/lpd_receiver.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "platform/paths.h"
#include "testsupport/wait.h"

namespace cv::demo {
namespace {

class Peer {
public:
    explicit Peer(int port) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = connect(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    }
    ~Peer() { close(fd_); }
    bool connected() const { return connected_; }
    // Sends bytes and returns the one-byte answer (-1 when none).
    int say(const std::string &bytes) {
        send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        char c;
        // Blocks until the receiver sends its one-byte answer or closes the connection.
        return recv(fd_, &c, 1, 0) == 1 ? c : -1;
    }

private:
    int fd_;
    bool connected_;
};

class LpdReceiverTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/cvdemoXXXXXX";
        dir_ = mkdtemp(tmpl);
        ReceiverOptions opt;
        opt.folder = dir_ + "/Printed";
        opt.idleTimeoutMs = cv::test::kGenerousWaitMs;  // the test's peers never idle on purpose
        rx_ = std::make_unique<LpdReceiver>(opt);
        std::string error;
        ASSERT_TRUE(rx_->start(&error)) << error;
        thread_ = std::thread([this] { rx_->run(); });
    }
    void TearDown() override {
        // stop() ends run() within one 200 ms poll, so the join returns.
        rx_->stop();
        thread_.join();
        std::filesystem::remove_all(dir_);
    }
    std::string dir_;
    std::unique_ptr<LpdReceiver> rx_;
    std::thread thread_;
};

TEST_F(LpdReceiverTest, KeepsEachDataFileAsAJob) {
    const std::string data = "^XA^FO10,10^FDA+^FS^XZ\r\n\f";
    for (int job = 1; job <= 2; ++job) {
        Peer p(rx_->port());
        ASSERT_TRUE(p.connected());
        EXPECT_EQ(p.say("\2CVPRINTER\n"), 0);
        // The control file only has to be read and acknowledged; no job file comes of it.
        std::string control = "Hlocalhost\nPcorvanta\nldfA001localhost\n";
        EXPECT_EQ(p.say("\2" + std::to_string(control.size()) + " cfA001localhost\n"), 0);
        // The trailing zero byte ends the body and is not kept, as the comparison with data below
        // shows.
        EXPECT_EQ(p.say(control + std::string(1, '\0')), 0);
        EXPECT_EQ(p.say("\3" + std::to_string(data.size()) + " dfA001localhost\n"), 0);
        EXPECT_EQ(p.say(data + std::string(1, '\0')), 0);
    }
    std::string got;
    ASSERT_TRUE(readFile(dir_ + "/Printed/job-0001.zpl", &got));
    EXPECT_EQ(got, data);
    // The second connection finds job-0001 already in the folder and so takes number 2.
    EXPECT_TRUE(fileExists(dir_ + "/Printed/job-0002.zpl"));
}

TEST_F(LpdReceiverTest, RefusesOtherQueuesAndBadSubcommands) {
    {
        Peer p(rx_->port());
        EXPECT_EQ(p.say("\2OTHER\n"), 1);
    }
    {
        Peer p(rx_->port());
        EXPECT_EQ(p.say("\2CVPRINTER\n"), 0);
        EXPECT_EQ(p.say("\5junk\n"), 1);
    }
    {
        Peer p(rx_->port());
        EXPECT_EQ(p.say("\2CVPRINTER\n"), 0);
        // 999999999 exceeds the default maxJobBytes of 16 << 20 = 16777216, so the count is
        // refused before any body is sent.
        EXPECT_EQ(p.say("\3999999999 dfA001x\n"), 1);  // larger than any job
    }
    EXPECT_EQ(rx_->jobsReceived(), 0);
}

}  // namespace
}  // namespace cv::demo
