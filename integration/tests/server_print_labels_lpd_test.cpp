// Full-face, product, facility and date labels sent with the client's print
// senders through the server in this process into a real LPD queue.
#include "client/link/print_requests.h"
#include "client/link/requests.h"
#include "testsupport/print_server_lpd.h"
#include "testsupport/print_server_fixture.h"

using namespace cv::server;
using namespace cv::server::testing;
using cv::client::TStringArray;

namespace {

// Product code shared by every label; SetUp stores its record, and the Z9999 case shows that
// labels look their product up.
constexpr const char16_t *kCode = u"E0334";

// Templated so each request struct with these member names can take the same facility fields.
template <typename Record>
void fillFacilities(Record &r) {
    r.FacilityName1 = u"Northfield Blood Centre";
    r.FacCSZ1 = u"Northfield, NF 10001";
    r.RegNumber1 = u"1234567";
}

template <typename Record>
void fillProduct(Record &r) {
    // Must match the code SetUp stores, or the label is refused with ERR(012).
    r.ICCBBAProdCode = kCode;
    r.DonTypeIntUseCode = u"V";
    r.UnitDivCode = u"00";
    r.UnknownCode1 = u"V";
    r.UnknownVal1 = u"450";
}

template <typename Record>
void fillExpiration(Record &r) {
    r.ExpMonth = u"12";
    r.ExpDay = u"31";
    r.ExpYear = u"2030";
    r.ExpHour = u"23";
    r.ExpMinute = u"59";
    // "T" is accepted; the full-face refusals show that "X" gives ERR(702).
    r.ERExpTimeFlag = u"T";
}

class PrintLabelTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        // The server address is given in the zero-padded dotted form.
        cv::client::gRemoteIP = u"127.000.000.001";
        cv::client::gRemotePort = u16(std::to_string(port));
        cv::client::gUserID = u16(kAdmin);
        cv::client::gUserPassword = u16(kAdminPassword);
        // Log-in comes first, and SetProduct must succeed before any test, since every label
        // sender reads kCode's record.
        ASSERT_EQ(cv::client::LogInUser(cv::client::gUserID, cv::client::gUserPassword)[0], u"ACK");
        // A record of 38 fields; fields left unset stay empty.
        TStringArray row(38);
        row[0] = kCode;
        row[1] = u"0101AB1CC2D0";
        row[2] = u"WHOLE BLOOD";
        row[4] = u"WHOLE BLOOD";
        row[5] = u"CPD";
        row[8] = u"Approx ? mL";
        row[10] = u"F";
        row[11] = u"V";
        row[12] = u"Volume";
        row[35] = u"35";
        row[36] = u"D";
        row[37] = u"0";
        ASSERT_EQ(cv::client::SetProduct(row)[0], u"ACK");
    }
    // Port 1 holds stock of the given form code.
    void stock(int formCode) {
        // Port 1 sends to the LPD queue on loopback; only FormCode varies between tests.
        cv::client::PortStruct p;
        p.PortNmbr = u"1";
        p.PortIntrfc = u"127.0.0.1";
        p.PortDesc = u"LPD";
        p.Prtr = u"3";
        p.BaudRate = u"9600";
        p.CRC = u"0";
        p.FormCode = u16(std::to_string(formCode));
        // An empty reply means the port definition was accepted.
        ASSERT_EQ(cv::client::SetPortDefinition(p), u"");
    }
    // The printer took one job since the last look, by the time the request
    // was answered, and printed a label.
    bool printed() {
        // taken_ is updated whether or not the count moved by exactly one, so a failed check does
        // not spill into the next one.
        const size_t taken = gLpd->jobsTaken("CVPRINTER");
        const bool one = taken == taken_ + 1;
        taken_ = taken;
        if (!one) return false;
        // seen_ counts the bytes already read from the queue, so jobAfter returns only the new
        // job. "^XA" is the ZPL start of a label.
        const std::string job = gLpd->jobAfter("CVPRINTER", seen_);
        seen_ += job.size();
        return job.rfind("^XA", 0) == 0;
    }
    // The printer took no job since the last look.
    bool nothingPrinted() const { return gLpd->jobsTaken("CVPRINTER") == taken_; }
    // Static because the LPD queue outlives each fixture and keeps counting across tests;
    // per-instance counters would restart at zero.
    static inline size_t seen_ = 0, taken_ = 0;
};

TEST_F(PrintLabelTest, FullFacesReachThePrinter) {
    // Form code 6 is the stock the full-face senders accept here.
    stock(6);
    cv::client::PrintFullFaceStruct ff;
    ff.PortNmbr = u"1";
    ff.UnitNumber = u"W00012512345600M";  // facility, year, sequence, flags, check
    fillFacilities(ff);
    ff.CollMonth = u"1";
    ff.CollDay = u"15";
    ff.CollYear = u"2025";
    ff.ERCollTimeFlag = u"F";
    fillProduct(ff);
    ff.BloodTypeCode = u"6";
    ff.DonCode = u"V";
    ff.KellTestCode = ff.AntiCcCode = ff.AntiEeCode = ff.MiltTestCode = u"0";
    fillExpiration(ff);
    ff.NmbrOfLbls = u"";  // one label
    // Each accepted sender must leave exactly one new job behind.
    EXPECT_EQ(cv::client::SendPrintFullFace(ff), u"ACK");
    EXPECT_TRUE(printed());
    EXPECT_EQ(cv::client::SendPrintFullFace2DTrans(ff), u"ACK");
    EXPECT_TRUE(printed());

    // The 2-D face is a separate struct, so the shared fields are copied one by one; the bar in
    // OthrRegStaticText goes through as text.
    cv::client::Print2DFullFaceStruct twoD;
    twoD.PortNmbr = ff.PortNmbr;
    twoD.UnitNumber = ff.UnitNumber;
    fillFacilities(twoD);
    twoD.CollMonth = ff.CollMonth;
    twoD.CollDay = ff.CollDay;
    twoD.CollYear = ff.CollYear;
    twoD.ERCollTimeFlag = u"F";
    fillProduct(twoD);
    twoD.BloodTypeCode = u"6";
    twoD.DonCode = u"V";
    twoD.KellTestCode = twoD.AntiCcCode = twoD.AntiEeCode = twoD.MiltTestCode = u"0";
    fillExpiration(twoD);
    twoD.OthrRegStaticText = u"Other | text";
    twoD.NmbrOfLbls = u"1";
    EXPECT_EQ(cv::client::SendPrint2DFullFace(twoD), u"ACK") << "a verb with a digit";
    EXPECT_TRUE(printed());

    // Refusals before anything is printed.
    auto bad = ff;
    // Each case starts from a copy of ff, so only one field differs from an accepted request.
    bad.ERExpTimeFlag = u"X";
    EXPECT_EQ(cv::client::SendPrintFullFace(bad), u"ERR(702) Bad field value");
    bad = ff;
    bad.TestMessage = u"~JUNK";
    EXPECT_EQ(cv::client::SendPrintFullFace(bad), cv::client::kTildeRefused);
    bad = ff;
    bad.UnitNumber = u"W0001";
    EXPECT_EQ(cv::client::SendPrintFullFace(bad), u"ERR(702) Bad field value");
    bad = ff;
    bad.ICCBBAProdCode = u"Z9999";
    // Only the code prefix is compared; the product lookup refuses the unknown code.
    EXPECT_EQ(cv::client::SendPrintFullFace(bad).substr(0, 9), u"ERR(012) ") << "the product is read";
    // None of the four refusals may have produced a job.
    EXPECT_TRUE(nothingPrinted());
}

TEST_F(PrintLabelTest, QuadrantLabelsReachThePrinter) {
    // Form code 2 serves the product and date labels; the facility label needs form 1.
    stock(2);
    cv::client::PrintProductStruct pr;
    pr.PortNmbr = u"1";
    fillProduct(pr);
    pr.NmbrOfLbls = u"2";
    EXPECT_EQ(cv::client::SendPrintProduct(pr), u"ACK");
    EXPECT_TRUE(printed());

    cv::client::PrintDateStruct date;
    date.PortNmbr = u"1";
    fillExpiration(date);
    date.ICCBBAProdCode = kCode;
    date.NmbrOfLbls = u"1";
    EXPECT_EQ(cv::client::SendPrintDate(date), u"ACK");
    EXPECT_TRUE(printed());

    // After switching to form 1, the product label sent at 175 is refused.
    stock(1);
    cv::client::PrintFacilityStruct fac;
    fac.PortNmbr = u"1";
    fillFacilities(fac);
    fac.NmbrOfLbls = u"1";
    EXPECT_EQ(cv::client::SendPrintFacility(fac), u"ACK");
    EXPECT_TRUE(printed());
    // The wrong stock is the library's refusal, not the server's.
    EXPECT_EQ(cv::client::SendPrintProduct(pr).substr(0, 4), u"ERR(");
    // Sent a second time: the refusal must not be the server's field-value error.
    EXPECT_NE(cv::client::SendPrintProduct(pr).substr(0, 8), u"ERR(702)");
    EXPECT_TRUE(nothingPrinted());
}

TEST_F(PrintLabelTest, PrintRightsAreTheLabelKinds) {
    // The stock matches the facility label, so only the clerk's rights can cause the refusal.
    stock(1);
    // "@User" may print ABO/Rh labels only.
    cv::client::gUserID = u16(kClerk);
    cv::client::gUserPassword = u16(kClerkPassword);
    ASSERT_EQ(cv::client::LogInUser(cv::client::gUserID, cv::client::gUserPassword)[0], u"ACK");
    cv::client::PrintFacilityStruct fac;
    fac.PortNmbr = u"1";
    fillFacilities(fac);
    // The check happens before printing; 190 confirms no job reached the queue.
    EXPECT_EQ(cv::client::SendPrintFacility(fac), u"ERR(704) Not allowed");
    EXPECT_TRUE(nothingPrinted());
}

}  // namespace
