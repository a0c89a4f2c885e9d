/*
 * Tests how the print server's settings reply is read and applied. parseServerSettings splits a
 * reply of Key=value lines separated by '\r' into an optional settings block and an error text.
 * applyServerSettings then copies that block into the g-prefixed globals, which the tests read
 * back. The helpers parseSettingBool and lookUpSetting each handle one value or one key. The
 * statement builders, the password lease check and the idle interval are each tested directly with
 * hand-made inputs. The tests that apply settings put the globals back to kGood's values before
 * they return.
 */
#include "client/model/server_settings.h"

#include <gtest/gtest.h>

#include "client/link/session.h"
#include "client/model/session_setup.h"

namespace cv::client {
namespace {

using namespace std::chrono;

// Every key in this reply parses. The booleans mix the spellings the parser accepts, and AltRhNeg
// keeps its trailing space to show that values are not trimmed.
const std::u16string kGood =
    u"AutologousDonor=True\rNotRegNmbrPrint=0\rNotLicNmbrPrint=0\rNotRxOnlyPrint=False\r"
    u"FDAComplianceAuthority=1\rUSDateTimeFormat=false\rCheckExpDate=TRUE\rReversePrint=0\r"
    u"CheckAimSpot=0\rAltRhEnabled=-1\rAltRhNeg=Rh neg \rAltRhPos=Rh pos\rAltPIIRSeeCircularEnabled=0\r"
    u"AltPIIRSeeCircularLine1=L1\rPasswordLease=90\rMaxIdle=30";

// Replaces the text from "key=" up to the next '\r'. For the last key there is no '\r', so find
// returns npos and the replace runs to the end of the string. The key must occur in kGood, and
// only the first "key=" found is changed.
std::u16string with(std::u16string_view key, std::u16string_view value) {
    std::u16string r = kGood;
    size_t at = r.find(std::u16string(key) + u"=");
    size_t end = r.find(u'\r', at);
    return r.replace(at, end - at, std::u16string(key) + u"=" + std::u16string(value));
}

// Any integer counts as a boolean, with zero false ("00" too) and any other value true (42, -1).
// True and false match in any letter case. Empty text, a leading space, a decimal, a bare minus or
// an extra letter all give nullopt.
TEST(ServerSettingsParse, BooleansAreIntegersOrTrueFalseInAnyCase) {
    struct Case {
        std::u16string text;
        std::optional<bool> value;
    } cases[] = {
        {u"0", false},  {u"-1", true},   {u"1", true},     {u"42", true},   {u"00", false},
        {u"fAlSe", false}, {u"TRUE", true}, {u"yes", std::nullopt}, {u"", std::nullopt},
        {u"1.0", std::nullopt}, {u" 1", std::nullopt}, {u"-", std::nullopt}, {u"Truee", std::nullopt},
    };
    // The failure message narrows each char16_t to char, which reads correctly only because every
    // case text is ASCII.
    for (const Case &c : cases)
        EXPECT_EQ(parseSettingBool(c.text), c.value) << std::string(c.text.begin(), c.text.end());
}

TEST(ServerSettingsParse, AGoodReplyAppliesEverySetting) {
    SettingsParse p = parseServerSettings(kGood);
    ASSERT_TRUE(p.settings) << std::string(p.error.begin(), p.error.end());
    applyServerSettings(*p.settings);
    EXPECT_TRUE(gAutologousDonor);
    EXPECT_TRUE(gFDAComplianceAuthority);
    EXPECT_FALSE(gUSDateTimeFormat);
    EXPECT_TRUE(gCheckExpDate);
    EXPECT_TRUE(gAltRhEnabled);
    EXPECT_EQ(gAltRhNeg, u"Rh neg ");
    EXPECT_EQ(gAltPIIRSeeCircularLine1, u"L1");
    // PasswordLease is kept as its text, not as a number.
    EXPECT_EQ(gPasswordLease, u"90");
    EXPECT_FALSE(gNotRegNmbrPrint);
    EXPECT_FALSE(gNotLicNmbrPrint);
    // The facility blocks on screen leave out what the label leaves out.
    p = parseServerSettings(with(u"NotLicNmbrPrint", u"True"));
    ASSERT_TRUE(p.settings);
    applyServerSettings(*p.settings);
    EXPECT_FALSE(gNotRegNmbrPrint);
    EXPECT_TRUE(gNotLicNmbrPrint);
    // Puts the kGood values back so that gNotLicNmbrPrint is not left true for tests that run
    // later in the same process.
    applyServerSettings(*parseServerSettings(kGood).settings);
}

// An integer key gets the wording "integer" rather than "Boolean". In the last case the reply has
// no Key=value lines at all, so the first key checked, AutologousDonor, reads as empty and refuses
// the whole reply.
TEST(ServerSettingsParse, ABadValueRefusesTheWholeReplyNamingKeyAndValue) {
    struct Case {
        std::u16string reply, error;
    } cases[] = {
        {with(u"CheckExpDate", u"yes"),
         u"The print server setting CheckExpDate holds \"yes\", which is not a valid Boolean value."},
        {with(u"AltRhEnabled", u""),
         u"The print server setting AltRhEnabled holds \"\", which is not a valid Boolean value."},
        {with(u"PasswordLease", u"ninety"),
         u"The print server setting PasswordLease holds \"ninety\", which is not a valid integer value."},
        {u"Connection to Corvanta Print Server failed.",
         u"The print server setting AutologousDonor holds \"\", which is not a valid Boolean value."},
    };
    for (const Case &c : cases) {
        SettingsParse p = parseServerSettings(c.reply);
        EXPECT_FALSE(p.settings);
        EXPECT_EQ(p.error, c.error);
    }
}

TEST(ServerSettingsParse, KeysMatchWholeLinesAndTheFirstOccurrence) {
    // "XAltRhNeg=" does not match because a key must start its line, and of the two real lines the
    // first one wins, giving "b".
    EXPECT_EQ(lookUpSetting(u"XAltRhNeg=a\rAltRhNeg=b\rAltRhNeg=c", u"AltRhNeg"), u"b");
    EXPECT_EQ(lookUpSetting(u"A=1\rAltRhNeg=", u"AltRhNeg"), u"");
    // Matching is case-sensitive, so a key in other letter case reads as absent, which is the same
    // empty result as an empty value.
    EXPECT_EQ(lookUpSetting(u"altrhneg=1", u"AltRhNeg"), u"");
    // A line after "\r\n" is still found. The value runs from the first '=' to the line's end, so
    // "a=b" keeps its second '='.
    EXPECT_EQ(lookUpSetting(u"K=a=b\r\nL=2", u"L"), u"2");
    EXPECT_EQ(lookUpSetting(u"K=a=b", u"K"), u"a=b");
}

// The statements as the library prints them: its standard lines, "Rx only"
// under the FDA's wording unless switched off, the circular's own lines 1 to
// 5 up to the first empty one; the 2-D form in lines of at most 45.
TEST(StatementTexts, StandardAlternativeAndRxOnly) {
    PrintServerSettings s;
    s.gFDAComplianceAuthority = true;
    EXPECT_EQ(statementText(s),
              u"Properly identify intended recipient.\r\nSee circular of information for indications,\r\n"
              u"contraindications, cautions, and methods of infusion.\r\nThis product may transmit infectious "
              u"agents.\r\nRx only");
    // The first line breaks before "circular": "Properly identify intended recipient. See" is 41
    // characters, and adding " circular" would make 50, more than 45.
    EXPECT_EQ(statementText2D(s),
              u"Properly identify intended recipient. See\r\ncircular of information for indications,\r\n"
              u"contraindications, cautions, and methods of\r\ninfusion. This product may transmit\r\n"
              u"infectious agents. Rx only");
    s.gNotRxOnlyPrint = true;
    EXPECT_EQ(statementText(s).find(u"Rx only"), std::u16string::npos);
    // With "Rx only" switched off, the 2-D text ends on "infectious agents.", which is exactly 18
    // characters long.
    EXPECT_EQ(statementText2D(s).substr(statementText2D(s).size() - 18), u"infectious agents.");
    s.gNotRxOnlyPrint = false;
    s.gFDAComplianceAuthority = false;
    EXPECT_EQ(statementText(s).find(u"Rx only"), std::u16string::npos) << "the neutral wording has none";
    s.gFDAComplianceAuthority = true;
    s.gAltPIIRSeeCircularEnabled = true;
    // The alternative text is switched on but every one of its lines is empty, so only "Rx only"
    // is left.
    EXPECT_EQ(statementText(s), u"Rx only");
    s.gAltPIIRSeeCircularLine[0] = u"One";
    s.gAltPIIRSeeCircularLine[1] = u"Two";
    s.gAltPIIRSeeCircularLine[3] = u"Four";
    s.gAltPIIRSeeCircularLine[5] = u"Six";
    // Line index 2 is empty, so "Four" at index 3 and "Six" at index 5 are both dropped.
    EXPECT_EQ(statementText(s), u"One\r\nTwo\r\nRx only");
    // The 2-D form joins the same lines with spaces instead of "\r\n".
    EXPECT_EQ(statementText2D(s), u"One Two Rx only");
}

// A lease expires once the whole days between the change date and today reach the lease, whichever
// way the dates lie. Ninety days with a lease of 90 is expired, but not with 91. The same day with
// a lease of 1 is 0 days, so not expired. The date must be eight digits forming a real calendar
// day, or the result is nullopt.
TEST(PasswordLease, WholeDaysInEitherDirection) {
    const sys_days today{2026y / 12 / 13};
    struct Case {
        std::u16string changed;
        long long lease;
        std::optional<bool> expired;
    } cases[] = {
        {u"20260914", 90, true},   // 90 days ago
        {u"20260914", 91, false},
        {u"20261213", 1, false},
        {u"20270313", 90, true},   // 90 days ahead
        {u"20270312", 90, false},
        {u"20260230", 90, std::nullopt},
        {u"2026091", 90, std::nullopt},
        {u"2026-9-14", 90, std::nullopt},
        {u"", 90, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(passwordLeaseExpired(c.changed, c.lease, today), c.expired)
            << std::string(c.changed.begin(), c.changed.end()) << " lease " << c.lease;
}

// The idle interval is minutes times 60000, computed in 64 bits. Zero or less gives 0. 35791
// minutes is 2147460000 ms, under the limit. 35792 minutes would be 2147520000 ms, so it is held
// at 2147483647. Even 2147483647 minutes, about 1.3e14 ms, does not overflow before it is held.
TEST(IdleInterval, MinutesInSixtyFourBitsHeldToTheTimersLimit) {
    EXPECT_EQ(idleIntervalMs(0), 0);
    EXPECT_EQ(idleIntervalMs(-5), 0);
    EXPECT_EQ(idleIntervalMs(30), 1800000);
    EXPECT_EQ(idleIntervalMs(35791), 2147460000);
    EXPECT_EQ(idleIntervalMs(35792), 2147483647);
    EXPECT_EQ(idleIntervalMs(2147483647LL), 2147483647);
}

}  // namespace
}  // namespace cv::client
