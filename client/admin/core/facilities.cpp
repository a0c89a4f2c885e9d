/*
 * Keeps the "Facility" table for the facility windows: it filters what the edits accept, checks
 * the fields before "Add/Update", and reads, adds, changes and deletes rows. readFacilities sorts
 * a successful read, and facilityRowsOnly drops the error row and empty rows. saveFacility builds
 * on these to choose between a change and an add. Each request's reply becomes an error text
 * through rowRequestError.
 */
#include "client/admin/core/facilities.h"

#include "client/link/list_requests.h"
#include "client/link/requests.h"
#include "client/model/label_preview_core.h"

namespace cv::client {
namespace {

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

TStringArray values(const FacilityFields &f) { return TStringArray(f.begin(), f.end()); }

}  // namespace

const TStringArray &facilityColumnNames() {
    static const TStringArray names{u"CollFacWrldCode", u"PrimaryFacilityName", u"PrimaryCityStateZip",
                                    u"LicHldrName",     u"LicHldrCityStateZip", u"RegistrationNo",
                                    u"LicenseNo"};
    return names;
}

const TStringArray &facilityHeaders() {
    static const TStringArray headers{u"Facility World Code",   u"Facility Name",       u"Facility City State Zip",
                                      u"License Holder Name",   u"Holder City State Zip", u"Registration Number",
                                      u"License Number"};
    return headers;
}

// The text is upper-cased first, and a character is tested as "first" until one is kept. So "0x5"
// drops the "0", keeps "X" and then "5", giving "X5", while "a0b12" gives "A012".
std::u16string keepWorldCode(std::u16string_view text) {
    std::u16string kept;
    for (char16_t c : upperCase(text)) {
        const bool first = kept.empty();
        if (first ? ((c >= u'1' && c <= u'9') || (c >= u'A' && c <= u'Z' && c != u'O')) : isDigit(c)) kept += c;
    }
    return kept;
}

std::u16string keepDigits(std::u16string_view text) {
    std::u16string kept;
    for (char16_t c : text)
        if (isDigit(c)) kept += c;
    return kept;
}

std::u16string keepLicenceNumber(std::u16string_view text) {
    std::u16string kept;
    for (char16_t c : text)
        if (isDigit(c) || c == u'-') kept += c;
    return kept;
}

// Checks run in this order and only the first failure is returned. The world code is required, and
// each name must come with its city line, and each city line with its name.
std::optional<FacilityRefusal> checkFacility(const FacilityFields &f) {
    if (f[kFeWorldCode].empty()) return FacilityRefusal{u"You must enter the facility world code.", kFeWorldCode};
    if (!f[kFeName].empty() && f[kFeCity].empty())
        return FacilityRefusal{u"You must enter the facility city state and zip code.", kFeCity};
    if (!f[kFeHolderName].empty() && f[kFeHolderCity].empty())
        return FacilityRefusal{u"You must enter the holder city state and zip code.", kFeHolderCity};
    if (!f[kFeCity].empty() && f[kFeName].empty())
        return FacilityRefusal{u"You must enter the facility name.", kFeName};
    if (!f[kFeHolderCity].empty() && f[kFeHolderName].empty())
        return FacilityRefusal{u"You must enter the license holder name.", kFeHolderName};
    return std::nullopt;
}

std::u16string rowRequestError(const TStringArray &reply) {
    // Only a first cell of kError counts as failure, and its text is the second cell.
    if (!reply.empty() && reply[0] == kError) return reply.size() > 1 ? reply[1] : std::u16string();
    return {};
}

TStringArray2D readFacilities() {
    TStringArray2D rows = readFacilityRows();
    // Sorting only a successful read keeps the error row at index 0, where facilityReadError looks
    // for it.
    if (facilityReadError(rows).empty()) arraySort(rows, 0, false);
    return rows;
}

std::u16string facilityReadError(const TStringArray2D &rows) {
    if (!rows.empty() && !rows[0].empty() && rows[0][0] == kError)
        return rows[0].size() > 1 ? rows[0][1] : std::u16string();
    return {};
}

TStringArray2D facilityRowsOnly(const TStringArray2D &rows) {
    TStringArray2D out;
    // A failed read gives no rows, not the error row.
    if (!facilityReadError(rows).empty()) return out;
    for (const TStringArray &r : rows)
        if (!r.empty() && !r[0].empty()) out.push_back(r);
    return out;
}

std::u16string saveFacility(const FacilityFields &f) {
    const std::u16string wanted = upperCase(f[kFeWorldCode]);
    // If the read fails, no row matches and the save falls through to an add.
    for (const TStringArray &row : facilityRowsOnly(readFacilities()))
        if (upperCase(row[0]) == wanted) {
            // The server finds the row by its stored key, letter case included.
            TStringArray v = values(f);
            v[kFeWorldCode] = row[0];
            return rowRequestError(ChangeTableRow(u"Facility", facilityColumnNames(), v));
        }
    // No stored world code matched, even ignoring letter case, so the facility is new.
    return rowRequestError(AddTableRow(u"Facility", facilityColumnNames(), values(f)));
}

std::u16string deleteFacility(const FacilityFields &f) {
    return rowRequestError(DeleteTableRow(u"Facility", facilityColumnNames(), values(f)));
}

}  // namespace cv::client
