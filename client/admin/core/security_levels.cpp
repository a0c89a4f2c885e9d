/*
 * Builds the rights editor's view of the user list. Template IDs map to their shown names, IDs
 * that could be taken for a template are flagged as reserved, and the editable entries are listed.
 * The row whose rights are read or rewritten is found with exactUserRow, so IDs that differ only
 * in letter case stay separate users.
 */
#include "client/admin/core/security_levels.h"

#include <array>
#include <utility>

#include "client/link/requests.h"
#include "client/model/rights.h"

namespace cv::client {

namespace {

// This table is shared by shownNameOf and isReservedUserId.
const std::array<std::pair<std::u16string_view, std::u16string_view>, 3> kTemplateNames{{
    {kTemplateAdmin, u"_Administrator"},
    {kTemplateSuper, u"_Supervisor"},
    {kTemplateUser, u"_User"},
}};

}  // namespace

std::u16string shownNameOf(std::u16string_view userId) {
    for (const auto &[id, shown] : kTemplateNames)
        if (id == userId) return std::u16string(shown);
    return std::u16string(userId);
}

bool isReservedUserId(std::u16string_view userId) {
    if (!userId.empty() && userId[0] == u'@') return true;
    // The comparison ignores case on both sides, so "_user" is reserved just like "_User".
    for (const auto &[id, shown] : kTemplateNames)
        if (upperCase(shown) == upperCase(userId)) return true;
    return false;
}

std::vector<RightsEntry> rightsEditorEntries(const TStringArray2D &users) {
    std::vector<RightsEntry> out;
    if (userListUnreadable(users)) return out;
    // The sort works on a copy, so the caller's list keeps its order.
    TStringArray2D sorted = users;
    arraySort(sorted, kColUserId, false);
    for (const TStringArray &row : sorted)
        if (userCell(row, kColLevel) == u"0" && upperCase(userCell(row, kColMemo)) != u"INACTIVE DELETED")
            out.push_back({shownNameOf(userCell(row, kColUserId)), userCell(row, kColUserId)});
    // A custom user that an older system let through under a template's
    // shown name would read as the template: it is shown as a user ID.
    for (RightsEntry &custom : out) {
        if (custom.shown != custom.userId) continue;  // a template
        // A custom entry is relabelled only when a template whose shown name matches it ignoring
        // case is actually in the list. For example, custom "_user" next to template "_User"
        // becomes "User ID _user".
        for (const RightsEntry &other : out)
            if (other.shown != other.userId && upperCase(other.shown) == upperCase(custom.shown)) {
                custom.shown = std::u16string(kCustomUserShown) + custom.userId;
                break;
            }
    }
    return out;
}

std::u16string storedRightsOf(const TStringArray2D &users, std::u16string_view userId) {
    const TStringArray *row = exactUserRow(users, userId);
    // With no exact row, or an unreadable list, the result is empty, and RightsModel::load treats
    // that as every right denied.
    return row ? userCell(*row, kColRights) : std::u16string();
}

UserRecStruct rightsChangeRecord(const TStringArray2D &users, std::u16string_view userId,
                                 std::u16string_view rights) {
    const TStringArray *row = exactUserRow(users, userId);
    // With no row, the record keeps UserRecStruct's defaults except for the ID and the rights.
    UserRecStruct rec = row ? userRecordOf(*row) : UserRecStruct{};
    rec.UserID = std::u16string(userId);
    rec.MenuSet = std::u16string(rights);
    return rec;
}

}  // namespace cv::client
