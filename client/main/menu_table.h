#pragma once
// The main window's menu, in display order: caption, the rights position
// that hides the item (0: none), whether the item exists only on a
// "Nonproduction" installation, whether only an administrator sees it, and
// the window the item opens (through the dialog opener registry; an item
// whose window is not yet in the client stays disabled).
#include <array>
#include <string_view>

namespace cv::client {

struct MenuItemSpec {
    std::u16string_view menu;     // the menu's caption
    std::u16string_view caption;  // empty: the menu title itself is the command
    int right = 0;
    bool nonproduction = false;
    bool adminOnly = false;
    std::u16string_view opens;  // class name of the window opened
};

inline constexpr std::array<MenuItemSpec, 34> kMainMenu{{
    {u"&Setup", u"&Server Connections", 0, false, false, u"TconnectionSettings"},
    {u"&Setup", u"&Local Server Settings", 0, false, false, u"CVPrtSrvrSettings"},
    {u"&Maintenance", u"&Facility Maintenance", 9, false, false, u"TFacilityMaintenance"},
    {u"&Maintenance", u"&Licensed Product by Facility", 25, false, false, u"TlicensedProducts"},
    {u"&Maintenance", u"&NCode Edit", 26, false, false, u"TNCodeEdit"},
    {u"&Maintenance", u"&Printer Port Configuration", 11, false, false, u"TPrinterPortConfiguration"},
    {u"&Maintenance", u"Product &Maintenance", 13, false, false, u"TProductEdit"},
    {u"&Maintenance", u"&Selvix Maintenance", 10, false, false, u"TEditSelvix"},
    {u"&Maintenance", u"&Red Cell Antigen Default Test Message Maintenance", 32, false, false,
     u"TRCATestTextBuilder"},
    {u"&Maintenance", u"&Security Level Defaults and Custom User Settings", 0, false, true,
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

}  // namespace cv::client
