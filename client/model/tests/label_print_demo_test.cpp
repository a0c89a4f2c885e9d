// The ten label types end to end, as scripts/run sets them up: a demo data
// folder, the demo printer and the print server as programs of their own.
// One composed label is printed as each type through the main window's
// print requests; every job is rendered by an independent ZPL renderer and
// its bar codes are read back with zbarimg and dmtxread.
//
// With CV_PRINT_RENDERS set to a folder, the renders are copied there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "client/link/list_requests.h"
#include "client/link/requests.h"
#include "client/link/session.h"
#include "client/model/label_preview_core.h"
#include "client/model/label_print.h"
#include "client/model/rights.h"
#include "client/model/session_setup.h"
#include "common/check_char.h"
#include "platform/paths.h"
#include "testsupport/demo_site.h"
#include "testsupport/render_helpers.h"

namespace cv::client {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

struct QuietUi : SetupUi {
    std::vector<std::u16string> boxes;
    void errorBox(const std::u16string &text) override { boxes.push_back(text); }
    bool openChangePassword() override { return false; }
};

// The bar codes of the label, as a scan reads them.
const std::string kDIN = "=W00012612345600";
const std::string kABO = "=%5100";
const std::string kProduct = "=<E0001V00";
const std::string kExpiration = "&>0300052359";

// A red-cell product whose caution code carries a statement.
TStringArray productRow() {
    TStringArray row(kProductRecFields);
    row[0] = u"E0001";
    row[1] = u"RBCCPD100011";
    row[2] = u"RED BLOOD CELLS";
    row[4] = u"RED BLOOD CELLS";
    row[5] = u"AS-1";
    row[7] = u"A2";
    row[8] = u"450 mL";
    row[10] = u"F";
    row[35] = u"42";
    row[36] = u"D";
    row[37] = u"C";
    return row;
}

std::string withoutBlanks(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

// The whole "^BY..^FS" field whose data begins with `data`; "" when none.
std::string barCodeField(const std::string &job, const std::string &data) {
    const size_t at = job.find("^FD" + data);
    if (at == std::string::npos) return {};
    const size_t from = job.rfind("^BY", at), to = job.find("^FS", at);
    return from == std::string::npos || to == std::string::npos ? std::string() : job.substr(from, to + 3 - from);
}

// Every text field of a job joined, without blanks (a long text prints
// wrapped over several fields).
std::string jobText(const std::string &job) {
    std::string text;
    for (size_t at = job.find("^FD"); at != std::string::npos; at = job.find("^FD", at + 3)) {
        const size_t end = job.find("^FS", at);
        if (end == std::string::npos) break;
        text += job.substr(at + 3, end - at - 3);
    }
    return withoutBlanks(text);
}

class LabelPrintDemo : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(site_.start("labelprint"));
        gRemoteIP = u"127.000.000.001";
        gRemotePort = fromWire(std::to_string(site_.serverPort));
        gClientDir = fromWire(CV_SOURCE_DIR "/client");
    }
    static void TearDownTestSuite() {
        site_.stop();
    }

    void SetUp() override {
        TStringArray login = LogInUser(u"ADMIN", u"Demo2025");
        ASSERT_NE(login.at(0), u"ERROR") << toWire(login.at(1));
        gUserID = u"ADMIN";
        gUserPassword = u"Demo2025";
        gSecurityLvl = u"3";
        SetupOptions options;
        options.today = floor<days>(system_clock::now());
        QuietUi ui;
        ASSERT_EQ(setUpSession(session_, label_, options, ui), SetupOutcome::kReady);
        ASSERT_EQ(SetProduct(productRow()).at(0), u"ACK");
        composeLabel();
    }

    // The label a scan of its six structures leaves.
    void composeLabel() {
        label_.gFacilityCode = u"W0001";
        label_.gCollectionYear = u"26";
        label_.gSequenceNmbr = u"123456";
        label_.gFlagCharacters = u"00";
        label_.gCheckDigit = std::u16string(1, char16_t(isoMod37_2("W000126123456", 13, 1)));
        label_.gDIN = u"W000126123456" + label_.gCheckDigit;
        label_.gCollDate = sys_days{2026y / 3 / 1};
        label_.gCollTime = hours{14} + minutes{30};
        label_.gCollTimeSet = true;
        label_.gABORhCode = u"51";
        label_.gDonationType = u"Volunteer Allogeneic Donation";
        label_.gProductCode = u"E0001";
        label_.gDonTypeIntUseCode = u"V";
        label_.gProductRec = {productRow()};
        label_.gExpDate = sys_days{2030y / 1 / 5};
        label_.gExpTime = hours{23} + minutes{59};
        label_.gExpTimeSet = true;
        // What the statement prompt leaves for a caution code without
        // questions: the rule's default statement.
        label_.gStmtText = lookUpValue(session_.gSnTable, lookUpValue(session_.gSSTable, u"A2", 0, 1), 0, 1);
    }

    // Prints as the type on the first printer of its stock; the job's text.
    std::string print(const LabelType &type) {
        session_.gPortList = printersOfForm(GetPortList(), labelFormCode(type.code));
        const TStringArray printers = printerNames(session_.gPortList);
        if (printers.empty()) {
            ADD_FAILURE() << "no printer for " << toWire(type.name);
            return {};
        }
        const TStringArray2D facilities = GetTableRows(u"Facility", {u"CollFacWrldCode"}, {u"00000"}, {0});
        PrintInputs in{label_, session_, facilities};
        in.printer = printers[0];
        in.count = u"1";
        const PrintOutcome out = printLabel(*printTypeNamed(type.name), in);
        EXPECT_EQ(toWire(out.result), "ACK");

        return site_.job(++jobs_);
    }

    // The codes read from renders of the job: whole, and without the
    // donation number or the blood group, which the renderer draws across
    // each other (it draws the number's subset switch wider than a printer).
    struct Read {
        std::set<std::string> linear;
        std::string matrix;
    };
    // dmtxread searches a picture without a symbol until its time-out, so
    // only a label with one is given to it.
    Read scan(const std::string &job, const std::string &tag, bool matrix) {
        Read read;
        const std::string din = barCodeField(job, ">:=W"), abo = barCodeField(job, ">:=%");
        const std::vector<std::pair<std::string, std::string>> variants = {
            {tag, job}, {tag + "_no_abo", test::zplWithout(job, abo)}, {tag + "_no_din", test::zplWithout(job, din)}};
        for (const auto &[name, zpl] : variants) {
            if (name != tag && (din.empty() || abo.empty())) continue;
            const fs::path z = fs::path(site_.dir) / (name + ".zpl"), png = fs::path(site_.dir) / (name + ".png");
            std::ofstream(z, std::ios::binary) << zpl;
            const test::Command r = test::renderZpl(z, png, 101.6, 101.6);
            EXPECT_EQ(r.status, 0) << r.out;
            for (const std::string &line :
                 test::sortedLines(test::run("zbarimg --quiet '" + png.string() + "' 2>/dev/null").out))
                if (line.rfind("CODE-128:", 0) == 0) read.linear.insert(line.substr(9));
            if (name == tag) {
                if (matrix) read.matrix = test::run("dmtxread -m 30000 -N 1 '" + png.string() + "' 2>/dev/null").out;
                if (const char *keep = std::getenv("CV_PRINT_RENDERS"))
                    fs::copy_file(png, fs::path(keep) / ("label_print_" + tag + ".png"),
                                  fs::copy_options::overwrite_existing);
            }
        }
        return read;
    }

    static inline cv::test::DemoSite site_;
    static inline int jobs_ = 0;
    SessionData session_;
    LabelState label_;
};

TEST_F(LabelPrintDemo, EveryTypePrintsAndScansBack) {
    ASSERT_TRUE(fs::exists(test::kNodeModules / "zpl-renderer-js" / "package.json"));
    ASSERT_FALSE(label_.gStmtText.empty());
    const struct {
        const char *tag;
        std::set<std::string> codes;  // linear
        bool statement;               // the product's statement is printed
    } cases[] = {
        {"abo_rh", {kABO}, false},
        {"abo_rh_date_time", {kABO, kExpiration}, false},
        {"date_time", {kExpiration}, false},
        {"facility", {}, false},
        {"facility_product", {kProduct}, true},
        {"full_face", {kDIN, kABO, kProduct, kExpiration}, true},
        {"full_face_2d", {kDIN}, true},  // the rest is in the DataMatrix symbol
        {"full_face_2d_transition", {kDIN, kABO, kProduct, kExpiration}, true},
        {"product", {kProduct}, true},
        {"product_date_time", {kProduct, kExpiration}, true},
    };
    ASSERT_EQ(std::size(cases), kLabelTypes.size());
    for (size_t i = 0; i < kLabelTypes.size(); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.tag);
        const std::string job = print(kLabelTypes[i]);
        ASSERT_NE(job.find("^XA"), std::string::npos) << job;
        const bool matrix = std::string(c.tag) == "full_face_2d";
        const Read read = scan(job, c.tag, matrix);
        for (const std::string &code : c.codes) EXPECT_TRUE(read.linear.count(code)) << code << "\n" << job;
        if (matrix) {
            for (const std::string &code : {kDIN, kABO, kProduct, kExpiration})
                EXPECT_NE(read.matrix.find(code), std::string::npos) << code << " in " << read.matrix;
            EXPECT_EQ(read.matrix.rfind("=+", 0), 0u) << read.matrix;
        }
        if (std::string(c.tag) == "facility") {
            EXPECT_NE(jobText(job).find("NorthfieldBloodCentre"), std::string::npos) << job;
        }
        if (c.statement) {
            const std::string statement = withoutBlanks(toWire(label_.gStmtText));
            EXPECT_NE(jobText(job).find(statement), std::string::npos) << statement << "\n" << job;
        }
    }
}

// The red-cell-antigen default text: what quadrant IV shows (the client
// builds it from the table it reads) is what the library prints on a "Full
// Face" label whose request leaves the message empty, for codes with texts
// on both lines, on the second line only and on the first line only.
TEST_F(LabelPrintDemo, DefaultTestTextAsShownIsPrinted) {
    // Without a caution code: its statement would take the message's place.
    TStringArray product = productRow();
    product[7].clear();
    ASSERT_EQ(SetProduct(product).at(0), u"ACK");
    label_.gProductRec = {product};
    label_.gStmtText.clear();
    ASSERT_TRUE(label_.gPrintDefaultTestMsg);  // the demo's rows print default texts
    const LabelType &fullFace = kLabelTypes[5];
    ASSERT_EQ(toWire(fullFace.name), "Full Face");
    const struct {
        std::u16string code;
        std::string shown;  // the text quadrant IV shows, "|" between its lines
    } cases[] = {
        {u"=\\084756418300230201",
         "C+; c-; E+; e-|K+; k+; Cw-; Mi(a-); M+; N-; S-; s+; U+; Lu(a-); Kp(a-); Le(b-); Fy(a+); Fy(b+); Jk(a-); "
         "VS/V+; Js(a-); CMV+; Vel-"},
        {u"=\\912345678901238503",
         "k-; Mi(a+); M-; S-; s-; U-; P1+; Lu(a+); Le(a+); Le(b-); Fy(a+); Fy(b+); Co(a-); VS/V+; Js(a-); c+; E+; e-; "
         "CMV+; Jr(a-)"},
        {u"=\\400000000000000000", "C+; c+; E+; e+"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(toWire(c.code));
        label_.gTestCode = c.code;
        label_.gTestType = u"12";
        label_.gTestMessage.clear();
        LabelState shown = label_;
        const std::string text = toWire(testMessage(shown, readDS12DefaultText));
        EXPECT_EQ(text, c.shown);
        const std::string job = print(fullFace);
        ASSERT_NE(job.find("^XA"), std::string::npos) << job;
        std::string printed = withoutBlanks(text);
        printed.erase(std::remove(printed.begin(), printed.end(), '|'), printed.end());
        EXPECT_NE(jobText(job).find(printed), std::string::npos) << printed << "\n" << job;
    }
}

}  // namespace
}  // namespace cv::client
