/*
 * Resolves a user's security level and rights string into what the main window may offer: levels
 * "1" to "3" take a template user's rights from the user list, level "0" and anything else keep
 * the user's own, and each label type is kept or blanked by the character at its rights position.
 */
#include "client/model/rights.h"

namespace cv::client {

// Example: in "00001", position 5 is '1' and denies, position 6 is past the end and denies, and
// position 0 denies before the string is read.
bool rightAllowed(std::u16string_view rights, int position) {
    return position >= 1 && static_cast<size_t>(position) <= rights.size() && rights[position - 1] == u'0';
}

std::u16string_view templateForLevel(std::u16string_view level) {
    if (level == u"1") return kTemplateUser;
    if (level == u"2") return kTemplateSuper;
    if (level == u"3") return kTemplateAdmin;
    return {};
}

std::u16string effectiveRights(std::u16string_view level, std::u16string_view ownRights,
                               const TStringArray2D &userList) {
    std::u16string_view templ = templateForLevel(level);
    if (templ.empty()) return std::u16string(ownRights);
    return lookUpValue(userList, templ, kUserColId, kUserColRights);
}

TStringArray2D labelTypesFor(std::u16string_view rights) {
    TStringArray2D rows(kLabelTypes.size(), TStringArray(2));
    for (size_t i = 0; i < kLabelTypes.size(); ++i)
        if (rightAllowed(rights, kLabelTypes[i].right))
            rows[i] = {std::u16string(kLabelTypes[i].name), std::u16string(kLabelTypes[i].code)};
    return rows;
}

TStringArray offeredLabelTypes(const TStringArray2D &labelTypes) {
    TStringArray names;
    for (const auto &row : labelTypes)
        if (!row.empty() && !row[0].empty()) names.push_back(row[0]);
    return names;
}

std::u16string labelFormCode(std::u16string_view typeCode) {
    // Example: "010002" keeps "02" and the loop strips it to "2"; "00" becomes "0", because one
    // character is kept once there is one.
    std::u16string_view form = typeCode.size() >= 2 ? typeCode.substr(typeCode.size() - 2) : typeCode;
    while (form.size() > 1 && form.front() == u'0') form.remove_prefix(1);
    return std::u16string(form);
}

}  // namespace cv::client
