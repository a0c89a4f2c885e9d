// Printer ports 2 to 5 of the demo folder: the demo printer again, loaded
// with the Codabar label stocks (donation ID sets, ABO/Rh and autologous,
// product, expiration), and the Codabar donation ID set file "SET1".
#include <cstdio>
#include <fstream>
#include <string>

#include "CorvantaLIB.h"
#include "platform/paths.h"
#include "tools/demodata/demo_rows.h"

namespace cv::demo {

namespace {

// Two Codabar donation-number labels on one set, 50.8 x 76.2 mm.
const char *const kCodabarSet = "# PARAMETER BEGIN\n# PARAMETER END\n50.8 76.2\n2\n0 0 1\n0 38.1 0\n";

}  // namespace

void addCodabarPorts(const std::string &dir) {
    const struct {
        int port, form;
        const char *description;
    } ports[] = {
        {2, 8, "Demo Zebra, Codabar donation ID sets"},
        {3, 9, "Demo Zebra, Codabar ABO/Rh"},
        {4, 10, "Demo Zebra, Codabar product"},
        {5, 11, "Demo Zebra, Codabar expiration"},
    };
    for (const auto &d : ports) {
        PortStruct p{};
        p.PortNmbr = static_cast<uint16_t>(d.port);
        std::snprintf(p.PortIntr, sizeof p.PortIntr, "127.0.0.1");
        std::snprintf(p.PortDescr, sizeof p.PortDescr, "%s", d.description);
        p.BaudRate = 9600;
        p.Prtr = 3;  // Zebra
        p.FormCode = static_cast<uint8_t>(d.form);
        if (int rc = CVSetPort(p); rc != 0)
            std::fprintf(stderr, "cv_make_demo_data: port %d not set (%d)\n", d.port, rc);
    }
    const std::string set = dir + "/Format/SET1.FMT";
    if (!fileExists(set)) std::ofstream(set, std::ios::binary) << kCodabarSet;
}

}  // namespace cv::demo
