// Printer ports of the demo printer for every label stock the main window
// prints on: with port 1 (the ABO/Rh, date and product stock) each of the
// ten ISBT 128 label types finds a printer.  All of them reach the same LPD
// queue, so every printed label lands in the demo printer's folder.  A
// port's description, at most 40 characters, names its stock.
#include <cstdio>

#include "tools/demodata/demo_rows.h"

namespace cv::demo {

void setDemoPort(int number, int form, const char *description) {
    PortStruct port{};
    port.PortNmbr = static_cast<uint16_t>(number);
    std::snprintf(port.PortIntr, sizeof port.PortIntr, "127.0.0.1");
    std::snprintf(port.PortDescr, sizeof port.PortDescr, "%s", description);
    port.BaudRate = 9600;
    port.Prtr = 3;  // Zebra
    port.FormCode = static_cast<uint8_t>(form);
    if (int rc = CVSetPort(port); rc != 0) std::fprintf(stderr, "cv_make_demo_data: port %d not set (%d)\n", number, rc);
}

void addPrintingRows() {
    setDemoPort(2, 1, "Demo Zebra, facility stock");
    setDemoPort(3, 3, "Demo Zebra, facility and product stock");
    setDemoPort(4, 5, "Demo Zebra, ABO/Rh or product with date");
    setDemoPort(5, 6, "Demo Zebra, full-face stock");
}

}  // namespace cv::demo
