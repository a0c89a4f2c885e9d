// The donor wallet card: the exact lines of a full card, the header's
// centred block closed also without telephone numbers, the blood-group
// table and the refusals.
#include "library/formatting/wallet_card.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/formatting/tests/formatter_test_util.h"
#include "library/printing/dispatch.h"
#include "library/storage/result_codes.h"

namespace cv {
namespace {

using test::setField;
using Lines = std::vector<std::string>;

// Checks FmtCard, which writes the donor wallet card as printer commands. The card has a header of
// title, subtitle, facility and telephone lines in a centred block, rules, the donor's address
// lines, Code 128 symbols with texts for the donor ID and blood group, a footing and a quantity
// line. Card pairs the card record with the donor record, and fullCard fills both. card() runs
// FmtCard at a zero origin into a list sized by kWalletCardLines and returns the result code with
// list[0] followed by the written lines. Each test blanks fields of fullCard and traces how
// positions shift and where the centred block opens and closes.
struct Card {
    WalletCardStruct card{};
    DonorInfoStruct donor{};
};

Card fullCard() {
    Card c;
    setField(c.card.Title, "DONOR CARD");
    setField(c.card.SubTitle, "Thank you");
    setField(c.card.FacNm, "Community Blood Bank");
    setField(c.card.FacAdrs, "1 Main St");
    setField(c.card.FacCSZ, "Decatur IL");
    setField(c.card.TelDsc1, "Phone: ");
    setField(c.card.TelNbr1, "555-1234");
    setField(c.card.TelDsc2, "Fax: ");
    setField(c.card.TelNbr2, "555-9999");
    setField(c.card.Footing, "Carry this card");
    setField(c.donor.Name, "JOHN DOE");
    setField(c.donor.Adrs1, "2 Elm St");
    setField(c.donor.CityStZip, "Decatur IL");
    setField(c.donor.Phone, "555-0000");
    setField(c.donor.IDNbr, "A12345");
    setField(c.donor.BldTyp, "2");
    return c;
}

struct Result {
    int rc;
    Lines lines;
    PilfLineList list{PilfLineList::kWalletCardLines};
};

Result card(const Card &c, int qty = 1, int32_t model = kModelZebra) {
    Result r;
    int index = 1;
    r.rc = FmtCard(0, 0, 0, qty, r.list, index, c.card, c.donor, model);
    // list[0] is copied ahead of the written lines, so lines[0] is "~FB" as in the golden card.
    r.lines.push_back(r.list[0]);
    for (const auto &l : test::written(r.list, index)) r.lines.push_back(l);
    return r;
}

TEST(WalletCard, GoldenCard) {
    const Result r = card(fullCard());
    ASSERT_EQ(r.rc, kOk);
    const Lines expected = {
        "~FB",
        "~RT0~AO0.00,0.00",
        "~RX1.0~RY4~CB83.2~CP0.24~CH3.5~CW2.5{DONOR CARD}",
        "~RX1.0~RY8.5~CB83.2~CH2.5~CW2.0{Thank you}",
        "~RX1.0~RY12~HL81.1,0.32",
        "~RX1.0~RY12.5~CB83.2~CH2.5~CW2.0{Community Blood Bank}",
        "~RX1.0~RY15.7~CB83.2~CH2.5~CW2.0{1 Main St}",
        "~RX1.0~RY18.9~CB83.2~CH2.5~CW2.0{Decatur IL}",
        "~RX1.0~RY22.1~CB83.2~CH2.5~CW2.0{Phone: 555-1234     Fax: 555-9999}~CE",
        "~RX1.0~RY25.6~HL81.1,0.32",
        "~RY26.84~CH2.4~CW1.6{JOHN DOE}",
        "~RY30.04~CH2.4~CW1.6{2 Elm St}",
        "~RY33.24~CH2.4~CW1.6{Decatur IL}",
        "~RY36.44~CH2.4~CW1.6{555-0000}",
        "~RX43.0~RY26.84~BSCODE128~BH5.5~BW0.16($B&;A12345)",
        "~RX43.0~RY32.84~CH2.0~CW2.0~CP0.24{A12345}",
        "~RX43.0~RY35.84~BSCODE128~BH5.5~BW0.16($B=%5100)",
        "~RX43.0~RY41.84~CH2.0~CW2.0~CP0.24{O POS}",
        "~RX1.0~RY45~HL81.1,0.32",
        "~RX1.0~RY45.5~CB83.2~CH2.5~CW2.0{Carry this card}~CE",
        "~PN1~FE",
    };
    EXPECT_EQ(r.lines, expected);
}

TEST(WalletCard, EveryFieldFilledWritesTwentyTwoLines) {
    Card c = fullCard();
    setField(c.donor.Adrs2, "Apt 3");
    // A second address line adds one line to the golden card's 21.
    EXPECT_EQ(card(c).lines.size(), 22u);
}

// Without telephone numbers the header still ends its centred block, so the
// donor's name and address print left-aligned.
TEST(WalletCard, HeaderBlockClosedWithoutTelephoneNumbers) {
    Card c = fullCard();
    setField(c.card.TelDsc1, "");
    setField(c.card.TelNbr1, "");
    setField(c.card.TelDsc2, "");
    setField(c.card.TelNbr2, "");
    const Result r = card(c);
    ASSERT_EQ(r.rc, kOk);
    // Without telephones, ~CE ends the last facility line, the rule moves up from 25.6 to 22.1,
    // and the donor lines move up by the same 3.5.
    EXPECT_EQ(r.lines[7], "~RX1.0~RY18.9~CB83.2~CH2.5~CW2.0{Decatur IL}~CE");
    EXPECT_EQ(r.lines[8], "~RX1.0~RY22.1~HL81.1,0.32");
    EXPECT_EQ(r.lines[9], "~RY23.34~CH2.4~CW1.6{JOHN DOE}");
    // Read as the translators read it: no text after the header is centred.
    bool centred = false;
    int texts = 0;
    // The loop replays the CB and CE markers in order; after the first five texts, which form the
    // header, only the footing may be centred.
    for (const IntLStruct &cmd : test::commandsOf(r.list)) {
        if (cmd.Cmd == kPilfCB) centred = true;
        if (cmd.Cmd == kPilfCE) centred = false;
        if (cmd.Cmd == kPilfText && ++texts > 5 && cmd.ValS != "Carry this card") {
            EXPECT_FALSE(centred) << cmd.ValS;
        }
    }

    // A header of nothing but the rules opens no block and closes none.
    Card bare;
    setField(bare.donor.Name, "X");
    const Result b = card(bare);
    // A header without texts gives two rules 0.5 apart.
    EXPECT_EQ(b.lines[2], "~RX1.0~RY4~HL81.1,0.32");
    EXPECT_EQ(b.lines[3], "~RX1.0~RY4.5~HL81.1,0.32");
}

TEST(WalletCard, TelephoneAndHeaderEdges) {
    Card c = fullCard();
    setField(c.card.Title, "");
    setField(c.card.SubTitle, "");
    setField(c.card.TelDsc2, "");
    setField(c.card.TelNbr2, "");
    setField(c.card.TelNbr1, "1234");
    const Result r = card(c);
    EXPECT_EQ(r.lines[2], "~RX1.0~RY4~HL81.1,0.32");
    // With no title or subtitle the facility lines move up. A single number still prints its
    // five-space gap.
    EXPECT_EQ(r.lines[6], "~RX1.0~RY14.1~CB83.2~CH2.5~CW2.0{Phone: 1234     }~CE");

    Card t;
    setField(t.card.Title, "DONOR CARD");
    const Result title = card(t);
    // The block the title opened ends after the rule that follows it.
    EXPECT_EQ(title.lines[2], "~RX1.0~RY4~CB83.2~CP0.24~CH3.5~CW2.5{DONOR CARD}");
    EXPECT_EQ(title.lines[3], "~RX1.0~RY8.5~HL81.1,0.32~CE");
    EXPECT_EQ(title.lines[4], "~RX1.0~RY9~HL81.1,0.32");
}

TEST(WalletCard, BloodGroupsAndDonorID) {
    struct Case {
        const char *bldTyp;
        const char *data;  // nullptr: no blood group
        const char *text;
    };
    const Case cases[] = {
        {"1", "($B=%9500)", "{O NEG}"},
        // Groups without an RhD type carry their own ABO codes, not "00".
        {"9", "($B=%5500)", "{O}"},          {"10", "($B=%6600)", "{A}"},
        {"11", "($B=%7700)", "{B}"},         {"12", "($B=%8800)", "{AB}"},
        {"13", "($B=%D600)", "{PARA-BOMBAY NEG}"}, {"24", "($B=%Q600)", "{AB PARA-BOMBAY POS}"},
        {"25", nullptr, nullptr},            {"0", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const Case &k : cases) {
        Card c = fullCard();
        setField(c.donor.IDNbr, "");
        setField(c.donor.BldTyp, k.bldTyp);
        const Result r = card(c);
        // Without an ID, groups 25 and 0 and an empty group print no symbol, so the footing rule
        // becomes lines[14].
        ASSERT_EQ(r.rc, kOk) << k.bldTyp;
        if (k.data) {
            // Without an ID the group starts at G.
            EXPECT_EQ(r.lines[14], std::string("~RX43.0~RY26.84~BSCODE128~BH5.5~BW0.16") + k.data) << k.bldTyp;
            EXPECT_EQ(r.lines[15], std::string("~RX43.0~RY32.84~CH2.0~CW2.0~CP0.24") + k.text) << k.bldTyp;
        } else {
            EXPECT_EQ(r.lines[14], "~RX1.0~RY45~HL81.1,0.32") << k.bldTyp;
        }
    }

    Card c = fullCard();
    setField(c.donor.BldTyp, "O+");
    // "O+" is not a number, so it is refused as out of range.
    EXPECT_EQ(card(c).rc, kBloodGroupRange);
    c = fullCard();
    // The ID goes into a symbol, so ")" and "~" are refused with the error code of each printer
    // family.
    setField(c.donor.IDNbr, "A1)~PN9");
    EXPECT_EQ(card(c, 1, kModelZebra).rc, kPilfZebraError);
    EXPECT_EQ(card(c, 1, kModelCL412).rc, kPilfSatoError);
    // Texts are escaped, never refused.
    c = fullCard();
    setField(c.donor.Name, "DOE}~PN9~FE");
    // Text is kept by putting a backslash before each "}" and "~".
    EXPECT_EQ(card(c).lines[10], "~RY26.84~CH2.4~CW1.6{DOE\\}\\~PN9\\~FE}");
}

TEST(WalletCard, NoQuantityLineForZeroLabels) {
    const Result r = card(fullCard(), 0);
    // With quantity 0 the card ends at the footing, with neither ~PN nor ~FE.
    EXPECT_EQ(r.lines.back(), "~RX1.0~RY45.5~CB83.2~CH2.5~CW2.0{Carry this card}~CE");
}

}  // namespace
}  // namespace cv
