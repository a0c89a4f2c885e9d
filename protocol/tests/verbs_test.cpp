// The verb tables: every verb's fields in wire order with their limits.
#include "protocol/verbs.h"

#include <gtest/gtest.h>

#include <set>

namespace cv::wire {
namespace {

// Each verb occurs only once in allVerbFields, and no verb repeats a field name.
// insert(...).second is false on a repeat, and the message names the verb and the field.
TEST(VerbTables, FiftyEightVerbsEachOnceWithUniqueFieldNames) {
    std::set<std::string_view> verbs;
    for (const VerbFields &v : allVerbFields()) {
        EXPECT_TRUE(verbs.insert(v.verb).second) << v.verb;
        std::set<std::string_view> names;
        for (const FieldSpec &f : v.fields) EXPECT_TRUE(names.insert(f.name).second) << v.verb << " " << f.name;
    }
    EXPECT_EQ(verbs.size(), 58u);
    // An unknown verb gives a null table.
    EXPECT_EQ(verbFields("XYZ"), nullptr);
}

TEST(VerbTables, FieldCountsAndOrderOfTheRequests) {
    // count is the number of fields; first and last are the names at each end, null for a verb
    // with none.
    struct Case {
        const char *verb;
        size_t count;
        const char *first, *last;
    } cases[] = {
        {"PAB", 8, "PortNmbr", "NmbrOfLbls"},      {"PAT", 24, "PortNmbr", "NmbrOfLbls"},
        {"PFF", 52, "PortNmbr", "NmbrOfLbls"},     {"PF2", 54, "PortNmbr", "NmbrOfLbls"},
        {"PFT", 52, "PortNmbr", "NmbrOfLbls"},     {"PPD", 33, "PortNmbr", "NmbrOfLbls"},
        {"PUN", 6, "PortNmbr", "CheckDigit"},      {"PCP", 12, "PortNumber", "NmbrOfLbls"},
        {"MUR", 12, "PortNmbr", "IntendedRec2"},   {"SPT", 7, "PortNmbr", "FormCode"},
        {"SPD", 38, "ICCBBAProdCode", "RequiredDateCode"}, {"UAD", 8, "UserID", "MenuSet"},
        {"RGE", 3, "TableName", "Values"},         {"TCR", 2, "TableName", "Definition"},
        {"TRP", 2, "TableName", "RowCount"},       {"VER", 0, nullptr, nullptr},
        {"USY", 11, "UserID", "MenuSet"},          {"UPC", 2, "UserID", "UserPassword"},
    };
    for (const Case &c : cases) {
        const VerbFields *v = verbFields(c.verb);
        ASSERT_NE(v, nullptr) << c.verb;
        ASSERT_EQ(v->fields.size(), c.count) << c.verb;
        // Skips front and back for a verb without fields, where they would be undefined.
        if (c.count == 0) continue;
        EXPECT_EQ(v->fields.front().name, c.first) << c.verb;
        EXPECT_EQ(v->fields.back().name, c.last) << c.verb;
    }
    // The printer model travels before the baud rate.
    EXPECT_LT(*verbFields("SPT")->indexOf("Prtr"), *verbFields("SPT")->indexOf("BaudRate"));
    EXPECT_EQ(verbFields("SPT")->indexOf("XOffset"), std::nullopt);
}

// The log-out's user, and the place a listing's page begins after (a
// client of one reply asks without it).
TEST(VerbTables, OnlyTheLogOutUserAndAListingsPlaceMayBeLeftOff) {
    // LGO may omit its one field, DIR needs only its first field, and every other verb needs all
    // of its fields.
    for (const VerbFields &v : allVerbFields())
        EXPECT_EQ(v.minFields, v.verb == "LGO" ? 0u : v.verb == "DIR" ? 1u : v.fields.size()) << v.verb;
}

TEST(VerbTables, Limits) {
    // Dereferences find's result, so each case's field must exist in that verb's table.
    auto limitOf = [](const char *verb, const char *name) { return verbFields(verb)->find(name)->limit; };
    struct Case {
        const char *verb, *field, *text;
        bool fits;
        int64_t number;
    } cases[] = {
        {"PAB", "PortNmbr", "1", true, 1},       {"PAB", "PortNmbr", "64", true, 64},
        {"PAB", "PortNmbr", "65", false, 0},     {"PAB", "PortNmbr", "", false, 0},
        {"PAB", "PortNmbr", "1x", false, 0},     {"PAB", "NmbrOfLbls", "", true, 1},
        {"PAB", "NmbrOfLbls", "0", false, 0},    {"PAB", "NmbrOfLbls", "999", true, 999},
        {"PAB", "NmbrOfLbls", "1000", true, 1000}, {"PAB", "NmbrOfLbls", "9999", true, 9999},
        {"PAB", "NmbrOfLbls", "10000", false, 0}, {"PCA", "NumbLabls", "9999", true, 9999},
        {"PAB", "KellTestCode", "", true, 0},    {"PAB", "KellTestCode", "3", false, 0},
        {"PIN", "Justify", "-1", true, -1},      {"PIR", "ProductCode", "7", false, 0},
        {"SPT", "Prtr", "", false, 0},           {"SPT", "BaudRate", "", true, 0},
        {"PFF", "ERExpTimeFlag", "T", true, 0},  {"PFF", "ERExpTimeFlag", "false", true, 0},
        {"PFF", "ERExpTimeFlag", "X", false, 0}, {"SDT", "Stamp", "12345678901234567", true, 0},
        {"SDT", "Stamp", "123456789012345678", false, 0},
        {"SPT", "CRC", "T", true, 0},            {"SPT", "CRC", "F", true, 0},
        {"SPT", "CRC", "1", true, 0},            {"SPT", "CRC", "2", false, 0},
        // The product life: digits only, at most 11, leading zeros allowed.
        {"SPD", "ProdLife", "42", true, 42},     {"SPD", "ProdLife", "00000000042", true, 42},
        {"SPD", "ProdLife", "", true, 0},        {"SPD", "ProdLife", "2147483647", true, 2147483647},
        {"SPD", "ProdLife", "000000000042", false, 0}, {"SPD", "ProdLife", "2147483648", false, 0},
        {"SPD", "ProdLife", "x5", false, 0},     {"SPD", "ProdLife", "000000000x5", false, 0},
        {"SPD", "ProdLife", "-5", false, 0},     {"SPD", "ProdLife", "-0", false, 0},
        {"SPD", "ProdLife", "+5", false, 0},     {"SPD", "ProdLife", " 42", false, 0},
        {"SPD", "ProdLife", "4.5", false, 0},
    };
    for (const Case &c : cases) {
        int64_t v = 0;
        // fieldFits writes the parsed value into v when the text fits.
        EXPECT_EQ(fieldFits(limitOf(c.verb, c.field), c.text, &v), c.fits) << c.verb << " " << c.field << " " << c.text;
        // Only a number limit's parsed value is compared. An empty NmbrOfLbls fits as 1, and
        // ProdLife takes up to 11 digits with leading zeros ("00000000042" gives 42, twelve digits
        // are refused) up to 2147483647.
        if (c.fits && limitOf(c.verb, c.field).kind == FieldLimit::kNumber) {
            EXPECT_EQ(v, c.number) << c.field;
        }
    }
    // flagValue ignores case, takes digits too, and gives nullopt for any other text such as "Y".
    EXPECT_EQ(flagValue("t"), true);
    EXPECT_EQ(flagValue("0"), false);
    EXPECT_EQ(flagValue("Y"), std::nullopt);
}

}  // namespace
}  // namespace cv::wire
