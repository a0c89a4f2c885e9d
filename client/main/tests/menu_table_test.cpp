// Who sees which item of the main window's menu.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "client/main/menu_table.h"
#include "client/model/rights.h"

namespace cv::client {
namespace {

const MenuItemSpec &item(std::u16string_view caption) {
    for (const MenuItemSpec &spec : kMainMenu)
        if (spec.caption == caption) return spec;
    throw std::logic_error("no such menu item");
}

// A rights string allowing everything but the given positions.
std::u16string denying(std::initializer_list<int> positions) {
    std::u16string rights(kRightsLength, u'0');
    for (int p : positions) rights[static_cast<size_t>(p - 1)] = u'1';
    return rights;
}

TEST(MenuTableTest, EachItemIsShownByInstallationLevelAndRights) {
    const std::u16string all = denying({});
    struct Case {
        const char *name;
        std::u16string_view caption;
        std::u16string_view serverType;
        std::u16string_view level;
        std::u16string rights;
        bool shown;
    } cases[] = {
        {"a right allows", u"&Facility Maintenance", u"Standalone", u"1", all, true},
        {"its right denies", u"&Facility Maintenance", u"Standalone", u"3", denying({9}), false},
        {"another right denies", u"&Facility Maintenance", u"Standalone", u"1", denying({10}), true},
        {"short rights deny", u"&Verification", u"Standalone", u"1", u"000", false},
        {"no right needed", u"&About", u"Standalone", u"0", u"", true},
        {"administrator at level 3", u"&User Maintenance", u"Standalone", u"3", all, true},
        {"level 2 whatever its rights", u"&User Maintenance", u"Nonproduction", u"2", all, false},
        {"level 0 whatever its rights", u"&Security Level Defaults and Custom User Settings", u"Nonproduction",
         u"0", all, false},
        {"nonproduction item there", u"Intended &Recipient", u"Nonproduction", u"1", all, true},
        {"nonproduction item on standalone", u"Intended &Recipient", u"Standalone", u"3", all, false},
        {"nonproduction item on client", u"&Custom", u"Client", u"3", all, false},
        {"nonproduction item denied there", u"&Match Unit / Intended Recipient", u"Nonproduction", u"3",
         denying({31}), false},
        {"instruction everywhere", u"&Instruction", u"Client", u"1", all, true},
        {"connections on a client", u"&Server Connections", u"Client", u"1", all, true},
        {"connections elsewhere", u"&Server Connections", u"Standalone", u"3", all, false},
        {"local settings on a client", u"&Local Server Settings", u"Client", u"3", all, false},
        {"local settings elsewhere", u"&Local Server Settings", u"Nonproduction", u"1", all, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(menuItemShown(item(c.caption), {c.serverType, c.level, c.rights}), c.shown) << c.name;
}

}  // namespace
}  // namespace cv::client
