#pragma once
// The check boxes of the rights editor and what ticking them means, without
// widgets.
//
//   positions 1..34     one box each; ticked = "0" (allowed)
//   five groups         a group box is ticked exactly when every shown
//                       member is; ticking or unticking it by hand sets
//                       every shown member
//   NP boxes            20, 22, 23, 24, 31 exist only on a "Nonproduction"
//                       installation; elsewhere their stored characters are
//                       carried over verbatim into the saved string
//   11 and 12           "Printer Port Configuration" drags "XY Offsets"
//                       along: ticking 11 ticks 12, unticking 11 unticks
//                       12, and 12 cannot be unticked while 11 is ticked
//                       (whoever configures ports may set offsets) -- also
//                       while a stored string is loaded, so 11 "0" and 12
//                       "1" loads both ticked and saves both "0"
//   saved string        127 characters: the 34 positions, then "0" for the
//                       administrator template and "1" for everyone else
#include <array>
#include <string>
#include <string_view>

namespace cv::client {

inline constexpr int kRightBoxes = 34;

enum class RightsGroup { kIsbt, kMaintenance, kCodabar, kAdditional, kReports };
inline constexpr int kRightsGroups = 5;

struct RightBox {
    int position;
    std::u16string_view name;     // component name of the box
    std::u16string_view caption;  // "&&" stands for one ampersand
    RightsGroup group;
    bool nonproduction;
};

struct GroupBox {
    RightsGroup group;
    std::u16string_view name;
    std::u16string_view caption;
};

// In position order (kRightBoxTable[p - 1].position == p).
extern const std::array<RightBox, kRightBoxes> kRightBoxTable;
extern const std::array<GroupBox, kRightsGroups> kGroupBoxTable;

inline constexpr int kPrinterPortRight = 11;
inline constexpr int kXYOffsetsRight = 12;

class RightsModel {
public:
    // nonproduction: the NP boxes are shown.
    explicit RightsModel(bool nonproduction = false);

    bool nonproduction() const { return np_; }
    bool shown(int position) const;
    bool checked(int position) const { return checked_[position - 1]; }
    bool groupChecked(RightsGroup group) const;

    // A stored rights string: each shown box ticked where its position holds
    // "0"; a missing position counts as denied; hidden boxes keep their
    // stored character for the save.
    void load(std::u16string_view rights);
    // The operator ticks or unticks one box (hidden ones cannot be).
    void setChecked(int position, bool on);
    // The operator ticks or unticks a group box.
    void setGroup(RightsGroup group, bool on);
    // "Check All" / "Uncheck All": every shown box.
    void setAll(bool on);

    // The 127-character string to store; padding "0" for the administrator
    // template, "1" otherwise.
    std::u16string save(bool administratorTemplate) const;

private:
    void set(int position, bool on);
    bool np_;
    std::array<bool, kRightBoxes> checked_{};
    std::u16string carry_;  // 34 characters: the stored ones of hidden boxes
};

}  // namespace cv::client
