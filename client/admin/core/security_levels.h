#pragma once
// The rights editor's list of what can be edited, and the record it saves.
//
// The list holds the users of level "0" whose memo is not "INACTIVE
// DELETED" (any case), sorted by user ID ignoring case: the three template
// users under their shown names, every custom user under its ID (one whose
// ID reads as a template's shown name as "User ID " and its ID).  Users of
// levels "1" to "3" take their template's rights and are not listed.  A
// "DEACTIVATED" custom user is still listed: his rights can be prepared
// before he is activated again.
#include <string>
#include <string_view>
#include <vector>

#include "client/link/containers.h"
#include "client/admin/core/user_list.h"
#include "client/link/session.h"

namespace cv::client {

// "_Administrator", "_Supervisor", "_User" for the templates, else the ID.
std::u16string shownNameOf(std::u16string_view userId);
// A user ID that user maintenance never gives a new user: it begins with
// "@" (the templates' own), or it is a template's shown name in any letter
// case, which would be taken for the template in the list.
bool isReservedUserId(std::u16string_view userId);

// A custom user whose ID reads as a template's shown name (an older user
// file may hold "_User") is shown as kCustomUserShown + its ID.
inline constexpr std::u16string_view kCustomUserShown = u"User ID ";

// An entry of the list: the name shown and the user it stands for.  The ID
// travels with the entry; a shown name is never turned back into an ID,
// so a custom user called "_User" is never taken for "@User".
struct RightsEntry {
    std::u16string shown;
    std::u16string userId;
    bool operator==(const RightsEntry &) const = default;
};
std::vector<RightsEntry> rightsEditorEntries(const TStringArray2D &users);

// The stored rights of a user: column 13 of the last row with exactly that
// ID (the user file's key is exact); "" when none.
std::u16string storedRightsOf(const TStringArray2D &users, std::u16string_view userId);

// The "UCH" record of a rights change: every field as the list holds it
// (the stored password verifier included, sent back unchanged) and the new
// rights.  The row is the last one with exactly that ID: another user whose
// ID differs only in letter case keeps his own record.
UserRecStruct rightsChangeRecord(const TStringArray2D &users, std::u16string_view userId,
                                 std::u16string_view rights);

}  // namespace cv::client
