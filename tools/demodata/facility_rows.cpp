// Facilities beside the three every demo holds, and a licence of W1234.
#include "demo_rows.h"

namespace cv::demo {

void addFacilityRows() {
    const std::initializer_list<const char *> columns = {"CollFacWrldCode", "PrimaryFacilityName",
                                                         "PrimaryCityStateZip", "LicHldrName",
                                                         "LicHldrCityStateZip", "RegistrationNo", "LicenseNo"};
    addRow("Facility", columns,
           {"W1234", "Riverside Blood Bank", "Riverside, RV 30003", "Riverside Health",
            "Riverside, RV 30003", "2345678", "1-234"});
    addRow("Facility", columns,
           {"W4321", "Hillcrest Donor Centre", "Hillcrest, HC 40004", "", "", "3456789", ""});
    addRow("Facility", columns, {"W5555", "", "", "", "", "", ""});
    addRow("License", {"FacWrldCode", "ProdCode"}, {"W1234", "E0001"});
}

}  // namespace cv::demo
