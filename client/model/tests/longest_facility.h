#pragma once
// A facility whose every text is as long as its field in the "Facility"
// table takes, written as the shipped names are, of wide letters: names of
// 100 characters that break at the 50th, places of 36, a registration
// number of 10 and a licence of 8.  The print and preview tests add it to
// the demo's facilities (AddTableRow with these columns).
#include "client/link/containers.h"

namespace cv::client::test {

inline const TStringArray kFacilityColumns = {u"CollFacWrldCode", u"PrimaryFacilityName", u"PrimaryCityStateZip",
                                              u"LicHldrName",     u"LicHldrCityStateZip", u"RegistrationNo",
                                              u"LicenseNo"};
inline const TStringArray kLongestFacility = {
    u"W9876",
    u"Westmoor Memorial Women's and Men's Blood, Marrow and Wound Medicine Works of Mount Whitmore Warwick",
    u"Mount Whitmore, WW 30003-4455 Memwow",
    u"Northwestern Midway Hospital Works of Mt Whitmore Warwick Meadows, Wombwell and Mowbray Wharve Trust",
    u"Mount Whitmore, WW 30003-4455 Memwow",
    u"1000234599",
    u"12345678",
};

}  // namespace cv::client::test
