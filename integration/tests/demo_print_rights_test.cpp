// The label print verbs against the rights the demo ships, through the real
// print server: the demo data folder as cv_make_demo_data makes it,
// cvprintserver started on it, and the demo's printer ports pointed at an
// LPD queue of the test's own.  The label data are the demo's: the donation
// number, dates, group and product of the README's second demo scan, the
// demo facility W0001 and the format files the demo ships.
//
// What each demo user gets for each verb is written out in the table below,
// from the README's table of demo users, not read from a rights string.
// "printed": the server answered ACK and the queue had taken the label by
// then; "refused": 704, and the queue had been asked for nothing.  A second
// demo folder without template users shows the templates the server makes
// itself: their levels allow no label at all.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "client/link/print_requests.h"
#include "client/link/requests.h"
#include "testsupport/demo_site.h"
#include "testsupport/lpd_queue.h"

namespace cv::client {
namespace {

using Fields = NamedFields;

Fields operator+(Fields a, const Fields &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// =W00012512345600 &*0250601430 =%5400 =<E0002A00 &>0300052359: the unit
// W0001 25 123456 (flags 00, check character M), collected 1 March 2025 at
// 14:30, O RhD positive, autologous, red cells E0002, expiring 5 January
// 2030 at 23:59.
const Fields kAbo = {{"BloodTypeCode", u"2"}, {"DonCode", u"A"},    {"KellTestCode", u"0"},
                     {"AntiCcCode", u"0"},    {"AntiEeCode", u"0"}, {"MiltTestCode", u"0"}};
const Fields kProduct = {{"ICCBBAProdCode", u"E0002"}, {"DonTypeIntUseCode", u"A"}, {"UnitDivCode", u"00"}};
const Fields kCollection = {{"CollMonth", u"3"},   {"CollDay", u"1"},     {"CollYear", u"2025"},
                            {"CollHour", u"14"},   {"CollMinute", u"30"}, {"ERCollTimeFlag", u"T"}};
const Fields kExpiration = {{"ExpMonth", u"1"},  {"ExpDay", u"5"},      {"ExpYear", u"2030"},
                            {"ExpHour", u"23"},  {"ExpMinute", u"59"},  {"ERExpTimeFlag", u"T"}};
const Fields kUnit = {{"UnitNumber", u"W00012512345600M"}};
// The demo facility W0001 as collection (1) and processing (2) facility.
const Fields kFacility1 = {{"FacilityName1", u"Northfield Blood Centre"}, {"FacCSZ1", u"Northfield, NF 10001"},
                           {"LicName1", u"Northfield Blood Centre"},      {"LicCSZ1", u"Northfield, NF 10001"},
                           {"RegNumber1", u"1000123401"},                 {"LicNumber1", u"1234"}};
const Fields kFacility2 = {{"FacilityName2", u"Northfield Blood Centre"}, {"FacCSZ2", u"Northfield, NF 10001"},
                           {"LicName2", u"Northfield Blood Centre"},      {"LicCSZ2", u"Northfield, NF 10001"},
                           {"RegNumber2", u"1000123401"},                 {"LicNumber2", u"1234"}};
// The Codabar ABO/Rh and autologous labels' licensee block.
const Fields kLicensee = {{"LicName", u"Northfield Blood Centre"}, {"LicCSZ", u"Northfield, NF 10001"},
                          {"LicNmbr", u"1234"},                    {"ProcMsg", u"Collected and processed by"},
                          {"FacName", u"Northfield Blood Centre"}, {"FacCSZ", u"Northfield, NF 10001"},
                          {"RegNmbr", u"01234567"},                {"BarCdFlg", u"T"}};
const Fields kCodabarTime = {{"ExpYear", u"2030"}, {"ExpHour", u"23"}, {"ExpMinute", u"59"}};
const Fields kOne = {{"NmbrOfLbls", u"1"}};

Fields port(int n) { return {{"PortNmbr", fromWire(std::to_string(n))}}; }

// The demo's printer ports by the stock they hold (tools/demodata).
enum DemoPort {
    kAboStock = 1,
    kFacilityStock = 2,
    kFacilityProductStock = 3,
    kDateStock = 4,
    kFullFaceStock = 5,
    kCodabarSetStock = 6,
    kCodabarAboStock = 7,
    kCodabarProductStock = 8,
    kCodabarExpirationStock = 9,
    kIntendedRecipientStock = 10,
    kWalletCardStock = 11,
    kMatchUnitStock = 12,
    kWristbandStock = 13,
};

// A label of each print verb, on its stock's port.
struct Label {
    const char *verb;
    const char *name;
    Fields fields;
};

std::vector<Label> makeLabels() {
    const Fields product = {{"ICCBBAProdCode", u"E0002"}};
    const Fields fullFace =
        port(kFullFaceStock) + kUnit + kFacility1 + kCollection + kProduct + kAbo + kExpiration + kFacility2 + kOne;
    const Fields codabarCount = {{"NumbLabls", u"1"}};
    return {
        // The ten label types.
        {"PAB", "ABO-Rh", port(kAboStock) + kAbo + kOne},
        {"PAT", "ABO-Rh with date", port(kDateStock) + kAbo + product + kExpiration + kFacility2 + kOne},
        {"PDL", "date", port(kAboStock) + kExpiration + product + kFacility2 + kOne},
        {"PFC", "facility", port(kFacilityStock) + kFacility1 + kOne},
        {"PFP", "facility and product", port(kFacilityProductStock) + kCollection + kFacility1 + kProduct + kOne},
        {"PFF", "Full Face", fullFace},
        {"PF2", "Full Face 2D", fullFace},
        {"PFT", "Full Face 2D transition", fullFace},
        {"PPR", "Product", port(kAboStock) + kProduct + kOne},
        {"PPD", "product with date", port(kDateStock) + kProduct + kExpiration + kFacility2 + kOne},
        // The Codabar labels.
        {"PCA", "Codabar ABO-Rh",
         port(kCodabarAboStock) + Fields{{"BloodType", u"6"}, {"ExpMonth", u"JAN"}, {"ExpDay", u"05"}} +
             kCodabarTime + kLicensee + codabarCount},
        {"LCA", "Codabar ABO-Rh, long date",
         port(kCodabarAboStock) + Fields{{"BloodType", u"6"}, {"ExpMonthDay", u"JAN"}, {"ExpDayMonth", u"05"}} +
             kCodabarTime + kLicensee + codabarCount},
        {"CAL", "Codabar autologous",
         port(kCodabarAboStock) + Fields{{"ExpMonth", u"JAN"}, {"ExpDay", u"5"}} + kCodabarTime +
             Fields{{"PatientName", u"JOHN SMITH"},
                    {"ABoRhText", u"O POS"},
                    {"ColDate", u"03/01/2025"},
                    {"HospName", u"General Hospital"},
                    {"PatientID", u"PID778899"}} +
             kLicensee + codabarCount},
        {"PCD", "Codabar donation ID set",
         port(kCodabarSetStock) +
             Fields{{"FormatFile", u"SET1"}, {"BarCdNmbr", u"1234567"}, {"DonationNmbr", u"12 34567"}}},
        {"PCE", "Codabar expiration",
         port(kCodabarExpirationStock) + Fields{{"EyeRead", u"05 JAN 2030 23:59"}, {"BarCodedDte", u"0005"}} + kOne},
        {"PCP", "Codabar product",
         Fields{{"PortNumber", fromWire(std::to_string(kCodabarProductStock))},
                {"Title", u"RED BLOOD CELLS"},
                {"Attribute1", u"AS-1"},
                {"ProductCode", u"04060"},
                {"InfoLine1", u"Store at 1 to 6 C"}} +
             kOne},
        // The additional labels.
        {"PIN", "instruction",
         port(kAboStock) + Fields{{"Title", u"CAUTION"}, {"Line1", u"Store at 1 to 6 C"}, {"Justify", u"1"}} + kOne},
        {"PIR", "intended recipient",
         port(kIntendedRecipientStock) +
             Fields{{"Patient", u"JOHN SMITH"},      {"IDNmbr", u"ID4455"},        {"Hospital", u"General Hospital"},
                    {"BDate", u"05 MAR 1970"},       {"CDate", u"01 MAR 2025"},    {"ProductCode", u"2"},
                    {"IrradiatedFlag", u"F"},        {"LeukoRedFlag", u"F"},       {"BloodRelCode", u"1"},
                    {"DonTypeCode", u"3"}} +
             kOne},
        {"MUR", "match unit",
         port(kMatchUnitStock) + Fields{{"UnitNumber", u"W00012512345600"},
                                        {"ProductCode", u"E0002A00"},
                                        {"MatchUnitLine1", u"Crossmatched unit"},
                                        {"PatientName", u"JOHN SMITH"},
                                        {"PatientBirthM", u"3"},
                                        {"PatientBirthD", u"5"},
                                        {"PatientBirthY", u"1970"},
                                        {"PatientID", u"12345"},
                                        {"IntendedRec1", u"For this patient only"}}},
        // The unit ID sets print on the donation ID set stock.
        {"PUN", "unit ID set",
         port(kCodabarSetStock) + Fields{{"FormatFile", u"UNIT1"},
                                         {"FacilityCode", u"W0001"},
                                         {"CollectionYear", u"25"},
                                         {"SequenceNmbr", u"123456"},
                                         {"CheckDigit", u"M"}}},
        {"PWB", "wristband",
         port(kWristbandStock) +
             Fields{{"FormatFile", u"WB1"}, {"WBData", u"SMITH, JOHN|MRN12345|05 MAR 1970|General Hospital"}}},
        {"PWC", "wallet ID card",
         port(kWalletCardStock) + Fields{{"Title", u"DONOR CARD"},
                                         {"FacName", u"Northfield Blood Centre"},
                                         {"FacCSZ", u"Northfield, NF 10001"},
                                         {"Footer", u"Give blood"},
                                         {"DonName", u"JOHN SMITH"},
                                         {"DonIDNmbr", u"A12345"},
                                         {"DonBloodType", u"2"}} +
             kOne},
    };
}

const std::vector<Label> &labels() {
    static const std::vector<Label> all = makeLabels();
    return all;
}

// What a demo user gets for a verb: P printed (ACK, and the queue took the
// label by the time of the answer), R refused (704, and the queue was asked
// for nothing).
enum Answer { P, R };

// The users of the shipped demo folder, and the same levels under the
// templates the server makes.
const char16_t *const kShippedUsers[] = {u"ADMIN", u"SUPER", u"CLERK", u"FULLFACE", u"CUSTOM1"};
const char16_t *const kServerMadeUsers[] = {u"SUPER", u"CLERK"};

struct Expected {
    const char *verb;
    Answer shipped[std::size(kShippedUsers)];
    Answer serverMade[std::size(kServerMadeUsers)];
};

// From the README's table of demo users: FULLFACE prints "Full Face" and
// "Full Face 2D" only; CUSTOM1 "ABO-Rh", "Full Face", "Product" and the
// instruction label; CLERK and SUPER the ten label types, the Codabar
// labels, instructions and unit ID sets.  The templates the server makes
// for levels 1 and 2 allow nothing.
const Expected kExpected[] = {
    //          ADMIN SUPER CLERK FULLFACE CUSTOM1   SUPER CLERK (server-made templates)
    {"PAB", {P, P, P, R, P}, {R, R}},
    {"PAT", {P, P, P, R, R}, {R, R}},
    {"PDL", {P, P, P, R, R}, {R, R}},
    {"PFC", {P, P, P, R, R}, {R, R}},
    {"PFP", {P, P, P, R, R}, {R, R}},
    {"PFF", {P, P, P, P, P}, {R, R}},
    {"PF2", {P, P, P, P, R}, {R, R}},
    {"PFT", {P, P, P, R, R}, {R, R}},
    {"PPR", {P, P, P, R, P}, {R, R}},
    {"PPD", {P, P, P, R, R}, {R, R}},
    {"PCA", {P, P, P, R, R}, {R, R}},
    {"LCA", {P, P, P, R, R}, {R, R}},
    {"CAL", {P, P, P, R, R}, {R, R}},
    {"PCD", {P, P, P, R, R}, {R, R}},
    {"PCE", {P, P, P, R, R}, {R, R}},
    {"PCP", {P, P, P, R, R}, {R, R}},
    {"PIN", {P, P, P, R, P}, {R, R}},
    {"PIR", {P, R, R, R, R}, {R, R}},
    {"MUR", {P, R, R, R, R}, {R, R}},
    {"PUN", {P, P, P, R, R}, {R, R}},
    {"PWB", {P, R, R, R, R}, {R, R}},
    {"PWC", {P, R, R, R, R}, {R, R}},
};

const Label &labelOf(const char *verb) {
    for (const Label &l : labels())
        if (std::string_view(l.verb) == verb) return l;
    ADD_FAILURE() << "no label for " << verb;
    return labels().front();
}

class DemoPrintRights : public ::testing::Test {
protected:
    // Every label through one demo user's session, checked by the reply and
    // by what the queue took meanwhile.
    void printAs(test::DemoSite &site, const char16_t *user, std::size_t column, bool shipped) {
        const std::string who = toWire(user) + (shipped ? "" : " (templates the server made)");
        ASSERT_TRUE(site.logIn(user)) << who;
        for (const Expected &e : kExpected) {
            const Label &label = labelOf(e.verb);
            SCOPED_TRACE(who + ", " + label.verb + " (" + label.name + ")");
            const long connections = queue_.connections, jobs = queue_.jobs;
            const std::u16string verb = fromWire(label.verb);
            const std::u16string reply = sendPrintRequest(verb, label.fields, messagesFor(verb));
            if ((shipped ? e.shipped[column] : e.serverMade[column]) == P) {
                EXPECT_EQ(toWire(reply), "ACK");
                EXPECT_EQ(queue_.jobs - jobs, 1) << "the queue took the label by the time of the answer";
            } else {
                EXPECT_EQ(toWire(reply), "ERR(704) Not allowed");
                EXPECT_EQ(queue_.connections - connections, 0) << "the queue was asked for nothing";
            }
        }
    }

    // Every demo printer port reaches this queue.
    test::LoopbackQueue queue_;
};

TEST_F(DemoPrintRights, EveryUserGetsWhatTheShippedRightsAllow) {
    test::DemoSite site;
    site.printerPort = queue_.port;
    ASSERT_TRUE(site.start("rights", "", false));
    for (std::size_t i = 0; i < std::size(kShippedUsers); ++i) printAs(site, kShippedUsers[i], i, true);
}

TEST_F(DemoPrintRights, TheTemplatesTheServerMakesAllowNoLabel) {
    test::DemoSite site;
    site.printerPort = queue_.port;
    ASSERT_TRUE(site.start("rightsdefault", "--templates no", false));
    for (std::size_t i = 0; i < std::size(kServerMadeUsers); ++i) printAs(site, kServerMadeUsers[i], i, false);
}

}  // namespace
}  // namespace cv::client
