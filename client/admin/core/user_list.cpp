/*
 * Reads the GetUserList rows. Cells are fetched with a bounds check, and a user's row is found
 * either ignoring case or exactly. Both lookups first reject an unreadable list, then scan every
 * row and keep the last match. userRecordOf copies one row into the record that change requests
 * send.
 */
#include "client/admin/core/user_list.h"

#include "client/link/requests.h"

namespace cv::client {

std::u16string userCell(const TStringArray &row, int column) {
    return static_cast<size_t>(column) < row.size() ? row[column] : std::u16string();
}

bool userListUnreadable(const TStringArray2D &users) {
    // The order of the tests guards each index: an empty list, an empty first row, then an empty
    // first cell.
    return users.empty() || users[0].empty() || users[0][0].empty() || users[0][0] == kError;
}

const TStringArray *lastUserRow(const TStringArray2D &users, std::u16string_view userId) {
    if (userListUnreadable(users)) return nullptr;
    const TStringArray *found = nullptr;
    std::u16string key = upperCase(userId);
    // There is no break, so the last of any duplicate rows wins.
    for (const TStringArray &row : users)
        if (upperCase(userCell(row, kColUserId)) == key) found = &row;
    return found;
}

const TStringArray *exactUserRow(const TStringArray2D &users, std::u16string_view userId) {
    if (userListUnreadable(users)) return nullptr;
    const TStringArray *found = nullptr;
    for (const TStringArray &row : users)
        if (userCell(row, kColUserId) == userId) found = &row;
    return found;
}

UserRecStruct userRecordOf(const TStringArray &row) {
    // A missing column yields an empty field. Fields not copied here keep their defaults.
    UserRecStruct rec;
    rec.UserID = userCell(row, kColUserId);
    rec.UserPassword = userCell(row, kColPassword);
    rec.LastName = userCell(row, kColLastName);
    rec.FirstName = userCell(row, kColFirstName);
    rec.MiddleInit = userCell(row, kColMiddleInit);
    rec.UniqueID = userCell(row, kColUniqueId);
    rec.SecurityLvl = userCell(row, kColLevel);
    rec.MenuSet = userCell(row, kColRights);
    return rec;
}

}  // namespace cv::client
