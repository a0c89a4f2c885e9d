/*
 * Turns the entries of the Codabar label dialogs into checks and print-library request records.
 * Each check function runs need() over its fields in a fixed order and returns the first Problem,
 * which names the widget and message; the printer check comes last. Each request function copies
 * an entry into its record. Date parts are formatted through number() and patterns::monthUpper,
 * and the shared licensee fields go through fillLicensee. registrationKept supplies the
 * registration edit's typing rule to the widget layer.
 */
#include "client/labels/core/codabar_rules.h"

#include <algorithm>

#include "client/labels/core/print_frame.h"
#include "client/link/containers.h"

namespace cv::client::codabar {

namespace {

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

std::u16string number(int value, bool twoDigits) {
    std::u16string text;
    // Builds the decimal digits from right to left. The loop runs at least once, so 0 gives "0".
    for (int v = value; v > 0 || text.empty(); v /= 10) text.insert(text.begin(), static_cast<char16_t>(u'0' + v % 10));
    // With twoDigits, single-digit values are padded: 7 gives "07", 12 stays "12".
    if (twoDigits && text.size() < 2) text.insert(text.begin(), u'0');
    return text;
}

Check printerCheck(bool chosen) {
    if (chosen) return std::nullopt;
    return Problem{"cbPrinters", std::u16string(frame::kPrinterRequired)};
}

// Lets each check be one if-statement: nullopt when ok, otherwise a Problem naming the widget.
Check need(bool ok, std::string_view field, std::u16string_view message) {
    if (ok) return std::nullopt;
    return Problem{field, std::u16string(message)};
}

// The licensee, facility and registration of a request record.
template <typename Record>
void fillLicensee(Record &r, const Licensee &lic) {
    r.LicName = lic.licName;
    r.LicCSZ = lic.licCSZ;
    r.LicNmbr = lic.licNmbr;
    r.ProcMsg = lic.procMsg;
    r.FacName = lic.facName;
    r.FacCSZ = lic.facCSZ;
    r.RegNmbr = lic.regNmbr;
    // The bar-code flag is sent as the text "T" or "F", not as a boolean.
    r.BarCdFlg = lic.dateBarCode ? u"T" : u"F";
}

// Only the year, hour and minute are shared. Month and day differ by record: ABO pads the day,
// autologous does not, and the long-date record orders them by dayFirst.
template <typename Record>
void fillTime(Record &r, const patterns::DateTime &exp) {
    r.ExpYear = number(exp.year, false);
    r.ExpHour = number(exp.hour, true);
    r.ExpMinute = number(exp.minute, true);
}

}  // namespace

Kept registrationKept(std::u16string_view typed) {
    Kept k;
    for (char16_t c : typed)
        if (isDigit(c)) k.text += c;
    // All non-digits together count as one round. Example: "a25" keeps "25" with 1 round, then
    // drops the 2 and the 5 as leading digits, ending as "" with 3 rounds.
    if (k.text.size() != typed.size()) ++k.rounds;
    // Each dropped first digit is a change of its own, checked again.
    while (!k.text.empty() && k.text[0] != u'0' && k.text[0] != u'1') {
        k.text.erase(0, 1);
        ++k.rounds;
    }
    return k;
}

Check checkAbo(const AboEntry &e) {
    const Licensee &l = e.lic;
    if (auto p = need(e.bloodTypeChosen, "cbBloodType", u"The Blood Type must be selected")) return p;
    if (auto p = need(!l.facName.empty(), "edtFacilityName", u"A Facility Name must be entered")) return p;
    if (auto p = need(!l.facCSZ.empty(), "edtFacilityAddress",
                      u"The Facility City, State and Zip Code must be entered"))
        return p;
    // The licensee name and address go together: both empty or both filled. When only the name is
    // given, the address is reported first.
    if (auto p = need(l.licName.empty() || !l.licCSZ.empty(), "edtLicenseeAddress",
                      u"The Licensee City, State and Zip Code must be entered"))
        return p;
    if (auto p = need(l.licCSZ.empty() || !l.licName.empty(), "edtLicenseeName", u"The Licensee Name must be entered"))
        return p;
    if (auto p = need(!l.regNmbr.empty(), "edtRegistrationNumber", u"The Registration Number must be entered"))
        return p;
    if (auto p = need(!l.procMsg.empty(), "edtProcessingMsg", u"A Processing Message must be entered")) return p;
    // The printer is checked last, so every field problem is reported before a missing printer.
    return printerCheck(e.printerChosen);
}

PrintCBABORhStruct aboRequest(std::u16string_view port, std::u16string_view bloodType,
                              const patterns::DateTime &exp, const Licensee &lic, std::u16string_view count) {
    PrintCBABORhStruct r;
    r.PortNmbr = std::u16string(port);
    r.BloodType = std::u16string(bloodType);
    r.ExpMonth = patterns::monthUpper(exp.month);
    r.ExpDay = number(exp.day, true);
    fillTime(r, exp);
    fillLicensee(r, lic);
    r.NumbLabls = std::u16string(count);
    return r;
}

PrintCBABORhDateStruct aboLongDateRequest(std::u16string_view port, std::u16string_view bloodType,
                                          const patterns::DateTime &exp, bool dayFirst, const Licensee &lic,
                                          std::u16string_view count) {
    PrintCBABORhDateStruct r;
    r.PortNmbr = std::u16string(port);
    r.BloodType = std::u16string(bloodType);
    const std::u16string month = patterns::monthUpper(exp.month), day = number(exp.day, true);
    // With dayFirst, March 5 puts "05" in ExpMonthDay and monthUpper(3) in ExpDayMonth; without it
    // the two swap back.
    r.ExpMonthDay = dayFirst ? day : month;
    r.ExpDayMonth = dayFirst ? month : day;
    fillTime(r, exp);
    fillLicensee(r, lic);
    r.NumbLabls = std::u16string(count);
    return r;
}

Check checkAutologous(const AutologousEntry &e) {
    if (auto p = need(!e.lic.regNmbr.empty(), "edtRegistrationNumber", u"The Registration Number must be entered"))
        return p;
    // The library's collection date holds 14 characters and no double quote.
    if (auto p = need(!holdsReservedQuote(e.colDate), "edtColDate", reservedCharMessage(u'"', u"double quote")))
        return p;
    // The quote test comes before the length test, so a text that is too long and holds a quote
    // reports the quote.
    if (auto p = need(e.colDate.size() <= kCollectionDateLength, "cbCDateFormat", kCollectionDateTooLong)) return p;
    return printerCheck(e.printerChosen);
}

PrintCBAutologousStruct autologousRequest(std::u16string_view port, const patterns::DateTime &exp,
                                          const AutologousEntry &e, std::u16string_view count) {
    PrintCBAutologousStruct r;
    r.PortNmbr = std::u16string(port);
    r.ExpMonth = patterns::monthUpper(exp.month);
    // Unlike the ABO records, the autologous day is not padded: 5 is sent as "5".
    r.ExpDay = number(exp.day, false);
    fillTime(r, exp);
    r.PatientName = e.patientName;
    r.ABoRhText = e.aboText;
    r.ColDate = e.colDate;
    r.HospName = e.hospital;
    r.PatientID = e.patientId;
    fillLicensee(r, e.lic);
    r.NumbLabls = std::u16string(count);
    return r;
}

Check checkProduct(const ProductEntry &e) {
    if (auto p = need(!e.title.empty(), "edtTitle", u"A Title Line must be entered")) return p;
    if (auto p = need(!e.productCode.empty(), "edtProductCode", u"A Product Code must be entered")) return p;
    // Any non-empty information line is enough, but the problem always names edtInformation1.
    const bool info = std::any_of(e.information.begin(), e.information.end(), [](auto &l) { return !l.empty(); });
    if (auto p = need(info, "edtInformation1", u"At least one Information Line must be entered")) return p;
    return printerCheck(e.printerChosen);
}

PrintCBProductStruct productRequest(std::u16string_view port, const ProductEntry &e, std::u16string_view count) {
    PrintCBProductStruct r;
    r.PortNumber = std::u16string(port);
    r.Title = e.title;
    r.Attribute1 = e.attributes[0];
    r.Attribute2 = e.attributes[1];
    r.Attribute3 = e.attributes[2];
    r.ProductCode = e.productCode;
    r.InfoLine1 = e.information[0];
    r.InfoLine2 = e.information[1];
    r.InfoLine3 = e.information[2];
    r.InfoLine4 = e.information[3];
    r.InfoLine5 = e.information[4];
    r.NmbrOfLbls = std::u16string(count);
    return r;
}

Check checkDonation(const DonationEntry &e) {
    if (auto p = need(!e.format.empty(), "cbFormatFile", u"The Format must be selected")) return p;
    if (auto p = need(!e.barCode.empty(), "edtBarCodeNumber", u"A Bar Code Number must be entered")) return p;
    if (auto p = need(!e.donation.empty(), "edtDonationNumber", u"A Donation Number must be entered")) return p;
    // The library prints nothing for a shorter number and still reports success.
    if (auto p = need(e.donation.size() >= 6, "edtDonationNumber", kDonationTooShort)) return p;
    return printerCheck(e.printerChosen);
}

PrintCBDonationIDStruct donationRequest(std::u16string_view port, const DonationEntry &e) {
    PrintCBDonationIDStruct r;
    r.PortNmbr = std::u16string(port);
    r.FormatFile = e.format;
    r.BarCdNmbr = e.barCode;
    r.DonationNmbr = e.donation;
    return r;
}

Check checkExpiration(std::u16string_view eyeReadable, bool printerChosen) {
    if (auto p = need(!holdsReservedQuote(eyeReadable), "edtEyeReadExpDate",
                      reservedCharMessage(u'"', u"double quote")))
        return p;
    // As in checkAutologous, a double quote is reported before excess length.
    if (auto p = need(eyeReadable.size() <= kEyeReadableLength, "cbDateFormat", kEyeReadableTooLong)) return p;
    return printerCheck(printerChosen);
}

PrintCBExpirationDateStruct expirationRequest(std::u16string_view port, std::u16string_view eyeReadable,
                                              std::u16string_view barCoded, std::u16string_view count) {
    PrintCBExpirationDateStruct r;
    r.PortNmbr = std::u16string(port);
    r.EyeRead = std::u16string(eyeReadable);
    r.BarCodedDte = std::u16string(barCoded);
    r.NmbrOfLbls = std::u16string(count);
    return r;
}

}  // namespace cv::client::codabar
