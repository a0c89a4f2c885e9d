/*
 * Decodes a scanned line of ISBT 128 data structures into the label being composed. decodeScan
 * cuts the line with scanStructures, classifies each piece with scanKind and hands it to a
 * per-kind decoder, which checks the form and only then writes LabelState fields. Boxes, server
 * fetches, lookup lists, prompts and today's date all go through ScanPorts; ServerScanPorts
 * supplies the server and file side of them. A refused piece reports through the ports and is
 * skipped, so the later pieces of the same line are still decoded.
 */
#include "client/model/scan_decoder.h"

#include <algorithm>

#include "client/link/list_requests.h"
#include "client/link/requests.h"
#include "client/link/session.h"
#include "client/model/scan_text.h"
#include "common/check_char.h"
#include "common/date_proc.h"

namespace cv::client {

using namespace std::chrono;
using scan::allDigits;
using scan::isDigit;
using scan::number;

TStringArray2D ServerScanPorts::productInfo(std::u16string_view code) {
    return GetProductInfoList({{std::u16string(code)}});
}

TStringArray2D ServerScanPorts::tableRows(std::u16string_view table) {
    return GetTableRows(table, {u"NCode"}, {u""}, {0});
}

std::optional<TStringArray2D> ServerScanPorts::dataFile(std::u16string_view name, std::u16string *error) {
    return loadDataFile(name, gClientDir, error);
}

namespace {

bool isUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool isLower(char16_t c) { return c >= u'a' && c <= u'z'; }

}  // namespace

// Example: "=A999914123456" (14 characters) gives facility "A9999", year "14", serial "123456" and
// no flags. Character 1 is not checked here; through decodeScan, scanKind has already required a
// digit or upper-case letter there.
std::optional<DonationNumberParts> donationNumberParts(std::u16string_view s) {
    if (s.size() != 16 && s.size() != 14) return std::nullopt;
    if (s[0] != u'=' || !allDigits(s.substr(2, 12))) return std::nullopt;
    // Flag characters of a scanned number are digits; a letter there is a
    // misread, not a flag.
    if (s.size() == 16 && !allDigits(s.substr(14, 2))) return std::nullopt;
    return DonationNumberParts{std::u16string(s.substr(1, 5)), std::u16string(s.substr(6, 2)),
                               std::u16string(s.substr(8, 6)),
                               s.size() == 16 ? std::u16string(s.substr(14, 2)) : std::u16string()};
}

std::u16string notADonationNumberMessage(std::u16string_view s) {
    return std::u16string(s.substr(std::min<size_t>(1, s.size()))) + u" is not a valid Donation Identification Number.";
}

// A refusal returns before any field is written, so the label keeps its previous donation number.
void decodeDonationNumber(std::u16string_view s, LabelState &label, ScanPorts &ports) {
    const std::optional<DonationNumberParts> parts = donationNumberParts(s);
    if (!parts) return ports.message(ScanBox::kError, true, notADonationNumberMessage(s));
    label.gFacilityCode = parts->facility;
    label.gCollectionYear = parts->year;
    label.gSequenceNmbr = parts->serial;
    label.gFlagCharacters = parts->flags;
    // The check character is computed over the 13 characters after "=", with the flags left out,
    // and appended to them to form gDIN.
    std::u16string din(s.substr(1, 13));
    label.gCheckDigit = std::u16string(1, char16_t(isoMod37_2(toWire(din), 13, 1)));
    label.gDIN = din + label.gCheckDigit;
}

std::optional<ScanDate> scanDate(std::u16string_view d, sys_days today) {
    if (d.size() < 6 || !allDigits(d.substr(0, 6))) return std::nullopt;
    const int todayYear = int(year_month_day(today).year());
    int millennium = todayYear / 1000;
    const int hundreds = todayYear / 100 % 10;
    // Example: today in 2024 gives millennium 2 and hundreds digit 0, so "024123" is year 2024,
    // day 123, but "999001" falls back to 1999; today in 2950 with "001..." moves forward to 3001.
    if (hundreds == 0 && d[0] == u'9') --millennium;
    if (hundreds == 9 && d[0] == u'0') ++millennium;
    ScanDate out;
    out.year = millennium * 1000 + number(d.substr(0, 3));
    if (!JulianDayToCalendar(number(d.substr(3, 3)), out.year, &out.month, &out.day)) return std::nullopt;
    std::string eyeReadable;
    intToDateStr(out.month, out.day, out.year, &eyeReadable);
    out.text = fromWire(eyeReadable);
    return out;
}

void decodeDate(std::u16string_view s, bool collection, LabelState &label, ScanPorts &ports) {
    // d drops the two identifier characters: the accepted lengths 8 and 12 leave cyyjjj or
    // cyyjjjhhmm, and the refusal quotes d.
    const std::u16string d(s.substr(std::min<size_t>(2, s.size())));
    auto refuse = [&] { ports.message(ScanBox::kError, true, d + u" is not a valid Date."); };
    if ((s.size() != 8 && s.size() != 12) || !allDigits(d)) return refuse();
    const std::optional<ScanDate> date = scanDate(d, ports.today());
    if (!date) return refuse();
    std::u16string text = date->text;
    // Example: "=>0241231530" leaves d as "0241231530", so the time is 15:30 and the text gains "
    // 15:30".
    const bool timed = d.size() == 10;
    minutes time{};
    if (timed) {
        // The time is checked before anything is stored: "2460" is no time.
        const int hh = number(d.substr(6, 2)), mm = number(d.substr(8, 2));
        if (hh > 23 || mm > 59) return refuse();
        time = hours{hh} + minutes{mm};
        text += u" " + d.substr(6, 2) + u":" + d.substr(8, 2);
    }
    const sys_days day{year{date->year} / month{unsigned(date->month)} / std::chrono::day{unsigned(date->day)}};
    struct DateFields {
        bool &timeSet, &dateOnly;
        std::u16string &code, &text;
        sys_days &date;
        minutes &time;
    };
    // The references pick either the collection or the expiration fields, so one set of
    // assignments serves both; nothing is written until every check has passed, so a refused date
    // leaves the label as it was.
    const DateFields f = collection ? DateFields{label.gCollTimeSet, label.gCollDateOnly, label.gCollDateCode,
                                                 label.gCollDateText, label.gCollDate, label.gCollTime}
                                    : DateFields{label.gExpTimeSet, label.gExpDateOnly, label.gExpDateCode,
                                                 label.gExpDateText, label.gExpDate, label.gExpTime};
    f.timeSet = timed;
    f.dateOnly = !timed;
    f.code = d;
    f.text = text;
    f.date = day;
    // An untimed date leaves the stored time unchanged; timeSet false is what marks it as unused.
    if (timed) f.time = time;
}

void donorTypeFromGroup(LabelState &label, const TStringArray2D &donationTypes, bool autologousDonor) {
    // The donation-type row keyed by gDonationType in column 0 gives column 5 as the donor text;
    // column 4 reading "AUTOLOGOUS" replaces it only when the option is set.
    label.gDonorTypeText = lookUpValue(donationTypes, label.gDonationType, 0, 5);
    if (autologousDonor && lookUpValue(donationTypes, label.gDonationType, 0, 4) == u"AUTOLOGOUS")
        label.gDonorTypeText = u"AUTOLOGOUS DONOR";
}

void donationTypeFromProduct(LabelState &label, const TStringArray2D &donationTypes, bool autologousDonor) {
    // Without an intended-use code from the product scan nothing changes, not even gABOOffset or
    // the donor text.
    if (label.gDonTypeIntUseCode.empty()) return;
    label.gABOOffset.clear();
    label.gProdDonationType = lookUpValueCase(donationTypes, label.gDonTypeIntUseCode, 1, 0, true);
    label.gDonorTypeText = lookUpValue(donationTypes, label.gProdDonationType, 0, 5);
    if (autologousDonor && lookUpValue(donationTypes, label.gProdDonationType, 0, 4) == u"AUTOLOGOUS")
        label.gDonorTypeText = u"AUTOLOGOUS DONOR";
}

bool productCodeValid(std::u16string_view s) {
    static constexpr std::u16string_view kDonationTypes = u"!012345ADELPRSTVXdrs";
    // The "=<" of characters 0 and 1 is not checked here. Example: "=<E0001V0a" passes: letter E,
    // then 0001, type V, no first division, second division a.
    if (s.size() != 10 || !isUpper(s[2])) return false;
    for (size_t i = 3; i <= 6; ++i)
        if (!isDigit(s[i]) && !isUpper(s[i])) return false;
    return kDonationTypes.find(s[7]) != std::u16string_view::npos && (s[8] == u'0' || isUpper(s[8])) &&
           (s[9] == u'0' || isLower(s[9]));
}

namespace {

void refuseProduct(std::u16string_view s, ProductRefusal why, std::u16string_view text, LabelState &label,
                   ScanPorts &ports) {
    // dropProduct is handed to the ports so that the label loses its product before the box is
    // shown; this box plays no sound.
    ports.refuseChanging(ScanBox::kError, false, productRefusedMessage(s, why, text), dropProduct, label);
}

}  // namespace

std::u16string productRefusedMessage(std::u16string_view s, ProductRefusal why, std::u16string_view text) {
    const std::u16string code(s.substr(std::min<size_t>(2, s.size())));
    std::u16string line;
    switch (why) {
    case ProductRefusal::kForm: line = u"The label has no product now: "; break;
    case ProductRefusal::kNotOnFile:
        line = u"Product code " + code + u" is not on file, so the label has no product now: ";
        break;
    case ProductRefusal::kNotRead:
        line = u"Product code " + code + u" could not be read, so the label has no product now: ";
        break;
    }
    return std::u16string(text) + u"\n" + line +
           u"scan the product again, or click the label's Product information to choose it from the list.";
}

void decodeProduct(std::u16string_view s, const ScanOptions &options, LabelState &label, ScanPorts &ports) {
    if (!productCodeValid(s))
        return refuseProduct(s, ProductRefusal::kForm, std::u16string(s) + u" is not a valid product code", label,
                             ports);
    // The server is asked with the letter and the four characters after it, positions 2 to 6.
    TStringArray2D rows = ports.productInfo(s.substr(2, 5));
    if (!rows.empty() && rows[0].size() > 1 && rows[0][0] == kError) {
        // The server's "no such code" is the operator's "not on file".
        const bool unknown = rows[0][1].starts_with(u"ERR(012)");
        return refuseProduct(s, unknown ? ProductRefusal::kNotOnFile : ProductRefusal::kNotRead, rows[0][1], label,
                             ports);
    }
    // A reply without a record is no product.
    if (rows.empty() || rows[0].empty() || rows[0][0].empty())
        return refuseProduct(s, ProductRefusal::kNotOnFile, kProductNotFound, label, ports);
    TStringArray record = rows[0];
    // Padding to kProductRecFields with empty texts keeps the reads of fields 7 and 9 in range
    // when the server sends a shorter row.
    record.resize(kProductRecFields);
    label.gProductRec.assign(1, record);
    label.gProductCode = record[0];
    // The statements and the test message of the previous product must not
    // stay with this one when its caution code asks nothing.
    label.gStmtText.clear();
    label.gOtherStmtText.clear();
    label.gAffQuestCode.clear();
    label.gProdTestMessage = record[9];
    // A non-empty field 7 asks the special-statement questions, which refill the three texts
    // cleared just above.
    if (!record[7].empty()) ports.promptSpecialStatements(label);
    label.gDonTypeIntUseCode = s.substr(7, 1);
    donationTypeFromProduct(label, ports.donationTypes(), options.autologousDonor);
    // The division values are reset for each product, with "0" meaning undivided. Example:
    // "=<E0001V0a" leaves divided1 "0" and sets divided2 "a" and divUnit true.
    label.divUnit = false;
    label.divided1 = u"0";
    label.divided2 = u"0";
    if (s[8] != u'0') {
        label.divUnit = true;
        label.divided1 = s.substr(8, 1);
    }
    if (s[9] != u'0') {
        label.divUnit = true;
        label.divided2 = s.substr(9, 1);
    }
}

std::vector<std::u16string_view> scanStructures(std::u16string_view scan) {
    std::vector<std::u16string_view> out;
    if (scan.empty() || (scan[0] != u'=' && scan[0] != u'&')) return out;
    for (size_t start = 0; start < scan.size();) {
        // Each search starts one past the piece's own marker, so "=%5100=<E0001V00" gives "=%5100"
        // and "=<E0001V00"; any later "=" or "&" starts a new piece, even one inside data.
        size_t next = scan.find_first_of(u"=&", start + 1);
        if (next == std::u16string_view::npos) next = scan.size();
        out.push_back(scan.substr(start, next - start));
        start = next;
    }
    return out;
}

ScanKind scanKind(std::u16string_view s) {
    const std::u16string_view id = s.substr(0, 2);
    if (id.size() < 2) return ScanKind::kUnknown;
    if (id[0] == u'=' && (isDigit(id[1]) || isUpper(id[1]))) return ScanKind::kDonationNumber;
    if (id == u"=*" || id == u"&*") return ScanKind::kCollectionDate;
    if (id == u"=>" || id == u"&>") return ScanKind::kExpirationDate;
    if (id == u"=%") return ScanKind::kBloodGroup;
    if (id == u"=<") return ScanKind::kProduct;
    if (id == u"&(") return ScanKind::kNCode;
    if (id == u"=\\") return ScanKind::kRedCellAntigens;
    if (id == u"&{") return ScanKind::kHLA;
    if (id == u"=+") return ScanKind::kPassedOver;
    return ScanKind::kUnknown;
}

bool wholeStructures(std::u16string_view scan) {
    const std::vector<std::u16string_view> structures = scanStructures(scan);
    if (structures.empty()) return false;
    for (const std::u16string_view s : structures) {
        bool whole = false;
        switch (scanKind(s)) {
        case ScanKind::kDonationNumber: whole = s.size() == 16 || s.size() == 14; break;
        case ScanKind::kCollectionDate:
        case ScanKind::kExpirationDate: whole = s.size() == 8 || s.size() == 12; break;
        case ScanKind::kBloodGroup: whole = s.size() == 6; break;
        case ScanKind::kProduct: whole = s.size() == 10; break;
        case ScanKind::kNCode: whole = s.size() == 7; break;
        case ScanKind::kRedCellAntigens:
        case ScanKind::kHLA: whole = s.size() == 20; break;
        case ScanKind::kPassedOver:
        case ScanKind::kUnknown: break;
        }
        // A single passed-over, unknown or wrongly sized piece makes the whole scan false.
        if (!whole) return false;
    }
    return true;
}

int decodeScan(std::u16string_view scan, const ScanOptions &options, LabelState &label, ScanPorts &ports) {
    // n counts markers, not recognised structures, and equals the number of pieces when the scan
    // starts with a marker. scan[0] is read only when n is nonzero, so the scan is non-empty
    // there; an empty scan returns 0 without a box.
    const int n = countChar(scan, u'=') + countChar(scan, u'&');
    if (n == 0 || (scan[0] != u'=' && scan[0] != u'&')) {
        if (!scan.empty()) ports.message(ScanBox::kError, false, std::u16string(scan) + u" is not a valid Data Structure.");
        return n;
    }
    for (const std::u16string_view s : scanStructures(scan)) {
        switch (scanKind(s)) {
        case ScanKind::kDonationNumber: decodeDonationNumber(s, label, ports); break;
        case ScanKind::kCollectionDate: decodeDate(s, true, label, ports); break;
        case ScanKind::kExpirationDate: decodeDate(s, false, label, ports); break;
        case ScanKind::kBloodGroup: decodeBloodGroup(s, options, label, ports); break;
        case ScanKind::kProduct: decodeProduct(s, options, label, ports); break;
        case ScanKind::kNCode: decodeNCode(s, label, ports); break;
        case ScanKind::kRedCellAntigens: decodeRedCellAntigens(s, label, ports); break;
        case ScanKind::kHLA: decodeHLA(s, label, ports); break;
        case ScanKind::kPassedOver: break;
        case ScanKind::kUnknown:
            // The warning quotes the whole line rather than the piece, and decoding goes on with
            // the next piece.
            ports.message(ScanBox::kWarning, false, std::u16string(scan) + u" is an unknown data structure.");
            break;
        }
    }
    return n;
}

}  // namespace cv::client
