#pragma once
// The rules of user maintenance, without widgets: the grid's filters and
// status, the Add/Update decision and its check order, Disable and
// Activate.
//
// A user is disabled when his memo, upper-cased, is "INACTIVE DELETED" or
// "DEACTIVATED".  Template users ("@...") are never listed.  The user file's
// key is exact, so a user ID typed in another letter case is a new user.
#include <string>
#include <string_view>
#include <vector>

#include "client/admin/core/user_list.h"
#include "client/link/containers.h"
#include "client/link/session.h"

namespace cv::client {

enum class UserFilter { kAll, kActive, kDisabled };

// "Custom", "User", "Supervisor", "Administrator" for "0" to "3"; "" else.
std::u16string levelName(std::u16string_view level);
inline constexpr std::u16string_view kLevelNames[] = {u"Custom", u"User", u"Supervisor", u"Administrator"};
bool isDisabledMemo(std::u16string_view memo);

// The grid: [user ID, first name, MI, last name, unique ID, level name,
// "Active"/"Disabled"] of the users that pass the filter, in list order.
TStringArray2D userGridRows(const TStringArray2D &users, UserFilter filter);

// What the edits hold when "Add/Update" is pressed.
struct UserForm {
    std::u16string userId, password, firstName, middleInit, lastName, uniqueId;
    int level = -1;  // item of the level list, -1: none chosen
    // The user whose stored verifier the password edit holds untouched
    // (set by a grid click, cleared as soon as the operator types into the
    // password edit); "" when the edit holds what the operator typed.
    std::u16string passwordHeldFor;
};

enum class UserField { kNone, kUserId, kPassword, kLastName, kFirstName, kLevel };

struct UserDecision {
    enum class Kind { kRefused, kUpdate, kAdd };
    Kind kind = Kind::kRefused;
    std::vector<std::u16string> errors;  // error boxes, in order
    std::u16string warning;              // a warning box instead
    UserField focus = UserField::kNone;
    UserRecStruct record;  // what "UCH" or "UAD" sends
};

inline constexpr std::u16string_view kUserUpdated = u"The user has been updated";
inline constexpr std::u16string_view kUserAdded = u"The user has been added";
inline constexpr std::u16string_view kDisabledUserChange =
    u"Changes can not be made to disabled users. Please activate the user before making any changes.";
inline constexpr std::u16string_view kSelectUser = u"A User must be selected";
inline constexpr std::u16string_view kOwnAccount = u"You can not deactivate your own account.";
inline constexpr std::u16string_view kUserIdMinimum = u"The User ID must contain at least 4 characters";
inline constexpr std::u16string_view kReservedUserId =
    u"The User ID may not begin with \"@\" nor be \"_Administrator\", \"_Supervisor\" or \"_User\": these "
    u"names stand for the security level defaults.";

// Checks, in order: user ID, password, last name, first name, level
// entered; the user ID free of control characters, double quote, "|" and
// "\" (it travels unescaped); a typed password of letters and digits only
// (one box per other character).  A held verifier counts as a password
// only for the user it belongs to.  Then: an exact-case match in the list
// is an update (refused for a disabled user; the stored rights kept),
// anything else an add with every right denied, refused for a reserved
// user ID (isReservedUserId).
UserDecision decideAddUpdate(const UserForm &form, const TStringArray2D &users);

// The error box of "Disable" ("" when the request may go); the own account
// is compared with letter case, as the user file compares IDs.
std::u16string disableRefusal(std::u16string_view userId, std::u16string_view loggedInUser);

}  // namespace cv::client
