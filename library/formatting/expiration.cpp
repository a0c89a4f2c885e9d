#include "library/formatting/expiration.h"

namespace cv {
int FmtNewExp(uint16_t, double, double, int, int, PilfLineList &, int &, const DateTimeStruct &,
              const FacilityStruct &, const std::string &, GlobalStruct &) {
    return 0;
}
int FmtExp(double, double, int, int, PilfLineList &, int &, const DateTimeStruct &, const FacilityStruct &,
           const GlobalStruct &) {
    return 0;
}
}  // namespace cv
