// The quadrant and partial-label print functions: each composition run in
// the print-function frame with the printer replaced by a recorder.  The
// stock check, a quantity of 0, the result codes, and golden line lists of
// the labels, the older product's second label included.
#include "library/formatting/partial.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "library/formatting/tests/formatter_test_util.h"
#include "library/storage/global_state.h"
#include "library/storage/library_open.h"
#include "library/storage/ports.h"
#include "library/storage/result_codes.h"
#include "library/storage/wait_gate.h"
#include "platform/clock.h"

namespace cv {
namespace {

namespace fs = std::filesystem;
using test::setField;
using Lines = std::vector<std::string>;

// The records a print function is called with; every case starts from
// these.
struct Records {
    ABOStruct abo{};
    DateTimeStruct expiration{}, collection{};
    FacilityStruct facility{};
    NewProdStruct newProduct{};
    OldProdStruct oldProduct{};
    // This code reaches only ABONewDateTime and NewDateTime. Clearing it makes ABONewDateTime fall
    // back to the older layout.
    std::string productCode = "E0001";
    Records() {
        abo.BloodType = 2;  // O RhD positive
        setField(abo.DonationCode, "V");
        // TimeFlag 1 here, unlike the full-face fixture, so the partial labels print "05 JAN 2025
        // 23:59".
        expiration.Month = 1, expiration.Day = 5, expiration.Year = 2025, expiration.Hour = 23,
        expiration.Minute = 59, expiration.TimeFlag = 1;
        collection.Month = 1, collection.Day = 5, collection.Year = 2024, collection.Hour = 14,
        collection.Minute = 30, collection.TimeFlag = 1, collection.CollDateFlag = 1;
        setField(facility.Name, "Corvanta Blood Center");
        setField(facility.CityStateZip, "Springfield");
        setField(newProduct.ICCBBACode, "E0001");
        setField(newProduct.DonationCode, "V");
        // The donation code and the two division codes complete the 8-character product code
        // "E0001V00", as 5 + 1 + 2. Clearing Division2Code or shortening the ICCBBA code gives
        // kProductCodeUndefined.
        setField(newProduct.Division1Code, "0");
        setField(newProduct.Division2Code, "0");
        setField(newProduct.ComponentClass, "RED BLOOD CELLS");
        setField(newProduct.AddAttributes, "450 mL");
        // The older product uses a different code and class, so the goldens show which record a
        // label read.
        setField(oldProduct.ICCBBACode, "E0003");
        setField(oldProduct.DonationCode, "V");
        setField(oldProduct.Division1Code, "0");
        setField(oldProduct.Division2Code, "0");
        setField(oldProduct.ComponentClass, "PLATELETS");
        setField(oldProduct.AddAttributes, "Store at 20 to 24 C");
    }
};

using Compose = std::function<int(Records &, PilfLineList &, int &, const PortStruct &, int quantity)>;

// One print function: the label it prints and its composition, as its
// export runs it.
struct PrintFunction {
    // The name is used both to look the function up and in traces. The frame gives the label size
    // and the form code of the stock it must be printed on.
    const char *name;
    LabelFrame frame;
    // Wraps each print function's own signature in one shape so that every test can run them
    // alike.
    Compose compose;
};

// An empty donation code becomes "0". The ABO print functions run this on the test's records
// before composing.
void defaultDonationCode(char (&code)[2]) {
    if (code[0] == 0) code[0] = '0', code[1] = 0;
}

// Eleven print functions, built once. Each lambda passes globals(), the state of the library SetUp
// opened, so donation types come from the DnrTyp.txt written there.
const std::vector<PrintFunction> &printFunctions() {
    static const std::vector<PrintFunction> functions = {
        {"ABODateTime", kABODateTimeLabel,
         [](Records &r, PilfLineList &l, int &i, const PortStruct &p, int q) {
             defaultDonationCode(r.abo.DonationCode);
             return composeABODateTime(l, i, r.abo, r.expiration, r.facility, q, p, globals());
         }},
        {"ABONewDateTime", kABODateTimeLabel,
         [](Records &r, PilfLineList &l, int &i, const PortStruct &p, int q) {
             defaultDonationCode(r.abo.DonationCode);
             return composeABONewDateTime(l, i, r.abo, r.expiration, r.facility, r.productCode, q, p, globals());
         }},
        {"DateTime", kDateTimeLabel,
         [](Records &r, PilfLineList &l, int &i, const PortStruct &p, int q) {
             return composeDateTime(l, i, r.expiration, r.facility, q, p, globals());
         }},
        {"NewDateTime", kDateTimeLabel,
         [](Records &r, PilfLineList &l, int &i, const PortStruct &p, int q) {
             return composeNewDateTime(l, i, r.expiration, r.facility, r.productCode, q, p, globals());
         }},
        {"Facility", kFacilityLabel,
         [](Records &r, PilfLineList &l, int &i, const PortStruct &p, int q) {
             return composeFacility(l, i, r.facility, q, p, globals());
         }},
        {"NewFacProd", kFacProdLabel,
         [](Records &r, PilfLineList &l, int &i, const PortStruct &p, int q) {
             return composeNewFacProd(l, i, r.collection, r.facility, r.newProduct, q, p, globals());
         }},
        {"OldFacProd", kFacProdLabel,
         [](Records &r, PilfLineList &l, int &i, const PortStruct &p, int q) {
             return composeOldFacProd(l, i, r.collection, r.facility, r.oldProduct, q, p, globals());
         }},
        {"OldProduct", kProductLabel,
         [](Records &r, PilfLineList &l, int &i, const PortStruct &p, int q) {
             return composeOldProduct(l, i, r.oldProduct, q, p, globals());
         }},
        {"NewProduct", kProductLabel,
         [](Records &r, PilfLineList &l, int &i, const PortStruct &p, int q) {
             return composeNewProduct(l, i, r.newProduct, q, p, globals());
         }},
        {"NewProductDateTime", kProductDateTimeLabel,
         [](Records &r, PilfLineList &l, int &i, const PortStruct &p, int q) {
             return composeNewProductDateTime(l, i, r.newProduct, r.expiration, r.facility, q, p, globals());
         }},
        {"OldProductDateTime", kProductDateTimeLabel,
         [](Records &r, PilfLineList &l, int &i, const PortStruct &p, int q) {
             return composeOldProductDateTime(l, i, r.oldProduct, r.expiration, r.facility, q, p, globals());
         }},
    };
    return functions;
}

// A linear search by name. An unknown name throws, so a misspelt table entry fails the test
// instead of matching nothing.
const PrintFunction &printFunction(const std::string &name) {
    for (const PrintFunction &f : printFunctions())
        if (name == f.name) return f;
    throw std::logic_error("no print function " + name);
}

// What the recorder received: the port number, the frame's width and height, the lines up to the
// first empty one, and the quantity.
struct SentLabel {
    uint16_t port;
    double width, height;
    Lines lines;  // up to the first empty line
    int quantity;
};

// Each port holds the stock of the form code equal to its number; port 6
// holds full-face stock, which none of these labels prints on.
class PartialLabels : public ::testing::Test {
protected:
    // Each test gets its own temporary library with two donation types. Any donation code not in
    // DnrTyp.txt, such as "X", is refused as invalid.
    void SetUp() override {
        char tmpl[] = "/tmp/cv_partial_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fs::create_directories(dir_ / "Data");
        std::ofstream(dir_ / "Data" / "DnrTyp.txt") << "VOLUNTEER=V,0,VOLUNTEER\r\nAUTOLOGOUS=A,-4,FOR AUTOLOGOUS|USE ONLY\r\n";
        ASSERT_EQ(openLibrary(dir_.string(), 1, false), kOk);
        // PortNmbr equals FormCode for each port, so a function printed on the port named by its
        // frame's form code finds its own stock.
        for (uint8_t form : {kFormFacility, kFormABO, kFormFacilityProduct, kFormABODateTime, kFormFullFace}) {
            PortStruct p{};
            p.PortNmbr = form;
            std::snprintf(p.PortIntr, sizeof p.PortIntr, "127.0.0.1");
            p.BaudRate = 9600;
            p.Prtr = 3;
            p.FormCode = form;
            ASSERT_EQ(setPort(p), kOk);
        }
        setClockForTesting([] { return LocalTime{2024, 3, 1, 10, 0, 0, 0, 5}; });
    }
    // The clock is restored and the library closed before its directory is removed, since the
    // export test below reads files under it.
    void TearDown() override {
        setClockForTesting({});
        closeLibrary();
        fs::remove_all(dir_);
    }

    // Runs one print function on `port` (its own stock by default); the
    // recorder answers `printerResult`.
    int print(const PrintFunction &f, int quantity, std::optional<uint16_t> port = {}, int printerResult = 0) {
        // A refused print never reaches send, so sent_ stays empty, and the refusal tests rely on
        // that.
        sent_.reset();
        auto compose = [&](PilfLineList &lines, int &index, const PortStruct &rec) {
            return f.compose(records_, lines, index, rec, quantity);
        };
        // Stores only the lines before the first empty one and answers printerResult as the
        // printer layer's result.
        auto send = [&](const PortStruct &to, double w, double h, std::span<const std::string> lines, int q) {
            Lines kept;
            for (const std::string &line : lines) {
                if (line.empty()) break;
                kept.push_back(line);
            }
            sent_ = SentLabel{to.PortNmbr, w, h, kept, q};
            return printerResult;
        };
        // Without a port, the function prints on the port whose number is its frame's form code,
        // which is its own stock.
        return runPrintFunction(port.value_or(static_cast<uint16_t>(f.frame.formCode)), f.frame, quantity, compose,
                                send);
    }
    int print(const std::string &name, int quantity) { return print(printFunction(name), quantity); }

    // The label's lines after "~FB".
    Lines body() const { return sent_ ? Lines(sent_->lines.begin() + 1, sent_->lines.end()) : Lines{}; }

    // dir_ is the temporary library root, records_ is what each compose reads, and sent_ is the
    // last label sent.
    fs::path dir_;
    Records records_;
    std::optional<SentLabel> sent_;
};

// On full-face stock every function is refused with kLabelFormMismatch before sending. On its own
// stock with quantity 2 it sends a label of the frame's size that starts "~FB" and ends with one
// "~PN2~FE".
TEST_F(PartialLabels, EachPrintsOnItsOwnStockOnly) {
    for (const PrintFunction &f : printFunctions()) {
        SCOPED_TRACE(f.name);
        records_ = Records();
        EXPECT_EQ(print(f, 1, kFormFullFace), kLabelFormMismatch);
        EXPECT_FALSE(sent_);
        ASSERT_EQ(print(f, 2), kOk);
        ASSERT_TRUE(sent_);
        EXPECT_EQ(sent_->port, f.frame.formCode);
        EXPECT_DOUBLE_EQ(sent_->width, f.frame.width);
        EXPECT_DOUBLE_EQ(sent_->height, f.frame.height);
        EXPECT_EQ(sent_->quantity, 2);
        EXPECT_EQ(sent_->lines.front(), "~FB");
        EXPECT_EQ(sent_->lines.back(), "~PN2~FE") << "the copies line ends the label, once";
        EXPECT_EQ(std::count_if(sent_->lines.begin(), sent_->lines.end(),
                                [](const std::string &l) { return l.find("~PN") != std::string::npos; }),
                  1);
    }
    // The ABO/Rh and date-time label on ABO/Rh stock.
    EXPECT_EQ(print(printFunction("ABODateTime"), 1, kFormABO), kLabelFormMismatch);
}

// Quantity 0 still sends a label with more than the "~FB" line, but no copies command appears
// anywhere.
TEST_F(PartialLabels, QuantityZeroSendsNoCopiesLine) {
    for (const PrintFunction &f : printFunctions()) {
        SCOPED_TRACE(f.name);
        records_ = Records();
        ASSERT_EQ(print(f, 0), kOk);
        ASSERT_TRUE(sent_);
        EXPECT_EQ(sent_->quantity, 0);
        EXPECT_GT(sent_->lines.size(), 1u);
        for (const std::string &line : sent_->lines) EXPECT_EQ(line.find("~PN"), std::string::npos) << line;
    }
    // The facility-and-product labels write the copies line themselves when
    // there is no product quadrant.
    for (const char *name : {"NewFacProd", "OldFacProd"}) {
        SCOPED_TRACE(name);
        records_ = Records();
        // Both product codes are cleared so neither facility-and-product label has a product
        // quadrant. Quantity 0 must still write no copies line, and quantity 4 ends with
        // "~PN4~FE".
        setField(records_.newProduct.ICCBBACode, "");
        setField(records_.oldProduct.ICCBBACode, "");
        ASSERT_EQ(print(name, 0), kOk);
        for (const std::string &line : sent_->lines) EXPECT_EQ(line.find("~PN"), std::string::npos) << line;
        ASSERT_EQ(print(name, 4), kOk);
        EXPECT_EQ(sent_->lines.back(), "~PN4~FE");
    }
}

// Each refusal changes one field of fresh records and expects its code with nothing sent. A year
// of 2023 lies before the fixed clock, 30 February is invalid, and 2099 is a future collection.
TEST_F(PartialLabels, RefusalsPrintNothing) {
    struct Refusal {
        const char *function;
        std::function<void(Records &)> change;
        int result;
    };
    const std::vector<Refusal> refusals = {
        // The product code of a facility-and-product label must be 8 characters.
        {"NewFacProd", [](Records &r) { setField(r.newProduct.Division2Code, ""); }, kProductCodeUndefined},
        {"OldFacProd", [](Records &r) { setField(r.oldProduct.Division2Code, ""); }, kProductCodeUndefined},
        {"NewFacProd", [](Records &r) { setField(r.newProduct.ICCBBACode, "E001"); }, kProductCodeUndefined},
        {"ABODateTime", [](Records &r) { r.abo.BloodType = 26; }, kBloodGroupRange},
        {"ABONewDateTime", [](Records &r) { r.abo.BloodType = 26; }, kBloodGroupRange},
        {"ABONewDateTime", [](Records &r) { setField(r.abo.DonationCode, "X"); }, kDonationTypeInvalid},
        {"DateTime", [](Records &r) { r.expiration.Month = 13; }, kInvalidDate},
        {"NewDateTime", [](Records &r) { r.expiration.Day = 30, r.expiration.Month = 2; }, kInvalidDate},
        {"NewDateTime", [](Records &r) { r.expiration.Year = 2023; }, kExpirationPassed},
        {"NewProduct", [](Records &r) { setField(r.newProduct.AddAttributes, ""); }, kProductInfoMissing},
        {"OldProduct", [](Records &r) { setField(r.oldProduct.DonationCode, "X"); }, kDonationTypeInvalid},
        // A formatter failure after the product quadrant still prints nothing.
        {"NewProductDateTime", [](Records &r) { r.expiration.Month = 13; }, kInvalidDate},
        {"OldProductDateTime", [](Records &r) { r.expiration.Month = 13; }, kInvalidDate},
        {"NewFacProd", [](Records &r) { r.collection.Year = 2099; }, kCollectionInFuture},
    };
    // Without this setting, the passed expiration in the 2023 case would not be refused.
    globals().gCheckExp = true;  // the setting that refuses a passed expiration date
    for (const Refusal &c : refusals) {
        SCOPED_TRACE(c.function);
        records_ = Records();
        c.change(records_);
        EXPECT_EQ(print(c.function, 1), c.result);
        EXPECT_FALSE(sent_);
    }
}

// A printer-layer result of 2 comes back as 82. The label was still sent, since the fault arose
// after sending.
TEST_F(PartialLabels, PrinterFaultsAreReportedAbove80) {
    for (const PrintFunction &f : printFunctions()) {
        SCOPED_TRACE(f.name);
        records_ = Records();
        EXPECT_EQ(print(f, 1, {}, 2), 82);
        EXPECT_TRUE(sent_);
    }
}

// Golden labels: the formatters of each print function in their order, with
// their origins and rotations, and the quantity on the last one.
TEST_F(PartialLabels, GoldenLabels) {
    // Each golden gives a print function, a description for the trace, a change to fresh records,
    // the quantity, and the body expected after "~FB".
    struct Golden {
        const char *function;
        const char *what;
        std::function<void(Records &)> change;
        int quantity;
        Lines body;
    };
    const std::vector<Golden> goldens = {
        {"ABODateTime", "both quadrants turned by 90 degrees, the older expiration layout", [](Records &) {}, 1,
         {"~AO0.00,0.00~RT90", "~RX3.5~RY1.5~BSCODE128~BW.25($B=%5100)~RY12.0~CW2.0~CH2.0~CP.2{5100}",
          "~RX.1~RY12.5~CP.4~CB50~CH18~CW15{O}~CE~CF0", "~RX.1~RY35~CH4~CW4~CB50{Rh POSITIVE}~CE",
          "~RT90~AO0.00,50.80",
          "~RX3.5~RY1~BSCODE128~BW.25($B&>^C0250052359)~RY11.5~CW2~CH2~CP.2{0250052359}",
          "~RX37.0~RY2~CW1.6~CH1.8~CP.2{Expiration}~RX37.5~RY4.8{Date/Time}",
          "~CW2.0~CH2.2~CP.2~RY14.5~RX.1~CB50{05 JAN 2025 23:59}~CE",
          "~RX13.65~CW1.60~CH1.60~CP0.2~RY30.00{Corvanta Blood Center}",
          "~RX19.54~CW1.60~CH1.60~CP0.2~RY32.10{Springfield}", "~PN1~FE"}},
        {"ABONewDateTime", "with a product code: the current expiration layout", [](Records &) {}, 1,
         {"~AO0.00,0.00~RT90", "~RX3.5~RY1.5~BSCODE128~BW.25($B=%5100)~RY12.0~CW2.0~CH2.0~CP.2{5100}",
          "~RX.1~RY12.5~CP.4~CB50~CH18~CW15{O}~CE~CF0", "~RX.1~RY35~CH4~CW4~CB50{Rh POSITIVE}~CE",
          "~RT90~AO0.00,50.80",
          "~RX3.5~RY1~BSCODE128~BW.25($B&>^C0250052359)~RY11.5~CW2~CH2~CP0.16666666{0250052359}",
          "~RX37.0~RY2~CW1.6~CH1.8~CP0.16666666{Expiration}~RX37.5~RY4.8{Date/Time}",
          "~CW2.0~CH2.2~CP.2~RY14.5~RX.1~CB50{05 JAN 2025 23:59}~CE",
          "~RX1.00~CW1.60~CH1.60~CP0.2~RY30.00{Corvanta Blood Center}",
          "~RX1.00~CW1.60~CH1.60~CP0.2~RY32.10{Springfield}", "~PN1~FE"}},
        {"Facility", "", [](Records &) {}, 1,
         {"~RT0~AO0.00,1.00", "~RX13.65~CW1.60~CH1.60~CP0.2~RY0.10{Corvanta Blood Center}",
          "~RX19.54~CW1.60~CH1.60~CP0.2~RY2.10{Springfield}", "~PN1~FE"}},
        {"NewFacProd", "no collection date: statements at 13, donor type at 27.5, product at 32",
         [](Records &r) { r.collection.Month = 0; }, 2,
         {"~RT0~AO0.00,1.00", "~RX13.65~CW1.60~CH1.60~CP0.2~RY0.10{Corvanta Blood Center}",
          "~RX19.54~CW1.60~CH1.60~CP0.2~RY2.10{Springfield}", "~RT0~AO0.00,13.00", "~RX.1~CW1.2~CH1.5~CP.2",
          "~CB49~RY0.20{Properly identify intended recipient.}",
          "~RY2.05{See circular of information for indications,}",
          "~RY3.90{contraindications, cautions, and methods of infusion.}",
          "~RY5.75{This product may transmit infectious agents.}~CE", "~CB50~RY7.90~CW1.2~CH1.5~CP.2{Rx only}~CE",
          "~RT0~AO0.10,27.50", "~CW2.0~CH2.2~CP.2", "~CW2.0~CH2.2~CP.2~CB51~RX0.1~ry0.00{VOLUNTEER DONOR}~CE",
          "~AO0.00,32.00~RT0",
          "~RX8.5~RY1.0~BSCODE128~BW.25($B=<E0001V00)~RY11.5~CW2.0~CH2.0~CP.2{E0001V00}~RX24.5{VOLUNTEER}",
          "~CW2.0~CH2.2~CP.2", "~RX1~RY15.20{RED BLOOD CELLS}", "~CP.2~CW1.6~CH1.5", "~RX1~RY19.20{450 mL}",
          "~PN2~FE"}},
        {"OldFacProd",
         "collection date, then its own facility block, each line centred on the block's centre: a numeric "
         "registration number gets its words, a licence number that is not numeric stands alone",
         [](Records &r) {
             // An empty city line lets the facility block show the registration and licence lines.
             // The long caution is split over two lines at "Caution: for ".
             setField(r.facility.CityStateZip, "");
             setField(r.facility.RegNo, "1234567");
             setField(r.facility.LicNo, "L-12");
             setField(r.oldProduct.MfrCaution, "Caution: for manufacturing use only");
         },
         1,
         {"~RT0~AO0.00,0.00", "~RT0~AO0.00,0.00", "~RX1.5~RY3.5~CH2.0~CW1.7~CP.2{Collection}",
          "~RX1.6~RY6.3~CH2.0~CW1.7~CP.2{Date/Time}",
          "~RX16~RY.1~BSCODE128~BW.25($B&*^C0240051430)~RY10.5~CW2~CH2~CP.2{0240051430}",
          "~RY13.5~RX.1~CB50~CW2.6~CH2.6~CP.2{05 JAN 2024 14:30}~CE",
          "~RX13.65~CW1.60~CH1.60~CP0.2~RY19.00{Corvanta Blood Center}",
          "~RX8.51~CW1.50~CH1.50~CP0.2~RY21.20{FDA Registration Number 1234567}",
          "~RX22.30~CW1.50~CH1.50~CP0.2~RY23.10{L-12}", "~AO0.00,32.00~RT0",
          "~RX8.5~RY1.0~BSCODE128~BW.25($B=<E0003V00)~RY11.5~CW2.0~CH2.0~CP.2{E0003V00}~RX24.5{VOLUNTEER}",
          "~CW2.0~CH2.2~CP.2", "~RX1~RY15.20{PLATELETS}", "~CW2.0~CH2.2~CP.2", "~RX1~RY18.30{Caution: for }",
          "~RX1~RY21.40{manufacturing use only}", "~CP.2~CW1.6~CH1.5", "~RX1~RY25.90{Store at 20 to 24 C}",
          "~PN1~FE"}},
        {"OldFacProd", "no collection date flag: facility at 2, statements at 15, the donor line 12.5 below them",
         [](Records &r) { r.collection.CollDateFlag = 0; }, 1,
         {"~RT0~AO0.00,0.00", "~RT0~AO0.00,2.00", "~RX13.65~CW1.60~CH1.60~CP0.2~RY0.10{Corvanta Blood Center}",
          "~RX19.54~CW1.60~CH1.60~CP0.2~RY2.10{Springfield}", "~RT0~AO0.00,15.00", "~RX.1~CW1.2~CH1.5~CP.2",
          "~CB49~RY0.20{Properly identify intended recipient.}",
          "~RY2.05{See circular of information for indications,}",
          "~RY3.90{contraindications, cautions, and methods of infusion.}",
          "~RY5.75{This product may transmit infectious agents.}~CE", "~CB50~RY7.90~CW1.2~CH1.5~CP.2{Rx only}~CE",
          "~CW2.0~CH2.2~CP.2~CB50~RY12.50{VOLUNTEER DONOR}~CE", "~AO0.00,32.00~RT0",
          "~RX8.5~RY1.0~BSCODE128~BW.25($B=<E0003V00)~RY11.5~CW2.0~CH2.0~CP.2{E0003V00}~RX24.5{VOLUNTEER}",
          "~CW2.0~CH2.2~CP.2", "~RX1~RY15.20{PLATELETS}", "~CP.2~CW1.6~CH1.5", "~RX1~RY19.70{Store at 20 to 24 C}",
          "~PN1~FE"}},
        {"NewProductDateTime", "the product's caution statement, the current expiration layout at 50.8",
         [](Records &r) { setField(r.newProduct.MfrUseCode, "A6"); }, 1,
         {"~AO0.00,0.00~RT0",
          "~RX8.5~RY1.0~BSCODE128~BW.25($B=<E0001V00)~RY11.5~CW2.0~CH2.0~CP.2{E0001V00}~RX24.5{VOLUNTEER}",
          "~CW2.0~CH2.2~CP.2", "~RX1~RY15.20{RED BLOOD CELLS}", "~CW2.0~CH2.2~CP.2",
          "~RX1~RY17.80{CAUTION: FOR MANUFACTURING }", "~RX1~RY20.40{USE ONLY}", "~CP.2~CW1.6~CH1.5",
          "~RX1~RY25.00{450 mL}", "~RT0~AO50.80,0.00",
          "~RX3.5~RY1~BSCODE128~BW.25($B&>^C0250052359)~RY11.5~CW2~CH2~CP0.16666666{0250052359}",
          "~RX37.0~RY2~CW1.6~CH1.8~CP0.16666666{Expiration}~RX37.5~RY4.8{Date/Time}",
          "~CW2.0~CH2.2~CP.2~RY14.5~RX.1~CB50{05 JAN 2025 23:59}~CE",
          "~RX1.00~CW1.60~CH1.60~CP0.2~RY30.00{Corvanta Blood Center}",
          "~RX1.00~CW1.60~CH1.60~CP0.2~RY32.10{Springfield}", "~PN1~FE"}},
        {"OldProductDateTime", "nothing below the product: the list ends with the product quadrant, no copies line",
         [](Records &r) {
             // Flag 1 with no other information means no second label, and the empty facility name
             // leaves nothing below the product. The list ends there with no copies line, even at
             // quantity 1.
             r.oldProduct.CollDateFlag = 1;
             setField(r.facility.Name, "");
         },
         1,
         {"~AO0.00,0.00~RT0",
          "~RX8.5~RY1.0~BSCODE128~BW.25($B=<E0003V00)~RY11.5~CW2.0~CH2.0~CP.2{E0003V00}~RX24.5{VOLUNTEER}",
          "~CW2.0~CH2.2~CP.2", "~RX1~RY15.20{PLATELETS}", "~CP.2~CW1.6~CH1.5", "~RX1~RY19.70{Store at 20 to 24 C}"}},
    };
    for (const Golden &c : goldens) {
        SCOPED_TRACE(std::string(c.function) + ": " + c.what);
        records_ = Records();
        c.change(records_);
        ASSERT_EQ(print(c.function, c.quantity), kOk);
        EXPECT_EQ(body(), c.body);
        // Every print must leave gLabelType empty once its label is done.
        EXPECT_EQ(globals().gLabelType, "") << "no label type outlives its label";
    }
}

TEST_F(PartialLabels, ABONewDateTimeWithoutProductCodeIsTheOlderLayout) {
    ASSERT_EQ(print("ABODateTime", 1), kOk);
    const Lines older = body();
    records_.productCode.clear();
    ASSERT_EQ(print("ABONewDateTime", 1), kOk);
    EXPECT_EQ(body(), older);
}

// OtherStmt is written back to the caller. Without a caution code, the first print clears the
// leftover text. With "A6" the second print fills in the Section 351 statement.
TEST_F(PartialLabels, NewProductDateTimeHandsBackTheOtherStatement) {
    setField(records_.expiration.OtherStmt, "left from the last unit");
    ASSERT_EQ(print("NewProductDateTime", 1), kOk);
    EXPECT_STREQ(records_.expiration.OtherStmt, "") << "no caution code: no other statement";
    setField(records_.newProduct.MfrUseCode, "A6");
    // Stale globals are seeded to show the print replaces them with this unit's data. The DIN is
    // emptied because this label has none, and the other structures match the barcodes of the
    // product-and-date golden.
    globals().gDINBC = "=W12342412345600";
    globals().gQuenmarAddAttributes = "an earlier unit's text";
    ASSERT_EQ(print("NewProductDateTime", 1), kOk);
    EXPECT_STREQ(records_.expiration.OtherStmt,
                 "Not for Use in Products Subject to License Under Section 351 of the Public Health Service Act");
    // Only this unit's structures reach the export file.
    EXPECT_EQ(globals().gDINBC, "");
    EXPECT_EQ(globals().gQuenmarAddAttributes, "450 mL");
    EXPECT_EQ(globals().gProductBC, "=<E0001V00");
    EXPECT_EQ(globals().gExpDateTimeBC, "&>0250052359");
}

// The older product label is followed by its plasma-product text on a second
// label of the same size, when the product has a collection date flag and
// that text.
TEST_F(PartialLabels, OlderProductSecondLabel) {
    struct Case {
        uint8_t collDateFlag;
        const char *otherInfo;
        bool second;
    };
    // A second label follows only when the collection date flag is 1 and OtherInfo is not empty.
    // Each of the other two cases drops one of these.
    for (const Case &c : {Case{1, "Frozen within 8 hours", true}, Case{0, "Frozen within 8 hours", false},
                          Case{1, "", false}}) {
        SCOPED_TRACE(c.otherInfo);
        OldProdStruct p = Records().oldProduct;
        p.CollDateFlag = c.collDateFlag;
        setField(p.OtherInfo, c.otherInfo);
        EXPECT_EQ(oldProductSecondLabel(p), c.second);
    }

    setField(records_.oldProduct.OtherInfo, "Frozen within 8 hours|Store at -18 C");
    records_.oldProduct.CollDateFlag = 1;
    // A one-off print function for the second label on product stock. composeOldPlasmaLabel takes
    // no port or globals.
    const PrintFunction second{"OldProductSecondLabel", kProductLabel,
                               [](Records &r, PilfLineList &l, int &i, const PortStruct &, int q) {
                                   return composeOldPlasmaLabel(l, i, r.oldProduct, q);
                               }};
    ASSERT_EQ(print(second, 3), kOk);
    EXPECT_DOUBLE_EQ(sent_->width, 50.8);
    EXPECT_DOUBLE_EQ(sent_->height, 50.8);
    EXPECT_EQ(body(), (Lines{"~AO0.00,0.00~RT0", "~CP.2~CW1.6~CH1.6", "~RX1~RY15.00{Frozen within 8 hours}",
                             "~RX1~RY17.20{Store at -18 C}", "~PN3~FE"}));
    ASSERT_EQ(print(second, 0), kOk);
    EXPECT_EQ(body().back(), "~RX1~RY17.20{Store at -18 C}");
}

}  // namespace
}  // namespace cv

namespace cv {
namespace {

// The sequences around the older product and the product-and-date labels,
// through a recording printer.
TEST_F(PartialLabels, OlderProductSendsItsSecondLabelOnlyAfterTheFirstPrinted) {
    // With result 0 both labels are sent. With result 2 only the first is sent and 82 is returned,
    // so the second label never follows a failed first.
    setField(records_.oldProduct.OtherInfo, "Frozen within 8 hours");
    records_.oldProduct.CollDateFlag = 1;
    for (int fault : {0, 2}) {
        SCOPED_TRACE(fault);
        int sent = 0;
        auto send = [&](const PortStruct &, double, double, std::span<const std::string>, int) {
            ++sent;
            return fault;
        };
        EXPECT_EQ(printOldProduct(kFormABO, records_.oldProduct, 1, globals(), send), fault ? 82 : kOk);
        EXPECT_EQ(sent, fault ? 1 : 2);
    }
}

// A host that answers a print from the result its printer's wait tells
// (the print server, while another request holds its lock) hears exactly
// one result from the older product, the one the function reports: never
// "printed" from the first label when its second then fails.
std::vector<int32_t> gTold;
// Plain functions because the hooks are function pointers with a null context. That is why the
// recorded codes live in the global gTold.
int32_t enterPrinter(const char *, void *) { return -1; }
void leavePrinter(const char *, void *) {}
// Records each result the wait reports to its host, in order, so a test can count them.
void tell(const char *, int32_t code, const char *, void *) { gTold.push_back(code); }

// Each case lists the printer-layer result of every job sent and the code printOldProduct must
// report. A result such as 125 passes through unchanged, while 2 becomes 82.
TEST_F(PartialLabels, OlderProductTellsItsHostOnlyTheResultItReports) {
    struct Case {
        const char *what;
        bool secondLabel;
        std::vector<int> printer;  // the printer layer's result of each job sent
        int reported;
    } cases[] = {
        {"one label, printed", false, {0}, kOk},
        {"one label, refused", false, {2}, 82},
        {"both labels printed", true, {0, 0}, kOk},
        {"the second label refused", true, {0, 2}, 82},
        {"the second label unconfirmed", true, {0, 125}, 125},
        {"the first label refused: no second", true, {2}, 82},
    };
    setWaitHooks(enterPrinter, leavePrinter, nullptr);
    setWaitResultHook(tell, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setField(records_.oldProduct.OtherInfo, c.secondLabel ? "Frozen within 8 hours" : "");
        records_.oldProduct.CollDateFlag = 1;
        gTold.clear();
        size_t sent = 0;
        // Each job in a printer's wait, as the printer layer sends it.
        auto send = [&](const PortStruct &, double, double, std::span<const std::string>, int) {
            // Each job runs inside its own WaitGate and settles it with the case's next result, or
            // 0 past the end. The sent count then catches any job the case did not expect.
            WaitGate wait("127.0.0.9");
            return wait.settle(sent < c.printer.size() ? c.printer[sent++] : 0);
        };
        EXPECT_EQ(printOldProduct(kFormABO, records_.oldProduct, 1, globals(), send), c.reported);
        EXPECT_EQ(sent, c.printer.size());
        // Exactly one code must reach the host even when two labels were sent, and it must be the
        // code the function returns.
        EXPECT_EQ(gTold, std::vector<int32_t>{c.reported});
    }
    // The hooks are cleared so that later tests do not record into gTold.
    setWaitResultHook(nullptr, nullptr);
    setWaitHooks(nullptr, nullptr, nullptr);
}

TEST_F(PartialLabels, ProductAndDateWritesItsExportLineOnlyWhenPrinted) {
    // gQuenmar turns on the export file under the library root, checked here as dir_/"Quenmar".
    globals().gQuenmar = true;
    setField(records_.newProduct.MfrUseCode, "A6");
    // The fault runs first. A successful run first would leave the file in place, and the fault
    // run could then not show it writes nothing.
    for (int fault : {2, 0}) {
        SCOPED_TRACE(fault);
        auto send = [&](const PortStruct &, double, double, std::span<const std::string>, int) { return fault; };
        printNewProductDateTime(kFormABODateTime, records_.newProduct, records_.expiration, records_.facility, 1,
                                globals(), send);
        bool written = fs::exists(dir_ / "Quenmar") && !fs::is_empty(dir_ / "Quenmar");
        EXPECT_EQ(written, fault == 0);
    }
    // Turned off again so other tests in this fixture write no export file.
    globals().gQuenmar = false;
}

}  // namespace
}  // namespace cv
