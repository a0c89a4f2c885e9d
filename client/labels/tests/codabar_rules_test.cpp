// The Codabar dialogs' checks in their order and the requests they send.
#include "client/labels/core/codabar_rules.h"

#include <gtest/gtest.h>

#include <functional>

#include "client/link/containers.h"

namespace cv::client::codabar {
namespace {

// Gives the UTF-16 case texts as narrow strings for gtest's failure messages.
std::string narrow(std::u16string_view s) { return toWire(s); }

// Year, month, day, hour, minute, second; the ABO request shows it as "MAR","05","2025","07","09".
const patterns::DateTime kExp{2025, 3, 5, 7, 9, 0};

// The least a licensee needs for checkAbo to pass: processing message, facility name and city
// line, and registration number. Its date bar code stays on, which gives the "T" flag.
Licensee cityBlood() {
    Licensee l;
    l.procMsg = std::u16string(kProcessingMessage);
    l.facName = u"CITY BLOOD";
    l.facCSZ = u"TOWN, ST 12345";
    l.regNmbr = u"01234567";
    return l;
}

// `change` spoils a passing entry. A null `field` means the entry must still pass; otherwise the
// first refusal must name `field` with `message`.
struct CheckCase {
    const char *name;
    std::function<void(AboEntry &)> change;
    const char *field;  // nullptr: passes
    const char16_t *message;
};

TEST(CodabarRules, AboChecksInOrder) {
    // Each row breaks one thing, so the order of the rows is the order of the checks. "no blood
    // type" also clears the facility name to show the blood type is checked first.
    const CheckCase cases[] = {
        {"all given", [](AboEntry &) {}, nullptr, u""},
        {"no blood type", [](AboEntry &e) { e.bloodTypeChosen = false; e.lic.facName.clear(); }, "cbBloodType",
         u"The Blood Type must be selected"},
        {"no facility", [](AboEntry &e) { e.lic.facName.clear(); }, "edtFacilityName",
         u"A Facility Name must be entered"},
        {"no facility city", [](AboEntry &e) { e.lic.facCSZ.clear(); }, "edtFacilityAddress",
         u"The Facility City, State and Zip Code must be entered"},
        {"licensee without city", [](AboEntry &e) { e.lic.licName = u"LIC"; }, "edtLicenseeAddress",
         u"The Licensee City, State and Zip Code must be entered"},
        {"licensee city without name", [](AboEntry &e) { e.lic.licCSZ = u"X"; }, "edtLicenseeName",
         u"The Licensee Name must be entered"},
        {"no registration", [](AboEntry &e) { e.lic.regNmbr.clear(); }, "edtRegistrationNumber",
         u"The Registration Number must be entered"},
        {"no processing message", [](AboEntry &e) { e.lic.procMsg.clear(); }, "edtProcessingMsg",
         u"A Processing Message must be entered"},
        {"no printer", [](AboEntry &e) { e.printerChosen = false; }, "cbPrinters", u"A Printer must be selected"},
    };
    for (const CheckCase &c : cases) {
        // Every row starts from the same passing entry, with both flags true.
        AboEntry e{true, cityBlood(), true};
        c.change(e);
        Check p = checkAbo(e);
        if (!c.field) {
            EXPECT_FALSE(p) << c.name;
            continue;
        }
        // ASSERT stops the row before p is dereferenced when no refusal came.
        ASSERT_TRUE(p) << c.name;
        EXPECT_EQ(p->field, c.field) << c.name;
        EXPECT_EQ(p->message, c.message) << c.name;
    }
}

TEST(CodabarRules, OtherDialogsChecksInOrder) {
    // Each entry is as empty as possible up to the field under test, so the check that fires shows
    // which comes first; the first row lacks registration and printer and has a quote in the date.
    const struct {
        const char *name;
        Check check;
        const char *field;
        const char16_t *message;
    } cases[] = {
        {"autologous: registration first", checkAutologous({{}, {}, {}, {}, u"\"", {}, false}),
         "edtRegistrationNumber", u"The Registration Number must be entered"},
        {"autologous: quote in the collection date",
         checkAutologous({{}, {}, {}, {}, u"5\"3", cityBlood(), true}), "edtColDate",
         u"The double quote (\") is a reserved character and is not permitted."},
        {"autologous: collection date over 14", checkAutologous({{}, {}, {}, {}, u"05-Mar-2025 2025", cityBlood(), true}),
         "cbCDateFormat", kCollectionDateTooLong.data()},
        {"autologous: printer", checkAutologous({{}, {}, {}, {}, u"05-Mar-2025", cityBlood(), false}), "cbPrinters",
         u"A Printer must be selected"},
        {"product: title", checkProduct({}), "edtTitle", u"A Title Line must be entered"},
        {"product: code", checkProduct({u"T", {}, u"", {}, true}), "edtProductCode", u"A Product Code must be entered"},
        {"product: an information line", checkProduct({u"T", {}, u"12345", {}, true}), "edtInformation1",
         u"At least one Information Line must be entered"},
        {"product: printer", checkProduct({u"T", {}, u"12345", {u"", u"", u"x"}, false}), "cbPrinters",
         u"A Printer must be selected"},
        {"donation: format", checkDonation({u"", u"1234567", u"W1234260001", true}), "cbFormatFile",
         u"The Format must be selected"},
        {"donation: bar code", checkDonation({u"SET1", u"", u"W1234260001", true}), "edtBarCodeNumber",
         u"A Bar Code Number must be entered"},
        {"donation: number", checkDonation({u"SET1", u"1234567", u"", true}), "edtDonationNumber",
         u"A Donation Number must be entered"},
        {"donation: number under 6", checkDonation({u"SET1", u"1234567", u"W1234", true}), "edtDonationNumber",
         kDonationTooShort.data()},
        {"donation: printer", checkDonation({u"SET1", u"1234567", u"W12345", false}), "cbPrinters",
         u"A Printer must be selected"},
        {"expiration: quote", checkExpiration(u"5 \"Mar\"", true), "edtEyeReadExpDate",
         u"The double quote (\") is a reserved character and is not permitted."},
        {"expiration: over 22", checkExpiration(u"Wednesday 05-March-2025", true), "cbDateFormat",
         kEyeReadableTooLong.data()},
        {"expiration: printer", checkExpiration(u"05-Mar-2025", false), "cbPrinters", u"A Printer must be selected"},
    };
    for (const auto &c : cases) {
        // ASSERT, because a passing entry here would be dereferenced below.
        ASSERT_TRUE(c.check) << c.name;
        EXPECT_EQ(c.check->field, c.field) << c.name;
        EXPECT_EQ(c.check->message, c.message) << c.name;
    }
    // An empty collection date passes the autologous check.
    EXPECT_FALSE(checkAutologous({{}, {}, {}, {}, u"", cityBlood(), true}));
    EXPECT_FALSE(checkProduct({u"T", {}, u"12345", {u"", u"", u"x"}, true}));
    EXPECT_FALSE(checkDonation({u"SET1", u"1234567", u"W12345", true}));
    // Exactly 22 characters pass, so the eye-readable limit includes 22; the refused row above has
    // 23.
    EXPECT_FALSE(checkExpiration(u"1234567890123456789012", true));
}

TEST(CodabarRules, Requests) {
    Licensee lic = cityBlood();
    // The same fields the dialog test finds in its first PCA request.
    EXPECT_EQ(fieldsOf(aboRequest(u"1", u"16", kExp, lic, u"1")),
              (TStringArray{u"1", u"16", u"MAR", u"05", u"2025", u"07", u"09", u"", u"", u"",
                            u"Collected and processed by", u"CITY BLOOD", u"TOWN, ST 12345", u"01234567", u"T", u"1"}));
    lic.dateBarCode = false;
    EXPECT_EQ(aboRequest(u"1", u"16", kExp, lic, u"1").BarCdFlg, u"F");
    // The bool chooses day first; the two joins show ExpMonthDay and ExpDayMonth swap their
    // contents with it.
    PrintCBABORhDateStruct dayFirst = aboLongDateRequest(u"1", u"16", kExp, true, lic, u"1");
    PrintCBABORhDateStruct monthFirst = aboLongDateRequest(u"1", u"16", kExp, false, lic, u"1");
    EXPECT_EQ(dayFirst.ExpMonthDay + u"," + dayFirst.ExpDayMonth, u"05,MAR");
    EXPECT_EQ(monthFirst.ExpMonthDay + u"," + monthFirst.ExpDayMonth, u"MAR,05");

    AutologousEntry a{u"DOE", u"O POS", u"P1", u"HOSP", u"03/05/2025", cityBlood(), true};
    TStringArray cal = fieldsOf(autologousRequest(u"2", kExp, a, u"3"));
    EXPECT_EQ(TStringArray(cal.begin() + 1, cal.begin() + 6), (TStringArray{u"MAR", u"5", u"2025", u"07", u"09"}))
        << "the day without its leading zero";
    // The request orders the entry's texts as name, ABO/Rh, collection date, hospital, patient ID,
    // not in the entry's own order.
    EXPECT_EQ(TStringArray(cal.begin() + 6, cal.begin() + 11), (TStringArray{u"DOE", u"O POS", u"03/05/2025", u"HOSP", u"P1"}));
    // The last argument is always the request's last field.
    EXPECT_EQ(cal.back(), u"3");

    ProductEntry p{u"RBC", {}, u"12345", {u"", u"", u"Store 1-6C"}, true};
    EXPECT_EQ(fieldsOf(productRequest(u"6", p, u"1")),
              (TStringArray{u"6", u"RBC", u"", u"", u"", u"12345", u"", u"", u"Store 1-6C", u"", u"", u"1"}));
    EXPECT_EQ(fieldsOf(donationRequest(u"3", {u"SET1", u"1234567", u"W1234260001", true})),
              (TStringArray{u"3", u"SET1", u"1234567", u"W1234260001"}));
    EXPECT_EQ(fieldsOf(expirationRequest(u"2", u"05-Mar-2025", u"030525", u"1")),
              (TStringArray{u"2", u"05-Mar-2025", u"030525", u"1"}));
}

TEST(CodabarRules, RegistrationNumberKeepsALeadingZeroOrOne) {
    const struct {
        const char16_t *typed, *kept;
        int rounds;
    } cases[] = {
        {u"2", u"", 1},           {u"2345678", u"", 7},     {u"012345678", u"012345678", 0},
        {u"1a2", u"12", 1},       {u"3012", u"012", 1},     {u"a2b1", u"1", 2},
        {u"", u"", 0},
    };
    for (const auto &c : cases) {
        Kept k = registrationKept(c.typed);
        EXPECT_EQ(k.text, c.kept) << narrow(c.typed);
        EXPECT_EQ(k.rounds, c.rounds) << narrow(c.typed);
    }
}

}  // namespace
}  // namespace cv::client::codabar
