// The LPD client against a real LPD server (LPRng) on loopback, and against
// a scripted peer for the answers a real server does not give.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "library/printing/dispatch.h"
#include "library/printing/lpd.h"
#include "platform/event_log.h"
#include "testsupport/loopback.h"
#include "testsupport/lpd_peer.h"
#include "testsupport/lpd_queue.h"
#include "testsupport/test_dirs.h"
#include "testsupport/wait.h"

namespace cv {
namespace {

using namespace std::chrono_literals;

// An answer is waited for as long as a busy machine could ever need; a peer
// that stays silent on purpose costs the wait in full, so those are short.
// Connecting to a loopback port that listens or refuses takes no waiting.
constexpr int kSilentMs = 300;

// The job numbers' lock file of this program, in a folder of its own
// (mkdtemp) that no other account can have made first.
const std::string &jobLockFile() {
    static const testing::TempDir folder;
    static const std::string file = folder.path() + "/job.lck";
    return file;
}

LpdSettings testSettings(int port, int ackMs = test::kGenerousWaitMs) {
    LpdSettings s;
    s.port = port;
    s.connectTimeoutMs = 500;
    s.ackTimeoutMs = ackMs;
    s.jobLockFile = jobLockFile();
    return s;
}

// ---- the real server -------------------------------------------------------

TEST(LpdRealServer, JobsArriveWhole) {
    test::LpdPeer lpd;
    ASSERT_TRUE(lpd.started());
    LpdSettings s = testSettings(lpd.port);
    s.connectTimeoutMs = test::kGenerousWaitMs;
    const std::string zebra = "^XA^JZN^LH1,1^FS\n^FO36,48^A0,24,38^FDAB^FS^PQ1^FS^XZ";
    const std::string sato = "\x1b" "A\x1b" "A3H1V1\x1b%2\x1bH1524\x1bV595\x1b$=4\xF8" "C\x1bQ1\x1bZ\x03";
    ASSERT_EQ(LPD_Print("127.0.0.1", zebra, s), kLpdOk);
    std::string want = zebra + "\r\n\f";
    EXPECT_EQ(lpd.output("CVPRINTER", want.size()), want);
    ASSERT_EQ(LPD_Print("127.0.0.1", sato, s), kLpdOk);
    want += sato + "\r\n\f";
    EXPECT_EQ(lpd.output("CVPRINTER", want.size()), want);
}

TEST(LpdRealServer, AFullQueueRefusesTheJobAndSaysWhy) {
    // A queue that cannot write its jobs out (its output is a pipe nobody
    // reads) keeps every job it takes.  LPRng holds 1,000; the job numbers
    // wrap from 999 to 001 on the way there without a refusal, since the
    // queue numbers a job anew when it already holds its number.
    test::LpdPeer lpd;
    ASSERT_TRUE(lpd.started());
    ASSERT_TRUE(lpd.stall("CVPRINTER"));
    std::vector<std::string> warnings;
    setEventSinkForTesting([&](const std::string &w) { warnings.push_back(w); });
    LpdSettings s = testSettings(lpd.port);
    s.connectTimeoutMs = test::kGenerousWaitMs;
    setJobCounter(0);
    int taken = 0;
    int32_t r = kLpdOk;
    while (taken < 1100 && (r = LPD_Print("127.0.0.1", "^XA^XZ", s)) == kLpdOk) ++taken;
    setEventSinkForTesting(nullptr);
    EXPECT_EQ(taken, 1000);
    EXPECT_EQ(r, kLpdControlRefused);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "The LPD queue CVPRINTER at 127.0.0.1 refused job 002: Maximum number of jobs in queue. "
                           "Delete some and retry");
}

TEST(LpdRealServer, UnknownQueueIsRefused) {
    test::LpdPeer lpd("OTHERQUEUE");
    ASSERT_TRUE(lpd.started());
    LpdSettings s = testSettings(lpd.port);
    s.connectTimeoutMs = test::kGenerousWaitMs;
    EXPECT_EQ(LPD_Print("127.0.0.1", "^XA^XZ", s), kLpdRequestRefused);
}

TEST(LpdConnect, ClosedPortIsRefused) {
    const test::PortReservation closed;  // nothing listens, and nothing else may
    int port = closed.port();
    EXPECT_EQ(LPD_Print("127.0.0.1", "^XA^XZ", testSettings(port)), kLpdConnectFailed);
}

TEST(LpdConnect, HostThatNeverAcceptsTimesOut) {
    // A listener whose queue is full lets further handshakes go unanswered.
    int l = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(bind(l, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    ASSERT_EQ(listen(l, 0), 0);
    getsockname(l, reinterpret_cast<sockaddr *>(&a), &len);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        int c = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        connect(c, reinterpret_cast<sockaddr *>(&a), sizeof a);
        fillers.push_back(c);
    }
    // The first filler is taken into the full queue; the rest wait unanswered.
    pollfd first{fillers[0], POLLOUT, 0};
    ASSERT_EQ(poll(&first, 1, 60000), 1);
    EXPECT_EQ(LPD_Print("127.0.0.1", "^XA^XZ", testSettings(ntohs(a.sin_port))), kLpdConnectTimeout);
    for (int c : fillers) close(c);
    close(l);
}

// ---- a scripted peer -------------------------------------------------------

// What the peer does at each of the five points where the client waits:
// after the job command, the control-file subcommand, the control file, the
// data-file subcommand and the data file.
struct Answer {
    enum Kind { Bytes, Close, Silent } kind = Bytes;
    std::string bytes = std::string(1, '\0');
};
Answer zero() { return {}; }
Answer send(std::string b) { return {Answer::Bytes, std::move(b)}; }
Answer closes() { return {Answer::Close, {}}; }
Answer silent() { return {Answer::Silent, {}}; }

class ScriptedLpd {
public:
    explicit ScriptedLpd(std::vector<Answer> answers) : answers_(std::move(answers)) {
        answers_.resize(5);
        listen_ = test::listenOnLoopback(4, port);
        thread_ = std::thread([this] { serve(); });
    }
    ~ScriptedLpd() {
        finish();
        close(listen_);
    }
    // Waits for the conversation to end; the fields below are then complete.
    void finish() {
        if (thread_.joinable()) thread_.join();
    }

    int port = 0;
    // What the client sent, one entry per step.
    std::string command, controlCommand, control, dataCommand, data;
    // A silent step: the peer got there, and the client closed the
    // connection of its own accord.
    bool reachedSilence = false, clientHungUp = false;

private:
    void serve() {
        pollfd p{listen_, POLLIN, 0};
        if (poll(&p, 1, test::kGenerousWaitMs) != 1) return;
        int fd = accept(listen_, nullptr, nullptr);
        timeval tv{std::chrono::duration_cast<std::chrono::seconds>(test::kGenerousWait).count(), 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        run(fd);
        close(fd);
    }
    // False when the conversation ends here.
    bool act(int fd, int step) {
        const Answer &a = answers_[static_cast<std::size_t>(step)];
        if (a.kind == Answer::Close) return false;
        if (a.kind == Answer::Silent) {
            reachedSilence = true;
            // Wait for the client to give up; a client that keeps no time of
            // its own would leave this peer waiting out its long patience.
            timeval patience{120, 0};
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
            char c;
            ssize_t n;
            while ((n = recv(fd, &c, 1, 0)) > 0) {
            }
            clientHungUp = n == 0;
            return false;
        }
        ::send(fd, a.bytes.data(), a.bytes.size(), MSG_NOSIGNAL);
        return true;
    }
    static std::size_t lengthOf(const std::string &subcommand) {
        return subcommand.size() > 1 ? std::stoul(subcommand.substr(1)) : 0;
    }
    // Each step is answered once what it waits for came whole; a client
    // that went before has ended the conversation.
    void run(int fd) {
        auto line = [](const std::string &l) { return !l.empty() && l.back() == '\n'; };
        command = test::readLine(fd);
        if (!line(command) || !act(fd, 0)) return;
        controlCommand = test::readLine(fd);
        if (!line(controlCommand) || !act(fd, 1)) return;
        control = test::readBytes(fd, lengthOf(controlCommand) + 1);
        if (control.size() != lengthOf(controlCommand) + 1 || !act(fd, 2)) return;
        dataCommand = test::readLine(fd);
        if (!line(dataCommand) || !act(fd, 3)) return;
        data = test::readBytes(fd, lengthOf(dataCommand) + 1);
        if (data.size() != lengthOf(dataCommand) + 1) return;
        act(fd, 4);
    }

    std::vector<Answer> answers_;
    int listen_ = -1;
    std::thread thread_;
};

bool anySilent(const std::vector<Answer> &answers) {
    return std::any_of(answers.begin(), answers.end(), [](const Answer &a) { return a.kind == Answer::Silent; });
}

// Runs a conversation with a peer silent at one of its steps, the client's
// wait `ms` starting at kSilentMs.  A conversation in which the client gave
// up before the peer got to its silence (an answer came too late for the
// wait, as a busy machine may make it) tells nothing of the client: it runs
// again with a wait four times as long, up to the generous bound.
// talk(ms, last) gives whether the peer got to its silence; it checks the
// outcome then, and on the last run whatever came.
template <class Talk>
void untilThePeerFallsSilent(Talk talk) {
    for (int ms = kSilentMs;; ms *= 4) {
        const bool last = ms * 4 > test::kGenerousWaitMs;
        if (talk(ms, last) || last) return;
    }
}

TEST(LpdProtocol, WhatTheClientSends) {
    setJobCounter(6);
    ScriptedLpd peer({});
    const std::string job(100, 'j');
    ASSERT_EQ(LPD_Print("127.0.0.1", job, testSettings(peer.port)), kLpdOk);
    peer.finish();
    const std::string nul(1, '\0');
    EXPECT_EQ(peer.command, "\x02" "CVPRINTER\n");
    EXPECT_EQ(peer.controlCommand, "\x02" "34 cfA007\n");
    EXPECT_EQ(peer.control, "H127.0.0.1\nPROOT\nldfA007127.0.0.1\n" + nul);
    EXPECT_EQ(peer.dataCommand, "\x03" "103 dfA007127.0.0.1\n");
    EXPECT_EQ(peer.data, job + "\r\n\f" + nul);
}

TEST(LpdProtocol, ControlFileLayout) {
    std::string control = lpdControlFile("10.1.2.3", "007");
    EXPECT_EQ(control, "H10.1.2.3\nPROOT\nldfA00710.1.2.3\n");
    EXPECT_EQ(control.size(), 32u);
}

TEST(LpdProtocol, AnswersAndTheirResults) {
    struct Case {
        const char *name;
        std::vector<Answer> answers;
        int32_t result;
    };
    const std::vector<Case> cases = {
        {"all accepted", {}, kLpdOk},
        {"job command: closed", {closes()}, kLpdRequestEmpty},
        {"job command: silent", {silent()}, kLpdRequestEmpty},
        {"job command: refused", {send("\x01")}, kLpdRequestRefused},
        {"control subcommand: closed", {zero(), closes()}, kLpdJobNumberEmpty},
        {"control subcommand: silent", {zero(), silent()}, kLpdReadFailed},
        {"control subcommand: refused", {zero(), send("\x01")}, kLpdJobNumberRefused},
        {"control subcommand: several bytes, first 0", {zero(), send(std::string("\0\0\0", 3))}, kLpdOk},
        {"control file: closed", {zero(), zero(), closes()}, kLpdControlEmpty},
        {"control file: silent", {zero(), zero(), silent()}, kLpdReadFailed},
        {"control file: two zero bytes", {zero(), zero(), send(std::string("\0\0", 2))}, kLpdControlRefused},
        {"control file: refused", {zero(), zero(), send("\x01")}, kLpdControlRefused},
        {"data subcommand: closed", {zero(), zero(), zero(), closes()}, kLpdDataNameEmpty},
        {"data subcommand: silent", {zero(), zero(), zero(), silent()}, kLpdReadFailed},
        {"data subcommand: two zero bytes", {zero(), zero(), zero(), send(std::string("\0\0", 2))}, kLpdDataNameRefused},
        {"data subcommand: refused", {zero(), zero(), zero(), send("\x01")}, kLpdDataNameRefused},
        {"data file: silent", {zero(), zero(), zero(), zero(), silent()}, kLpdDataWait},
        {"data file: refused", {zero(), zero(), zero(), zero(), send("\x01")}, kLpdDataRefused},
        // Only the zero byte confirms the label: it may be in the printer.
        {"data file: closed without a word", {zero(), zero(), zero(), zero(), closes()}, kLpdDataEmpty},
    };
    for (const auto &c : cases) {
        if (!anySilent(c.answers)) {
            ScriptedLpd peer(c.answers);
            EXPECT_EQ(LPD_Print("127.0.0.1", "^XA^XZ", testSettings(peer.port)), c.result) << c.name;
            continue;
        }
        // A wait the peer never answers ends by the client's own time-out.
        untilThePeerFallsSilent([&](int ms, bool last) {
            ScriptedLpd peer(c.answers);
            const int32_t result = LPD_Print("127.0.0.1", "^XA^XZ", testSettings(peer.port, ms));
            peer.finish();
            if (!peer.reachedSilence && !last) return false;
            EXPECT_EQ(result, c.result) << c.name;
            EXPECT_TRUE(peer.clientHungUp) << c.name;
            return true;
        });
    }
}

// Under a deadline every wait is cut to what is left, and the data file goes
// out only while what is left covers the answer to it: a job that runs out
// of time before then is kPrtNoTime and its data never reaches the queue.
TEST(LpdDeadline, WaitsAreCutAndTheDataFileNeedsTimeForItsAnswer) {
    struct Case {
        const char *name;
        std::vector<Answer> answers;
        int allowedMs, reserveMs;
        int32_t result;
        bool dataSent;
    };
    LpdSettings slowSteps = testSettings(0);
    slowSteps.ackTimeoutMs = 10 * test::kGenerousWaitMs;  // the steps' own time-outs far beyond the deadline
    // A peer that answers is given time enough that a busy machine's answer
    // still comes within the deadline; the deadline of a conversation with
    // an unanswered step is short (untilThePeerFallsSilent).
    constexpr int kAnswered = test::kGenerousWaitMs, kShortFirst = -1;  // chosen by untilThePeerFallsSilent
    const std::vector<Case> cases = {
        {"within the deadline", {}, kAnswered, 100, kLpdOk, true},
        {"job command unanswered", {silent()}, kShortFirst, 100, kPrtNoTime, false},
        {"control file unanswered", {zero(), zero(), silent()}, kShortFirst, 100, kPrtNoTime, false},
        {"data subcommand unanswered", {zero(), zero(), zero(), silent()}, kShortFirst, 100, kPrtNoTime, false},
        // Sent: the queue may print it, so the missing answer is no "busy".
        {"data file unanswered", {zero(), zero(), zero(), zero(), silent()}, kShortFirst, 100, kLpdDataWait, true},
        // The refusals stay what they are.
        {"job refused", {send("\x01")}, kAnswered, 100, kLpdRequestRefused, false},
    };
    for (const auto &c : cases) {
        auto talk = [&](int allowedMs, bool last) {
            ScriptedLpd peer(c.answers);
            LpdSettings s = slowSteps;
            s.port = peer.port;
            const auto t0 = std::chrono::steady_clock::now();
            const int32_t result = LPD_Print("127.0.0.1", "^XA^XZ", s, PrintDeadline(allowedMs, c.reserveMs));
            const auto took = std::chrono::steady_clock::now() - t0;
            peer.finish();
            if (anySilent(c.answers) && !peer.reachedSilence && !last) return false;
            EXPECT_EQ(result, c.result) << c.name;
            EXPECT_LT(took, std::chrono::milliseconds(allowedMs) + 30s) << c.name << ": ended by the deadline, not the steps";
            EXPECT_EQ(!peer.data.empty(), c.dataSent) << c.name;
            return true;
        };
        if (anySilent(c.answers))
            untilThePeerFallsSilent(talk);
        else
            talk(c.allowedMs, true);
    }
}

// A job allowed no time asks no printer; a short bound keeps at most half
// of itself for the answer to the data, so a prompt printer still prints.
TEST(LpdDeadline, ShortBoundsAndNone) {
    struct Case {
        int allowedMs;
        int32_t result;
        long connections;
    } cases[] = {{0, kPrtNoTime, 0}, {20000, kLpdOk, 1}};
    for (const Case &c : cases) {
        test::LoopbackQueue queue;
        EXPECT_EQ(LPD_Print("127.0.0.1", "^XA^XZ", testSettings(queue.port), PrintDeadline(c.allowedMs, 60000)),
                  c.result)
            << c.allowedMs;
        EXPECT_EQ(queue.connections.load(), c.connections) << c.allowedMs;
    }
}

TEST(LpdProtocol, AQueueRefusingTheJobHasItsReasonLogged) {
    std::vector<std::string> warnings;
    setEventSinkForTesting([&](const std::string &w) { warnings.push_back(w); });
    const std::string full = "\x03Maximum number of jobs in queue. Delete some and retry\n";
    struct Case {
        const char *name;
        std::vector<Answer> answers;
        int32_t result;
        std::string reason;  // in the warning; empty: no warning
    } cases[] = {
        {"job number refused", {zero(), send(full)}, kLpdJobNumberRefused,
         ": Maximum number of jobs in queue. Delete some and retry"},
        {"control file refused", {zero(), zero(), send(full)}, kLpdControlRefused,
         ": Maximum number of jobs in queue. Delete some and retry"},
        {"control file refused without a word", {zero(), zero(), send("\x01")}, kLpdControlRefused,
         " without a reason"},
        {"control characters dropped", {zero(), zero(), send(std::string("\x01no\x07 room\x1b[0m\nmore", 17))},
         kLpdControlRefused, ": no room[0m"},
        {"data file refused: not a job-number refusal", {zero(), zero(), zero(), zero(), send(full)},
         kLpdDataRefused, ""},
    };
    for (const Case &c : cases) {
        warnings.clear();
        setJobCounter(41);
        ScriptedLpd peer(c.answers);
        EXPECT_EQ(LPD_Print("127.0.0.1", "^XA^XZ", testSettings(peer.port)), c.result) << c.name;
        if (c.reason.empty()) {
            EXPECT_TRUE(warnings.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(warnings.size(), 1u) << c.name;
        EXPECT_EQ(warnings[0], "The LPD queue CVPRINTER at 127.0.0.1 refused job 042" + c.reason) << c.name;
    }
    setEventSinkForTesting(nullptr);
}

TEST(LpdJobNumbers, FirstIsOneAndTheyWrapAfter999) {
    // A fresh process (the threadsafe death-test style re-runs this binary)
    // draws 001 first.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(GetJobNumber("") == "001" ? 0 : 1), ::testing::ExitedWithCode(0), "");
    setJobCounter(998);
    EXPECT_EQ(GetJobNumber(jobLockFile()), "999");
    EXPECT_EQ(GetJobNumber(jobLockFile()), "001");
}

TEST(LpdJobNumbers, RefusedJobUsesNoNumber) {
    setJobCounter(6);
    {
        ScriptedLpd refusing({send("\x01")});
        EXPECT_EQ(LPD_Print("127.0.0.1", "x", testSettings(refusing.port)), kLpdRequestRefused);
    }
    ScriptedLpd peer({});
    ASSERT_EQ(LPD_Print("127.0.0.1", "x", testSettings(peer.port)), kLpdOk);
    peer.finish();
    EXPECT_EQ(peer.controlCommand, "\x02" "34 cfA007\n");
}

TEST(LpdJobNumbers, ConcurrentSendersNeverShareANumber) {
    setJobCounter(0);
    std::vector<std::string> got(8 * 50);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) got[static_cast<std::size_t>(t * 50 + i)] = GetJobNumber(jobLockFile());
        });
    }
    for (auto &th : threads) th.join();
    std::sort(got.begin(), got.end());
    EXPECT_EQ(std::adjacent_find(got.begin(), got.end()), got.end());
    EXPECT_EQ(got.front(), "001");
    EXPECT_EQ(got.back(), "400");
}

TEST(LpdTransport, NetworkPortsGoThroughLpd) {
    // A SATO job to a network port goes without STX and CRC (also when the
    // port asks for the acknowledged protocol), its degree signs as 0xF8; a
    // Zebra job as it is.
    PortStruct port{};
    std::strncpy(port.PortIntr, "127.0.0.1", sizeof port.PortIntr - 1);
    port.Prtr = kModelM8450;
    port.CRC = 1;
    const std::vector<std::string> label = {"~FB", "~RX1~RY1{4\xB0" "C}", "~PN1~FE"};
    TransportSettings settings;
    int32_t confirmed = 0;
    {
        ScriptedLpd peer({});
        settings.lpd = testSettings(peer.port);
        ASSERT_EQ(PrintLabelOn(port, 100, 50, label, 1, confirmed, settings), kPrtOk);
        peer.finish();
        EXPECT_EQ(peer.data, "\x1b" "A\x1b" "A3H1V1\x1b%2\x1bH1524\x1bV595\x1b$A,38,38,0\x1bP01\x1b$=4\xF8" "C"
                             "\x1bQ1\x1bZ\x03\r\n\f" + std::string(1, '\0'));
    }
    {
        ScriptedLpd peer({send("\x01")});
        settings.lpd = testSettings(peer.port);
        port.Prtr = kModelZebra;
        EXPECT_EQ(PrintLabelOn(port, 100, 50, label, 1, confirmed, settings), kLpdRequestRefused);
    }
    EXPECT_EQ(confirmed, 0);
}

}  // namespace
}  // namespace cv
