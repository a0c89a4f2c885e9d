// The print functions no other end-to-end test calls, one case each: the
// older full face, the older facility-and-product label, the older product
// label and its date-time form, the ABO/Rh-and-date-time label, the date-time
// label and a caller's own PILF label.  Each goes through the public header
// into the real LPD server of the test peers; the captured job is rendered by
// an independent ZPL renderer and its bar codes read back with zbarimg.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "library/interface/public/CorvantaLIB.h"
#include "library/interface/tests/print_data_folder.h"
#include "testsupport/lpd_peer.h"
#include "testsupport/render_helpers.h"

namespace {

namespace fs = std::filesystem;

template <size_t N>
void put(char (&field)[N], const char *text) {
    std::snprintf(field, N, "%s", text);
}

// The records every case starts from: unit W1234 24 123456, O RhD positive,
// volunteer, the older product E0003, collected 5 January 2024 14:30,
// expiring 5 January 2099 23:59.
struct Records {
    UnitNumberStruct unit{};
    FacilityStruct facility{};
    ABOStruct abo{};
    OldProdStruct product{};
    DateTimeStruct collection{}, expiration{};
    Records() {
        put(unit.FacilityCode, "W1234");
        put(unit.CollYear, "24");
        put(unit.SeqNmbr, "123456");
        put(unit.FlagDgts, "00");
        put(unit.ISOChkDgt, "8");
        put(facility.Name, "Corvanta Blood Center");
        put(facility.CityStateZip, "Springfield");
        abo.BloodType = 2;
        put(abo.DonationCode, "V");
        put(product.ICCBBACode, "E0003");
        put(product.DonationCode, "V");
        put(product.Division1Code, "0");
        put(product.Division2Code, "0");
        put(product.ComponentClass, "PLATELETS");
        put(product.AddAttributes, "Store at 20 to 24 C");
        collection.Month = 1, collection.Day = 5, collection.Year = 2024, collection.Hour = 14;
        collection.Minute = 30, collection.TimeFlag = 1, collection.CollDateFlag = 1;
        expiration.Month = 1, expiration.Day = 5, expiration.Year = 2099, expiration.Hour = 23;
        expiration.Minute = 59, expiration.TimeFlag = 1;
    }
};

struct Case {
    const char *name;
    uint8_t formCode;  // the stock of the port the label goes to
    double width, height;
    std::function<uint16_t(Records &, uint16_t port)> print;
    std::vector<std::string> fields;  // the data of the job's Code 128 fields, in order
    std::vector<std::string> codes;   // what zbarimg reads in the rendered job, sorted
};

// The field data of every Code 128 field ("^BC...^FD<data>^FS") of a job.
std::vector<std::string> code128Fields(const std::string &zpl) {
    std::vector<std::string> fields;
    for (size_t at = zpl.find("^BC"); at != std::string::npos; at = zpl.find("^BC", at + 1)) {
        const size_t fd = zpl.find("^FD", at), fs = zpl.find("^FS", at);
        if (fd == std::string::npos || fs == std::string::npos || fs < fd) break;
        fields.push_back(zpl.substr(fd + 3, fs - fd - 3));
    }
    return fields;
}

const char *kExtFormat =
    "~FB\r\n"
    "~RT0~AO0.00,0.00\r\n"
    "~RX5~RY3~BSCODE128~BW.25($BEXT-0042)~RY15~CW2.0~CH2.0~CP.2{EXT-0042}\r\n"
    "~PN1~FE";

class PrintOlderExportsLpd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(lpd_.started()) << "the LPD test server did not start: " << lpd_.startError();
        ASSERT_TRUE(fs::exists(cv::test::kNodeModules / "zpl-renderer-js" / "package.json"))
            << "zpl-renderer-js is not installed under " << cv::test::kNodeModules;
        dir_ = cv::test::makePrintDataFolder("VOLUNTEER=V,0\r\n", cv::test::lpdSettings(lpd_.port));
        ASSERT_FALSE(dir_.empty());
        ASSERT_EQ(CVOpen(dir_.c_str(), 1, 0), 0);
    }
    void TearDown() override {
        CVClose();
        fs::remove_all(dir_);
    }
    // Port `form` holds the stock of that form code on a Zebra printer.
    void definePort(uint8_t form) {
        PortStruct port{};
        port.PortNmbr = form;
        put(port.PortIntr, "127.0.0.1");
        put(port.PortDescr, "Labels");
        port.BaudRate = 9600;
        port.Prtr = 3;
        port.FormCode = form;
        ASSERT_EQ(CVSetPort(port), 0);
    }
    // The next whole job in the queue after `from` bytes, without the LPD
    // trailer (CR LF FF).
    std::string job(size_t from) {
        const std::string whole = lpd_.jobAfter("CVPRINTER", from);
        return whole.size() < 3 ? whole : whole.substr(0, whole.size() - 3);
    }
    std::vector<std::string> scan(const std::string &zpl, const Case &c) {
        const fs::path z = dir_ / (std::string(c.name) + ".zpl"), png = dir_ / (std::string(c.name) + ".png");
        std::ofstream(z, std::ios::binary) << zpl;
        cv::test::Command r = cv::test::renderZpl(z, png, c.width, c.height);
        EXPECT_EQ(r.status, 0) << r.out;
        return cv::test::sortedLines(cv::test::run("zbarimg --quiet '" + png.string() + "' 2>/dev/null").out);
    }

    cv::test::LpdPeer lpd_;
    fs::path dir_;
};

TEST_F(PrintOlderExportsLpd, EachLabelReachesTheQueueAndScans) {
    const Case cases[] = {
        {"CVPrintOldFullFace", 6, 101.6, 101.6,
         [](Records &r, uint16_t port) {
             return CVPrintOldFullFace(&r.unit, &r.facility, &r.abo, &r.product, &r.expiration, &r.facility, 1,
                                       port);
         },
         {">:=<E0003V00", ">:=%5100", ">:&>0>50990052359", ">:=W>512342412345600"},
         {"CODE-128:&>0990052359", "CODE-128:=%5100", "CODE-128:=<E0003V00", "CODE-128:=W12342412345600"}},
        {"CVPrintOldFacProd", 3, 50.8, 82.6,
         [](Records &r, uint16_t port) { return CVPrintOldFacProd(&r.collection, &r.facility, &r.product, 1, port); },
         {">:&*>50240051430", ">:=<E0003V00"},
         {"CODE-128:&*0240051430", "CODE-128:=<E0003V00"}},
        {"CVPrintOldProduct", 2, 50.8, 50.8,
         [](Records &r, uint16_t port) { return CVPrintOldProduct(&r.product, 1, port); },
         {">:=<E0003V00"},
         {"CODE-128:=<E0003V00"}},
        {"CVPrintOldProductDateTime", 5, 101.6, 50.8,
         [](Records &r, uint16_t port) {
             return CVPrintOldProductDateTime(&r.product, &r.expiration, &r.facility, 1, port);
         },
         {">:=<E0003V00", ">:&>0>50990052359"},
         {"CODE-128:&>0990052359", "CODE-128:=<E0003V00"}},
        {"CVPrintABODateTime", 5, 101.6, 50.8,
         [](Records &r, uint16_t port) { return CVPrintABODateTime(&r.abo, &r.expiration, &r.facility, 1, port); },
         {">:=%5100", ">:&>0>50990052359"},
         {"CODE-128:&>0990052359", "CODE-128:=%5100"}},
        {"CVPrintDateTime", 2, 50.8, 50.8,
         [](Records &r, uint16_t port) { return CVPrintDateTime(&r.expiration, &r.facility, 1, port); },
         {">:&>0>50990052359"},
         {"CODE-128:&>0990052359"}},
        {"CVPrintExtFormat", 2, 50.8, 25.4,
         [](Records &, uint16_t port) { return CVPrintExtFormat(kExtFormat, 50.8, 25.4, 1, port); },
         {">:EXT-0042"},
         {"CODE-128:EXT-0042"}},
    };
    for (const Case &c : cases) definePort(c.formCode);
    size_t before = 0;  // the jobs printed so far
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Records records;
        ASSERT_EQ(c.print(records, c.formCode), 0);
        const std::string zpl = job(before);
        before += zpl.size() + 3;
        ASSERT_EQ(zpl.rfind("^XA", 0), 0u) << zpl;
        EXPECT_EQ(code128Fields(zpl), c.fields) << zpl;
        EXPECT_EQ(scan(zpl, c), c.codes) << zpl;
    }
}

}  // namespace
