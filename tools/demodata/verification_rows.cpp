// Facility W1234, the facility of the verification window's demo scan
// "=W123426123456=%5100&>0261252359".
#include "demo_rows.h"

namespace cv::demo {

void addVerificationRows() {
    addRow("Facility",
           {"CollFacWrldCode", "PrimaryFacilityName", "PrimaryCityStateZip", "LicHldrName", "LicHldrCityStateZip",
            "RegistrationNo", "LicenseNo"},
           {"W1234", "Lakeside Regional Blood Bank", "Lakeside, LK 31234", "Lakeside Regional Blood Bank",
            "Lakeside, LK 31234", "3123456", "1235"});
}

}  // namespace cv::demo
