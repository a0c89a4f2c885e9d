#pragma once
// Security levels, rights strings and what they offer in the main window:
// the label types and the menu items.
//
//   level "0"        the user's own rights string
//   level "1".."3"   the rights string of "@User", "@Super", "@Admin"
//   position p       character p (from 1); only "0" allows, any other
//                    character and a missing position deny (fail closed:
//                    a short or empty string, as a failed user list or a
//                    template without rights gives, offers nothing)
#include <array>
#include <string>
#include <string_view>

#include "client/link/containers.h"

namespace cv::client {

inline constexpr std::u16string_view kTemplateAdmin = u"@Admin";
inline constexpr std::u16string_view kTemplateSuper = u"@Super";
inline constexpr std::u16string_view kTemplateUser = u"@User";
inline constexpr int kRightsLength = 127;

bool rightAllowed(std::u16string_view rights, int position);

// The template user whose rights string a level takes; empty for level "0"
// and anything else (the user keeps his own).
std::u16string_view templateForLevel(std::u16string_view level);

// User list columns (GetUserList rows).
inline constexpr int kUserColId = 1;
inline constexpr int kUserColChangeDate = 11;
inline constexpr int kUserColRights = 13;

// The rights in force for a user of this level: the template's from the
// user list for levels "1" to "3" (empty when the template is missing),
// else ownRights.
std::u16string effectiveRights(std::u16string_view level, std::u16string_view ownRights,
                               const TStringArray2D &userList);

// The label types of the main window, in list order.
struct LabelType {
    std::u16string_view name;
    std::u16string_view code;  // quadrant flags I-IV and the two-digit label form code
    int right;
};
inline constexpr std::array<LabelType, 10> kLabelTypes{{
    {u"ABO-Rh", u"010002", 1},
    {u"ABO-Rh / Date & Time", u"010105", 2},
    {u"Date & Time", u"000102", 3},
    {u"Facility", u"100001", 4},
    {u"Facility / Product", u"101003", 5},
    {u"Full Face", u"111106", 6},
    {u"Full Face 2D", u"111106", 33},
    {u"Full Face 2D Transition", u"111106", 34},
    {u"Product", u"001002", 7},
    {u"Product / Date & Time", u"001105", 8},
}};

// gLabelTypes: ten rows [name, code], a row left ["", ""] where the rights
// deny the type.
TStringArray2D labelTypesFor(std::u16string_view rights);
// The names of the allowed types, in table order (the label-type list).
TStringArray offeredLabelTypes(const TStringArray2D &labelTypes);
// The label form code of a type's code without leading zeros ("010002" ->
// "2"), the code the printers of the type hold.
std::u16string labelFormCode(std::u16string_view typeCode);

}  // namespace cv::client
