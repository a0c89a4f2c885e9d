/*
 * Applies the user maintenance rules to the GetUserList rows. It filters and formats the grid,
 * decides whether Add/Update adds, updates or refuses, and checks a Disable request.
 * decideAddUpdate runs the required-field checks, then the wire checks, then looks up the exact
 * row to choose update or add. It stops at the first failing step, so a refusal carries a single
 * error, except for password character errors, which give one error each.
 */
#include "client/admin/core/user_maintenance.h"

#include "client/admin/core/password_rules.h"
#include "client/admin/core/security_levels.h"
#include "client/model/rights.h"
#include "common/str_funcs.h"

namespace cv::client {

namespace {

bool isTemplateId(std::u16string_view id) { return !id.empty() && id[0] == u'@'; }

bool passes(const TStringArray &row, UserFilter filter) {
    // Template rows are dropped before the filter is applied, so no filter ever shows them.
    if (isTemplateId(userCell(row, kColUserId))) return false;
    bool disabled = isDisabledMemo(userCell(row, kColMemo));
    switch (filter) {
    case UserFilter::kAll: return true;
    case UserFilter::kActive: return !disabled;
    case UserFilter::kDisabled: return disabled;
    }
    // This is reached only for a value outside the enum.
    return false;
}

UserDecision refuse(std::u16string message, UserField focus) {
    UserDecision d;
    d.errors.push_back(std::move(message));
    d.focus = focus;
    return d;
}

// The password to send: what the operator typed, or the verifier the edit
// holds for this very user.  A verifier is salted with its own user's ID,
// so for any other user it would be a password nobody knows: it counts as
// none.
std::u16string passwordToSend(const UserForm &f) {
    // Example: a grid click on "abc" holds that user's verifier. If the ID is then edited to "abd"
    // without touching the password, the password sent is empty and "must be entered" fires.
    if (f.passwordHeldFor.empty()) return f.password;
    return f.passwordHeldFor == f.userId ? f.password : std::u16string();
}

// The mends beyond the required fields: what would break the request.
std::vector<std::u16string> wireProblems(const UserForm &f, UserField *focus) {
    // The ID is checked in its wire form. The focus is returned through the pointer so that the
    // caller's decision carries it.
    if (!isValidUserId(toWire(f.userId))) {
        *focus = UserField::kUserId;
        return {u"The User ID may not contain a double quote, \"|\", \"\\\" or a control character"};
    }
    *focus = UserField::kPassword;
    // A held verifier is sent as stored, so its characters are not checked.
    if (!f.passwordHeldFor.empty()) return {};
    // One identical message is produced per offending character, so "ab!c#" gives two boxes. If
    // none are found, the list is empty and the caller resets the focus.
    return std::vector<std::u16string>(nonAlphaNumerics(f.password).size(), std::u16string(kAlphaNumericOnly));
}

}  // namespace

std::u16string levelName(std::u16string_view level) {
    // Only a single character from "0" to "3" is accepted. "10" or "" yields "".
    if (level.size() == 1 && level[0] >= u'0' && level[0] <= u'3') return std::u16string(kLevelNames[level[0] - u'0']);
    return {};
}

bool isDisabledMemo(std::u16string_view memo) {
    std::u16string m = upperCase(memo);
    return m == u"INACTIVE DELETED" || m == u"DEACTIVATED";
}

TStringArray2D userGridRows(const TStringArray2D &users, UserFilter filter) {
    TStringArray2D out;
    if (userListUnreadable(users)) return out;
    for (const TStringArray &row : users) {
        if (!passes(row, filter)) continue;
        out.push_back({userCell(row, kColUserId), userCell(row, kColFirstName), userCell(row, kColMiddleInit),
                       userCell(row, kColLastName), userCell(row, kColUniqueId), levelName(userCell(row, kColLevel)),
                       isDisabledMemo(userCell(row, kColMemo)) ? u"Disabled" : u"Active"});
    }
    return out;
}

UserDecision decideAddUpdate(const UserForm &f, const TStringArray2D &users) {
    const std::u16string password = passwordToSend(f);
    if (f.userId.empty()) return refuse(u"The User ID must be entered", UserField::kUserId);
    if (password.empty()) return refuse(u"The User Password must be entered", UserField::kPassword);
    if (f.lastName.empty()) return refuse(u"The Last Name must be entered", UserField::kLastName);
    if (f.firstName.empty()) return refuse(u"The First Name must be entered", UserField::kFirstName);
    if (f.level < 0 || f.level > 3) return refuse(u"The Security Level must be selected", UserField::kLevel);
    UserDecision d;
    d.errors = wireProblems(f, &d.focus);
    if (!d.errors.empty()) return d;
    d.focus = UserField::kNone;

    UserRecStruct &rec = d.record;
    rec.UserID = f.userId;
    rec.UserPassword = password;
    rec.LastName = f.lastName;
    rec.FirstName = f.firstName;
    rec.MiddleInit = f.middleInit;
    rec.UniqueID = f.uniqueId;
    // For example, level 2 becomes "2".
    rec.SecurityLvl = std::u16string(1, static_cast<char16_t>(u'0' + f.level));
    if (const TStringArray *row = exactUserRow(users, f.userId)) {
        // A disabled exact match returns with kind still kRefused and a warning instead of an
        // error; the focus stays kNone.
        if (isDisabledMemo(userCell(*row, kColMemo))) {
            d.warning = kDisabledUserChange;
            return d;
        }
        d.kind = UserDecision::Kind::kUpdate;
        // The stored rights are kept, so an update does not reset what the rights editor set.
        rec.MenuSet = userCell(*row, kColRights);
    } else if (isReservedUserId(f.userId)) {
        return refuse(std::u16string(kReservedUserId), UserField::kUserId);
    } else {
        // New users start with every right denied; a custom user gets his
        // in the rights editor.
        d.kind = UserDecision::Kind::kAdd;
        rec.MenuSet = std::u16string(kRightsLength, u'1');
    }
    return d;
}

std::u16string disableRefusal(std::u16string_view userId, std::u16string_view loggedInUser) {
    if (userId.empty()) return std::u16string(kSelectUser);
    // The comparison is case-sensitive.
    if (userId == loggedInUser) return std::u16string(kOwnAccount);
    return {};
}

}  // namespace cv::client
