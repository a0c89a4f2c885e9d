// The rights editor without widgets: loading, ticking, groups, the 11/12
// coupling, the carried-over NP positions, the saved string; the list of
// what can be edited and the record a save sends.
#include <gtest/gtest.h>

#include "client/admin/core/rights_boxes.h"
#include "client/admin/core/security_levels.h"

using namespace cv::client;

namespace {

// Builds a 127-character rights string filled with `rest` and writes '0' at each 1-based position
// in `allowed`. For example, rightsWith({11}) puts '0' at index 10 and '1' everywhere else, so
// position 11 alone is allowed. Each position passed must lie in 1..127.
std::u16string rightsWith(std::initializer_list<int> allowed, char16_t rest = u'1') {
    std::u16string r(127, rest);
    for (int p : allowed) r[p - 1] = u'0';
    return r;
}

// These are the five positions that a model built without NP does not show. The tests below expect
// them to be hidden and to be saved exactly as they were loaded.
const int kNpPositions[] = {20, 22, 23, 24, 31};

}  // namespace

// Each case loads a stored string, optionally ticks every shown box, and saves as administrator or
// not. Take "user all checked" with NP: the 34 editable positions save as '0' and the 93 after
// them as '1'. An administrator with every box ticked gets all 127 as '0'. With nothing ticked, an
// empty stored string still saves 127 '1'. In "0x0?", only '0' counts as allowed, so 'x' and '?'
// save as '1'.
TEST(RightsModel, SavedStringOfTheCheckedBoxes) {
    struct Case {
        const char *what;
        bool np;
        std::u16string stored;
        bool checkAll;
        bool administrator;
        std::u16string saved;
    };
    // The 34 editable positions, all allowed.
    const std::u16string allowed34(34, u'0');
    const Case cases[] = {
        {"administrator all checked", true, std::u16string(127, u'1'), true, true, std::u16string(127, u'0')},
        {"administrator all checked, NP carried", false, std::u16string(127, u'0'), true, true,
         std::u16string(127, u'0')},
        {"user all checked: NP carried", true, std::u16string(127, u'1'), true, false,
         allowed34 + std::u16string(93, u'1')},
        {"empty stored string, nothing checked", false, u"", false, false,
         std::u16string(127, u'1')},
        {"other characters count as denied", true, u"0x0?", false, false,
         u"0101" + std::u16string(123, u'1')},
    };
    // Save is called a second time for the length check, so each call on its own must yield a full
    // 127-character string.
    for (const Case &c : cases) {
        RightsModel m(c.np);
        m.load(c.stored);
        if (c.checkAll) m.setAll(true);
        EXPECT_EQ(m.save(c.administrator), c.saved) << c.what;
        EXPECT_EQ(m.save(c.administrator).size(), 127u) << c.what;
    }
}

TEST(RightsModel, HiddenNpPositionsAreCarriedOverVerbatim) {
    // Whatever the stored NP characters, a save elsewhere keeps them.
    std::u16string stored(127, u'1');
    // The indexes are 0-based, so stored[19] is position 20 and stored[30] is position 31. The 'x'
    // and '7' are characters other than '0' and '1', and they must still come back unchanged.
    stored[19] = u'0';
    stored[21] = u'x';
    stored[22] = u'1';
    stored[23] = u'0';
    stored[30] = u'7';
    // Built without NP, so positions 20, 22, 23, 24 and 31 are hidden.
    RightsModel m(false);
    m.load(stored);
    for (int p : kNpPositions) EXPECT_FALSE(m.shown(p)) << p;
    // Every bulk path runs here (all on, all off, a group on), and one single hidden box is set.
    // None of them may touch the hidden characters.
    m.setAll(true);
    m.setAll(false);
    m.setGroup(RightsGroup::kAdditional, true);
    m.setChecked(20, false);  // hidden: no effect
    std::u16string saved = m.save(false);
    // Each hidden position is compared with the character that was loaded, not with '0' or '1'.
    for (int p : kNpPositions) EXPECT_EQ(saved[p - 1], stored[p - 1]) << p;
    // Shown, the NP boxes are ordinary boxes.
    RightsModel np(true);
    np.load(stored);
    // Stored position 20 is '0', so it loads checked. Position 22 holds 'x', which counts as
    // denied, so it loads unchecked.
    EXPECT_TRUE(np.checked(20));
    EXPECT_FALSE(np.checked(22));
    np.setAll(false);
    // Once shown, unchecking all writes '1' over the NP positions, and this replaces even the 'x'
    // and '7'.
    for (int p : kNpPositions) EXPECT_EQ(np.save(false)[p - 1], u'1') << p;
}

// Position 11 drags 12 along. Checking 11 checks 12, and unchecking 11 unchecks 12. While 11 stays
// checked, unchecking 12 is expected to leave 12 checked. 12 may be checked on its own. On load,
// 11 allowed with 12 denied shows both checked.
TEST(RightsModel, PrinterPortsDragOffsetsAlong) {
    struct Case {
        const char *what;
        std::u16string stored;
        int position;  // 0: only the load
        bool on;
        bool port, offsets;
    };
    const Case cases[] = {
        {"load 11 allowed 12 denied shows both", rightsWith({11}), 0, false, true, true},
        {"load 11 denied 12 allowed", rightsWith({12}), 0, false, false, true},
        {"unchecking offsets under ports keeps it", rightsWith({11, 12}), 12, false, true, true},
        {"unchecking ports unchecks offsets", rightsWith({11, 12}), 11, false, false, false},
        {"checking ports checks offsets", rightsWith({}), 11, true, true, true},
        {"offsets alone may be allowed", rightsWith({}), 12, true, false, true},
    };
    for (const Case &c : cases) {
        RightsModel m;
        m.load(c.stored);
        // A position of 0 means the case tests the load alone.
        if (c.position) m.setChecked(c.position, c.on);
        EXPECT_EQ(m.checked(11), c.port) << c.what;
        EXPECT_EQ(m.checked(12), c.offsets) << c.what;
        std::u16string saved = m.save(false);
        // Indexes 10 and 11 are positions 11 and 12. In the saved string, '0' means allowed.
        EXPECT_EQ(saved[10] == u'0', c.port) << c.what;
        EXPECT_EQ(saved[11] == u'0', c.offsets) << c.what;
    }
}

// After a load, each group box is expected to be checked only when all of its shown members are
// allowed. Hidden members do not count. Without NP, kAdditional needs only 19 and 21; with NP, the
// same string leaves the group unchecked. For kIsbt, positions 1 to 8 plus 33 are one short,
// because 34 also belongs to the group.
TEST(RightsModel, GroupBoxFollowsItsShownMembers) {
    struct Case {
        const char *what;
        bool np;
        std::u16string stored;
        RightsGroup group;
        bool groupAfterLoad;
    };
    const Case cases[] = {
        {"reports full", false, rightsWith({27, 28, 29, 30}), RightsGroup::kReports, true},
        {"reports one short", false, rightsWith({27, 28, 29}), RightsGroup::kReports, false},
        {"additional: instruction and unit ID set without NP", false, rightsWith({19, 21}),
         RightsGroup::kAdditional, true},
        {"additional: all seven with NP", true, rightsWith({19, 21}), RightsGroup::kAdditional, false},
        {"ISBT includes 33 and 34", false, rightsWith({1, 2, 3, 4, 5, 6, 7, 8, 33}), RightsGroup::kIsbt, false},
        {"codabar 14 to 18", false, rightsWith({14, 15, 16, 17, 18}), RightsGroup::kCodabar, true},
        {"maintenance 9-13, 25, 26, 32", false, rightsWith({9, 10, 11, 12, 13, 25, 26, 32}),
         RightsGroup::kMaintenance, true},
    };
    for (const Case &c : cases) {
        RightsModel m(c.np);
        m.load(c.stored);
        EXPECT_EQ(m.groupChecked(c.group), c.groupAfterLoad) << c.what;
    }
}

TEST(RightsModel, UncheckingAMemberLeavesTheOthersUncheckingTheGroupClearsThem) {
    RightsModel m;
    // All four report positions are allowed, so the reports group loads checked.
    m.load(rightsWith({27, 28, 29, 30}));
    m.setChecked(28, false);
    // Unchecking one member clears the group box and nothing else.
    EXPECT_FALSE(m.groupChecked(RightsGroup::kReports));
    EXPECT_TRUE(m.checked(27));
    EXPECT_TRUE(m.checked(29));
    EXPECT_TRUE(m.checked(30));
    // Checking the group by hand sets every member again, 28 included.
    m.setGroup(RightsGroup::kReports, true);
    EXPECT_TRUE(m.checked(28));
    m.setGroup(RightsGroup::kReports, false);
    for (int p : {27, 28, 29, 30}) EXPECT_FALSE(m.checked(p)) << p;
    // rightsWith denied every position outside 27 to 30, so position 1 was already unchecked after
    // the load.
    EXPECT_TRUE(m.checked(1) == false);  // other groups untouched (all denied)
}

TEST(RightsEditorList, LevelZeroUsersNotDeletedSortedUnderTheirNames) {
    // Builds a 14-column user row: column 1 holds the ID, column 7 the level and column 10 the
    // memo.
    auto row = [](const char16_t *id, const char16_t *level, const char16_t *memo) {
        TStringArray r(14);
        r[0] = u"1";
        r[1] = id;
        r[7] = level;
        r[10] = memo;
        return r;
    };
    struct Case {
        const char *what;
        TStringArray2D users;
        std::vector<RightsEntry> entries;
    };
    // Only level-"0" users are expected, and only those whose memo does not mark them deleted.
    // Templates appear under their shown names, "_Administrator", "_Supervisor" and "_User".
    // Entries are sorted by user ID with letter case ignored, so "@..." comes before letters.
    // bob1's memo has a trailing space, and bob1 is still expected in the list. A custom user
    // whose ID equals a listed template's shown name, in any case, gets "User ID " before his ID.
    // "_Supervisor" keeps its bare ID when no "@Super" template is listed.
    const Case cases[] = {
        {"the issue's list",
         {row(u"boss", u"3", u""), row(u"kdoe", u"0", u"DEACTIVATED"), row(u"jsmith", u"0", u"inactive deleted"),
          row(u"@Admin", u"0", u"User added")},
         {{u"_Administrator", u"@Admin"}, {u"kdoe", u"kdoe"}}},
        {"templates and custom users sorted ignoring case",
         {row(u"zed1", u"0", u""), row(u"@User", u"0", u""), row(u"Anna", u"0", u"REACTIVATED"),
          row(u"@Super", u"0", u""), row(u"bob1", u"0", u"Inactive Deleted ")},
         {{u"_Supervisor", u"@Super"}, {u"_User", u"@User"}, {u"Anna", u"Anna"}, {u"bob1", u"bob1"},
          {u"zed1", u"zed1"}}},
        // A custom user an older system let through under a template's
        // shown name is its own entry, standing for itself.
        {"a custom user named as a template is shown",
         {row(u"@User", u"0", u""), row(u"_User", u"0", u"")},
         {{u"_User", u"@User"}, {u"User ID _User", u"_User"}}},
        {"named as a template in another letter case",
         {row(u"@Admin", u"0", u""), row(u"_administrator", u"0", u""), row(u"_Supervisor", u"0", u"")},
         {{u"_Administrator", u"@Admin"}, {u"User ID _administrator", u"_administrator"},
          {u"_Supervisor", u"_Supervisor"}}},
        {"failed read", {TStringArray{u"ERROR", u"Connection to Corvanta Print Server failed."}}, {}},
        {"empty", {TStringArray{u""}}, {}},
    };
    for (const Case &c : cases) {
        // A first row of "ERROR", or an empty table, must give no entries at all.
        const std::vector<RightsEntry> got = rightsEditorEntries(c.users);
        ASSERT_EQ(got.size(), c.entries.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].shown, c.entries[i].shown) << c.what << " " << i;
            EXPECT_EQ(got[i].userId, c.entries[i].userId) << c.what << " " << i;
        }
    }
}

// Reserved means any ID that starts with '@', even "@" alone, or one of the three template shown
// names in any letter case. "_Users", "_" and an '@' anywhere but first are not reserved. toWire
// only labels a failure.
TEST(RightsEditorList, ReservedUserIds) {
    struct Case {
        const char16_t *id;
        bool reserved;
    } cases[] = {{u"@Admin", true},  {u"@Other", true}, {u"@", true},           {u"_Administrator", true},
                 {u"_Supervisor", true}, {u"_User", true}, {u"_user", true},  {u"_USER", true},
                 {u"_Users", false}, {u"User", false},  {u"A@dmin", false},     {u"_", false}};
    for (const Case &c : cases) EXPECT_EQ(isReservedUserId(c.id), c.reserved) << toWire(c.id);
}

TEST(RightsEditorList, SaveRecordSendsEveryStoredFieldBackWithTheNewRights) {
    // Both rows have 14 columns. Column 13 holds the stored rights.
    TStringArray2D users{
        {u"1", u"CUSTOM1", u"$old000000", u"Old", u"Row", u"", u"", u"0", u"", u"", u"", u"", u"", u"000"},
        {u"2", u"Custom1", u"$abcdefghi", u"Doe", u"Jane", u"Q", u"U7", u"0", u"", u"", u"", u"", u"", u"010"},
    };
    // The user file's key is exact: "CUSTOM1" and "Custom1" are two users,
    // and each keeps his own record, his password verifier above all.
    EXPECT_EQ(fieldsOf(rightsChangeRecord(users, u"CUSTOM1", u"0101")),
              (TStringArray{u"CUSTOM1", u"$old000000", u"Old", u"Row", u"", u"", u"0", u"0101"}));
    EXPECT_EQ(fieldsOf(rightsChangeRecord(users, u"Custom1", u"0101")),
              (TStringArray{u"Custom1", u"$abcdefghi", u"Doe", u"Jane", u"Q", u"U7", u"0", u"0101"}));
    // storedRightsOf returns column 13 of the exact-ID row, and an empty string when no row
    // matches. "custom1" matches neither row.
    EXPECT_EQ(storedRightsOf(users, u"CUSTOM1"), u"000");
    EXPECT_EQ(storedRightsOf(users, u"Custom1"), u"010");
    EXPECT_EQ(storedRightsOf(users, u"custom1"), u"");
    EXPECT_EQ(storedRightsOf(users, u"nobody"), u"");
}
