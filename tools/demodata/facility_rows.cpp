// Facilities beside those every demo holds, and a licence of W1234.
#include "demo_rows.h"

namespace cv::demo {

void addFacilityRows() {
    addFacility({"W4321", "Hillcrest Donor Centre", "Hillcrest, HC 40004", "", "", "1000345621", ""});
    addFacility({"W5555", "", "", "", "", "", ""});
    addRow("License", {"FacWrldCode", "ProdCode"}, {"W1234", "E0001"});
}

}  // namespace cv::demo
