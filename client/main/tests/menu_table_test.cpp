// Who sees which item of the main window's menu.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "client/main/menu_table.h"
#include "client/model/rights.h"

namespace cv::client {
namespace {

// An exact search by caption. It throws rather than return nothing, so a misspelled caption fails
// the test.
const MenuItemSpec &item(std::u16string_view caption) {
    for (const MenuItemSpec &spec : kMainMenu)
        if (spec.caption == caption) return spec;
    throw std::logic_error("no such menu item");
}

// A rights string allowing everything but the given positions.
std::u16string denying(std::initializer_list<int> positions) {
    // Every position starts as "0", which these cases treat as allowed. Each listed position is
    // 1-based and set to "1", so denying({9}) sets index 8. A position outside 1 to kRightsLength
    // is out of range.
    std::u16string rights(kRightsLength, u'0');
    for (int p : positions) rights[static_cast<size_t>(p - 1)] = u'1';
    return rights;
}

// Each case checks whether one item is shown, given a server type, a level and a rights string.
// Rights that are too short, such as "000" for Verification, deny the item, while "&About" needs
// no rights at all.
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
        {"level 0 whatever its rights", u"Security Level &Defaults and Custom User Settings", u"Nonproduction",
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
    // The case name is printed on failure, so the failing row can be identified.
    for (const Case &c : cases)
        EXPECT_EQ(menuItemShown(item(c.caption), {c.serverType, c.level, c.rights}), c.shown) << c.name;
}

// Narrows each UTF-16 unit to a char, which is enough for captions in failure messages.
std::string ascii(std::u16string_view caption) {
    std::string out;
    for (char16_t c : caption) out += static_cast<char>(c);
    return out;
}

// The key an "&" marks in a caption ("&&" shows one "&"); 0 when none.
char16_t mnemonic(std::u16string_view caption) {
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&') continue;
        if (caption[i + 1] != u'&') return caption[i + 1] >= u'A' && caption[i + 1] <= u'Z'
                                               ? static_cast<char16_t>(caption[i + 1] - u'A' + u'a')
                                               : caption[i + 1];
        ++i;
    }
    return 0;
}

// Alt and a letter reach one item of an open menu: no two items of a menu
// share the letter, whoever sees them (an administrator sees every item).
TEST(MenuTableTest, NoTwoItemsOfAMenuShareTheirKey) {
    // Skipping pairs where &a >= &b checks each unordered pair of the same menu once. Empty
    // captions are skipped, and only a nonzero shared key fails.
    for (const MenuItemSpec &a : kMainMenu)
        for (const MenuItemSpec &b : kMainMenu) {
            if (&a >= &b || a.menu != b.menu || a.caption.empty() || b.caption.empty()) continue;
            const char16_t key = mnemonic(a.caption);
            EXPECT_FALSE(key != 0 && key == mnemonic(b.caption)) << ascii(a.caption) << " and " << ascii(b.caption);
        }
}

}  // namespace
}  // namespace cv::client
