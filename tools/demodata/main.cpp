// cv_make_demo_data: creates a data folder for trying the system out.
//
//   cv_make_demo_data [--port N] [--lpd-port N] DIR
//
// What it holds: the settings files (server on port N, default 5500, bound
// to loopback), two donation types (a volunteer one and an autologous one
// whose intended-use text prints "FOR AUTOLOGOUS" and "USE ONLY" under the
// blood group), the built-in tables (CVOpen creates
// them), the tables the client reads that the library does not create
// ("AnTable", "NCodes", "DS12TestText" empty; the statement tables
// "QnTable", "SnTable", "SSTable" holding the built-in statements), the
// template users, the administrator "ADMIN" with the password
// "Demo2025", two facilities and three processing messages, and printer
// port 1: a Zebra printer reached through the LPD queue "CVPRINTER" on
// 127.0.0.1 at the LPD port (default 5515), where a loopback LPD server
// keeps every job in a file.
#include <cstdio>
#include <string>
#include <vector>

#include "cv_tables.h"
#include "common/cipher.h"
#include "common/command_line.h"
#include "library/storage/extra_table_definitions.h"
#include "server/data_folder.h"
#include "server/library_api.h"
#include "server/rights.h"
#include "server/settings.h"

using namespace cv::server;

namespace {

int addRow(const char *table, std::initializer_list<const char *> names, std::initializer_list<const char *> values) {
    using RowAdd = uint16_t (*)(const char *, const char *const *, const char *const *, int32_t);
    auto add = reinterpret_cast<RowAdd>(findExport("CVRowAdd"));
    if (!add) return -1;
    return add(table, names.begin(), values.begin(), static_cast<int32_t>(names.size()));
}

// Creates each extra table that is missing.  A statement table is filled
// with the built-in statements or, when that fails, dropped again: the
// library then keeps its built-in statements, where an empty table would
// leave the labels without any.
void createExtraTables() {
    const auto contents = cv::statementTableContents(cv::defaultStatementTables());
    for (const cv::ExtraTable &t : cv::extraTables()) {
        int rc = CVTableCreate(t.name, t.definition);
        if (rc == 220) continue;  // present: kept as it is
        if (rc != 0) {
            std::fprintf(stderr, "cv_make_demo_data: table %s not created (%d)\n", t.name, rc);
            continue;
        }
        if (!t.statements) continue;
        for (const cv::TableContent &c : contents) {
            if (c.table != t.name) continue;
            std::vector<const char *> names;
            for (const auto &n : c.columns) names.push_back(n.c_str());
            for (const auto &row : c.rows) {
                std::vector<const char *> values;
                for (const auto &v : row) values.push_back(v.c_str());
                rc = CVRowAdd(t.name, names.data(), values.data(), static_cast<int32_t>(names.size()));
                if (rc != 0) break;
            }
        }
        if (rc != 0) {
            CVTableDrop(t.name);
            std::fprintf(stderr, "cv_make_demo_data: table %s not filled (%d); left out\n", t.name, rc);
        }
    }
}

}  // namespace

int main(int argc, char **argv) {
    std::string dir;
    int port = 5500, lpdPort = 5515;
    cv::CommandLine cl("cv_make_demo_data",
                       "Creates (or completes) a demo data folder DIR for the print server; log in as ADMIN\n"
                       "with the password Demo2025.  What DIR already holds is kept.");
    cl.number("--port", "N", &port, 1, 65535, "the print server's port, default 5500");
    cl.number("--lpd-port", "N", &lpdPort, 1, 65535, "the demo printer's LPD port, default 5515");
    cl.positional("DIR", &dir);
    if (int rc = cl.parse(argc, argv); rc >= 0) return rc;

    DataFolderOptions o;
    o.port = port;
    // The reading rule takes "code,ABO number,intended-use text,product
    // text": the autologous type's intended use prints in two lines ("|")
    // under the group, and its product text is the one short word that fits
    // after the product code.
    o.donationTypes = "VOLUNTEER=V,0\r\nAUTOLOGOUS=A,-4,FOR AUTOLOGOUS|USE ONLY,AUTOLOGOUS\r\n";
    o.ini["MaxIdle"] = "30";  // minutes before the client logs out an idle operator
    o.conf["BindAddress"] = "127.0.0.1";
    o.conf["LPDPort"] = std::to_string(lpdPort);
    std::string error;
    if (!writeDataFolder(dir, o, &error)) {
        std::fprintf(stderr, "cv_make_demo_data: %s\n", error.c_str());
        return 1;
    }
    cv::loadCipherTables(dir);
    int rc = CVOpen(dir.c_str(), 1, 0);
    if (rc != 0) {
        std::fprintf(stderr, "cv_make_demo_data: the library did not open %s: %d\n", dir.c_str(), rc);
        return 1;
    }
    // Existing users are kept (the add then fails with "already exists").
    for (const char *t : {kTemplateAdmin, kTemplateSuper, kTemplateUser})
        addUser(t, kDefaultTemplatePassword, "0", defaultTemplateRights(t), "Defaults", t + 1);
    rc = addUser("ADMIN", "Demo2025", "3", std::string(kRightsLength, '1'), "Administrator", "Demo");
    if (rc != 0 && rc != -1) std::fprintf(stderr, "cv_make_demo_data: ADMIN not added (%d, kept as it was)\n", rc);

    PortStruct p{};
    p.PortNmbr = 1;
    std::snprintf(p.PortIntr, sizeof p.PortIntr, "127.0.0.1");
    std::snprintf(p.PortDescr, sizeof p.PortDescr, "Demo Zebra via LPD queue CVPRINTER");
    p.BaudRate = 9600;
    p.Prtr = 3;      // Zebra
    p.FormCode = 2;  // ABO/Rh stock
    if ((rc = CVSetPort(p)) != 0) std::fprintf(stderr, "cv_make_demo_data: port 1 not set (%d)\n", rc);

    const std::initializer_list<const char *> facilityColumns = {
        "CollFacWrldCode", "PrimaryFacilityName", "PrimaryCityStateZip", "LicHldrName",
        "LicHldrCityStateZip", "RegistrationNo", "LicenseNo"};
    addRow("Facility", facilityColumns,
           {"W0001", "Northfield Blood Centre", "Northfield, NF 10001", "Northfield Blood Centre",
            "Northfield, NF 10001", "1234567", "1234"});
    addRow("Facility", facilityColumns,
           {"W0002", "Southbank Transfusion Service", "Southbank, SB 20002", "Southbank Health",
            "Southbank, SB 20002", "7654321", "4321"});
    addRow("ProcMsg", {"Item_No", "Processing_Message"}, {"01", "Irradiated"});
    addRow("ProcMsg", {"Item_No", "Processing_Message"}, {"02", "Leukocytes reduced"});
    addRow("ProcMsg", {"Item_No", "Processing_Message"}, {"03", "Washed"});
    createExtraTables();
    CVClose();
    std::printf("Demo data folder: %s (server port %d, LPD port %d, ADMIN / Demo2025)\n", dir.c_str(), port,
                lpdPort);
    return 0;
}
