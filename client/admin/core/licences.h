#pragma once
// The "License" table as the licensed-products window keeps it: the codes
// licensed for a facility and the requests that add and remove a licence.
#include <string>

#include "client/link/containers.h"

namespace cv::client {

inline constexpr std::u16string_view kSelectFacilityFirst = u"You must select a Facility first.";
inline constexpr std::u16string_view kSelectFacility = u"You must select a Facility.";
inline constexpr std::u16string_view kEnterProductCode = u"You must enter a Product Code.";
inline constexpr std::u16string_view kSelectProductCap = u"You must select a Product.";

// Every licence row (FacWrldCode, ProdCode).
TStringArray2D readLicences();
// The product codes licensed for worldCode (letter case of the code aside).
TStringArray licensedCodes(const TStringArray2D &licenseRows, std::u16string_view worldCode);
// "RAD" / "RDE" of one licence: the error text, empty when done.
std::u16string addLicence(std::u16string_view worldCode, std::u16string_view productCode);
std::u16string deleteLicence(std::u16string_view worldCode, std::u16string_view productCode);

}  // namespace cv::client
