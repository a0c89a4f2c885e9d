// Printer ports 6 to 9 of the demo folder: the demo printer again, loaded
// with the stock of the donation ID sets (the unit ID sets and the Codabar
// donation ID sets print on it) and the Codabar label stocks (ABO/Rh and
// autologous, product, expiration), and the Codabar donation ID set file
// "SET1".
#include <string>

#include "tools/demodata/demo_rows.h"

namespace cv::demo {

namespace {

// Two Codabar donation-number labels on one set, 50.8 x 76.2 mm.
const char *const kCodabarSet = "# PARAMETER BEGIN\n# PARAMETER END\n50.8 76.2\n2\n0 0 1\n0 38.1 0\n";

}  // namespace

void addCodabarPorts(const std::string &dir) {
    setDemoPort(6, 8, "Demo Zebra, donation ID set stock");
    setDemoPort(7, 9, "Demo Zebra, Codabar ABO/Rh");
    setDemoPort(8, 10, "Demo Zebra, Codabar product");
    setDemoPort(9, 11, "Demo Zebra, Codabar expiration");
    writeFormatFileOnce(dir + "/Format/SET1.FMT", kCodabarSet);
}

}  // namespace cv::demo
