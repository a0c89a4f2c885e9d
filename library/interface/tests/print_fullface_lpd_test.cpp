// The full faces end to end: the library opened on a temporary data folder,
// a network port on the real LPD server of the test peers, the captured job
// rendered by an independent ZPL renderer, the DataMatrix read with dmtxread
// and the linear bar codes with zbarimg.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "library/interface/public/CorvantaLIB.h"
#include "library/interface/tests/print_data_folder.h"
#include "testsupport/render_helpers.h"
#include "testsupport/lpd_peer.h"
#include "library/storage/global_state.h"

namespace cv {
namespace {

namespace fs = std::filesystem;
using test::run;

// Copies `text` into the fixed array, cutting it to N-1 characters and always ending with a NUL,
// so the public records' char fields never overflow.
template <size_t N>
void put(char (&field)[N], const char *text) {
    std::snprintf(field, N, "%s", text);
}

// The bar code data each test expects back; kDIN joins the unit fields SetUp fills in: W1234, 24,
// 123456 and the flag digits 00.
const char *kDIN = "=W12342412345600";
const char *kABO = "=%5100";
const char *kProduct = "=<E0001V00";
const char *kExp = "&>0990052359";
const char *kColl = "&*0240051430";
const char *kTest = "&(N0003";

// The top row of the linear faces: the donation number at (9, 1.5) mm and
// the ABO/Rh code at (54.5, 1.5) mm, 0.25 mm modules.
const char *kDINField = "^BY3,3,120^FO108,18^BC,,N^FD>:=W>512342412345600^FS";
// The ">:" and ">5" inside the ^FD are ZPL Code 128 subset switches, which is why zbarimg reads
// back plain kDIN and kABO without them.
const char *kABOField = "^BY3,3,120^FO654,18^BC,,N^FD>:=%5100^FS";

// Adds zbarimg's "CODE-128:" type tag to each datum and sorts the list, so it compares directly
// with test::sortedLines output whatever order the symbols were found in.
std::vector<std::string> code128(std::initializer_list<const char *> data) {
    std::vector<std::string> out;
    for (const char *d : data) out.push_back(std::string("CODE-128:") + d);
    std::sort(out.begin(), out.end());
    return out;
}

class PrintFullFaceLpd : public ::testing::Test {
protected:
    void SetUp() override {
        // Nothing else can run without the peer, so the fixture stops here and reports why.
        ASSERT_TRUE(lpd_.started()) << "the LPD test server did not start: " << lpd_.startError();
        // The single volunteer line lets CVOpen succeed; the settings point LPD at the peer's
        // port.
        dir_ = test::makePrintDataFolder("VOLUNTEER=V,0\r\n", test::lpdSettings(lpd_.port));
        ASSERT_FALSE(dir_.empty());
        ASSERT_EQ(CVOpen(dir_.c_str(), 1, 0), 0);
        // Set so that printing writes the files exportLines reads from the Quenmar folder; the
        // first test expects exactly one of them per printed label.
        globals().gQuenmar = true;
        PortStruct port{};
        port.PortNmbr = 1;
        put(port.PortIntr, "127.0.0.1");
        put(port.PortDescr, "Full faces");
        port.BaudRate = 9600;
        port.Prtr = 3;
        // Form code 6 is the stock these full-face calls print on; the last test defines port 2
        // with form 5 and expects 88 instead.
        port.FormCode = 6;
        ASSERT_EQ(CVSetPort(port), 0);

        put(unit_.FacilityCode, "W1234");
        put(unit_.CollYear, "24");
        put(unit_.SeqNmbr, "123456");
        put(unit_.FlagDgts, "00");
        put(unit_.ISOChkDgt, "8");
        put(collFac_.Name, "Corvanta Blood Center");
        // The comma operator chains the assignments into one statement.
        coll_.Month = 1, coll_.Day = 5, coll_.Year = 2024, coll_.Hour = 14, coll_.Minute = 30, coll_.TimeFlag = 1;
        abo_.BloodType = 2;
        abo_.DonationCode[0] = 'V';
        put(prod_.ICCBBACode, "E0001");
        put(prod_.DonationCode, "V");
        put(prod_.ComponentClass, "RED BLOOD CELLS");
        put(prod_.MfrUseCode, "A2");  // a caution code: the collection date prints with its structure
        put(prod_.AddAttributes, "450 mL|from a donation of 500 mL");
        exp_.Month = 1, exp_.Day = 5, exp_.Year = 2099, exp_.Hour = 23, exp_.Minute = 59;
        put(exp_.TestCode, "N0003");
        put(exp_.TestMsg, "CMV NEGATIVE");
    }
    void TearDown() override {
        CVClose();
        fs::remove_all(dir_);
    }

    // The job that arrived since `from`, without the LPD trailer.
    std::string job(size_t from) {
        // once the job's trailer arrived
        const std::string all = lpd_.outputWhen(
            "CVPRINTER", [from](const std::string &a) { return a.find("^XZ\r\n\f", from) != std::string::npos; });
        // Finds the trailer again in the returned output; end + 3 keeps "^XZ" and drops CR LF FF.
        // For example, from 0 with the trailer at 500, the result is the 503 characters 0 to 502.
        size_t end = all.find("^XZ\r\n\f", from);
        // The result is empty when the wait ended without a trailer; each caller's ASSERT_FALSE
        // catches that.
        return end == std::string::npos ? std::string() : all.substr(from, end + 3 - from);
    }

    // Renders the job and returns {DataMatrix text (when `matrix`), sorted
    // linear codes}.
    std::pair<std::string, std::vector<std::string>> scan(const std::string &zpl, const std::string &name,
                                                          bool matrix = true) {
        // Files are named per call, so the transition and linear renderings in one test do not
        // overwrite each other.
        const fs::path z = dir_ / (name + ".zpl"), png = dir_ / (name + ".png");
        std::ofstream(z, std::ios::binary) << zpl;
        test::Command r = test::renderZpl(z, png, 101.6, 101.6);
        EXPECT_EQ(r.status, 0) << r.out;
        // dataMatrixRead is skipped when `matrix` is false, because the linear face carries no
        // symbol.
        return {matrix ? test::dataMatrixRead(png) : std::string(),
                test::sortedLines(run("zbarimg --quiet '" + png.string() + "' 2>/dev/null").out)};
    }

    // Structures of a compound message after its 7-character header.
    static int countStructures(const std::string &m) {
        int n = 0;
        // A '=' or '&' followed by one of %<>*(\{ counts as a structure, and its second character
        // is skipped. A '=' right at index 7 followed by a letter or digit counts as the opening
        // donation number. The expected message gives =W, =%, =<, &>, &* and &(, which is 6.
        for (size_t i = 7; i < m.size(); ++i)
            if ((m[i] == '=' || m[i] == '&') && i + 1 < m.size() && std::string("%<>*(\\{").find(m[i + 1]) != std::string::npos)
                ++n, ++i;
            else if (m[i] == '=' && i + 1 < m.size() && std::isalnum(static_cast<unsigned char>(m[i + 1])) && i == 7)
                ++n;
        return n;
    }

    // Every Code 128 symbol of a linear face reads back exactly, the donation
    // number beside the ABO/Rh code with a quiet zone of 10 modules between
    // them.
    void expectLinearCodes(const std::string &zpl, const std::string &name, bool matrix) {
        // Both fields must be present byte for byte before their positions are used.
        ASSERT_NE(zpl.find(kDINField), std::string::npos) << zpl;
        ASSERT_NE(zpl.find(kABOField), std::string::npos) << zpl;
        // The donation number symbol ends at 108 plus 3 dots for each of its 145 modules, which is
        // 543. 654 - 543 = 111 dots, above the 30 dots that 10 modules need.
        const int dinEnd = 108 + 3 * test::code128Modules(">:=W>512342412345600");
        EXPECT_EQ(dinEnd, 108 + 3 * 145);
        EXPECT_GE(654 - dinEnd, 3 * 10) << "no quiet zone of 10 modules between the number and the blood group";

        // The expected DataMatrix text is the header, then the six structures in the order DIN,
        // ABO, product, expiration, collection, test.
        const std::string message = std::string("=+06000") + kDIN + kABO + kProduct + kExp + kColl + kTest;
        auto [symbol, linear] = scan(zpl, name, matrix);
        // The order in the call does not matter because code128 sorts.
        EXPECT_EQ(linear, code128({kDIN, kABO, kProduct, kColl, kExp, kTest}));
        if (matrix) {
            EXPECT_EQ(symbol, message);
            EXPECT_EQ(countStructures(symbol), 6);
        } else {
            EXPECT_EQ(zpl.find("^BX"), std::string::npos) << "the linear face has no DataMatrix symbol";
        }
    }

    // Each file in Quenmar becomes "filename:contents", and the list is sorted; it is empty when
    // the folder was never made.
    std::vector<std::string> exportLines() {
        std::vector<std::string> out;
        if (!fs::exists(dir_ / "Quenmar")) return out;
        for (auto &e : fs::directory_iterator(dir_ / "Quenmar")) {
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            out.push_back(e.path().filename().string() + ":" + s.str());
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    test::LpdPeer lpd_;
    fs::path dir_;
    UnitNumberStruct unit_{};
    FacilityStruct collFac_{}, procFac_{};
    DateTimeStruct coll_{}, exp_{};
    ABOStruct abo_{};
    NewProdStruct prod_{};
    New2DFullFaceStruct twoD_{};
};

TEST_F(PrintFullFaceLpd, TwoDFullFaceCarriesEveryStructure) {
    ASSERT_TRUE(fs::exists(test::kNodeModules / "zpl-renderer-js" / "package.json"));
    ASSERT_EQ(CVPrint2DFullFace(&unit_, &collFac_, &coll_, &abo_, &prod_, &exp_, &procFac_, &twoD_, 1, 1), 0);
    const std::string zpl = job(0);
    ASSERT_FALSE(zpl.empty());
    auto [matrix, linear] = scan(zpl, "twod");
    const std::string expected = std::string("=+06000") + kDIN + kABO + kProduct + kExp + kColl + kTest;
    EXPECT_EQ(matrix, expected);
    EXPECT_EQ(countStructures(matrix), 6);
    EXPECT_NE(std::find(linear.begin(), linear.end(), std::string("CODE-128:") + kDIN), linear.end())
        << ::testing::PrintToString(linear);
    // One label leaves one export file. It holds one CSV line of quoted port address, description,
    // DIN, product, ABO, expiration and attributes ending in CR LF, and its name starts with the
    // donation number and an underscore.
    const auto files = exportLines();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].substr(files[0].find(':') + 1),
              std::string("\"127.0.0.1\",\"Full faces\",\"") + kDIN + "\",\"" + kProduct + "\",\"" + kABO + "\",\"" +
                  kExp + "\",\"450 mL|from a donation of 500 mL\"\r\n");
    EXPECT_EQ(files[0].rfind("W12342412345600_", 0), 0u);
}

TEST_F(PrintFullFaceLpd, TransitionAndLinearFacesScan) {
    ASSERT_EQ(CVPrint2DTransFullFace(&unit_, &collFac_, &coll_, &abo_, &prod_, &exp_, &procFac_, 1, 1), 0);
    std::string zpl = job(0);
    ASSERT_FALSE(zpl.empty());
    expectLinearCodes(zpl, "trans", true);

    // The byte count received so far marks where the second job begins, so job(from) skips the
    // transition face.
    const size_t from = lpd_.output("CVPRINTER", 1).size();
    ASSERT_EQ(CVPrintNewFullFace(&unit_, &collFac_, &coll_, &abo_, &prod_, &exp_, &procFac_, 1, 1), 0);
    zpl = job(from);
    ASSERT_FALSE(zpl.empty());
    expectLinearCodes(zpl, "linear", false);
    // One export file for each of the two printed labels.
    EXPECT_EQ(exportLines().size(), 2u);
}

TEST_F(PrintFullFaceLpd, QuantityZeroAndWrongStockPrintNothing) {
    // A marker value: a quantity of 0 must return 0 without touching gDINBC.
    globals().gDINBC = "=X";
    EXPECT_EQ(CVPrint2DFullFace(&unit_, &collFac_, &coll_, &abo_, &prod_, &exp_, &procFac_, &twoD_, 0, 1), 0);
    EXPECT_EQ(globals().gDINBC, "=X") << "a quantity of 0 touches nothing";
    PortStruct port{};
    port.PortNmbr = 2;
    put(port.PortIntr, "127.0.0.1");
    port.BaudRate = 9600;
    port.Prtr = 3;
    port.FormCode = 5;
    ASSERT_EQ(CVSetPort(port), 0);
    // Port 2 holds form 5, not the full-face stock, so the call is refused with 88.
    EXPECT_EQ(CVPrintNewFullFace(&unit_, &collFac_, &coll_, &abo_, &prod_, &exp_, &procFac_, 0, 2), 88);
    // Neither call may send a job or write an export.
    EXPECT_EQ(lpd_.jobsTaken("CVPRINTER"), 0u);
    EXPECT_TRUE(exportLines().empty());
}

}  // namespace
}  // namespace cv
