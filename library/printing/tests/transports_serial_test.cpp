// The serial transport over a pseudo-terminal pair, with a scripted printer
// on the far end: plain sends and both acknowledged protocols.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "library/printing/crc16.h"
#include "library/printing/serial.h"
#include "testsupport/pty_pair.h"

namespace cv {
namespace {

using namespace std::chrono_literals;

// How long the transport waits for the scripted printer.  A wait the printer
// answers lasts as long as a busy machine could ever need, so that a late
// answer is never taken for silence; a wait the printer leaves unanswered on
// purpose costs its time in full, so it is short.
constexpr int kAnswered = test::kGenerousWaitMs;
constexpr int kSilent = 100;
// A time-out that the printer both leaves to run out and, later in the same
// job, answers within: tried at kSilent first, then longer (see
// runUntilTheAnswerCounts).
constexpr int kBoth = -1;

SerialSettings testSettings() {
    SerialSettings s;
    s.openAttempts = 2;
    s.openRetryMs = 10;
    s.byteDelayUs = 0;
    s.statusTimeoutMs = kAnswered;
    s.ackTimeoutMs = kAnswered;
    s.ackGapMs = 20;
    s.gapMs = 40;
    s.busyWaitMs = 2;
    s.busyRetries = 5;
    s.enqTimeoutMs = kAnswered;
    s.pauseMs = 0;
    s.jobAckTimeoutMs = kAnswered;
    return s;
}

// Runs a case whose time-outs may be kBoth, each replaced by `ms`; `run`
// gives true when its printer answered the last thing it read.  A run in
// which the transport gave up although the printer answered last found the
// answer too late for the wait, as a busy machine may delay it: that run
// tells nothing, and the case runs again with waits four times as long, up to
// the generous bound.  The last run's result.
template <class Run>
int32_t runUntilTheAnswerCounts(bool anyBoth, Run run) {
    int32_t result = kPrtOk;
    for (int ms = kSilent;; ms *= 4) {
        bool answeredLast = false;
        result = run(ms, answeredLast);
        if (!anyBoth || result == kPrtOk || !answeredLast || ms * 4 > test::kGenerousWaitMs) return result;
    }
}
int waitOf(int ms, int both) { return ms == kBoth ? both : ms; }

std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s.push_back(static_cast<char>(c));
    return s;
}

// ---- Zebra host status -----------------------------------------------------

const std::string kZebraAck = bytes({1}) + "000000A00000" + bytes({4});
const std::string kZebraNak = bytes({1}) + "000000N00000" + bytes({4});

std::string withFlags(std::string base, const std::set<int> &ones) {
    for (int i : ones) base[static_cast<std::size_t>(i)] = '1';
    return base;
}

// The acknowledgement of a "~HS" request followed by the status frame.
// first/second: positions of the first and second host-status strings set to "1".
std::string zebraStatus(const std::set<int> &first, const std::set<int> &second, bool badCrc = false) {
    const std::string s1 = withFlags("030,0,0,1245,000,0,0,0,000,0,0,0", first);
    const std::string s2 = withFlags("001,0,0,0,1,2,6,0,00000000,1,000", second);
    const std::string stx = bytes({2}), etx = bytes({3}), crlf = "\r\n";
    std::string host = stx + s1 + etx + crlf + stx + s2 + etx + crlf + stx + "1234,0" + etx + crlf;
    std::string frame = bytes({1}) + "000000S0" + stx;
    for (char c : host) {
        if (static_cast<uint8_t>(c) < 0x20) {
            frame.push_back(static_cast<char>(kSUB));
            frame.push_back(static_cast<char>(c + 64));
        } else {
            frame.push_back(c);
        }
    }
    frame += etx;
    uint16_t crc = CRCCalc(reinterpret_cast<const uint8_t *>(frame.data()) + 1, frame.size() - 1);
    if (badCrc) crc ^= 0x0101;
    frame.push_back(static_cast<char>(crc >> 8));
    frame.push_back(static_cast<char>(crc & 0xFF));
    frame.push_back(static_cast<char>(kEOT));
    return kZebraAck + frame;
}

bool isStatusRequest(const std::string &m) { return m == zebraStatusRequest(); }

class SerialTransport : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pty.ready()) << "socat did not start"; }
    SerialTarget target(bool crc) {
        SerialTarget t;
        t.device = pty.a;
        t.baudRate = 9600;
        t.crc = crc;
        return t;
    }
    test::PtyPair pty;
    SerialSettings settings = testSettings();
};

TEST_F(SerialTransport, ZebraPlainSendsTheJobAsItIs) {
    test::ScriptedPrinter printer(pty.b);
    std::string job = "^XA^FO10,10^FDAB^FS^PQ1^FS^XZ";
    EXPECT_EQ(PrtToZEBRA(target(false), job, settings), kPrtOk);
    EXPECT_EQ(printer.finishAll(pty), job);
}

TEST_F(SerialTransport, SatoPlainSendsOneFrame) {
    test::ScriptedPrinter printer(pty.b);
    std::vector<std::string> lines = {"\x1b" "A", "\x1b" "H0100\x1bV0200\x1b$=4\xB0" "C", "\x1bQ1\x1bZ\x03"};
    int32_t confirmed = 0;
    EXPECT_EQ(PrtToSATO(target(false), lines, 1, confirmed, settings), kPrtOk);
    EXPECT_EQ(confirmed, 0);
    EXPECT_EQ(printer.finishAll(pty), "\x02\x1b" "A\x1bH0100\x1bV0200\x1b$=4\xF8" "C\x1bQ1\x1bZ\x03");
}

// ---- Zebra, acknowledged ---------------------------------------------------

struct ZebraCase {
    const char *name;
    std::function<std::string(int poll)> status;  // reply to the n-th "~HS" (from 0)
    std::function<std::string(int frame)> ack;    // reply to the n-th data frame
    std::size_t jobBytes;
    int32_t result;
    int polls;   // status requests the printer saw
    int frames;  // data frames the printer saw
    int statusMs = kAnswered, ackMs = kAnswered;  // time-outs of the status reply and the acknowledgement
};

TEST_F(SerialTransport, ZebraAcknowledged) {
    auto ready = [](int) { return zebraStatus({}, {}); };
    auto ack = [](int) { return kZebraAck; };
    const std::vector<ZebraCase> cases = {
        {"ready", ready, ack, 2500, kPrtOk, 1, 3},
        {"paper out", [](int) { return zebraStatus({4}, {}); }, ack, 10, kPrtOutOfLabels, 1, 0},
        {"paused", [](int) { return zebraStatus({6}, {}); }, ack, 10, kPrtPaused, 1, 0},
        {"corrupt RAM", [](int) { return zebraStatus({27}, {}); }, ack, 10, kPrtZebraRamCorrupt, 1, 0},
        {"head up", [](int) { return zebraStatus({}, {6}); }, ack, 10, kPrtHeadUnlatched, 1, 0},
        {"ribbon out", [](int) { return zebraStatus({}, {8}); }, ack, 10, kPrtOutOfRibbon, 1, 0},
        {"paused wins over nothing", [](int p) { return p == 0 ? zebraStatus({6, 21}, {}) : zebraStatus({}, {}); },
         ack, 10, kPrtPaused, 2, 0},
        {"buffer full, then free", [](int p) { return zebraStatus(p < 3 ? std::set<int>{17} : std::set<int>{}, {}); },
         ack, 10, kPrtOk, 4, 1},
        // busyRetries is 5: the sixth "full" in a row gives up.
        {"buffer full for ever", [](int) { return zebraStatus({17}, {}); }, ack, 10, kPrtCommErrors, 6, 0},
        {"partial format, then done", [](int p) { return zebraStatus(p == 0 ? std::set<int>{21} : std::set<int>{}, {}); },
         ack, 10, kPrtOk, 2, 1},
        {"partial format for ever", [](int) { return zebraStatus({21}, {}); }, ack, 10, kPrtCommErrors, 6, 0},
        {"bad CRC in status", [](int) { return zebraStatus({}, {}, true); }, ack, 10, kPrtCommErrors, 1, 0},
        {"status silent", [](int) { return std::string(); }, ack, 10, kPrtCommErrors, 1, 0, kSilent},
        {"status too short", [](int) { return kZebraAck + "S"; }, ack, 10, kPrtCommErrors, 1, 0},
        {"data frame NAK", ready, [](int) { return kZebraNak; }, 10, kPrtCommErrors, 1, 1},
        {"data frame silent", ready, [](int) { return std::string(); }, 10, kPrtNotResponding, 1, 1, kAnswered,
         kSilent},
        {"second frame silent", ready, [](int f) { return f == 0 ? kZebraAck : std::string(); }, 2000,
         kPrtNotResponding, 1, 2, kAnswered, kBoth},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int polls = 0, frames = 0;
        const int32_t result =
            runUntilTheAnswerCounts(c.statusMs == kBoth || c.ackMs == kBoth, [&](int ms, bool &answeredLast) {
                polls = frames = 0;
                test::ScriptedPrinter printer(pty.b, [&](const std::string &m) {
                    if (isStatusRequest(m)) return c.status(polls++);
                    return c.ack(frames++);
                });
                SerialSettings s = testSettings();
                s.statusTimeoutMs = waitOf(c.statusMs, ms);
                s.ackTimeoutMs = waitOf(c.ackMs, ms);
                const int32_t r = PrtToZEBRA(target(true), std::string(c.jobBytes, 'z'), s);
                printer.finishAll(pty);
                answeredLast = printer.lastAnswered();
                return r;
            });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(polls, c.polls);
        EXPECT_EQ(frames, c.frames);
    }
}

TEST_F(SerialTransport, ZebraJobIsCutIntoNumberedFrames) {
    std::vector<std::string> frames;
    test::ScriptedPrinter printer(pty.b, [&](const std::string &m) {
        if (isStatusRequest(m)) return zebraStatus({}, {});
        frames.push_back(m);
        return kZebraAck;
    });
    std::string job;
    for (int i = 0; i < 10 * 1024 + 7; ++i) job.push_back(static_cast<char>('a' + i % 26));
    ASSERT_EQ(PrtToZEBRA(target(true), job, settings), kPrtOk);
    printer.finishAll(pty);
    ASSERT_EQ(frames.size(), 11u);
    std::string joined;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const std::string &f = frames[i];
        EXPECT_EQ(f[7], i == 0 ? 'I' : 'P');
        EXPECT_EQ(f[8], static_cast<char>('0' + i % 10)) << "the eleventh frame starts again at 0";
        std::size_t size = i < 10 ? 1024 : 7;
        ASSERT_EQ(f.size(), 10 + size + 4);
        EXPECT_EQ(f, zebraDataFrame(job.substr(i * 1024, size), i == 0, static_cast<int>(i)));
        joined += f.substr(10, size);
    }
    EXPECT_EQ(joined, job);
}

// ---- SATO, acknowledged ----------------------------------------------------

// A status reply: [0] STX, status characters, [4] ETX, CRC of bytes 1..4.
std::string satoReply(const char *status, bool badCrc = false, std::size_t padTo = 7) {
    std::string r = bytes({2}) + status + bytes({3});
    uint16_t crc = CRCCalc(reinterpret_cast<const uint8_t *>(r.data()) + 1, 4);
    if (badCrc) crc ^= 0x8000;
    r.push_back(static_cast<char>(crc >> 8));
    r.push_back(static_cast<char>(crc & 0xFF));
    while (r.size() < padTo) r += "\r";
    return r;
}

struct SatoCase {
    const char *name;
    std::function<std::string(int poll)> status;  // reply to the n-th ENQ (from 0)
    std::string jobReply;
    int32_t result;
    int enqs;        // ENQs the printer saw
    bool jobSent;
    int enqMs = kAnswered, jobMs = kAnswered;  // time-outs of the reply to an ENQ and to the job
};

TEST_F(SerialTransport, SatoAcknowledged) {
    auto ready = [](int) { return satoReply("000"); };
    const std::string good = satoReply("000", false, 9);
    const std::vector<SatoCase> cases = {
        {"ready", ready, good, kPrtOk, 1, true},
        {"twelve polls head open", [](int) { return satoReply("00E"); }, good, kPrtHeadUnlatched, 12, false},
        {"twelve polls labels out", [](int) { return satoReply("00A"); }, good, kPrtOutOfLabels, 12, false},
        {"undefined state", [](int) { return satoReply("00Q"); }, good, kPrtSatoUndefined, 12, false},
        {"head open, then ready", [](int p) { return satoReply(p < 3 ? "00E" : "000"); }, good, kPrtOk, 4, true},
        {"bad CRC every time", [](int) { return satoReply("000", true); }, good, kPrtCommErrors, 12, false},
        {"not accepted every time", [](int) { return satoReply("100"); }, good, kPrtCommErrors, 12, false},
        {"short replies", [](int) { return std::string("\x02" "000"); }, good, kPrtCommErrors, 12, false},
        {"silent", [](int) { return std::string(); }, good, kPrtNotResponding, 11, false, kSilent},
        {"silent, then answers", [](int p) { return p < 10 ? std::string() : satoReply("000"); }, good, kPrtOk, 11,
         true, kBoth},
        {"busy, then ready", [](int p) { return satoReply(p < 4 ? "090" : "000"); }, good, kPrtOk, 5, true},
        // busyRetries is 5: a printer busy for ever is given up on.
        {"busy for ever", [](int) { return satoReply("090"); }, good, kPrtCommErrors, 6, false},
        {"job reply short", ready, satoReply("000", false, 8), kPrtCrcErrors, 1, true},
        {"job reply missing", ready, "", kPrtCrcErrors, 1, true, kAnswered, kSilent},
        {"job reply bad CRC", ready, satoReply("000", true, 9), kPrtCrcErrors, 1, true},
        {"job reply NAK", ready, bytes({kNAK}) + satoReply("000", false, 9).substr(1), kPrtCrcErrors, 1, true},
        {"job reply labels out", ready, satoReply("00A", false, 9), kPrtOutOfLabels, 1, true},
    };
    const std::vector<std::string> lines = {"\x1b" "A\x1b" "A3H1V1", "\x1b%2", "\x1bQ2\x1bZ\x03"};
    std::string frame;
    ASSERT_EQ(buildSatoFrame(lines, true, true, frame), kPrtOk);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int enqs = 0;
        std::string job;
        int32_t confirmed = 0;
        const int32_t result =
            runUntilTheAnswerCounts(c.enqMs == kBoth || c.jobMs == kBoth, [&](int ms, bool &answeredLast) {
                enqs = 0;
                job.clear();
                confirmed = 0;
                test::ScriptedPrinter printer(pty.b, [&](const std::string &m) {
                    if (m[0] == static_cast<char>(kENQ)) return c.status(enqs++);
                    job = m;
                    return c.jobReply;
                });
                SerialSettings s = testSettings();
                s.enqTimeoutMs = waitOf(c.enqMs, ms);
                s.jobAckTimeoutMs = waitOf(c.jobMs, ms);
                const int32_t r = PrtToSATO(target(true), lines, 2, confirmed, s);
                printer.finishAll(pty);
                answeredLast = printer.lastAnswered();
                return r;
            });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(enqs, c.enqs);
        EXPECT_EQ(job, c.jobSent ? frame : std::string());
        EXPECT_EQ(confirmed, c.result == kPrtOk ? 2 : 0);
    }
}

// ---- Under a deadline ------------------------------------------------------

// The waits before a job end with the deadline, and a job starts only while
// what is left covers its time on the line (and, acknowledged, the reserve
// for its answer): otherwise kPrtNoTime, and the printer got nothing of it.
TEST_F(SerialTransport, DeadlineEndsTheWaitsBeforeTheJob) {
    SerialSettings patient = settings;
    patient.busyRetries = 100000;  // only the deadline ends a busy printer's polls
    patient.busyWaitMs = 20;
    patient.openAttempts = 100000;
    const std::vector<std::string> satoLines = {"\x1b" "A", "\x1bQ1\x1bZ\x03"};
    struct Case {
        const char *name;
        bool sato, crc;
        std::size_t jobBytes;  // Zebra
        std::function<std::string(const std::string &)> printer;
        int allowedMs;
        int32_t result;
    };
    auto zebraBusy = [](const std::string &m) { return isStatusRequest(m) ? zebraStatus({17}, {}) : kZebraAck; };
    auto zebraReady = [](const std::string &m) { return isStatusRequest(m) ? zebraStatus({}, {}) : kZebraAck; };
    auto satoBusy = [](const std::string &m) { return m[0] == static_cast<char>(kENQ) ? satoReply("090") : std::string(); };
    auto silent = [](const std::string &) { return std::string(); };
    const std::vector<Case> cases = {
        {"Zebra ready, time enough", false, true, 100, zebraReady, test::kGenerousWaitMs, kPrtOk},
        {"Zebra buffer full past the deadline", false, true, 100, zebraBusy, 300, kPrtNoTime},
        {"SATO busy past the deadline", true, true, 0, satoBusy, 300, kPrtNoTime},
        {"SATO silent past the deadline", true, true, 0, silent, 200, kPrtNoTime},
        // 2,000 bytes at 9600 baud take about 2 s on the line.
        {"Zebra plain, too long for what is left", false, false, 2000, silent, 1000, kPrtNoTime},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedPrinter printer(pty.b, c.printer);
        int32_t confirmed = 0;
        const PrintDeadline deadline(c.allowedMs, 100);
        const auto t0 = std::chrono::steady_clock::now();
        const int32_t r = c.sato ? PrtToSATO(target(c.crc), satoLines, 1, confirmed, patient, deadline)
                                 : PrtToZEBRA(target(c.crc), std::string(c.jobBytes, 'z'), patient, deadline);
        EXPECT_EQ(r, c.result);
        if (c.result == kPrtNoTime) {
            EXPECT_LT(std::chrono::steady_clock::now() - t0, 30s) << "ended by the deadline, not the waits";
        }
        printer.finishAll(pty);
        std::string job;
        for (const std::string &m : printer.messages())
            if (!isStatusRequest(m) && m[0] != static_cast<char>(kENQ)) job += m;
        EXPECT_EQ(job.empty(), r != kPrtOk) << "the printer got a job reported as not sent";
    }
}

// A port another job holds is waited for only until the deadline.
TEST_F(SerialTransport, HeldPortIsWaitedForUntilTheDeadline) {
    SerialLine holder;
    ASSERT_TRUE(holder.open(pty.a, 9600));
    SerialSettings patient = settings;
    patient.openAttempts = 100000;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(PrtToZEBRA(target(false), "^XA^XZ", patient, PrintDeadline(200, 0)), kPrtNoTime);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 30s) << "ended by the deadline, not the waits";
}

// ---- Opening the port ------------------------------------------------------

TEST_F(SerialTransport, PortHeldByAnotherJobIsNotOpened) {
    SerialLine holder;
    ASSERT_TRUE(holder.open(pty.a, 9600));
    int32_t confirmed = 0;
    EXPECT_EQ(PrtToZEBRA(target(false), "^XA^XZ", settings), kPrtCommErrors);
    EXPECT_EQ(PrtToSATO(target(false), std::vector<std::string>{"\x03"}, 1, confirmed, settings), kPrtCommErrors);
    holder.close();
    test::ScriptedPrinter printer(pty.b);
    EXPECT_EQ(PrtToZEBRA(target(false), "^XA^XZ", settings), kPrtOk);
    EXPECT_EQ(printer.finishAll(pty), "^XA^XZ");
}

TEST_F(SerialTransport, UnopenablePortsGiveCommunicationErrors) {
    struct Case {
        std::string device;
        int32_t baud;
    };
    const std::vector<Case> cases = {
        {"", 9600},                      // no device for the port
        {"/nonexistent/ttyS99", 9600},   // missing device
        {"/dev/null", 9600},             // not a serial line
        {pty.a, 12345},                  // a baud rate the line cannot take
    };
    for (const auto &c : cases) {
        SerialTarget t;
        t.device = c.device;
        t.baudRate = c.baud;
        EXPECT_EQ(PrtToZEBRA(t, "^XA^XZ", settings), kPrtCommErrors) << c.device;
    }
}

TEST(SerialSettingsTest, DeviceMappingAndDefaults) {
    ServerConf conf({{"COM3", "/dev/ttyUSB0"}, {"SerialAckTimeoutMs", "42"}, {"SerialBusyRetries", "-1"}});
    EXPECT_EQ(serialDevicePath(1, conf), "/dev/ttyS0");
    EXPECT_EQ(serialDevicePath(3, conf), "/dev/ttyUSB0");
    EXPECT_EQ(serialDevicePath(0, conf), "");
    SerialSettings s = SerialSettings::fromConf(conf);
    EXPECT_EQ(s.ackTimeoutMs, 42);
    EXPECT_EQ(s.busyRetries, 200) << "a negative value keeps the default";
    EXPECT_EQ(s.enqTimeoutMs, 1350);
}

}  // namespace
}  // namespace cv
