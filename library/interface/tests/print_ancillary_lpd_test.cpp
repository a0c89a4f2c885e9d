// Codabar and format-file labels end to end: through the public header, the
// library opened on a temporary data folder, network ports on the real LPD
// server of the test peers.  Each captured job must be the label's exact
// Zebra job; Codabar bar codes are checked by their exact command and by a
// zint-drawn symbol of the same data read back with zbarimg (the ZPL renderer
// does not draw Codabar); Code 128 bar codes are rendered from the job and
// read back with zbarimg.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/formatting/codabar.h"
#include "library/formatting/format_file.h"
#include "library/interface/public/CorvantaLIB.h"
#include "library/interface/tests/print_data_folder.h"
#include "testsupport/render_helpers.h"
#include "library/printing/dispatch.h"
#include "testsupport/lpd_peer.h"
#include "library/printing/zebra.h"
#include "library/storage/global_state.h"

namespace cv {
namespace {

namespace fs = std::filesystem;
using test::codabarFields;
using test::codabarRoundTrip;
using test::run;

template <size_t N>
void put(char (&field)[N], const char *text) {
    std::snprintf(field, N, "%s", text);
}

// A unit-ID set of facility W1234's sequence number 123456.
UnitIDSetStruct unitIDSet(const char *year, const char *checkChar, const char *format) {
    UnitIDSetStruct rec{};
    put(rec.FacilityCode, "W1234");
    put(rec.CollYear, year);
    put(rec.SeqNmbr, "123456");
    put(rec.ISOChkDgt, checkChar);
    put(rec.FormatFile, format);
    return rec;
}

// The Zebra job of a line list, as the printer layer sends it.
std::string zebraJob(std::span<const std::string> lines, double width, double height) {
    std::vector<std::string> out(kZebraOutputLines);
    int32_t last = 0;
    EXPECT_EQ(PILF_Zebra(kModelZebra, {}, width, height, lines, out, last), 0) << out[0];
    std::string job;
    EXPECT_EQ(joinZebraJob(std::span<const std::string>(out.data(), static_cast<size_t>(last) + 1), job), 0);
    return job;
}

// The bar codes zbarimg reads in a rendered ZPL job, sorted.
std::vector<std::string> scanRendered(const fs::path &dir, const std::string &name, const std::string &job,
                                      double width, double height) {
    const fs::path zpl = dir / (name + ".zpl"), png = dir / (name + ".png");
    std::ofstream(zpl, std::ios::binary) << job;
    test::Command r = test::renderZpl(zpl, png, width, height);
    EXPECT_EQ(r.status, 0) << r.out;
    std::istringstream in(run("zbarimg --quiet '" + png.string() + "' 2>/dev/null").out);
    std::vector<std::string> codes;
    for (std::string line; std::getline(in, line);) codes.push_back(line);
    std::sort(codes.begin(), codes.end());
    return codes;
}

class PrintAncillaryLpd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(lpd_.started()) << "the LPD test server did not start: " << lpd_.startError();
        ASSERT_TRUE(fs::exists(test::kNodeModules / "zpl-renderer-js" / "package.json"))
            << "zpl-renderer-js is not installed under " << test::kNodeModules;
        dir_ = test::makePrintDataFolder("VOLUNTEER=V,0\r\n", test::lpdSettings(lpd_.port));
        ASSERT_FALSE(dir_.empty());
        fs::create_directories(dir_ / "Format");
        ASSERT_EQ(CVOpen(dir_.c_str(), 1, 0), 0);
        definePort(1, 9);   // Codabar ABO/Rh
        definePort(2, 8);   // donation-number sets
        definePort(3, 13);  // wristbands
    }
    void TearDown() override {
        CVClose();
        fs::remove_all(dir_);
    }
    void definePort(uint16_t n, uint8_t form) {
        PortStruct port{};
        port.PortNmbr = n;
        put(port.PortIntr, "127.0.0.1");
        put(port.PortDescr, "Labels");
        port.BaudRate = 9600;
        port.Prtr = kModelZebra;
        port.FormCode = form;
        ASSERT_EQ(CVSetPort(port), 0);
    }
    // The next job in the queue after `from` bytes, once `size` bytes came.
    std::string captured(size_t from, size_t size) {
        const std::string all = lpd_.output("CVPRINTER", from + size);
        return all.size() > from ? all.substr(from) : std::string();
    }

    test::LpdPeer lpd_;
    fs::path dir_;
};

TEST_F(PrintAncillaryLpd, CodabarABOLabel) {
    CodabarABOStruct rec{};
    put(rec.ABO_Rh, "16");
    put(rec.Month, "MAR");
    put(rec.Day, "5");
    put(rec.Year, "2024");
    put(rec.Hour, "14");
    put(rec.Minute, "30");
    put(rec.LicName, "REGIONAL|BLOOD CENTER");
    put(rec.LicLoc, "SPRINGFIELD, IL 62701");
    put(rec.LicNmbr, "1234");
    put(rec.ProcMsg, "Processed by");
    put(rec.FacName, "Community Blood Bank");
    put(rec.FacLoc, "DECATUR, IL 62521");
    put(rec.RegNmbr, "17654321");

    PilfLineList lines;
    int index = 1;
    ASSERT_EQ(composeCodabarABO(lines, index, rec, 2, CodabarABOForm::kStandard, false), 0);
    const std::string job = zebraJob(lines.lines(), kCodabarABOWidth, kCodabarABOHeight);

    ASSERT_EQ(CVPrintCodabarABO(&rec, 2, 1), 0);
    const std::string got = captured(0, job.size() + 3);
    ASSERT_EQ(got, job + "\r\n\f");
    EXPECT_NE(got.find("^PQ2"), std::string::npos);
    // Date, blood group (A) and registration, each as its exact command.
    EXPECT_NE(got.find("^BK,N,,N,N,A,C^FD030524^FS"), std::string::npos);
    EXPECT_NE(got.find("^BK,N,,N,N,D,B^FD660^FS"), std::string::npos);
    EXPECT_NE(got.find("^BK,N,,N,N,A,B^FD176543211^FS"), std::string::npos);
    const std::vector<std::string> fields = codabarFields(got);
    ASSERT_EQ(fields, (std::vector<std::string>{"A030524C", "D660B", "A176543211B"}));
    for (const std::string &data : fields) EXPECT_EQ(codabarRoundTrip(dir_, data), "Codabar:" + data);

    // Refusals reach no printer: a registration number that would end the
    // bar code, and the wrong stock.
    put(rec.RegNmbr, "1)^XZ");
    EXPECT_EQ(CVPrintCodabarABO(&rec, 1, 1), 76);
    EXPECT_EQ(CVPrintCodabarABO(&rec, 1, 2), 88);
    EXPECT_EQ(lpd_.jobsTaken("CVPRINTER"), 1u) << "the label printed above, and nothing since";
}

TEST_F(PrintAncillaryLpd, CodabarDonationNumberSet) {
    std::ofstream(dir_ / "Format" / "Din2.fmt") << "# two labels\r\n50.8 76.2\r\n2\r\n0 0 1\r\n0 38.1 1\r\n";
    CodabarDINStruct rec{};
    put(rec.BarCodeNmbr, "1234567");
    put(rec.InterpLine, "12 34567");
    put(rec.FormatFile, "DIN2");

    SetFormat set;
    std::ifstream in(dir_ / "Format" / "Din2.fmt");
    std::stringstream ss;
    ss << in.rdbuf();
    ASSERT_TRUE(readSetFormat(ss.str(), SetKind::kCodabar, set));
    PilfLineList lines(PilfLineList::kFormatFileLines);
    ASSERT_EQ(composeCodabarDINSet(lines, set, rec), 0);
    const std::string job = zebraJob(lines.lines(), 50.8, 76.2);

    double height = 0;
    ASSERT_EQ(CVPrintCodabarDINSet(&rec, 2, &height), 0);
    EXPECT_DOUBLE_EQ(height, 76.2);
    const std::string got = captured(0, job.size() + 3);
    ASSERT_EQ(got, job + "\r\n\f");
    const std::vector<std::string> fields = codabarFields(got);
    ASSERT_EQ(fields, (std::vector<std::string>{"D1234567D", "D1234567D"}));
    EXPECT_EQ(codabarRoundTrip(dir_, fields[0]), "Codabar:D1234567D");

    put(rec.BarCodeNmbr, "123456");
    EXPECT_EQ(CVPrintCodabarDINSet(&rec, 2, &height), 32);
}

TEST_F(PrintAncillaryLpd, UnitIDSetScans) {
    std::ofstream(dir_ / "Format" / "UNIT2.FMT") << "101.6 76.2\n2\n10 0 1 0\n10 38.1 1 5\n";
    UnitIDSetStruct rec = unitIDSet("24", "8", "unit2");
    SetFormat set;
    ASSERT_TRUE(readSetFormat("101.6 76.2\n2\n10 0 1 0\n10 38.1 1 5\n", SetKind::kUnitID, set));
    PilfLineList lines(PilfLineList::kFormatFileLines);
    ASSERT_EQ(composeUnitIDSet(lines, set, rec, globals()), 0);
    const std::string job = zebraJob(lines.lines(), 101.6, 76.2);

    double height = 0;
    ASSERT_EQ(CVPrintUnitIDSet(&rec, 2, &height), 0);
    EXPECT_DOUBLE_EQ(height, 76.2);
    const std::string got = captured(0, job.size() + 3);
    ASSERT_EQ(got, job + "\r\n\f");
    EXPECT_EQ(scanRendered(dir_, "unit", job, 101.6, 76.2),
              (std::vector<std::string>{"CODE-128:=W12342412345600", "CODE-128:=W12342412345605"}));
}

TEST_F(PrintAncillaryLpd, WristbandFromTemplateScans) {
    std::ofstream(dir_ / "Format" / "BAND.FMT")
        << "# PARAMETER BEGIN\n# Name|MRN\n# PARAMETER END\n60 25\n~FB\n~AO0,0~RT0\n"
           "~RX2~RY2~CH3~CW2{%0}\n~RX2~RY7~BSCODE128~BH8~BW.25($B%1)\n~PN1~FE\n";
    WristbandStruct rec{};
    put(rec.FormatFile, "band");
    put(rec.BandData, "DOE^FS~JR|MRN12345");
    double height = 0;
    ASSERT_EQ(CVPrintWristband(&rec, 3, &height), 0);
    EXPECT_DOUBLE_EQ(height, 25);
    const std::string got = lpd_.jobAfter("CVPRINTER", 0);
    ASSERT_GT(got.size(), 3u);
    // The name reaches the printer as field data only.
    EXPECT_EQ(got.find("^FS~JR"), std::string::npos);
    EXPECT_NE(got.find("DOE#5EFS#7EJR"), std::string::npos);
    EXPECT_EQ(scanRendered(dir_, "band", got.substr(0, got.size() - 3), 60, 25),
              (std::vector<std::string>{"CODE-128:MRN12345"}));

    // A value that would end its bar code is refused before anything is sent.
    put(rec.BandData, "DOE|12)~PN9~FE");
    EXPECT_EQ(CVPrintWristband(&rec, 3, &height), 61);
    EXPECT_EQ(lpd_.jobsTaken("CVPRINTER"), 1u) << "the wristband printed above, and nothing since";
}

// The demo's two set files, each given to the other set's export, and a
// template whose one text goes with its empty value: every such label would
// come out blank, so the export answers 67 and no job reaches the queue.
TEST_F(PrintAncillaryLpd, BlankLabelsReachNoPrinter) {
    std::ofstream(dir_ / "Format" / "SET1.FMT")
        << "# PARAMETER BEGIN\r\n# PARAMETER END\r\n50.8 76.2\r\n2\r\n0 0 1\r\n0 38.1 0\r\n";
    std::ofstream(dir_ / "Format" / "UNIT1.FMT")
        << "# Unit ID set\r\n101.6 76.2\r\n3\r\n10 0 1 0\r\n10 26 1 5\r\n10 52 0 0\r\n";
    std::ofstream(dir_ / "Format" / "BAND.FMT") << "60 25\n~FB\n~AO0,0~RT0\n~RX2~RY2~CH3~CW2{%0}\n~PN1~FE\n";
    UnitIDSetStruct unit = unitIDSet("26", "", "SET1");
    CodabarDINStruct codabar{};
    put(codabar.BarCodeNmbr, "1234567");
    put(codabar.InterpLine, "12 34567");
    put(codabar.FormatFile, "UNIT1");
    WristbandStruct band{};
    put(band.FormatFile, "BAND");
    double height = 0;
    const std::pair<const char *, uint16_t> refused[] = {
        {"unit-ID set of SET1", CVPrintUnitIDSet(&unit, 2, &height)},
        {"Codabar set of UNIT1", CVPrintCodabarDINSet(&codabar, 2, &height)},
        {"wristband without its value", CVPrintWristband(&band, 3, &height)},
        {"PILF of settings", CVPrintExtFormat("~FB\r\n~RT0~AO0,0\r\n~PN1~FE", 50, 25, 1, 3)},
    };
    for (const auto &[what, rc] : refused) EXPECT_EQ(rc, 67) << what;
    EXPECT_STREQ(CVGetErrDesc(67), "Empty label: no field to print");
    // The same unit-ID set from its own file prints: the queue was there.
    put(unit.FormatFile, "UNIT1");
    ASSERT_EQ(CVPrintUnitIDSet(&unit, 2, &height), 0);
    EXPECT_EQ(lpd_.jobsTaken("CVPRINTER"), 1u) << "only the set printed last";
}

}  // namespace
}  // namespace cv
