#pragma once
// The main window's menu, in display order: caption, the rights position
// that hides the item (0: none), whether the item exists only on a
// "Nonproduction" installation, whether only an administrator sees it, the
// window the item opens (through the dialog opener registry) and what the
// main window reads again when that window has closed.  The window builds
// its menus from this table and shows each item by menuItemShown.
#include <array>
#include <string_view>

namespace cv::client {

// What is read again after an item's window closes, before the label is
// redrawn (the whole label is redrawn after every window).
enum class MenuAfter {
    kNothing,
    kFacility,  // the processing facility's row
    kLicences,  // gLicenseRows
    kPrinters,  // the printer list; the port window's own closed handler
                // does it, so a label dialog's "Printer Set Up" refreshes too
    kProduct,   // the current product's record
};

struct MenuItemSpec {
    std::u16string_view menu;     // the menu's caption
    std::u16string_view caption;  // empty: the menu title itself is the command
    int right = 0;
    bool nonproduction = false;
    bool adminOnly = false;
    std::u16string_view opens;  // class name of the window opened
    MenuAfter after = MenuAfter::kNothing;
};

inline constexpr std::array<MenuItemSpec, 34> kMainMenu{{
    {u"&Setup", u"&Server Connections", 0, false, false, u"TconnectionSettings"},
    {u"&Setup", u"&Local Server Settings", 0, false, false, u"CVPrtSrvrSettings"},
    {u"&Maintenance", u"&Facility Maintenance", 9, false, false, u"TFacilityMaintenance", MenuAfter::kFacility},
    {u"&Maintenance", u"&Licensed Product by Facility", 25, false, false, u"TlicensedProducts", MenuAfter::kLicences},
    {u"&Maintenance", u"&NCode Edit", 26, false, false, u"TNCodeEdit"},
    {u"&Maintenance", u"&Printer Port Configuration", 11, false, false, u"TPrinterPortConfiguration", MenuAfter::kPrinters},
    {u"&Maintenance", u"Product &Maintenance", 13, false, false, u"TProductEdit", MenuAfter::kProduct},
    {u"&Maintenance", u"&Selvix Maintenance", 10, false, false, u"TEditSelvix"},
    {u"&Maintenance", u"&Red Cell Antigen Default Test Message Maintenance", 32, false, false,
     u"TRCATestTextBuilder"},
    {u"&Maintenance", u"Security Level &Defaults and Custom User Settings", 0, false, true,
     u"TSecurityLvlDefaults"},
    {u"&Maintenance", u"&User Maintenance", 0, false, true, u"TUserMaintenance"},
    {u"&CodaBar Labels", u"A&BO-Rh", 14, false, false, u"TcbABORhDateTime"},
    {u"&CodaBar Labels", u"&Autologous", 15, false, false, u"TcbAutologous"},
    {u"&CodaBar Labels", u"&Donation ID", 18, false, false, u"TCBDonationID"},
    {u"&CodaBar Labels", u"&Expiration Date and Time", 16, false, false, u"TCBExpirDateTime"},
    {u"&CodaBar Labels", u"&Product Label Information", 17, false, false, u"TCBProduct"},
    {u"&Additional Labels", u"&Instruction", 19, false, false, u"TInstructionLbl"},
    {u"&Additional Labels", u"Intended &Recipient", 20, true, false, u"TintendedRecInfo"},
    {u"&Additional Labels", u"&Match Unit / Intended Recipient", 31, true, false, u"TmatchUnitIntendedRec"},
    {u"&Additional Labels", u"Patient &Wristband", 23, true, false, u"TpatientWB"},
    {u"&Additional Labels", u"&Unit ID Set", 21, false, false, u"TunitIDSet"},
    {u"&Additional Labels", u"W&allet ID Card", 22, true, false, u"TWalletID"},
    {u"&Additional Labels", u"&Custom", 24, true, false, u"TcustomLabel"},
    {u"&Reports", u"&Activity Log", 27, false, false, u"TActivityLog"},
    {u"&Reports", u"&Database", 28, false, false, u"TDatabaseReports"},
    {u"&Reports", u"&Label Audit", 29, false, false, u"TAuditLog"},
    {u"&Reports", u"&Verification", 30, false, false, u"TVerification"},
    {u"&Options", u"Quad III (Product) Click Brings Up Selvix List", 0, false, false, u""},
    {u"Scanning &Options", u"Set To Scan Mode", 0, false, false, u""},
    {u"Scanning &Options", u"Unknown Intended Use Resolved on Product Code Scan", 0, false, false, u""},
    {u"Scanning &Options", u"Prompt for Unknown Intended Use on Scan", 0, false, false, u""},
    {u"&Log Out", u"", 0, false, false, u""},
    {u"&Help", u"&About", 0, false, false, u"TAbout"},
    {u"&Help", u"&Corvanta Client User Guide", 0, false, false, u""},
}};

// Who sees an item: "Nonproduction" items only there; an item with a right
// only while the rights string allows it; the administrator's items only at
// level "3"; of the (hidden) set-up menu, the connection settings only on a
// "Client" installation and the local settings everywhere else.
struct MenuViewer {
    std::u16string_view serverType;
    std::u16string_view securityLvl;
    std::u16string_view rights;
};
bool menuItemShown(const MenuItemSpec &item, const MenuViewer &viewer);

}  // namespace cv::client
