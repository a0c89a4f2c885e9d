// Demo facilities of the donation-number dialog: the world codes of the
// worked examples, one with a facility name long enough for two lines.
#include "tools/demodata/demo_rows.h"

namespace cv::demo {

void addManualEntryRows() {
    addFacility({"W1234", "Westmoor Regional Blood and Tissue Centre of the Upper Valley Counties", "Westmoor, WM 30003",
                  "Westmoor Health Trust|Transfusion Division", "Westmoor, WM 30003", "1000234512", "5678"});
    addFacility({"A9999", "Alder Point Donor Centre", "Alder Point, AP 40004", "Alder Point Donor Centre",
                  "Alder Point, AP 40004", "1000345699", "9999"});
}

}  // namespace cv::demo
