#pragma once
// The rights editor's list of what can be edited, and the record it saves.
//
// The list holds the users of level "0" whose memo is not "INACTIVE
// DELETED" (any case), sorted by user ID ignoring case: the three template
// users under their shown names, every custom user under its ID.  Users of
// levels "1" to "3" take their template's rights and are not listed.  A
// "DEACTIVATED" custom user is still listed: his rights can be prepared
// before he is activated again.
#include <string>
#include <string_view>

#include "client/link/containers.h"
#include "client/admin/core/user_list.h"
#include "client/link/session.h"

namespace cv::client {

// "_Administrator", "_Supervisor", "_User" for the templates, else the ID.
std::u16string shownNameOf(std::u16string_view userId);
// The user ID an entry of the list stands for.
std::u16string userIdOfEntry(std::u16string_view entry);
TStringArray rightsEditorEntries(const TStringArray2D &users);

// The stored rights of a user: column 13 of the last row with that ID
// (case ignored); "" when none.
std::u16string storedRightsOf(const TStringArray2D &users, std::u16string_view userId);

// The "UCH" record of a rights change: every field as the list holds it
// (the stored password verifier included, sent back unchanged) and the new
// rights.  The row is the last one with that ID, case ignored.
UserRecStruct rightsChangeRecord(const TStringArray2D &users, std::u16string_view userId,
                                 std::u16string_view rights);

}  // namespace cv::client
