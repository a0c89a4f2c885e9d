#pragma once
// The user list as the user windows read it (rows of GetUserList), and the
// user record built from one of its rows.
//
// Administrators' lists carry each user's stored password verifier in
// column 2, everyone else's a blank.  A record built from a row sends that
// verifier back unchanged ("UCH" replaces every field); nothing shows,
// copies or logs it.
#include <string>
#include <string_view>

#include "client/link/containers.h"
#include "client/link/session.h"

namespace cv::client {

inline constexpr int kColUserId = 1;
inline constexpr int kColPassword = 2;
inline constexpr int kColLastName = 3;
inline constexpr int kColFirstName = 4;
inline constexpr int kColMiddleInit = 5;
inline constexpr int kColUniqueId = 6;
inline constexpr int kColLevel = 7;
inline constexpr int kColMemo = 10;
inline constexpr int kColRights = 13;

// A cell of a row; "" when the row is shorter.
std::u16string userCell(const TStringArray &row, int column);
// True when the list is a failed read or empty (first cell "ERROR" or "").
bool userListUnreadable(const TStringArray2D &users);
// The last row with that user ID, letter case ignored; nullptr when none.
const TStringArray *lastUserRow(const TStringArray2D &users, std::u16string_view userId);
// The last row with exactly that user ID (the user file's key is exact).
const TStringArray *exactUserRow(const TStringArray2D &users, std::u16string_view userId);
// Every field of the record from the row (columns 1 to 7 and 13).
UserRecStruct userRecordOf(const TStringArray &row);

}  // namespace cv::client
