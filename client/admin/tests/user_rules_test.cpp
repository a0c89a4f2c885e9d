// User maintenance and the password change without widgets: the grid's
// filters, the Add/Update decision and its order, Disable, and the password
// rules.
#include <gtest/gtest.h>

#include "client/admin/core/password_rules.h"
#include "client/admin/core/user_maintenance.h"

using namespace cv::client;

namespace {

// Builds a 14-column row: column 1 is the ID, 2 a '$' verifier, 3 to 6 last, first, middle and
// unique ID, 7 the level, 10 the memo, 11 a date, and 13 the rights ("0101" unless given).
TStringArray userRow(const char16_t *id, const char16_t *level, const char16_t *memo,
                     const char16_t *rights = u"0101") {
    return {u"1", id, u"$verifier1", u"Last", u"First", u"M", u"U1", level, u"", u"", memo, u"20260101", u"",
            rights};
}

// The fixture holds one template (@Admin) and four memo spellings: "User added", lower-case
// "deactivated", "Inactive deleted" and "REACTIVATED". It also holds a level (7) that the grid has
// no name for.
const TStringArray2D kUsers{
    userRow(u"@Admin", u"0", u""),          userRow(u"ADMIN", u"3", u"User added"),
    userRow(u"kdoe", u"2", u"deactivated"), userRow(u"jsmith", u"1", u"Inactive deleted"),
    userRow(u"CUSTOM1", u"0", u"REACTIVATED"), userRow(u"odd1", u"7", u""),
};

// This form passes every check. Each refusal case below therefore spoils only what it tests, and
// sometimes a later field as well.
UserForm filledForm(const char16_t *id) {
    UserForm f;
    f.userId = id;
    f.password = u"pass1";
    f.firstName = u"John";
    f.middleInit = u"Q";
    f.lastName = u"Doe";
    f.uniqueId = u"U1";
    f.level = 1;
    return f;
}

}  // namespace

// The grid is expected to leave out the @Admin template and to keep the list's order. Each grid
// row is ID, first, middle, last, unique ID, level name and status. Level 3 shows as
// "Administrator", 2 as "Supervisor" and 0 as "Custom"; 7 shows an empty name. Both "deactivated"
// and "Inactive deleted" count as disabled, while "REACTIVATED" counts as active. An error reply
// gives no rows.
TEST(UserGrid, FiltersAndStatus) {
    struct Case {
        UserFilter filter;
        TStringArray ids;
    };
    const Case cases[] = {
        {UserFilter::kAll, {u"ADMIN", u"kdoe", u"jsmith", u"CUSTOM1", u"odd1"}},
        {UserFilter::kActive, {u"ADMIN", u"CUSTOM1", u"odd1"}},
        {UserFilter::kDisabled, {u"kdoe", u"jsmith"}},
    };
    for (const Case &c : cases) {
        TStringArray ids;
        for (const auto &r : userGridRows(kUsers, c.filter)) ids.push_back(r[0]);
        EXPECT_EQ(ids, c.ids) << int(c.filter);
    }
    TStringArray2D all = userGridRows(kUsers, UserFilter::kAll);
    EXPECT_EQ(all[0], (TStringArray{u"ADMIN", u"First", u"M", u"Last", u"U1", u"Administrator", u"Active"}));
    EXPECT_EQ(all[1][5], u"Supervisor");
    EXPECT_EQ(all[1][6], u"Disabled");
    EXPECT_EQ(all[3][5], u"Custom");
    EXPECT_EQ(all[4][5], u"");  // a level no name stands for
    EXPECT_TRUE(userGridRows({TStringArray{u"ERROR", u"x"}}, UserFilter::kAll).empty());
}

// Each of the first four cases also spoils a field that is checked later. Only the first failure
// may be reported, with focus on its field. A bad character in the user ID gives one message. A
// quote and a bar in a typed password give two identical messages, one box for each character. A
// '$' verifier held for another user counts as no password. Reserved IDs follow the same rule as
// isReservedUserId.
TEST(UserDecision, ChecksInOrderFirstFailureOnly) {
    struct Case {
        const char *what;
        void (*change)(UserForm &);
        TStringArray errors;
        UserField focus;
    };
    const Case cases[] = {
        {"no user ID", [](UserForm &f) { f.userId.clear(), f.password.clear(); }, {u"The User ID must be entered"},
         UserField::kUserId},
        {"no password", [](UserForm &f) { f.password.clear(), f.lastName.clear(); },
         {u"The User Password must be entered"}, UserField::kPassword},
        {"no last name", [](UserForm &f) { f.lastName.clear(), f.firstName.clear(); },
         {u"The Last Name must be entered"}, UserField::kLastName},
        {"no first name", [](UserForm &f) { f.firstName.clear(), f.level = -1; },
         {u"The First Name must be entered"}, UserField::kFirstName},
        {"no level", [](UserForm &f) { f.level = -1; }, {u"The Security Level must be selected"}, UserField::kLevel},
        {"quote in the user ID", [](UserForm &f) { f.userId = u"jd\"oe"; },
         {u"The User ID may not contain a double quote, \"|\", \"\\\" or a control character"}, UserField::kUserId},
        {"backslash in the user ID", [](UserForm &f) { f.userId = u"jd\\oe"; },
         {u"The User ID may not contain a double quote, \"|\", \"\\\" or a control character"}, UserField::kUserId},
        {"quote and bar in a typed password: one box each", [](UserForm &f) { f.password = u"pa\"s|1"; },
         {std::u16string(kAlphaNumericOnly), std::u16string(kAlphaNumericOnly)}, UserField::kPassword},
        {"a verifier of another user is no password",
         [](UserForm &f) { f.password = u"$verifier1", f.passwordHeldFor = u"ADMIN"; },
         {u"The User Password must be entered"}, UserField::kPassword},
        // A template's ID, or its shown name, for a new user.
        {"a template's shown name", [](UserForm &f) { f.userId = u"_User"; }, {std::u16string(kReservedUserId)},
         UserField::kUserId},
        {"a template's shown name in capitals", [](UserForm &f) { f.userId = u"_ADMINISTRATOR"; },
         {std::u16string(kReservedUserId)}, UserField::kUserId},
        {"a template's ID", [](UserForm &f) { f.userId = u"@Super"; }, {std::u16string(kReservedUserId)},
         UserField::kUserId},
        {"any ID beginning with @", [](UserForm &f) { f.userId = u"@jdoe"; }, {std::u16string(kReservedUserId)},
         UserField::kUserId},
    };
    for (const Case &c : cases) {
        UserForm f = filledForm(u"jdoe");
        c.change(f);
        UserDecision d = decideAddUpdate(f, kUsers);
        EXPECT_EQ(d.kind, UserDecision::Kind::kRefused) << c.what;
        EXPECT_EQ(d.errors, c.errors) << c.what;
        EXPECT_EQ(d.focus, c.focus) << c.what;
    }
}

// kUsers is matched on the exact ID, so "admin" is a new user. A new user gets 127 '1', with every
// right denied. An update keeps the row's stored rights ("0101"). It sends the held verifier
// unchanged, or the password that was typed. The record is ID, password, last, first, middle,
// unique ID, level as text, and rights.
TEST(UserDecision, AddOrUpdate) {
    struct Case {
        const char *what;
        const char16_t *id;
        const char16_t *heldFor;  // the password edit holds this user's verifier
        UserDecision::Kind kind;
        TStringArray fields;
    };
    const std::u16string denied(127, u'1');
    const Case cases[] = {
        {"new user: every right denied", u"jdoe", u"", UserDecision::Kind::kAdd,
         {u"jdoe", u"pass1", u"Doe", u"John", u"Q", u"U1", u"1", denied}},
        {"another letter case is a new user", u"admin", u"", UserDecision::Kind::kAdd,
         {u"admin", u"pass1", u"Doe", u"John", u"Q", u"U1", u"1", denied}},
        {"update keeps the stored rights and sends the held verifier back", u"CUSTOM1", u"CUSTOM1",
         UserDecision::Kind::kUpdate, {u"CUSTOM1", u"$verifier1", u"Doe", u"John", u"Q", u"U1", u"1", u"0101"}},
        {"update with a typed password", u"ADMIN", u"", UserDecision::Kind::kUpdate,
         {u"ADMIN", u"pass1", u"Doe", u"John", u"Q", u"U1", u"1", u"0101"}},
    };
    for (const Case &c : cases) {
        UserForm f = filledForm(c.id);
        // An empty heldFor means the form holds a typed password.
        if (*c.heldFor) {
            f.passwordHeldFor = c.heldFor;
            f.password = u"$verifier1";
        }
        UserDecision d = decideAddUpdate(f, kUsers);
        EXPECT_EQ(d.kind, c.kind) << c.what;
        EXPECT_TRUE(d.errors.empty()) << c.what;
        EXPECT_EQ(fieldsOf(d.record), c.fields) << c.what;
    }
}

TEST(UserDecision, DisabledUsersAreNotChanged) {
    // The form is valid, but both users are disabled by their memos. The decision must refuse with
    // a warning and no field errors.
    for (const char16_t *id : {u"kdoe", u"jsmith"}) {
        UserDecision d = decideAddUpdate(filledForm(id), kUsers);
        EXPECT_EQ(d.kind, UserDecision::Kind::kRefused);
        EXPECT_TRUE(d.errors.empty());
        EXPECT_EQ(d.warning, kDisabledUserChange);
    }
}

// An empty selection asks for a user. Only an exact, case-sensitive match with the logged-in ID
// counts as the user's own account. An empty result means no refusal.
TEST(UserDisable, OwnAccountComparedWithLetterCase) {
    EXPECT_EQ(disableRefusal(u"", u"ADMIN"), kSelectUser);
    EXPECT_EQ(disableRefusal(u"ADMIN", u"ADMIN"), kOwnAccount);
    EXPECT_EQ(disableRefusal(u"admin", u"ADMIN"), u"");  // another user of the file
    EXPECT_EQ(disableRefusal(u"BOSS", u"ADMIN"), u"");
}

// An empty text gives no message. A text under four characters gives the too-short text the caller
// passes in, so each edit can pick its own wording. Each character that is not alphanumeric gives
// one message. When such a character is present, no length message is added, as "a\"" shows. A
// space and 'ä' count as such characters.
TEST(PasswordRules, LeavingAnEdit) {
    struct Case {
        std::u16string text;
        std::u16string_view tooShort;
        TStringArray messages;
    };
    const std::u16string alnum(kAlphaNumericOnly);
    const Case cases[] = {
        {u"abc1", kPasswordTooShot, {}},
        {u"", kPasswordTooShot, {}},
        {u"ab", kPasswordTooShot, {std::u16string(kPasswordTooShot)}},
        {u"ab", kPasswordMinimum, {std::u16string(kPasswordMinimum)}},
        {u"a\"", kPasswordTooShot, {alnum}},  // the character box instead of the length box
        {u"a\"b|c\\d", kPasswordTooShot, {alnum, alnum, alnum}},
        {u"pass word", kPasswordTooShot, {alnum}},
        {u"p\u00e4ss", kPasswordTooShot, {alnum}},
    };
    for (const Case &c : cases) EXPECT_EQ(passwordLeaveMessages(c.text, c.tooShort), c.messages);
}

// A mismatch is reported first, even when the new password equals the current one. Equality with
// the current password is checked only by exact case. A new password starting with '$' is refused
// for its character, not as already used. A blank current password leaves the decision to the
// server. An empty entry gives no message and nothing is sent.
TEST(PasswordRules, ChangeOkInOrder) {
    struct Case {
        const char *what;
        std::u16string newPw, again, current;
        TStringArray messages;
        bool send;
    };
    const Case cases[] = {
        {"entries differ", u"abc1", u"abc2", u"", {std::u16string(kPasswordsDiffer)}, false},
        {"differ before used", u"old1", u"abc2", u"old1", {std::u16string(kPasswordsDiffer)}, false},
        {"equal to the plain current one", u"old1", u"old1", u"old1", {std::u16string(kPasswordUsed)}, false},
        {"a verifier is never compared", u"$abcdefghi", u"$abcdefghi", u"$abcdefghi",
         {std::u16string(kAlphaNumericOnly)}, false},
        {"only case differs from the current one", u"OLD1", u"OLD1", u"old1", {}, true},
        {"blank current: the server decides", u"new1", u"new1", u"", {}, true},
        {"empty: no message", u"", u"", u"", {}, false},
        {"a quote never goes out", u"ne\"w1", u"ne\"w1", u"", {std::u16string(kAlphaNumericOnly)}, false},
    };
    for (const Case &c : cases) {
        PasswordChangeCheck r = checkPasswordChange(c.newPw, c.again, c.current);
        EXPECT_EQ(r.messages, c.messages) << c.what;
        EXPECT_EQ(r.send, c.send) << c.what;
    }
}

TEST(PasswordRules, ChangeRecordKeepsEveryOtherField) {
    TStringArray2D users{userRow(u"ADMIN", u"3", u""), userRow(u"CLERK", u"1", u"", u"1111")};
    // Asking for "clerk" finds the "CLERK" row, so this lookup ignores letter case.
    auto row = ownUserRow(users, u"clerk");
    ASSERT_TRUE(row);
    // Only the password is replaced. The ID is the one passed in, and the other fields, the rights
    // "1111" included, come from the row.
    EXPECT_EQ(fieldsOf(passwordChangeRecord(*row, u"CLERK", u"new1")),
              (TStringArray{u"CLERK", u"new1", u"Last", u"First", u"M", u"U1", u"1", u"1111"}));
    EXPECT_FALSE(ownUserRow(users, u"NOBODY"));
    // An error reply has no user row, even for the ID "ERROR".
    EXPECT_FALSE(ownUserRow({TStringArray{u"ERROR", u"x"}}, u"ERROR"));
}
