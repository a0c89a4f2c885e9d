#pragma once
// Rows of the demo data folder, added through the library's exports while
// the folder is open.  Each topic (products, scanning, printing...) keeps
// its rows in a file of its own with one function that main() calls.
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "CorvantaLIB.h"

namespace cv::demo {

// Adds one row; returns the library's result code (existing rows are kept:
// a second run fails with "already exists").
inline int addRow(const char *table, std::initializer_list<const char *> names,
                  std::initializer_list<const char *> values) {
    return CVRowAdd(table, names.begin(), values.begin(), static_cast<int32_t>(names.size()));
}

// A row of table "Facility": world code, facility name, its city line,
// licence holder, the holder's city line, registration and licence numbers.
inline int addFacility(std::initializer_list<const char *> values) {
    return addRow("Facility",
                  {"CollFacWrldCode", "PrimaryFacilityName", "PrimaryCityStateZip", "LicHldrName",
                   "LicHldrCityStateZip", "RegistrationNo", "LicenseNo"},
                  values);
}

// The rows of each topic (<topic>_rows.cpp), called by main() while the
// folder is open.
void addUserRows();      // demo users beside the four of every folder
void addPrintingRows();  // printer ports 2 to 5 of the demo printer
// Port `number` on the demo printer (a Zebra behind its LPD queue) loaded
// with label stock `form`.
void setDemoPort(int number, int form, const char *description);
void addProductRows();   // products, statement rule "01", licences, pick list
void addScanRows();      // N-codes and their special-testing rows
void addFacilityRows();  // more facilities and a licence of W1234
void addRcaRows();       // the 134 red-cell-antigen default test text rows
void addManualEntryRows();  // facilities of the donation-number examples
// 80 log entries over the previous and the current month (log_rows.cpp).
void addDemoLogHistory(const std::string &dir);
// Ports 6 to 9 on the demo printer with the Codabar stocks, and the
// Codabar set file "Format/SET1.FMT" (ports_rows.cpp).
void addCodabarPorts(const std::string &dir);
// Ports 10 to 13 with the additional labels' stocks, the unit ID set file
// "Format/UNIT1.FMT" and the wristband template "Format/WB1.fmt"
// (additional_rows.cpp).
void addAdditionalLabelPorts(const std::string &dir, bool wristbandTemplate = true);
// Writes a format file once (a file already there is kept), its lines
// ended by CR LF as the library reads them.
void writeFormatFileOnce(const std::string &path, std::string_view lines);

// The central site of a "Client" installation (client_site_rows.cpp).
// The central folder's changes: facility "W0099", CLERK's last name
// kCentralClerkLastName, CUSTOM1 disabled.
inline constexpr const char *kCentralClerkLastName = "Central";
void addCentralSiteChanges();
// What a client's folder takes from its central folder: the site's
// template password and the central server's port.
struct CentralSite {
    std::string templatePassword;
    std::string port;
};
std::optional<CentralSite> readCentralSite(const std::string &centralDir, std::string *error);
// The client settings of dir name the central server on loopback.
bool pointAtCentralSite(const std::string &dir, const CentralSite &site, std::string *error);

}  // namespace cv::demo
