// Printer ports 10 to 13 of the demo folder: the demo printer loaded with
// the stocks of the additional labels (intended recipient, wallet ID card,
// match unit, wristband and custom), the unit ID set file "UNIT1" and the
// wristband template "WB1".  The unit ID sets print on port 6, whose
// donation ID set stock they share.
#include <fstream>
#include <string>

#include "platform/paths.h"
#include "tools/demodata/demo_rows.h"

namespace cv::demo {

namespace {

// Three donation-number labels on a 101.6 x 76.2 mm sheet: two with the bar
// code (flags 00 and 05), one with the number alone.
const char *const kUnitSet =
    "# Unit ID set: bar-coded labels with flags 00 and 05, then the number alone.\n"
    "101.6 76.2\n3\n10 0 1 0\n10 26 1 5\n10 52 0 0\n";

// A 150 x 25.4 mm wristband: name, birth date and hospital as text, the
// patient ID as text and as a Code 128 bar code.  The parameter numbers are
// the template's value numbers, so row n of the client's grid fills "%n".
const char *const kWristband =
    "# Patient wristband of the demo.\n"
    "# PARAMETER BEGIN\n"
    "#%0 = Patient Name\n"
    "#%1 = Patient ID\n"
    "#%2 = Birth Date\n"
    "#%3 = Hospital\n"
    "# PARAMETER END\n"
    "150 25.4\n"
    "~FB\n"
    "~AO0,0~RT0\n"
    "~RX4~RY2~CH4~CW2.5{%0}\n"
    "~RX4~RY8~CH3~CW2{ID %1}\n"
    "~RX4~RY13~CH3~CW2{Born %2}\n"
    "~RX4~RY18~CH3~CW2{%3}\n"
    "~RX80~RY4~BSCODE128~BH12~BW.25($B%1)\n"
    "~PN1~FE\n";

}  // namespace

void addAdditionalLabelPorts(const std::string &dir, bool wristbandTemplate) {
    setDemoPort(10, 4, "Demo Zebra, intended recipient");
    setDemoPort(11, 7, "Demo Zebra, wallet ID cards");
    setDemoPort(12, 12, "Demo Zebra, match unit");
    setDemoPort(13, 13, "Demo Zebra, wristbands and custom");
    writeFormatFileOnce(dir + "/Format/UNIT1.FMT", kUnitSet);
    if (wristbandTemplate) writeFormatFileOnce(dir + "/Format/WB1.fmt", kWristband);
}

void writeFormatFileOnce(const std::string &path, std::string_view lines) {
    if (fileExists(path)) return;
    std::string text;
    for (char c : lines) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace cv::demo
