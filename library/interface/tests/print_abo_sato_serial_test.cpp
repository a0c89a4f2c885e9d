// CVPrintABO to a SATO printer on a serial port: the library opened on a
// temporary data folder whose server settings map COM3 to one end of a
// pseudo-terminal pair; a scripted printer on the other end keeps what it
// reads, which must be the exact bytes of the label's SATO job.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "library/interface/public/CorvantaLIB.h"
#include "library/interface/tests/print_data_folder.h"
#include "library/printing/dispatch.h"
#include "testsupport/pty_pair.h"

namespace cv {
namespace {

namespace fs = std::filesystem;

// Bytes shown with their control characters named, for readable failures.
std::string shown(const std::string &bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == 0x1B) out += "<ESC>";
        else if (c == 0x02) out += "<STX>";
        else if (c == 0x03) out += "<ETX>";
        else if (c < 0x20 || c > 0x7E) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "<%02X>", c);
            out += buf;
        } else out += static_cast<char>(c);
    }
    return out;
}

class PrintABOSatoSerial : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty_.ready()) << "socat gave no pseudo-terminal pair";
        dir_ = test::makePrintDataFolder(
            "VOLUNTEER=V,0\r\n",
            "COM3=" + pty_.a +
                "\nSerialOpenAttempts=2\nSerialOpenRetryMs=10\nSerialByteDelayUs=0\nSerialPauseMs=0\n"
                "SerialGapMs=15\nSerialEnqTimeoutMs=40\nSerialJobAckTimeoutMs=200\n");
        ASSERT_FALSE(dir_.empty());
        ASSERT_EQ(CVOpen(dir_.c_str(), 1, 0), 0);
        PortStruct port{};
        port.PortNmbr = 1;
        std::snprintf(port.PortIntr, sizeof port.PortIntr, "COM3");
        std::snprintf(port.PortDescr, sizeof port.PortDescr, "ABO labels");
        port.BaudRate = 9600;
        port.Prtr = kModelM8450;
        port.FormCode = 2;
        ASSERT_EQ(CVSetPort(port), 0);
    }
    void TearDown() override {
        CVClose();
        fs::remove_all(dir_);
    }

    test::PtyPair pty_;
    fs::path dir_;
};

TEST_F(PrintABOSatoSerial, ExactSatoBytes) {
    test::ScriptedPrinter printer(pty_.b);
    ABOStruct abo{};
    abo.BloodType = 2;  // O RhD positive
    abo.DonationCode[0] = 'V';
    ASSERT_EQ(CVPrintABO(&abo, 3, 1), 0);
    const std::string got = printer.finishAll(pty_);
    // The job framed for a port without acknowledgement: STX, then the
    // commands; every element is placed with ESC H / ESC V in dots from the
    // printer's far corner; ESC Q3 asks for the three labels, ETX ends it.
    const std::string E = "\x1b";
    const std::string expected = "\x02" + E + "A" + E + "A3H1V1" + E + "%2" +            // start, rotation 0
                                 E + "H1494" + E + "V586" + E + "B9031201B06=%5100" +      // ABO/Rh bar code
                                 E + "H1494" + E + "V466" + E + "$A,38,38,0" + E + "P02" + E + "$=5100" +
                                 E + "H1317" + E + "V514" + E + "$A,286,343,0" + E + "P05" + E + "$=O" +
                                 E + "H1418" + E + "V197" + E + "$A,76,76,0" + E + "P05" + E + "$=Rh POSITIVE" +
                                 E + "Q3" + E + "Z" + "\x03";
    EXPECT_EQ(shown(got), shown(expected));
    EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace cv
