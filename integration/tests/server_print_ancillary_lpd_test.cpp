// The Codabar, format-file, wallet-card, instruction, intended-recipient and
// match-unit labels sent with the client's print senders through the server
// in this process into a real LPD queue, and their refusals.
#include <ctime>
#include <fstream>
#include <functional>
#include <map>

#include "client/link/list_requests.h"
#include "client/link/print_requests.h"
#include "client/link/requests.h"
#include "testsupport/print_server_lpd.h"
#include "testsupport/print_server_fixture.h"

using namespace cv::server;
using namespace cv::server::testing;
using cv::client::TStringArray;
using cv::client::TStringArray2D;

namespace {

// Label form codes of the stock each label needs.
enum Form {
    // Each value is written into port 1's FormCode by stock(); a print succeeds only when its
    // label's form equals that code, and any other code gets the library's 088 form-mismatch
    // refusal.
    kInstructionForm = 2,
    kIntendedRecipientForm = 4,
    kWalletCardForm = 7,
    kSetForm = 8,
    kCodabarAboForm = 9,
    kCodabarProductForm = 10,
    kCodabarExpirationForm = 11,
    kMatchUnitForm = 12,
    // The wristband (PWB) and custom label (PCL) both print from a format file on this stock.
    kTemplateForm = 13,
};

// The format files of the sets and the wristband, in the data folder.
const char *const kUnitSet = "# two labels\n50.8 76.2\n2\n0 0 1 5\n0 38.1 2\n";
// SetUp writes this as DIN2.FMT, the file codabarSet() names; its parameter block is empty, so the
// PCD record fills no placeholders from it.
const char *const kCodabarSet = "# PARAMETER BEGIN\n# PARAMETER END\n50.8 76.2\n2\n0 0 1\n0 38.1 0\n";
// Written as BAND.FMT. A record's WBData is split at "|" into %0 and %1, so "SMITH|MRN12345" gives
// the job "Name: SMITH" and the Code 128 data MRN12345. The file is too short to serve as a
// Codabar set file, which the 065 case relies on.
const char *const kBand =
    "# PARAMETER BEGIN\n# %0 = Name\n# %1 = MRN\n# PARAMETER END\n70 25.4\n~FB\n~AO0,0~RT0\n"
    "~RX2~RY2~CH3~CW2{Name: %0}\n~RX2~RY6~BSCODE128~BH8~BW.25(%1)\n~PN1~FE\n";

// Baseline PCA record that the library accepts as it stands. Each refusal case copies it and
// changes one field through `with`. Expiry MAR 05 2025 is expected as the bar code data 030525
// (month, day, two-digit year). The "|" in LicName is expected to split the licence name, so
// "BLOOD CENTER" appears as text of its own.
cv::client::PrintCBABORhStruct codabarAbo() {
    cv::client::PrintCBABORhStruct r;
    r.PortNmbr = u"1";
    r.BloodType = u"6";
    r.ExpMonth = u"MAR";
    r.ExpDay = u"05";
    r.ExpYear = u"2025";
    r.ExpHour = u"07";
    r.ExpMinute = u"09";
    r.LicName = u"REGIONAL|BLOOD CENTER";
    r.LicCSZ = u"Northfield, NF 10001";
    r.LicNmbr = u"1234";
    r.ProcMsg = u"Collected and processed by";
    r.FacName = u"Northfield Blood Centre";
    r.FacCSZ = u"Northfield, NF 10001";
    r.RegNmbr = u"01234567";
    r.BarCdFlg = u"T";
    r.NumbLabls = u"1";
    return r;
}

// Builds the long-date (LCA) record from the same values as codabarAbo(), so both labels describe
// one unit.
cv::client::PrintCBABORhDateStruct longDate(bool dayFirst) {
    auto a = codabarAbo();
    cv::client::PrintCBABORhDateStruct r;
    r.PortNmbr = a.PortNmbr;
    r.BloodType = a.BloodType;
    // With dayFirst the fields hold "05" then "MAR", otherwise "MAR" then "05". The job keeps the
    // order sent (bar code 05032025 or 03052025), but the logged record always has month before
    // day.
    r.ExpMonthDay = dayFirst ? a.ExpDay : a.ExpMonth;
    r.ExpDayMonth = dayFirst ? a.ExpMonth : a.ExpDay;
    r.ExpYear = a.ExpYear;
    r.ExpHour = a.ExpHour;
    r.ExpMinute = a.ExpMinute;
    r.LicName = a.LicName;
    r.LicCSZ = a.LicCSZ;
    r.LicNmbr = a.LicNmbr;
    r.ProcMsg = a.ProcMsg;
    r.FacName = a.FacName;
    r.FacCSZ = a.FacCSZ;
    r.RegNmbr = a.RegNmbr;
    r.BarCdFlg = a.BarCdFlg;
    r.NumbLabls = a.NumbLabls;
    return r;
}

// BarCdFlg is "F" here, where codabarAbo() uses "T"; the job is expected to show the expiry time
// as 23:58.
cv::client::PrintCBAutologousStruct autologous() {
    cv::client::PrintCBAutologousStruct r;
    r.PortNmbr = u"1";
    r.ExpMonth = u"MAR";
    r.ExpDay = u"5";
    r.ExpYear = u"2025";
    r.ExpHour = u"23";
    r.ExpMinute = u"58";
    r.PatientName = u"JOHN SMITH";
    r.ABoRhText = u"O POS";
    r.ColDate = u"01/02/2025";
    r.HospName = u"General Hospital";
    r.PatientID = u"PID778899";
    r.FacName = u"Northfield Blood Centre";
    r.FacCSZ = u"Northfield, NF 10001";
    r.ProcMsg = u"Collected and processed by";
    r.RegNmbr = u"01234567";
    r.BarCdFlg = u"F";
    r.NumbLabls = u"1";
    return r;
}

// FormatFile "DIN2" is given without extension and matches DIN2.FMT. The "BAND" variant points it
// at the wristband file instead.
cv::client::PrintCBDonationIDStruct codabarSet() {
    cv::client::PrintCBDonationIDStruct r;
    r.PortNmbr = u"1";
    r.FormatFile = u"DIN2";
    r.BarCdNmbr = u"1234567";
    r.DonationNmbr = u"12 34567";
    return r;
}

// NmbrOfLbls "2" is expected to become the print quantity ^PQ2. The BarCodedDte digits "5064" go
// into the bar code unchanged, while "5O64" with a letter O is refused with 131.
cv::client::PrintCBExpirationDateStruct codabarExpiration() {
    cv::client::PrintCBExpirationDateStruct r;
    r.PortNmbr = u"1";
    r.EyeRead = u"05 MAR 2025 07:09";
    r.BarCodedDte = u"5064";
    r.NmbrOfLbls = u"2";
    return r;
}

// This record names its port field PortNumber, unlike the PortNmbr of the others; the "port 0"
// case sets it to "0" to get 702.
cv::client::PrintCBProductStruct codabarProduct() {
    cv::client::PrintCBProductStruct r;
    r.PortNumber = u"1";
    r.Title = u"RED BLOOD CELLS";
    r.Attribute1 = u"CPDA-1";
    r.ProductCode = u"04060";
    r.InfoLine1 = u"Store at 1-6 C";
    r.InfoLine4 = u"Rx only";
    r.NmbrOfLbls = u"";  // one label
    return r;
}

// Justify "1" is accepted and "2" refused. The logged record leaves justification out, ending with
// the label count and port.
cv::client::PrintInstrctLblStruct instruction() {
    cv::client::PrintInstrctLblStruct r;
    r.PortNmbr = u"1";
    r.Title = u"CAUTION";
    r.Line1 = u"Store at 1-6 C";
    r.Line3 = u"Do not freeze";
    r.Justify = u"1";
    r.NmbrOfLbls = u"1";
    return r;
}

// ProductCode "2" is accepted and "7" refused. The flags take "T"/"F", so "X" in IrradiatedFlag is
// refused.
cv::client::PrintIntendedRecStruct intendedRecipient() {
    cv::client::PrintIntendedRecStruct r;
    r.PortNmbr = u"1";
    r.Patient = u"JOHN SMITH";
    r.IDNmbr = u"ID4455";
    r.Hospital = u"General Hospital";
    r.BDate = u"05 MAR 1970";
    r.CDate = u"01 FEB 2025";
    r.ProductCode = u"2";
    r.IrradiatedFlag = u"T";
    r.LeukoRedFlag = u"F";
    r.OtherProd = u"";
    r.BloodRelCode = u"1";
    r.DonTypeCode = u"3";
    r.NmbrOfLbls = u"1";
    return r;
}

// No label count is set. The job is expected to split the unit number as "W1234 24 123456" and
// show the birth date 3/5/1970 as "05 MAR 1970"; a 38-character PatientName is refused.
cv::client::PrintMatchUnitIntendedRecStruct matchUnit() {
    cv::client::PrintMatchUnitIntendedRecStruct r;
    r.PortNmbr = u"1";
    r.UnitNumber = u"W12342412345600";
    r.ProductCode = u"E0334V00";
    r.MatchUnitLine1 = u"Crossmatched unit";
    r.PatientName = u"JOHN SMITH";
    r.PatientBirthM = u"3";
    r.PatientBirthD = u"5";
    r.PatientBirthY = u"1970";
    r.PatientID = u"12345";
    r.IntendedRec1 = u"For this patient only";
    return r;
}

// FormatFile "unit2" is lower case and still finds UNIT2.FMT. A 42-character name is refused by
// the client, and "../Config/UNIT2" gets 066 rather than reaching a file outside Format.
cv::client::PrintUnitIDStruct unitSet() {
    cv::client::PrintUnitIDStruct r;
    r.PortNmbr = u"1";
    r.FormatFile = u"unit2";
    r.FacilityCode = u"W1234";
    r.CollectionYear = u"24";
    r.SequenceNmbr = u"123456";
    r.FlagCharacters = u"99";  // never sent: each label's flag is the file's
    r.CheckDigit = u"4";
    return r;
}

// Names the format file "Band" with no extension; the same file as customLabel()'s "BAND.FMT".
cv::client::PrintWBStruct wristband() {
    cv::client::PrintWBStruct r;
    r.PortNmbr = u"1";
    r.FormatFile = u"Band";
    r.WBData = u"SMITH|MRN12345";
    return r;
}

// "JONES|" leaves %1 empty, so only "Name: JONES" is checked in the job.
cv::client::PrintCustLblStruct customLabel() {
    cv::client::PrintCustLblStruct r;
    r.PortNmbr = u"1";
    r.FormatFile = u"BAND.FMT";
    r.WBData = u"JONES|";  // an empty value drops its bar code
    return r;
}

// DonBloodType "2" is expected to print as "O POS"; "1000" is refused as a bad field.
cv::client::PrintWalletIDStruct walletCard() {
    cv::client::PrintWalletIDStruct r;
    r.PortNmbr = u"1";
    r.Title = u"DONOR CARD";
    r.Subtitle = u"Thank you";
    r.FacName = u"Northfield Blood Centre";
    r.FacAddress = u"1 Main Street";
    r.FacCSZ = u"Northfield, NF 10001";
    r.PhoneDesc1 = u"Phone: ";
    r.Phone1 = u"555-0100";
    r.Footer = u"Give blood";
    r.DonName = u"JOHN SMITH";
    r.DonAddress1 = u"2 Side Road";
    r.DonCSZ = u"Northfield, NF 10001";
    r.DonPhone = u"555-0199";
    r.DonIDNmbr = u"A12345";
    r.DonBloodType = u"2";
    r.NmbrOfLbls = u"1";
    return r;
}

// Record is deduced from both arguments, so the record's type must match the sender's parameter
// exactly.
template <typename Record>
std::function<std::u16string()> sender(std::u16string (*send)(const Record &), Record r) {
    // The record is captured by copy, so each call re-sends the same values. The first test relies
    // on this to send a label twice: once on matching stock, once on other stock.
    return [send, r] { return send(r); };
}

// Each test starts logged in as ADMIN, with three format files freshly written into the library
// folder's Format subfolder.
class AncillaryLabelTest : public ServerTest {
protected:
    // The base SetUp must run first: it provides the port the client globals are pointed at.
    void SetUp() override {
        ServerTest::SetUp();
        // Every client Send* call after this goes to the in-process server on the fixture's port.
        cv::client::gRemoteIP = u"127.000.000.001";
        cv::client::gRemotePort = u16(std::to_string(port));
        actAs(kAdmin, kAdminPassword);
        const std::string format = LibraryEnvironment::dir + "/Format/";
        // Binary mode keeps the "\n" endings as written. The temporary stream closes at the end of
        // the statement, so the file is complete before any print.
        std::ofstream(format + "UNIT2.FMT", std::ios::binary) << kUnitSet;
        std::ofstream(format + "DIN2.FMT", std::ios::binary) << kCodabarSet;
        std::ofstream(format + "BAND.FMT", std::ios::binary) << kBand;
    }
    // Sets the client's user and password globals, so every later request in the test is made as
    // this user.
    void actAs(const char *user, const char *password) {
        cv::client::gUserID = u16(user);
        cv::client::gUserPassword = u16(password);
        ASSERT_EQ(cv::client::LogInUser(cv::client::gUserID, cv::client::gUserPassword)[0], u"ACK");
    }
    // Port 1: a Zebra printer on the LPD queue holding stock of this form.
    void stock(int formCode) {
        // Each call redefines port 1, replacing the previous definition; an empty reply means the
        // definition was accepted.
        cv::client::PortStruct p;
        p.PortNmbr = u"1";
        p.PortIntrfc = u"127.0.0.1";
        p.PortDesc = u"LPD";
        p.Prtr = u"3";
        p.BaudRate = u"9600";
        p.CRC = u"0";
        // The form code is the only field that varies between calls.
        p.FormCode = u16(std::to_string(formCode));
        ASSERT_EQ(cv::client::SetPortDefinition(p), u"");
    }
    // The job the printer took since the last look, by the time the request
    // was answered ("" unless it took exactly one).
    std::string newJob() {
        // Counts rather than bytes decide whether a print happened. taken_ is always updated, so a
        // failed look does not spill into the next one.
        const size_t taken = gLpd->jobsTaken("CVPRINTER");
        const bool one = taken == taken_ + 1;
        taken_ = taken;
        if (!one) return std::string();
        // seen_ is a running byte offset into everything the queue received, so the job read is
        // only the data that arrived since the previous call.
        const std::string job = gLpd->jobAfter("CVPRINTER", seen_);
        seen_ += job.size();
        return job;
    }
    // The printer took no job since the last look.
    bool nothingPrinted() const { return gLpd->jobsTaken("CVPRINTER") == taken_; }
    // Static because the global queue's counts carry over from test to test, while each test gets
    // a new fixture object.
    static inline size_t seen_ = 0, taken_ = 0;
};

TEST_F(AncillaryLabelTest, EveryLabelReachesThePrinter) {
    struct Case {
        const char *label;
        int form;
        std::function<std::u16string()> send;
        std::vector<std::string> printed;  // texts of the job
    };
    const Case cases[] = {
        // The date bar code is month-day-year: "A030525C" without its
        // start and stop characters; "#" is escaped in field data.
        {"PCA", kCodabarAboForm, sender(cv::client::SendPrintCBABORh, codabarAbo()),
         {"^FD030525^FS", "EXPIRES", "BLOOD CENTER", "Registration #23 1234567"}},
        // The long date carries four year digits, in the order the client
        // sent month and day.
        {"LCA month first", kCodabarAboForm, sender(cv::client::SendPrintCBABORhDate, longDate(false)),
         {"^FD03052025^FS", "05 MAR 2025"}},
        {"LCA day first", kCodabarAboForm, sender(cv::client::SendPrintCBABORhDate, longDate(true)),
         {"^FD05032025^FS", "05 MAR 2025"}},
        {"CAL", kCodabarAboForm, sender(cv::client::SendPrintCBAutologous, autologous()),
         {"FOR AUTOLOGOUS", "JOHN SMITH", "PID778899", "23:58"}},
        {"PCD", kSetForm, sender(cv::client::SendPrintCBDonationID, codabarSet()), {"^FD1234567^FS", "12 34567"}},
        {"PCE", kCodabarExpirationForm, sender(cv::client::SendPrintCBExpirationDate, codabarExpiration()),
         {"^FD5064^FS", "05 MAR 2025 07:09", "^PQ2"}},
        {"PCP", kCodabarProductForm, sender(cv::client::SendPrintCBProduct, codabarProduct()),
         {"RED BLOOD CELLS", "CPDA-1", "^FD0040603^FS", "Rx only"}},
        {"PIN", kInstructionForm, sender(cv::client::SendPrintInstrctLbl, instruction()),
         {"CAUTION", "Store at 1-6 C", "Do not freeze"}},
        {"PIR", kIntendedRecipientForm, sender(cv::client::SendPrintIntendedRec, intendedRecipient()),
         {"INTENDED RECIPIENT INFORMATION", "JOHN SMITH", "ID4455", "DESIGNATED"}},
        {"MUR", kMatchUnitForm, sender(cv::client::SendPrintMatchUnitIntendedRec, matchUnit()),
         {"MATCH WITH UNIT", "W1234 24 123456", "Born: 05 MAR 1970", "Pat.ID #23: 12345"}},
        // Flags 05 and 02 of the file, not the record's "99", end the
        // bar-coded numbers.
        {"PUN", kSetForm, sender(cv::client::SendPrintUnitID, unitSet()),
         {"W1234 24 123456", "12342412345605^FS", "12342412345602^FS"}},
        {"PWB wristband", kTemplateForm, sender(cv::client::SendPrintWB, wristband()),
         {"Name: SMITH", "MRN12345"}},
        {"PWB custom", kTemplateForm, sender(cv::client::SendPrintCustLbl, customLabel()), {"Name: JONES"}},
        {"PWC", kWalletCardForm, sender(cv::client::SendPrintWalletID, walletCard()),
         {"DONOR CARD", "JOHN SMITH", "O POS", "Give blood"}},
    };
    // For each label, the print on matching stock must produce one ZPL job (starting with ^XA)
    // containing every expected text.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        stock(c.form);
        ASSERT_EQ(c.send(), u"ACK");
        std::string job = newJob();
        ASSERT_NE(job.find("^XA"), std::string::npos) << job;
        for (const std::string &text : c.printed) EXPECT_NE(job.find(text), std::string::npos) << text << "\n" << job;
        // The same label on other stock is the library's refusal.
        stock(c.form == kInstructionForm ? kWalletCardForm : kInstructionForm);
        // The identical record now fails only because of the stock, and the queue must take no
        // job.
        EXPECT_EQ(c.send(), u"ERR(088) Printer label form mismatch");
        EXPECT_TRUE(nothingPrinted());
    }
}

TEST_F(AncillaryLabelTest, BadFieldsAreRefusedBeforeAnythingIsPrinted) {
    struct Case {
        const char *label;
        int form;
        std::function<std::u16string()> send;
        std::u16string reply;
    };
    // Takes the record by value and sets one member through a member pointer, so the baseline
    // builder's record is left as it is.
    auto with = [](auto record, auto field, std::u16string value) {
        record.*field = std::move(value);
        return record;
    };
    using namespace cv::client;
    const std::u16string kBad = u"ERR(702) Bad field value";
    // The client's own text for a "~" refusal, compared as a whole reply.
    const std::u16string kTilde(kTildeRefused);
    const Case cases[] = {
        // "~" anywhere in a print request: the client names it and sends
        // nothing (the server's own refusal is a bare 702).
        {"PCA ~", kCodabarAboForm, sender(SendPrintCBABORh, with(codabarAbo(), &PrintCBABORhStruct::ProcMsg, u"~JA")),
         kTilde},
        {"LCA ~", kCodabarAboForm,
         sender(SendPrintCBABORhDate, with(longDate(true), &PrintCBABORhDateStruct::FacName, u"A~B")), kTilde},
        {"CAL ~", kCodabarAboForm,
         sender(SendPrintCBAutologous, with(autologous(), &PrintCBAutologousStruct::PatientName, u"~")), kTilde},
        {"PCD ~", kSetForm, sender(SendPrintCBDonationID, with(codabarSet(), &PrintCBDonationIDStruct::DonationNmbr,
                                                               u"12~34567")),
         kTilde},
        {"PCE ~", kCodabarExpirationForm,
         sender(SendPrintCBExpirationDate,
                with(codabarExpiration(), &PrintCBExpirationDateStruct::EyeRead, u"~PN999")),
         kTilde},
        {"PCP ~", kCodabarProductForm,
         sender(SendPrintCBProduct, with(codabarProduct(), &PrintCBProductStruct::InfoLine5, u"~")), kTilde},
        {"PIN ~", kInstructionForm, sender(SendPrintInstrctLbl, with(instruction(), &PrintInstrctLblStruct::Line10,
                                                                   u"~")),
         kTilde},
        {"PIR ~", kIntendedRecipientForm,
         sender(SendPrintIntendedRec, with(intendedRecipient(), &PrintIntendedRecStruct::OtherProd, u"~")), kTilde},
        {"MUR ~", kMatchUnitForm,
         sender(SendPrintMatchUnitIntendedRec,
                with(matchUnit(), &PrintMatchUnitIntendedRecStruct::IntendedRec2, u"~")),
         kTilde},
        {"PUN ~", kSetForm, sender(SendPrintUnitID, with(unitSet(), &PrintUnitIDStruct::CheckDigit, u"~")), kTilde},
        {"PWB ~", kTemplateForm, sender(SendPrintWB, with(wristband(), &PrintWBStruct::WBData, u"A|~ZP")), kTilde},
        {"PWC ~", kWalletCardForm,
         sender(SendPrintWalletID, with(walletCard(), &PrintWalletIDStruct::Footer, u"~")), kTilde},
        // Values that do not fit their record.
        {"PCA long registration", kCodabarAboForm,
         sender(SendPrintCBABORh, with(codabarAbo(), &PrintCBABORhStruct::RegNmbr, u"0123456789012")), kBad},
        {"PCA bad count", kCodabarAboForm,
         sender(SendPrintCBABORh, with(codabarAbo(), &PrintCBABORhStruct::NumbLabls, u"x")), kBad},
        {"LCA two numbers", kCodabarAboForm,
         sender(SendPrintCBABORhDate, with(longDate(true), &PrintCBABORhDateStruct::ExpDayMonth, u"03")), kBad},
        {"PCP port 0", kCodabarProductForm,
         sender(SendPrintCBProduct, with(codabarProduct(), &PrintCBProductStruct::PortNumber, u"0")), kBad},
        {"PIN justify", kInstructionForm,
         sender(SendPrintInstrctLbl, with(instruction(), &PrintInstrctLblStruct::Justify, u"2")), kBad},
        {"PIR product 7", kIntendedRecipientForm,
         sender(SendPrintIntendedRec, with(intendedRecipient(), &PrintIntendedRecStruct::ProductCode, u"7")), kBad},
        {"PIR flag", kIntendedRecipientForm,
         sender(SendPrintIntendedRec, with(intendedRecipient(), &PrintIntendedRecStruct::IrradiatedFlag, u"X")),
         kBad},
        {"MUR long name", kMatchUnitForm,
         sender(SendPrintMatchUnitIntendedRec,
                with(matchUnit(), &PrintMatchUnitIntendedRecStruct::PatientName, std::u16string(38, u'N'))),
         kBad},
        {"PUN long file name", kSetForm,
         sender(SendPrintUnitID, with(unitSet(), &PrintUnitIDStruct::FormatFile, std::u16string(42, u'F'))), kBad},
        {"PWC blood type", kWalletCardForm,
         sender(SendPrintWalletID, with(walletCard(), &PrintWalletIDStruct::DonBloodType, u"1000")), kBad},
        // The library's own refusals.
        {"PUN outside the format folder", kSetForm,
         sender(SendPrintUnitID, with(unitSet(), &PrintUnitIDStruct::FormatFile, u"../Config/UNIT2")),
         u"ERR(066) Format File not found"},
        {"PWB missing file", kTemplateForm,
         sender(SendPrintWB, with(wristband(), &PrintWBStruct::FormatFile, u"NOSUCH")),
         u"ERR(066) Format File not found"},
        {"PCD set file too short", kSetForm,
         sender(SendPrintCBDonationID, with(codabarSet(), &PrintCBDonationIDStruct::FormatFile, u"BAND")),
         u"ERR(065) Premature End Of Format File"},
        {"PCE date not a number", kCodabarExpirationForm,
         sender(SendPrintCBExpirationDate,
                with(codabarExpiration(), &PrintCBExpirationDateStruct::BarCodedDte, u"5O64")),
         u"ERR(131) Invalid expiration date"},
    };
    // The stock always matches the case's form, so a refusal can only come from the field or the
    // format file.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        stock(c.form);
        EXPECT_EQ(c.send(), c.reply);
        // Library refusals (066, 065, 131) must also leave the queue without a job, as the
        // client-side ones do.
        EXPECT_TRUE(nothingPrinted());
    }
}

TEST_F(AncillaryLabelTest, PrintRightsAreTheLabelKinds) {
    // "@User" may print ABO/Rh labels only: every one of these is refused
    // before the library sees it.
    stock(kCodabarAboForm);
    // The stock is set while still logged in as ADMIN from SetUp; only the sends below are made as
    // the clerk.
    actAs(kClerk, kClerkPassword);
    const std::function<std::u16string()> sends[] = {
        sender(cv::client::SendPrintCBABORh, codabarAbo()),
        sender(cv::client::SendPrintCBABORhDate, longDate(false)),
        sender(cv::client::SendPrintCBAutologous, autologous()),
        sender(cv::client::SendPrintCBDonationID, codabarSet()),
        sender(cv::client::SendPrintCBExpirationDate, codabarExpiration()),
        sender(cv::client::SendPrintCBProduct, codabarProduct()),
        sender(cv::client::SendPrintInstrctLbl, instruction()),
        sender(cv::client::SendPrintIntendedRec, intendedRecipient()),
        sender(cv::client::SendPrintMatchUnitIntendedRec, matchUnit()),
        sender(cv::client::SendPrintUnitID, unitSet()),
        sender(cv::client::SendPrintWB, wristband()),
        sender(cv::client::SendPrintCustLbl, customLabel()),
        sender(cv::client::SendPrintWalletID, walletCard()),
    };
    // Every send, the custom label included, must get 704, and none may reach the printer.
    for (const auto &send : sends) EXPECT_EQ(send(), u"ERR(704) Not allowed");
    EXPECT_TRUE(nothingPrinted());
}

// Each print is followed by newJob(), which confirms that exactly one job went out and moves the
// fixture's counters past it.
TEST_F(AncillaryLabelTest, PrintsAreLoggedInTheOrderOfTheActivityKey) {
    stock(kCodabarAboForm);
    ASSERT_EQ(cv::client::SendPrintCBABORhDate(longDate(true)), u"ACK");
    ASSERT_FALSE(newJob().empty());
    stock(kInstructionForm);
    ASSERT_EQ(cv::client::SendPrintInstrctLbl(instruction()), u"ACK");
    ASSERT_FALSE(newJob().empty());
    stock(kIntendedRecipientForm);
    ASSERT_EQ(cv::client::SendPrintIntendedRec(intendedRecipient()), u"ACK");
    ASSERT_FALSE(newJob().empty());
    stock(kMatchUnitForm);
    ASSERT_EQ(cv::client::SendPrintMatchUnitIntendedRec(matchUnit()), u"ACK");
    ASSERT_FALSE(newJob().empty());

    // "%Y%m" gives six characters, e.g. "202503", which fits the eight-byte buffer with its
    // terminator.
    char month[8];
    std::time_t now = std::time(nullptr);
    std::strftime(month, sizeof month, "%Y%m", std::localtime(&now));
    TStringArray2D log = cv::client::ReadServerLogs({{u16(month)}});
    ASSERT_GE(log.size(), 4u);
    // A first row of "ERROR" means the log could not be read, and its second cell holds the
    // reason.
    ASSERT_NE(log[0][0], u"ERROR") << bytes(log[0].at(1));
    // Only ADMIN rows are kept. A later row overwrites an earlier one with the same activity code
    // (column 3), so each entry holds the most recent print of its kind.
    std::map<std::u16string, std::u16string> last;  // activity code -> text
    for (const TStringArray &row : log)
        if (row.size() > 4 && row[0] == u16(kAdmin)) last[row[3]] = row[4];
    // Month before day, whichever the client sent first.
    EXPECT_EQ(last[u"013"].rfind(u"6, MAR, 05, 2025, 07, 09, REGIONAL|BLOOD CENTER, ", 0), 0u)
        << bytes(last[u"013"]);
    // No justification; the label count and the port last.
    EXPECT_EQ(last[u"020"], u"CAUTION, Store at 1-6 C, , Do not freeze, , , , , , , , 1, 1");
    // The intended-recipient record puts LeukoRedFlag "F" before IrradiatedFlag "T", the reverse
    // of their order in the struct. It ends with 1 and 3 (BloodRelCode and DonTypeCode), then the
    // label count and port.
    EXPECT_EQ(last[u"028"],
              u"JOHN SMITH, ID4455, 05 MAR 1970, General Hospital, 2, 01 FEB 2025, F, T, , 1, 3, 1, 1");
    // The match-unit record has no label count, so it ends with the port. Its unset fields keep
    // their places as empty values.
    EXPECT_EQ(last[u"004"], u"W12342412345600, E0334V00, Crossmatched unit, , JOHN SMITH, 3, 5, 1970, 12345, "
                            u"For this patient only, , 1");
}

}  // namespace
