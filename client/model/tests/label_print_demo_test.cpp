// The label types end to end, as scripts/run sets them up: the demo data
// folder, the demo printer and the print server as programs of their own.
// Labels composed from scans of the demo's own data print through the
// main window's print requests; each job is read as the printer places it
// (every Code 128 symbol keeps its quiet zone of 10 modules free of text),
// rendered by an independent ZPL renderer and its bar codes read back with
// zbarimg and dmtxread.
//
// With CV_PRINT_RENDERS set to a folder, the renders are copied there.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "client/model/label_preview_core.h"
#include "client/model/tests/demo_label.h"
#include "common/cipher.h"
#include "common/prot_ini.h"
#include "library/printing/zebra.h"
#include "testsupport/render_helpers.h"

namespace cv::client {
namespace {

namespace fs = std::filesystem;
using test::answerVolume;

// The bar codes of the demo label, as a scan reads them: a donation number
// of the demo's first facility, collection date and time, O Pos, the
// demo's E0001 (its caution code asks its question: No) and expiration.
const std::string kDIN = "=W00012512345600";
const std::string kCollection = "&*0250601430";
const std::string kABO = "=%5100";
const std::string kProduct = "=<E0001V00";
const std::string kExpiration = "&>0300052359";

// The width of a text as the printer's font draws it, in dots.
int textWidth(int charWidthDots, const std::string &text) {
    return static_cast<int>(ZebraTextWidth(charWidthDots / 19.1, 0, text) * 12);
}

std::string withoutBlanks(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

// The texts of a job.
std::vector<std::string> jobTexts(const std::string &job) {
    std::vector<std::string> texts;
    for (const cv::test::ZplField &f : cv::test::zplFields(job))
        if (!f.barCode) texts.push_back(f.data);
    return texts;
}

// Every text of a job joined, without blanks (a long text prints wrapped
// over several fields).
std::string jobText(const std::string &job) {
    std::string text;
    for (const std::string &t : jobTexts(job)) text += t;
    return withoutBlanks(text);
}

class LabelPrintDemo : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(demo_.start("labelprint")); }
    static void TearDownTestSuite() { demo_.site.stop(); }

    void SetUp() override {
        label_ = LabelState{};
        demo_.logIn(label_);
        const std::vector<std::u16string> said =
            demo_.scan(fromWire(kDIN + kCollection + kABO + kProduct + kExpiration), label_);
        ASSERT_TRUE(said.empty()) << toWire(said.front());
        ASSERT_EQ(toWire(label_.gStmtText), cv::test::kDemoCautionStatement);
    }

    // Prints label_ as the type; the job, whose texts keep out of every
    // quiet zone.
    std::string print(std::u16string_view type) {
        const auto printed = demo_.print(type, label_, answerVolume);
        EXPECT_EQ(toWire(printed.result), "ACK") << toWire(type);
        EXPECT_EQ(cv::test::quietZoneIntruders(printed.job, textWidth), std::vector<std::string>{})
            << toWire(type) << "\n" << printed.job;
        return printed.job;
    }

    // The codes read from a render of the job.
    struct Read {
        std::set<std::string> linear;
        std::string matrix;
    };
    // dmtxread searches a picture without a symbol until its time-out, so
    // only a label with one is given to it.
    Read scan(const std::string &job, const std::string &tag, bool matrix) {
        Read read;
        const fs::path z = fs::path(demo_.site.dir) / (tag + ".zpl"), png = fs::path(demo_.site.dir) / (tag + ".png");
        std::ofstream(z, std::ios::binary) << job;
        const cv::test::Command r = cv::test::renderZpl(z, png, 101.6, 101.6);
        EXPECT_EQ(r.status, 0) << r.out;
        for (const std::string &line :
             cv::test::sortedLines(cv::test::run("zbarimg --quiet '" + png.string() + "' 2>/dev/null").out))
            if (line.rfind("CODE-128:", 0) == 0) read.linear.insert(line.substr(9));
        if (matrix) read.matrix = cv::test::dataMatrixRead(png);
        if (const char *keep = std::getenv("CV_PRINT_RENDERS"))
            fs::copy_file(png, fs::path(keep) / ("label_print_" + tag + ".png"), fs::copy_options::overwrite_existing);
        return read;
    }

    static inline test::DemoLabel demo_;
    LabelState label_;
};

TEST_F(LabelPrintDemo, EveryTypePrintsAndScansBack) {
    ASSERT_TRUE(fs::exists(cv::test::kNodeModules / "zpl-renderer-js" / "package.json"));
    const struct {
        const char *tag;
        std::set<std::string> codes;  // linear
        bool statement;               // the product's statement is printed
    } cases[] = {
        {"abo_rh", {kABO}, false},
        {"abo_rh_date_time", {kABO, kExpiration}, false},
        {"date_time", {kExpiration}, false},
        {"facility", {}, false},
        {"facility_product", {kCollection, kProduct}, true},
        {"full_face", {kDIN, kCollection, kABO, kProduct, kExpiration}, true},
        {"full_face_2d", {kDIN}, true},  // the rest is in the DataMatrix symbol
        {"full_face_2d_transition", {kDIN, kCollection, kABO, kProduct, kExpiration}, true},
        {"product", {kProduct}, true},
        {"product_date_time", {kProduct, kExpiration}, true},
    };
    ASSERT_EQ(std::size(cases), kLabelTypes.size());
    for (size_t i = 0; i < kLabelTypes.size(); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.tag);
        const std::string job = print(kLabelTypes[i].name);
        ASSERT_NE(job.find("^XA"), std::string::npos) << job;
        const bool matrix = std::string(c.tag) == "full_face_2d";
        const Read read = scan(job, c.tag, matrix);
        EXPECT_EQ(read.linear, c.codes) << job;
        if (matrix) {
            for (const std::string &code : {kDIN, kCollection, kABO, kProduct, kExpiration})
                EXPECT_NE(read.matrix.find(code), std::string::npos) << code << " in " << read.matrix;
            EXPECT_EQ(read.matrix.rfind("=+05000", 0), 0u) << read.matrix;
        }
        if (std::string(c.tag) == "facility") {
            EXPECT_NE(jobText(job).find("NorthfieldBloodCentre"), std::string::npos) << job;
        }
        if (c.statement) {
            const std::string statement = withoutBlanks(cv::test::kDemoCautionStatement);
            EXPECT_NE(jobText(job).find(statement), std::string::npos) << statement << "\n" << job;
        }
    }
}

// Every demo product prints on every label type with a product part, its
// variable volumes answered: the product structure is on the label, its
// volume line once, no unanswered "?" anywhere.
TEST_F(LabelPrintDemo, EveryDemoProductPrintsOnEveryProductLabel) {
    const TStringArray2D products = GetTableRows(u"AltPCode", {u"ICCBBAProdCode"}, {u""}, {0});
    ASSERT_EQ(products.size(), 10u);
    const std::u16string_view types[] = {u"Facility / Product", u"Full Face",           u"Full Face 2D",
                                         u"Full Face 2D Transition", u"Product", u"Product / Date & Time"};
    for (const TStringArray &product : products) {
        const std::string code = toWire(product.at(0));
        SCOPED_TRACE(code);
        const std::vector<std::u16string> said = demo_.scan(u"=<" + product.at(0) + u"V00", label_);
        ASSERT_TRUE(said.empty()) << toWire(said.front());
        ASSERT_EQ(toWire(label_.gProductCode), code);
        // The volume line as the first answer fills it.
        const std::u16string addAttributes = label_.gProductRec[0][8];
        std::string volume = toWire(addAttributes.substr(0, addAttributes.find(u'|')));
        ASSERT_NE(volume.find("mL"), std::string::npos) << "each product names its volume";
        if (const size_t mark = volume.find('?'); mark != std::string::npos) {
            LabelState asked = label_;
            asked.gUnknownVolumeField = 11;
            answerVolume(asked);
            volume.replace(mark, 1, toWire(asked.gUnknownVolume));
        }
        for (std::u16string_view type : types) {
            SCOPED_TRACE(toWire(type));
            const std::string job = print(type);
            ASSERT_FALSE(job.empty());
            EXPECT_NE(job.find("=<" + code + "V00"), std::string::npos) << job;
            const std::vector<std::string> texts = jobTexts(job);
            for (const std::string &t : texts) EXPECT_EQ(t.find('?'), std::string::npos) << t;
            EXPECT_EQ(std::count(texts.begin(), texts.end(), volume), 1) << volume << "\n" << job;
        }
    }
}

// The README's demo scans, one a line.
std::vector<std::string> readmeDemoScans() {
    std::ifstream readme(CV_SOURCE_DIR "/README.md");
    std::vector<std::string> scans;
    bool block = false, demo = false;
    for (std::string line; std::getline(readme, line);) {
        if (line.rfind("Demo scans:", 0) == 0) demo = true;
        if (demo && line.rfind("```", 0) == 0) {
            if (block) break;
            block = true;
        } else if (block) {
            scans.push_back(line);
        }
    }
    return scans;
}

// The README's demo scans: each decodes without a word and prints as a
// "Full Face" carrying every structure it scanned.
TEST_F(LabelPrintDemo, ReadmeDemoScansPrint) {
    const std::vector<std::string> scans = readmeDemoScans();
    ASSERT_GE(scans.size(), 5u);
    for (const std::string &line : scans) {
        SCOPED_TRACE(line);
        LabelState label;
        demo_.logIn(label);
        const std::vector<std::u16string> said = demo_.scan(fromWire(line), label);
        EXPECT_TRUE(said.empty()) << toWire(said.front());
        label_ = label;
        const std::string job = print(u"Full Face");
        std::set<std::string> printed;
        for (const cv::test::ZplField &f : cv::test::zplFields(job)) printed.insert(f.data);
        // A collection date prints with its bar code beside a caution
        // statement, else as text beside the statements.
        const std::u16string scan = fromWire(line);
        for (const std::u16string_view s : scanStructures(scan))
            EXPECT_TRUE(printed.count(toWire(s)) || (s[1] == u'*' && printed.count(toWire(label_.gCollDateText))))
                << toWire(s) << "\n" << job;
    }
}

// The red-cell-antigen default text: what quadrant IV shows (the client
// builds it from the table it reads) is what the library prints on a "Full
// Face" label whose request leaves the message empty, for codes with texts
// on both lines, on the second line only and on the first line only.
TEST_F(LabelPrintDemo, DefaultTestTextAsShownIsPrinted) {
    // A product without a caution code: its statement would take the
    // message's place.
    ASSERT_TRUE(demo_.scan(u"=<E0002V00", label_).empty());
    ASSERT_TRUE(label_.gStmtText.empty());
    ASSERT_TRUE(label_.gPrintDefaultTestMsg);  // the demo's rows print default texts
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
        const std::string job = print(u"Full Face");
        ASSERT_NE(job.find("^XA"), std::string::npos) << job;
        std::string printed = withoutBlanks(text);
        printed.erase(std::remove(printed.begin(), printed.end(), '|'), printed.end());
        EXPECT_NE(jobText(job).find(printed), std::string::npos) << printed << "\n" << job;
    }
}

// The README's demo scans hold for years: on a site that does not print
// expired labels ("CheckExpDate") each still prints as a "Full Face", and
// each expires no sooner than five years from today.
TEST(ReadmeDemoScans, PrintWhereExpiredLabelsAreRefusedAndHoldForYears) {
    test::DemoLabel demo;
    ASSERT_TRUE(demo.start("readmeexp", [](const std::string &dir) {
        cv::loadCipherTables(dir);
        cv::TProtIniFile ini(dir + "/Config/CVPrintServer.ini");
        ini.WriteBool("CVPrtSrvr", "CheckExpDate", true);
        ASSERT_TRUE(ini.UpdateFile());
    }));
    const std::vector<std::string> scans = readmeDemoScans();
    ASSERT_GE(scans.size(), 5u);
    using namespace std::chrono;
    const sys_days today = floor<days>(system_clock::now());
    const year_month_day fiveYears{today};
    const sys_days soonest{(fiveYears.year() + years{5}) / fiveYears.month() / last};
    for (const std::string &line : scans) {
        SCOPED_TRACE(line);
        LabelState label;
        demo.logIn(label);
        const std::vector<std::u16string> said = demo.scan(fromWire(line), label);
        EXPECT_TRUE(said.empty()) << toWire(said.front());
        ASSERT_FALSE(label.gExpDateCode.empty()) << "each demo scan carries an expiration date";
        EXPECT_TRUE(label.gExpDate >= soonest) << "expires " << toWire(label.gExpDateText) << ", within five years";
        const auto printed = demo.print(u"Full Face", label, answerVolume);
        EXPECT_EQ(toWire(printed.result), "ACK");
    }
    demo.site.stop();
}

}  // namespace
}  // namespace cv::client
