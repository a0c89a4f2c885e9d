// The printer port window's rules: the address check, the checks of
// "Add/Update" in their order, the unique description and the records sent.
#include "client/admin/core/port_rules.h"

#include <gtest/gtest.h>

#include "client/link/containers.h"

namespace cv::client::ports {
namespace {

// Converts text to its wire form so it can be printed with a test's failure output.
std::string narrow(const std::u16string &s) { return toWire(s); }

// The lists as the client ships them.
const PortLists &shippedLists() {
    // Loaded once and shared by every test; a failed load records a failure with the error text
    // and gives empty lists, so the tests after it fail on their checks.
    static const PortLists lists = [] {
        std::u16string error;
        auto l = loadPortLists(fromWire(CV_SOURCE_DIR "/client"), &error);
        EXPECT_TRUE(l.has_value()) << narrow(error);
        return l.value_or(PortLists{});
    }();
    return lists;
}

TEST(PortRules, ShippedListsKeepTheOrderTheWindowRelieson) {
    const PortLists &l = shippedLists();
    // Sixty-five entries: None, then ports 1 to 64; column 0 is the shown text and column 1 the
    // stored value.
    ASSERT_EQ(l.portNumbers.size(), 65u);
    EXPECT_EQ(l.portNumbers[0][0], u"None");
    for (int n = 1; n <= 64; ++n) {
        EXPECT_EQ(l.portNumbers[n][1], fromWire(std::to_string(n)));
        // The shown text carries the number from its sixth character on, so "Port 3" gives "3".
        EXPECT_EQ(l.portNumbers[n][0].substr(5), fromWire(std::to_string(n))) << "number from the sixth character";
    }
    // Fourteen label forms whose stored value equals their index, so a stored form number is also
    // the combo index.
    ASSERT_EQ(l.labelForms.size(), 14u);
    for (int n = 0; n <= 13; ++n) EXPECT_EQ(l.labelForms[n][1], fromWire(std::to_string(n)));
    EXPECT_EQ(l.printerModels[0][0], u"None");
    // The shipped baud list has a 9600 row, so the default baud is found.
    EXPECT_GE(defaultBaudIndex(l.baudRates), 0);
}

// The cases show the rule: COM must be followed by digits, a bare number has at most three digits,
// dotted groups take up to four groups of at most three digits each, an empty group and values
// above 255 pass, and a trailing space is refused.
TEST(PortRules, Address) {
    const struct {
        const char16_t *text;
        bool valid;
    } cases[] = {
        {u"COM1", true},         {u"COM12", true},      {u"COM", false},        {u"CO1", false},
        {u"COMA", false},        {u"C", false},         {u"192.168.0.1", true}, {u"192.168.000.001", true},
        {u"12", true},           {u"123", true},        {u"1234", false},       {u"1.2.3.4.5", false},
        {u"1234.1.1.1", false},  {u"a.b.c.d", false},   {u"1..2.3", true},      {u"999.999.999.999", true},
        {u"", true},             {u"1.2.3.4 ", false},
    };
    // The case's text is printed when it fails, so the failing address is named.
    for (const auto &c : cases) EXPECT_EQ(validPortAddress(c.text), c.valid) << narrow(c.text);
}

TEST(PortRules, DefaultBaudIsTheLastRowShowing9600) {
    // With two rows showing 9600 the later, index 2, is taken; a list without 9600 gives -1.
    EXPECT_EQ(defaultBaudIndex({{u"9600", u"0"}, {u"19200", u"1"}, {u"9600", u"2"}}), 2);
    EXPECT_EQ(defaultBaudIndex({{u"1200", u"0"}}), -1);
}

// An entry that passes every check, so each case below breaks only the fields it names.
PortEntry completeEntry() {
    PortEntry e;
    e.portIndex = 3;
    e.address = u"COM1";
    e.description = u"Lab|1";
    e.modelIndex = 3;
    e.baudIndex = defaultBaudIndex(shippedLists().baudRates);
    e.crc = true;
    e.formIndex = 6;
    return e;
}

TEST(PortRules, ChecksRunInTheirOrder) {
    // A port list with one blank row, so no stored description can collide.
    const TStringArray2D none{{u"", u""}};
    struct Case {
        const char *name;
        void (*change)(PortEntry &);
        PortField field;
        const char16_t *message;
    } cases[] = {
        {"port None and no address", [](PortEntry &e) { e.portIndex = 0; e.address.clear(); },
         PortField::kPortNumber, u"You must select a Port Number"},
        {"no address", [](PortEntry &e) { e.address.clear(); }, PortField::kAddress,
         u"You must enter a Printer Address"},
        {"model None", [](PortEntry &e) { e.modelIndex = 0; e.description.clear(); }, PortField::kPrinterModel,
         u"You must select a Printer Model"},
        {"no baud rate", [](PortEntry &e) { e.baudIndex = -1; }, PortField::kBaudRate,
         u"You must select a Baud Rate"},
        {"no CRC", [](PortEntry &e) { e.crc.reset(); }, PortField::kCrc,
         u"You must select Yes or No for the CRC COM Flag"},
        {"form None", [](PortEntry &e) { e.formIndex = 0; }, PortField::kLabelForm, u"You must select a Label Form"},
        {"no description", [](PortEntry &e) { e.description.clear(); }, PortField::kDescription,
         u"You must enter a unique Printer Description"},
    };
    // Some cases break two fields, and the expected field is always the earlier one: port None
    // with no address names the port number, model None with no description names the model.
    for (const Case &c : cases) {
        PortEntry e = completeEntry();
        c.change(e);
        auto problem = checkPortEntry(e, shippedLists(), none);
        ASSERT_TRUE(problem) << c.name;
        EXPECT_EQ(problem->field, c.field) << c.name;
        EXPECT_EQ(problem->message, c.message) << c.name;
    }
    // The untouched entry raises no problem.
    EXPECT_FALSE(checkPortEntry(completeEntry(), shippedLists(), none));
}

TEST(PortRules, DescriptionIsUniqueIgnoringCase) {
    // Stored rows in their order: number, address, description, model, baud, CRC flag, label form.
    const TStringArray2D ports{{u"2", u"COM2", u"Lab A", u"3", u"9600", u"0", u"2"},
                               {u"4", u"COM4", u"Desk", u"3", u"9600", u"0", u"2"}};
    const struct {
        int port;
        const char16_t *description;
        const char16_t *usedBy;  // nullptr: accepted
    } cases[] = {
        {4, u"lab a", u"2"},   // another port's description in other letters
        {5, u"LAB A", u"2"},   // a new port
        {4, u"Desk", nullptr},  // a port keeps its own
        {4, u"DESK", u"4"},    // its own in other letters only: the search finds its own row
        {5, u"Shelf", nullptr},
    };
    // The message ends with the number from the row whose description matched.
    for (const auto &c : cases) {
        PortEntry e = completeEntry();
        e.portIndex = c.port;
        e.description = c.description;
        auto problem = checkPortEntry(e, shippedLists(), ports);
        if (!c.usedBy) {
            EXPECT_FALSE(problem) << narrow(c.description);
            continue;
        }
        ASSERT_TRUE(problem) << narrow(c.description);
        EXPECT_EQ(problem->field, PortField::kDescription);
        EXPECT_EQ(problem->message,
                  u"You must enter a unique Printer Description. This description is already used for Port " +
                      std::u16string(c.usedBy));
    }
}

TEST(PortRules, RecordsSent) {
    PortEntry e = completeEntry();
    // A lower-case address goes out upper case.
    e.address = u"com7";
    PortStruct p = portRecord(e, shippedLists());
    // The record's field order differs from a stored row: baud comes before model, and both
    // offsets, "0" here, come before the label form.
    EXPECT_EQ(fieldsOf(p), (TStringArray{u"3", u"COM7", u"Lab|1", u"9600", u"3", u"T", u"0", u"0", u"6"}));
    e.crc = false;
    EXPECT_EQ(portRecord(e, shippedLists()).CRC, u"F");
    // A delete keeps only the port number; address and description are empty and every other field
    // is "0".
    EXPECT_EQ(fieldsOf(deleteRecord(u"5")), (TStringArray{u"5", u"", u"", u"0", u"0", u"0", u"0", u"0", u"0"}));
    const struct {
        const char16_t *x, *y;
        bool sent;
    } offsets[] = {{u"0", u"0", true}, {u"", u"0", false}, {u"1.5", u"", false}};
    for (const auto &o : offsets) {
        e.xOffset = o.x;
        e.yOffset = o.y;
        EXPECT_EQ(sendsOffsets(e), o.sent) << narrow(o.x) << "/" << narrow(o.y);
    }
}

TEST(PortRules, GridRowAndEditorsFromAStoredPort) {
    const TStringArray row{u"3", u"COM1", u"Lab|1", u"3", u"9600", u"1", u"6"};
    TStringArray shown = gridTexts(row, shippedLists());
    EXPECT_EQ(shown[0], u"Port 3");
    EXPECT_EQ(shown[1], u"COM1");
    EXPECT_EQ(shown[4], u"9600");
    EXPECT_EQ(shown[5], u"Yes");
    EXPECT_EQ(shown[6], shippedLists().labelForms[6][0]);
    // Any flag other than "0" shows Yes.
    for (auto flag : {u"1", u"T", u"x"}) EXPECT_EQ(crcShown(flag), u"Yes");
    EXPECT_EQ(crcShown(u"0"), u"No");

    // The offsets come from the row of the first list whose first field is the port number, 3, so
    // the row for port 1 is skipped.
    PortEntry e = entryFromRow({{u"1", u"2", u"3"}, {u"3", u"1.5", u"-2"}}, row, shippedLists());
    EXPECT_EQ(e.portIndex, 3);
    EXPECT_EQ(e.modelIndex, 3);
    EXPECT_EQ(e.formIndex, 6);
    // The baud index is checked by the text it shows, not by its number.
    EXPECT_EQ(shippedLists().baudRates[e.baudIndex][0], u"9600");
    EXPECT_EQ(e.crc, true);
    EXPECT_EQ(e.xOffset, u"1.5");
    EXPECT_EQ(e.yOffset, u"-2");
}

TEST(PortRules, PortListHoldsPorts) {
    // An empty list, a single blank row and an ERROR row all hold no ports.
    EXPECT_FALSE(holdsPorts({}));
    EXPECT_FALSE(holdsPorts({{u"", u""}}));
    EXPECT_FALSE(holdsPorts({{u"ERROR", u"Connection to Corvanta Print Server failed."}}));
    EXPECT_TRUE(holdsPorts({{u"1", u"COM1"}}));
}

TEST(PortRules, MissingListIsNamed) {
    std::u16string error;
    // A missing list folder makes the load fail, and its error names the list file it could not
    // read.
    EXPECT_FALSE(loadPortLists(u"/nonexistent-folder", &error));
    EXPECT_NE(error.find(u"PortNumbers.txt"), std::u16string::npos) << narrow(error);
}

}  // namespace
}  // namespace cv::client::ports
