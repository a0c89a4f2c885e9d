// CVPrintABO end to end: through the public header, the library opened on a
// temporary data folder, a port that is an LPD printer on loopback, the real
// LPD server of the test peers; the captured job is rendered by an
// independent ZPL renderer and its bar code read back with zbarimg.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "library/interface/public/CorvantaLIB.h"
#include "library/interface/tests/print_data_folder.h"
#include "library/formatting/abo.h"
#include "testsupport/render_helpers.h"
#include "library/printing/dispatch.h"
#include "library/printing/sato.h"
#include "testsupport/lpd_peer.h"
#include "library/printing/zebra.h"
#include "library/storage/global_state.h"

namespace cv {
namespace {

namespace fs = std::filesystem;

using test::Command;
using test::run;

class PrintABOLpd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(lpd_.started()) << "the LPD test server did not start: " << lpd_.startError();
        dir_ = test::makePrintDataFolder("VOLUNTEER=V,0\r\nAUTOLOGOUS=A,-4,FOR AUTOLOGOUS|USE ONLY\r\n",
                                         test::lpdSettings(lpd_.port));
        ASSERT_FALSE(dir_.empty());
        ASSERT_EQ(CVOpen(dir_.c_str(), 1, 0), 0);
        PortStruct port{};
        port.PortNmbr = 1;
        std::snprintf(port.PortIntr, sizeof port.PortIntr, "127.0.0.1");
        std::snprintf(port.PortDescr, sizeof port.PortDescr, "ABO labels");
        port.BaudRate = 9600;
        port.Prtr = 3;
        port.FormCode = 2;
        ASSERT_EQ(CVSetPort(port), 0);
        port.PortNmbr = 2;
        port.FormCode = 5;
        ASSERT_EQ(CVSetPort(port), 0);
    }
    void TearDown() override {
        CVClose();
        fs::remove_all(dir_);
    }

    // The Zebra job of the ABO/Rh label as the library composes it.
    std::string expectedJob(ABOStruct abo, int quantity) {
        PilfLineList lines;
        int index = 1;
        PortStruct port{};
        EXPECT_EQ(composeABOLabel(lines, index, abo, quantity, port, globals()), 0);
        std::vector<std::string> out(kZebraOutputLines);
        int32_t last = 0;
        EXPECT_EQ(PILF_Zebra(3, {}, kABOLabelWidth, kABOLabelHeight, lines.lines(), out, last), 0);
        std::string job;
        EXPECT_EQ(joinZebraJob(std::span<const std::string>(out.data(), static_cast<size_t>(last) + 1), job), 0);
        return job;
    }

    test::LpdPeer lpd_;
    fs::path dir_;
};

TEST_F(PrintABOLpd, LabelReachesTheQueueAndScansAsTheBloodGroup) {
    ABOStruct abo{};
    abo.BloodType = 2;  // O RhD positive
    abo.DonationCode[0] = 'V';
    const std::string job = expectedJob(abo, 2);
    ASSERT_EQ(CVPrintABO(&abo, 2, 1), 0);
    const std::string captured = lpd_.output("CVPRINTER", job.size() + 3);
    ASSERT_EQ(captured, job + "\r\n\f");
    EXPECT_NE(captured.find("^PQ2"), std::string::npos);

    ASSERT_TRUE(fs::exists(test::kNodeModules / "zpl-renderer-js" / "package.json"))
        << "zpl-renderer-js is not installed under " << test::kNodeModules;
    const fs::path zpl = dir_ / "abo.zpl", png = dir_ / "abo.png";
    std::ofstream(zpl, std::ios::binary) << job;
    Command render = test::renderZpl(zpl, png, kABOLabelWidth, kABOLabelHeight);
    ASSERT_EQ(render.status, 0) << render.out;
    Command scan = run("zbarimg --quiet '" + png.string() + "' 2>/dev/null");
    ASSERT_EQ(scan.status, 0) << scan.out;
    EXPECT_EQ(scan.out, "CODE-128:=%5100\n");
}

TEST_F(PrintABOLpd, RefusalsReachNoPrinter) {
    ABOStruct abo{};
    abo.BloodType = 2;
    EXPECT_EQ(CVPrintABO(&abo, 1, 2), 88);  // stock of the ABO/Rh and date-time label
    EXPECT_STREQ(CVGetErrDesc(88), "Printer label form mismatch");
    abo.BloodType = 26;
    EXPECT_EQ(CVPrintABO(&abo, 1, 1), 22);
    EXPECT_STREQ(abo.DonationCode, "0") << "an empty donation code reads 0 after the call";
    abo.BloodType = 2;
    abo.DonationCode[0] = 'X';
    EXPECT_EQ(CVPrintABO(&abo, 1, 1), 23);
    // Nothing was sent for any of them.
    EXPECT_EQ(lpd_.jobsTaken("CVPRINTER"), 0u);
}

TEST_F(PrintABOLpd, SpecialMessageScans) {
    ABOStruct abo{};
    abo.BloodType = 96;  // quarantine
    const std::string job = expectedJob(abo, 1);
    ASSERT_EQ(CVPrintABO(&abo, 1, 1), 0);
    ASSERT_EQ(lpd_.output("CVPRINTER", job.size() + 3), job + "\r\n\f");
    const fs::path zpl = dir_ / "q.zpl", png = dir_ / "q.png";
    std::ofstream(zpl, std::ios::binary) << job;
    Command render = test::renderZpl(zpl, png, kABOLabelWidth, kABOLabelHeight);
    ASSERT_EQ(render.status, 0) << render.out;
    EXPECT_EQ(run("zbarimg --quiet '" + png.string() + "' 2>/dev/null").out, "CODE-128:=%Mq00\n");
}

// The SATO road: the same label translated for a SATO printer (the
// translator called directly) carries the bar code and the texts.
TEST_F(PrintABOLpd, SatoTranslation) {
    ABOStruct abo{};
    abo.BloodType = 1;
    abo.DonationCode[0] = 'V';
    PilfLineList lines;
    int index = 1;
    PortStruct port{};
    ASSERT_EQ(composeABOLabel(lines, index, abo, 1, port, globals()), 0);
    std::vector<std::string> out(kOutputLines);
    int32_t last = 0;
    ASSERT_EQ(PILF_Sato(1, {}, kABOLabelWidth, kABOLabelHeight, lines.lines(), out, last), 0) << out[0];
    std::string job;
    for (int i = 0; i <= last; ++i) job += out[static_cast<size_t>(i)];
    EXPECT_EQ(job.rfind("\x1b" "A", 0), 0u);
    EXPECT_NE(job.find("=%9500"), std::string::npos);
    EXPECT_NE(job.find("Rh NEGATIVE"), std::string::npos);
    EXPECT_NE(job.find("\x1bQ1\x1bZ\x03"), std::string::npos);
}

}  // namespace
}  // namespace cv
