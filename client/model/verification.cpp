/*
 * Decodes one scan of a printed label into the fourteen fields of state.info.
 * decodeVerificationScan rejects a scan that does not start with '=' or '&', then splits it with
 * scanStructures and passes each structure to Decoder::piece. piece picks a handler from the
 * structure's first two characters, and that handler writes its fields or reports through
 * ports.message. Between scans, state also keeps groupIntendedUse and pendingUseOffset. A
 * blood-group scan sets them, and a later product scan can resolve an intended use that the blood
 * group left pending.
 */
#include "client/model/verification.h"

#include <string>

#include "client/link/requests.h"
#include "client/model/scan_text.h"

namespace cv::client {

using scan::allDigits;
using scan::isDigit;

// Binds each field name to its ScannedInfo member. empty() walks this array, so a member added to
// ScannedInfo without an entry here, and without raising the count, is ignored by it.
const std::array<ScannedField, 14> kScannedFields{{
    {"DIN", &ScannedInfo::DIN},
    {"facilityName", &ScannedInfo::facilityName},
    {"ABORhCode", &ScannedInfo::ABORhCode},
    {"groupFactor", &ScannedInfo::groupFactor},
    {"intendedUse1", &ScannedInfo::intendedUse1},
    {"productCode", &ScannedInfo::productCode},
    {"productDesc", &ScannedInfo::productDesc},
    {"intendedUse2", &ScannedInfo::intendedUse2},
    {"expDateCode", &ScannedInfo::expDateCode},
    {"expDateText", &ScannedInfo::expDateText},
    {"colDateCode", &ScannedInfo::colDateCode},
    {"colDateText", &ScannedInfo::colDateText},
    {"testCode", &ScannedInfo::testCode},
    {"testDesc", &ScannedInfo::testDesc},
}};

// True only when every member reached through kScannedFields holds an empty string.
bool ScannedInfo::empty() const {
    for (const auto &f : kScannedFields)
        if (!(this->*f.member).empty()) return false;
    return true;
}

namespace {

constexpr std::u16string_view kNotOnFile = u"Not on file";

bool isUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool isDigitOrUpper(char16_t c) { return isDigit(c) || isUpper(c); }

// Characters from..from+n-1 (0-based) exist and are digits.
bool digitsAt(std::u16string_view s, size_t from, size_t n) { return s.size() >= from + n && allDigits(s.substr(from, n)); }

// Gives an empty string for any row or column past the reply's end, so callers can test a short or
// empty reply without bounds checks.
std::u16string cell(const TStringArray2D &rows, size_t r, size_t c) {
    return r < rows.size() && c < rows[r].size() ? rows[r][c] : std::u16string();
}

// Folds ASCII a–z only: subtracting 32 maps 'a' (97) to 'A' (65). Any other character must match
// exactly.
bool sameIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    auto up = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
    for (size_t i = 0; i < a.size(); ++i)
        if (up(a[i]) != up(b[i])) return false;
    return true;
}

// Holds references only and is built afresh for each scan. info aliases state.info, so every
// handler writes straight into the window's kept record.
struct Decoder {
    const VerificationOptions &options;
    VerificationState &state;
    VerificationPorts &ports;
    ScannedInfo &info = state.info;

    void error(bool sound, const std::u16string &text) { ports.message(ScanBox::kError, sound, text); }

    // The length counts the leading '=': 16 or 14 characters pass. Characters 1..5 are matched
    // against the first column of each facility row, and a later matching row replaces an earlier
    // one. A facility that is not found gives a silent box, and the fields are left as they were.
    void donationNumber(std::u16string_view s) {
        if (s.size() != 16 && s.size() != 14)
            return error(true, std::u16string(s.substr(1)) + u" is not a valid Donation Identification Number.");
        const TStringArray2D &facilities = ports.facilities();
        const TStringArray *found = nullptr;
        for (const TStringArray &row : facilities)
            if (!row.empty() && sameIgnoringCase(row[0], s.substr(1, 5))) found = &row;
        if (!found) return ports.message(ScanBox::kInformation, false, u"The Facility does not exist");
        // Keeps the 13 characters after '=', so a 16-character structure also drops its last two.
        info.DIN = s.substr(1, 13);
        info.facilityName = found->size() > 1 ? (*found)[1] : std::u16string();
    }

    // The id's second-position '&' marks a timed date, which needs 10 digits after the id instead
    // of 6. digitsAt checks only that prefix, so any further characters go to scanDate and into
    // the stored code. For timed content "2403151430", ":"-joined digits 7–10 give " 14:30"
    // appended to scanDate's text.
    void date(std::u16string_view s, bool collection, bool timed) {
        const std::u16string content(s.substr(2));
        const bool formed = timed ? digitsAt(s, 2, 10) : digitsAt(s, 2, 6);
        if (!formed)
            return error(true, std::u16string(s.substr(1)) +
                                   (collection ? u" is not a valid Collection Date." : u" is not a valid Expiration Date."));
        const std::optional<ScanDate> d = scanDate(content, ports.today());
        if (!d) return error(true, content + u" is not a valid Date.");
        std::u16string text = d->text;
        if (timed) text += u" " + content.substr(6, 2) + u":" + content.substr(8, 2);
        (collection ? info.colDateText : info.expDateText) = text;
        (collection ? info.colDateCode : info.expDateCode) = content;
    }

    // Only a structure of exactly 6 characters is read. Its two characters after the id are
    // matched against the ABO/Rh list.
    void bloodGroup(std::u16string_view s) {
        const std::optional<BloodGroupMatch> g =
            s.size() == 6 ? matchBloodGroup(s.substr(2, 2), ports.aboRhGroups()) : std::nullopt;
        // Both kept values are cleared before either branch runs, so a failed blood-group scan
        // also drops an intended use left pending by an earlier scan.
        state.groupIntendedUse.clear();
        state.pendingUseOffset.clear();
        if (!g) {
            // A code the list cannot read leaves no group of an earlier scan
            // beside it: the fields are emptied, and the operator told.
            info.ABORhCode.clear();
            info.groupFactor.clear();
            info.intendedUse1.clear();
            return error(true, notABloodGroupMessage(s));
        }
        info.groupFactor = lookUpValueCase(ports.aboRhGroups(), g->code, 1, 0, true);
        const std::u16string offset = fromWire(std::to_string(g->offset));
        // Offsets -3, -2 and 1..3 are looked up in the donation types at once. Any other offset is
        // kept as pending, and the group's use is marked unspecified until a product scan or the
        // prompt resolves it.
        if (g->offset == -3 || g->offset == -2 || (g->offset >= 1 && g->offset <= 3)) {
            state.groupIntendedUse = lookUpValue(ports.donationTypes(), offset, 2, 0);
        } else {
            state.pendingUseOffset = offset;
            state.groupIntendedUse = u"Intended Use Not Specified";
            if (options.promptDonationType) ports.intendedUsePrompt(state);
        }
        info.ABORhCode = s.substr(2, 4);
        // With resolvedOnProduct set, a use already supplied by a product scan wins over the
        // group's use.
        info.intendedUse1 =
            options.resolvedOnProduct && !info.intendedUse2.empty() ? info.intendedUse2 : state.groupIntendedUse;
    }

    // Characters 2..6 are the five-character code sent to productInfo. A reply whose first cell is
    // kError shows the reply's second cell instead.
    void product(std::u16string_view s) {
        if (!productCodeValid(s)) return error(false, std::u16string(s) + u" is not a valid product code");
        const TStringArray2D rows = ports.productInfo(s.substr(2, 5));
        if (cell(rows, 0, 0) == kError) return ports.message(ScanBox::kInformation, false, cell(rows, 0, 1));
        // A reply without a record names no product: the fields stay.
        if (cell(rows, 0, 0).empty())
            return ports.message(ScanBox::kInformation, false, std::u16string(kProductNotFound));
        info.productCode = cell(rows, 0, 0);
        info.productDesc = cell(rows, 0, 2);
        // The character after the five-character code names the donation type.
        const std::u16string use = lookUpValueCase(ports.donationTypes(), s.substr(7, 1), 1, 0, true);
        // intendedUse1 is replaced only when a blood-group scan left a use pending. The pending
        // offset is cleared on every product that is found, so a second product scan does not
        // override the use again.
        if (!state.pendingUseOffset.empty() && options.resolvedOnProduct) info.intendedUse1 = use;
        state.pendingUseOffset.clear();
        info.intendedUse2 = use;
    }

    // The content after the id must be exactly length characters. NCodes allow digits and
    // upper-case letters, other codes digits only.
    void testing(std::u16string_view s, size_t length, bool nCode) {
        const std::u16string content(s.substr(2));
        bool formed = content.size() == length;
        for (char16_t c : content) formed = formed && (nCode ? isDigitOrUpper(c) : isDigit(c));
        if (!formed) return error(true, content + u" is not a valid Data Structure.");
        info.testCode = content;
        info.testDesc = kNotOnFile;
        if (!nCode) return;
        // Only an NCode is looked up. Its description is taken only when the reply's first cell
        // echoes the code, so an "ERROR" reply or no row leaves "Not on file".
        const TStringArray2D row = ports.nCodeRow(content);
        if (cell(row, 0, 0) == content) info.testDesc = cell(row, 0, 1);
    }

    void piece(std::u16string_view s) {
        // id is the first two characters, or fewer for a shorter structure. A structure whose id
        // matches no branch is passed over without a message.
        const std::u16string_view id = s.substr(0, std::min<size_t>(2, s.size()));
        // Any '=' followed by a digit or capital letter is a donation number. The other '=' ids
        // have punctuation second and never reach this branch.
        if (id.size() == 2 && id[0] == u'=' && isDigitOrUpper(id[1])) donationNumber(s);
        else if (id == u"=*" || id == u"&*") date(s, true, id[0] == u'&');
        else if (id == u"=>" || id == u"&>") date(s, false, id[0] == u'&');
        else if (id == u"=%") bloodGroup(s);
        else if (id == u"=<") product(s);
        else if (id == u"&(") testing(s, 5, true);
        else if (id == u"=\\" || id == u"&{") testing(s, 18, false);
    }
};

}  // namespace

void decodeVerificationScan(std::u16string_view scan, const VerificationOptions &options, VerificationState &state,
                            VerificationPorts &ports) {
    // A scan with no '=' or '&' is reported verbatim. This check also stops an empty scan before
    // scan[0] is read.
    if (countChar(scan, u'=') + countChar(scan, u'&') == 0)
        return ports.message(ScanBox::kError, false, std::u16string(scan) + u" is not a valid Data Structure.");
    // Every '&' of the scan is doubled in this message's text.
    if (scan[0] != u'=' && scan[0] != u'&')
        return ports.message(ScanBox::kError, false, ReplaceStr(scan, u"&", u"&&") + u" is not a valid Data Structure.");
    Decoder d{options, state, ports};
    for (const std::u16string_view s : scanStructures(scan)) d.piece(s);
}

}  // namespace cv::client
