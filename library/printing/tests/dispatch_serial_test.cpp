// Label dispatch: from a port (number or record) through the translator of
// its model to the printer at the end of a pseudo-terminal.
#include "library/printing/dispatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "library/printing/crc16.h"
#include "library/printing/sato.h"
#include "testsupport/pty_pair.h"
#include "testsupport/test_dirs.h"
#include "library/printing/zebra.h"
#include "library/storage/global_state.h"
#include "library/storage/ports.h"

namespace cv {
namespace {

// One-byte strings for ESC and STX, used to build expected SATO bytes.
const std::string E(1, '\x1b');
const std::string STX(1, '\x02');

// A zeroed record for port 5 at 9600 baud. The memset keeps the strncpy'd interface terminated and
// every other field at zero.
PortStruct portRecord(const char *intr, uint16_t model, uint8_t crc = 0) {
    PortStruct p;
    std::memset(&p, 0, sizeof p);
    p.PortNmbr = 5;
    std::strncpy(p.PortIntr, intr, sizeof p.PortIntr - 1);
    p.BaudRate = 9600;
    p.Prtr = model;
    p.CRC = crc;
    return p;
}

class Dispatch : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty.ready());
        // COM3 maps to end a of the pseudo-terminal. Two 10 ms open attempts, no byte delay or
        // pause, and a 15 ms gap keep runs short.
        conf = ServerConf({{"COM3", pty.a},
                           {"SerialOpenAttempts", "2"},
                           {"SerialOpenRetryMs", "10"},
                           {"SerialByteDelayUs", "0"},
                           {"SerialPauseMs", "0"},
                           {"SerialGapMs", "15"},
                           // The acknowledging printer here always answers:
                           // waited for as long as a busy machine could need.
                           {"SerialEnqTimeoutMs", "60000"},
                           {"SerialJobAckTimeoutMs", "60000"},
                           {"LPDConnectTimeoutMs", "300"},
                           {"LPDAckTimeoutMs", "300"}});
        settings = TransportSettings::fromConf(conf, "");
    }
    // Dispatch opens end a; ScriptedPrinter reads, and answers if scripted, on end b.
    test::PtyPair pty;
    ServerConf conf;
    TransportSettings settings;
    // A text element carrying the degree sign 0xB0, and "~PN2", which the joined jobs below show
    // as a quantity of 2 whatever quantity dispatch is given.
    const std::vector<std::string> label = {"~FB", "~RX1~RY1{4\xB0" "C}", "~PN2~FE"};
};

TEST_F(Dispatch, RefusedPortsAndModels) {
    struct Case {
        const char *name;
        PortStruct port;
        int32_t result;
    };
    // The interface is checked before the model: a scanner on LPT1 is an invalid port, but on COM3
    // or a network address it is an invalid model.
    const std::vector<Case> cases = {
        {"parallel port", portRecord("LPT1", kModelZebra), kPrtInvalidPort},
        {"no interface", portRecord("", kModelZebra), kPrtInvalidPort},
        {"COM0", portRecord("COM0", kModelZebra), kPrtInvalidPort},
        {"scanner on a parallel port: interface first", portRecord("LPT1", kModelScanner), kPrtInvalidPort},
        {"scanner", portRecord("COM3", kModelScanner), kPrtInvalidModel},
        {"no printer", portRecord("COM3", kModelNone), kPrtInvalidModel},
        {"unknown model", portRecord("COM3", 9), kPrtInvalidModel},
        {"scanner on a network port", portRecord("127.0.0.1", kModelScanner), kPrtInvalidModel},
    };
    test::ScriptedPrinter printer(pty.b);
    for (const auto &c : cases) {
        // confirmed starts at 7 so the test shows a refusal resets it to 0.
        int32_t confirmed = 7;
        EXPECT_EQ(PrintLabelOn(c.port, 100, 50, label, 1, confirmed, settings), c.result) << c.name;
        EXPECT_EQ(confirmed, 0) << c.name;
    }
    EXPECT_EQ(printer.finishAll(pty), "") << "nothing reaches a refused port";
}

TEST_F(Dispatch, TranslationFailures) {
    // Without a leading "~FB" each translator fails, and dispatch reports the failure of that
    // family.
    const std::vector<std::string> bad = {"~RX1{A}"};  // no ~FB
    int32_t confirmed = 0;
    EXPECT_EQ(PrintLabelOn(portRecord("COM3", kModelM8450), 100, 50, bad, 1, confirmed, settings), kPrtSatoTranslation);
    EXPECT_EQ(PrintLabelOn(portRecord("COM3", kModelZebra), 100, 50, bad, 1, confirmed, settings), kPrtZebraTranslation);
}

TEST_F(Dispatch, SatoLabelReachesTheMappedDevice) {
    test::ScriptedPrinter printer(pty.b);
    int32_t confirmed = 0;
    ASSERT_EQ(PrintLabelOn(portRecord("COM3", kModelM8450), 100, 50, label, 2, confirmed, settings), kPrtOk);
    std::vector<std::string> out(kOutputLines);
    int32_t last = 0;
    ASSERT_EQ(PILF_Sato(kModelM8450, {}, 100, 50, label, out, last), 0);
    std::string want = STX;
    for (int i = 0; i <= last; ++i) want += out[static_cast<std::size_t>(i)];
    for (char &c : want) {
        if (c == '\xB0') c = '\xF8';
    }
    EXPECT_EQ(printer.finishAll(pty), want);
    EXPECT_NE(want.find("4\xF8" "C"), std::string::npos) << "the degree sign reaches the printer as 0xF8";
}

TEST_F(Dispatch, LongSatoLabelIsPrecededByTheLengthJob) {
    // The job sent before a long label: STX, ESC A, ESC EX0 and ESC Z, each with CRLF.
    const std::string lengthJob = STX + E + "A\r\n" + E + "EX0\r\n" + E + "Z\r\n";
    struct Case {
        double W, H;
        bool preceded;
    };
    // 180 mm high or 178.5 mm wide gets the length job first; 178 mm high does not.
    for (const Case &c : {Case{100, 180, true}, Case{100, 178, false}, Case{178.5, 50, true}}) {
        test::ScriptedPrinter printer(pty.b);
        int32_t confirmed = 0;
        ASSERT_EQ(PrintLabelOn(portRecord("COM3", kModelCL412), c.W, c.H, label, 1, confirmed, settings), kPrtOk);
        // Read through the label job's end; the length job has none of it.
        const std::string got = printer.finish(test::endsWith(E + "Z\x03"));
        EXPECT_EQ(got.rfind(lengthJob, 0) == 0, c.preceded) << c.W << " x " << c.H;
        // Whether or not the length job came first, the label job ends with ESC Q2 ESC Z ETX, its
        // last 6 bytes.
        EXPECT_EQ(got.find(E + "Q2" + E + "Z\x03"), got.size() - 6) << ::testing::PrintToString(got);
    }
}

TEST_F(Dispatch, AcknowledgedSatoConfirmsTheQuantity) {
    // Reply of STX "000" ETX: byte 1 "0" is accepted, byte 2 is not "9", so not busy, and byte 3
    // gives the state. It carries the CRC of bytes 1..4, then CRLF.
    auto reply = [] {
        std::string r = STX + "000\x03";
        uint16_t crc = CRCCalc(reinterpret_cast<const uint8_t *>(r.data()) + 1, 4);
        r.push_back(static_cast<char>(crc >> 8));
        r.push_back(static_cast<char>(crc & 0xFF));
        return r + "\r\n";
    };
    // The scripted printer sends this same reply to every request it reads, the status poll and
    // the job alike.
    test::ScriptedPrinter printer(pty.b, [&](const std::string &) { return reply(); });
    int32_t confirmed = 0;
    EXPECT_EQ(PrintLabelOn(portRecord("COM3", kModelM8450, 1), 100, 50, label, 4, confirmed, settings), kPrtOk);
    // With the port's CRC flag set, an accepted reply makes confirmed equal to the quantity
    // passed, 4.
    EXPECT_EQ(confirmed, 4);
}

TEST_F(Dispatch, ZebraLabelIsJoined) {
    test::ScriptedPrinter printer(pty.b);
    int32_t confirmed = 0;
    ASSERT_EQ(PrintLabelOn(portRecord("COM3", kModelZebra), 100, 50, label, 1, confirmed, settings), kPrtOk);
    // The Zebra job is one joined string from ^XA to ^XZ, quantity 2 from "~PN2", with the degree
    // sign already 0xF8.
    const std::string got = printer.finish(test::endsWith("^XZ"));
    EXPECT_EQ(got.rfind("^XA", 0), 0u);
    EXPECT_NE(got.find("4\xF8" "C"), std::string::npos);
    EXPECT_EQ(got.find('\xB0'), std::string::npos);
    EXPECT_EQ(got.substr(got.size() - 10), "^PQ2^FS^XZ");
}

TEST(ZebraJob, BufferLimit) {
    std::string job;
    // 16000 + 383 = 16383 bytes fit; one more exceeds the buffer, the same limit as a plain SATO
    // frame.
    EXPECT_EQ(joinZebraJob(std::vector<std::string>{std::string(16000, 'a'), std::string(383, 'b')}, job), kPrtOk);
    EXPECT_EQ(job.size(), 16383u);
    EXPECT_EQ(joinZebraJob(std::vector<std::string>{std::string(16000, 'a'), std::string(384, 'b')}, job),
              kPrtExceedsBuffer);
    EXPECT_EQ(joinZebraJob(std::vector<std::string>{"^FD\xB0^FS"}, job), kPrtOk);
    EXPECT_EQ(job, "^FD\xF8^FS");
}

// An IPv4 interface sends both families to LPD, acknowledged SATO included, and the connect
// failure comes back unchanged.
TEST_F(Dispatch, NetworkPortGoesToLpd) {
    // Nobody listens on the LPD port: the LPD result comes back unchanged.
    ServerConf lpdConf = conf;
    lpdConf.set("LPDPort", "1");
    TransportSettings s = TransportSettings::fromConf(lpdConf, "");
    int32_t confirmed = 0;
    EXPECT_EQ(PrintLabelOn(portRecord("127.0.0.1", kModelZebra), 100, 50, label, 1, confirmed, s), kLpdConnectFailed);
    EXPECT_EQ(PrintLabelOn(portRecord("127.0.0.1", kModelM8450, 1), 100, 50, label, 1, confirmed, s), kLpdConnectFailed);
}

TEST_F(Dispatch, FromAPortNumber) {
    // setPort stores the record under gHomeDir, so each run uses a fresh temporary directory.
    const testing::TempDir temp;  // its own: made by mkdtemp
    const std::string dir = temp.path();
    GlobalStruct &g = globals();
    g.gHomeDir = dir + "/";
    ASSERT_EQ(setPort(portRecord("COM3", kModelM8450)), 0);
    setServerConf(conf);
    int32_t confirmed = 0;
    // Port numbers 0 and 65 are refused as out of range, and 6 because no record was stored for
    // it.
    EXPECT_EQ(PrintLabel(0, 100, 50, label, 1, confirmed, g), kPrtInvalidPort);
    EXPECT_EQ(PrintLabel(65, 100, 50, label, 1, confirmed, g), kPrtInvalidPort);
    EXPECT_EQ(PrintLabel(6, 100, 50, label, 1, confirmed, g), kPrtInvalidPort) << "an undefined port";
    {
        test::ScriptedPrinter printer(pty.b);
        EXPECT_EQ(PrintLabel(5, 100, 50, label, 1, confirmed, g), kPrtOk);
        EXPECT_EQ(printer.finish(test::endsWith(E + "Z\x03")).substr(0, 3), STX + E + "A");
    }
    // Restores the global configuration and home directory so later tests do not see this port.
    setServerConf(ServerConf());
    g.gHomeDir.clear();
}

}  // namespace
}  // namespace cv
