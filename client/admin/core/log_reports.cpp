/*
 * Holds the fixed tables behind the activity log and the label audit, and the steps that turn raw
 * server log entries into report data. A search first builds the list of months its range spans
 * and hands it to the caller's reader. It then filters the returned entries by exact day, user and
 * code, appends each kept entry's event name and collects the key rows those entries used.
 * logReportData reshapes the kept rows and key rows into two report connections, and logReportName
 * picks the report to print them with. Key lookups and label menus all read the two static tables,
 * which nothing here changes at run time.
 */
#include "client/admin/core/log_reports.h"

#include <algorithm>

#include "client/link/requests.h"
#include "protocol/wire.h"

namespace cv::client {

namespace {

// The fields lists keep their irregular spacing and capitals: they are the
// words the operators have always read in the key.
constexpr std::array<ActivityKeyRow, 45> kActivityKey{{
    {u"001", u"LGI", u"Log In",
     u"User ID"},
    {u"002", u"DAP", u"Delete Alternate Product Record ",
     u"ICCBBA Product Code"},
    {u"003", u"LGO", u"Log Out",
     u"User ID"},
    {u"004", u"MUR", u"Print Match Unit with Recipient",
     u"Donation ID Number, Product Code, Match Unit Line 1, Match Unit Line 2, Recipient Name, Birth Month, Birth Day, Birth Year, Hospital ID, Recipient Line 1, Recipient Line 2, Port Number"},
    {u"005", u"OFF", u"One way Full Face",
     u"Donation ID Number, Facility Name, Facility Location, Licensee Name, Licensee Location, Facility Registration Number, Facility License Number, ICCBBA Product Code, Product Donation Type/UseCode, Product Division Codes, Unknown Code 1, Unknown Value 1, Unknown Code 2, Unknown Value 2, Unknown Code 3, Unknown Value 3, Unknown Code 4, Unknown Value 4, ABO-Rh Code, ABO-Rh Donation Type Code, Kell Test Result, Anti-Cc Test Result, Anti-Ee Test Result, Miltenberger Test Result, Month, Day,Year, Hour, Minute, Eye Read Time Flag, Collection Date Flag, Test Code, Test Message, Secondary Processing Message, Secondary Facility Name, Secondary Facility Location, Secondary Licensee Name, Secondary Licensee Location, Secondary Facility Registration Number, Secondary License Number, Number OfLabels, Port Number"},
    {u"006", u"OFP", u"One way Facility/Product",
     u"Collection Month, Collection Day, Collection Year, Collection Hour, Collection Minute, Eye Read Time Flag, Facility Name, Facility Location, Licensee Name, Licensee Location, Registration Number, License Number, ICCBBA Product Code, Product Donation Type Code, Product Division Codes, Unknown Code 1, Unknown Value 1, Unknown Code 2, Unknown Value 2, Unknown Code 3, Unknown Value 3, Unknown Code 4, Unknown Value 4, Number Of Labels, Port Number"},
    {u"007", u"OPD", u"One way Product/Date",
     u"ICCBBA Product Code, Product Donation Type/Use Code, Product Division Codes, Unknown Code 1, Unknown Value 1, Unknown Code 2, Unknown Value 2, Unknown Code 3, Unknown Value 3, Unknown Code 4, Unknown Value 4, Expiration Month, Expiration Day, Expiration Year, Expiration Hour, Expiration Minute, Eye Read Time Flag, Collection Date Flag, Test Code, Test Message, Secondary Processing Message, Secondary Facility Name, Secondary Facility Location, Secondary Licensee Name, Secondary Licensee Location, Secondary Registration Number, Secondary License Number, Number Of Labels, Port Number"},
    {u"008", u"OPR", u"One way Product",
     u"ICCBBA Product Code, Product Donation Type/Use Code, Division Codes, Unknown Code 1, Unknown Value 1, Unknown Code 2, Unknown Value 2, Unknown Code 3, Unknown Value 3, Unknown Code 4, Unknown Value 4, Number Of Labels, Port Number"},
    {u"009", u"PAB", u"Print ABO-Rh",
     u"ABO-Rh Code, ABO-Rh Donation Type/Use Code, Kell Test Result, Anti-Cc Test Result, Anti-Ee Test Result, Miltenberger Test Result, Number Of Labels, Port Number"},
    {u"010", u"PAD", u"Print ABO-Rh/Date",
     u"ABO-Rh Code, ABO-Rh Donation Type/Use Code, Kell Test Result, Anti-Cc Test Result, Anti-Ee Test Result, Miltenberger Test Result, Expiration Month, Expiration Day, Expiration Year, Expiration Hour, Expiration Minute, Eye Read Time Flag, Collection Date Flag, Test Code, Test Message, Secondary Processing Message, Secondary Facility Name, Secondary Facility Location, Secondary Licensee Name, Secondary Licensee Location, Registration Number, License Number, Number Of Labels, Port Number"},
    {u"011", u"CAL", u"Print Codabar Autologous ABO-Rh",
     u"Expiration Month, Expiration Day, Expiration Year, Expiration Hour, Expiration Minute, Patient Name, ABO-Rh Text, Collection on Date, Hospital Name, Patient ID, Licensee Name, Licensee Location, License Number, Processing Message, Facility Name, Facility Location, Registration Number, Bar Code Date Flag, Number OF Labels, Port Number"},
    {u"012", u"PCA", u"Print Codabar ABORh Date and Time",
     u"ABO-Rh Code, Expiration Month, Expiration Day, Expiration Year, Expiration Hour, Expiration Minute, Licensee Name, Licensee Location, License Number, Processing Message, Facility Name, Facility Location, Registration Number, Bar Code Date Flag, Number of Labels, Port Number"},
    {u"013", u"LCA", u"Print Long Date Codabar ABO-Rh",
     u"ABO-Rh Code, Expiration Month, Expiration Day, Expiration Year, Expiration Hour, Expiration Minute, Licensee Name, Licensee Location, License Number, Processing Message, Facility Name, Facility Location, Registration Number, Bar Code Date Flag, Number of Labels, Port Number"},
    {u"014", u"PCD", u"Print Codabar Donation ID Number Set",
     u"Format Name, Bar Code Number, Eye Read DIN, Port Number"},
    {u"015", u"UAD", u"Add User",
     u"Last Name, First Name, Middle Initial, User ID, Unique ID, Security Level, Menu Set"},
    {u"016", u"PCP", u"Print Codabar Product",
     u"Product Name, Attribute Line 1, Attribute Line 2, Attribute Line 3, Codabar Product Code, Info. Line 1, Info. Line 2, Info. Line 3, Info. Line 4, Info. Line 5, Number of Labels, Port Number"},
    {u"017", u"RAD", u"Table Row Add",
     u"Table Name, Column Names, Column Values"},
    {u"018", u"PFC", u"Print Facility",
     u"Facility Name, Facility Location, Registration Number, Licensee Name, Licensee Location, License Number, Number Of Labels, Port Number"},
    {u"019", u"PFF", u"Print Full Face",
     u"Donation ID Number, Facility Name, Facility Location, Licensee Name, Licensee Location, Registration Number, License Number, Collection Month, Collection Day, Collection Year, Collection Hour, Collection Minute, Eye Read Collection Time Flag, ICCBBA Product Code, Product Donation Type/Use Code, Product Division Codes, Unknown Code 1, Unknown Value 1, Unknown Code 2, Unknown Value 2, Unknown Code 3, Unknown Value 3, Unknown Code 4, Unknown Value 4, Unknown Code 5, Unknown Value 5, Unknown Code 6, Unknown Value 6, Affirmed Question Code, ABO-Rh Code, ABO-Rh Donation Type/Use Code, Kell Test Result, Anti-Cc Test Result, Anti-Ee Test Result, Miltenberger Test Result, Expiration Month, Expiration Day, Expiration Year, Expiration Hour, Expiration Minute, Expiration Eye Read Time Flag, Test Code, Test Message, Secondary Processing Message, Secondary Facility Name, Secondary Facility Location, Secondary Licensee Name, Secondary Licensee Location, Secondary Registration Number, Secondary License Number, Number Of Labels, Port Number"},
    {u"020", u"PIN", u"Print Instruction Label",
     u"Label Title, Line 2, Line 3, Line 4, Line 5, Line 6, Line 7, Line 8, Line 9, Line 10, Line 11, Number of Labels, Port Number"},
    {u"021", u"SPI", u"Set Product Information",
     u"ICCBBA Product Code, Corvanta Product Code, ICCBBA Product Description, Product Modifier, Product Name, Additive Solution, Attributes, Intended Manufacturing Use Statement, Additional Attributes, Other Information, Unknown Code 1, Unknown Prompt 1, Unknown Range Low 1, Unknown Range High 1, Unknown Code 2, Unknown Prompt 2, Unknown Range Low 2, Unknown Range High 2, Unknown Code 3, Unknown Prompt 3, Unknown Range Low 3, Unknown Range High 3, Unknown Code 4, Unknown Prompt 4, Unknown Range Low 4, Unknown Range High 4, Not USA Flag, Shelf Life, Shelf Life Units, Collection Date Flag"},
    {u"022", u"PUN", u"Print (ISBT Unit) DIN Set",
     u"Format File Name, Facility Code, Collection Year, Sequence Number, Check Digit, Port Number"},
    {u"023", u"UDE", u"Deactivate User",
     u"User ID"},
    {u"024", u"PWC", u"Print Wallet Card",
     u"Card Title, Card Subtitle, Facility Name, Facility Address, Facility City State Zip Code, Telephone Desc 1, Telephone Number 1, Telephone Desc 2, Telephone Number 2, Card Footing, Donor Name, Donor Address Line 1, Donor Address Line 2, Donor City State Zip, Donor Telephone Number, Donor ID Number, Donor Blood Type, Number of Cards, Port Number"},
    {u"025", u"PDT", u"Print (ISBT) Date & Time",
     u"Expiration Month, Expiration Day, Expiration Year, Expiration Hour, Expiration Minute, Eye Read Time Flag, Collection Date Flag, Test Code, Test Message, Secondary Processing Message, Secondary Facility Name, Secondary Facility Location, Secondary Licensee Name, Secondary Licensee Location, Secondary Registration Number, Secondary License Number, Number Of Labels, Port Number"},
    {u"026", u"RCH", u"Table Row Change",
     u"Table Name, Column Names, Column Values"},
    {u"027", u"RDE", u"Table Row Delete",
     u"Table Name, Column Names, Column Values"},
    {u"028", u"PIR", u"Print Intended Recipient",
     u"Patient Name, Patient ID, Patient Birth Date, Hospital Name, Product Code, Collection Date Text, Leukocytes Reduced Flag, Irradiated Flag, Other Product Text, Blood Relative Code, Donation Type Code, Number Of Labels, Port Number"},
    {u"029", u"SPT", u"Set Port",
     u"Port Number, Port Interface, Port Description, Printer Mfr/Model Code, Baud Rate, CRC Flag, Loaded Form Code"},
    {u"030", u"SXY", u"Set X,Y offsets",
     u"Port Number, X Offset, Y Offset"},
    {u"031", u"PCE", u"Print CODABAR Expiration Date",
     u"Eye Read Date, Date Bar Code, Number Of Labels, Port Number"},
    {u"032", u"UCH", u"Change User",
     u"Last Name, First Name, Middle Initial, User ID, Unique ID, Security Level, Menu Set"},
    {u"033", u"PWB", u"Print Wristband",
     u"Format File Name, Wrist Band Data, Port Number"},
    {u"034", u"URE", u"Reactivate User",
     u"User ID"},
    {u"035", u"PFP", u"Print Facility / Product",
     u"Collection Month, Collection Day, Collection Year, Collection Hour, Collection Minute, Eye Read Time Flag, Facility Name, Facility Location, Licensee Name, Licensee Location, Facility Registration Number, License Number, ICCBBA Product Code, Product Donation Type Code, Product Division Codes, Unknown Code 1, Unknown Value 1, Unknown Code 2, Unknown Value 2, Unknown Code 3, Unknown Value 3, Unknown Code 4, Unknown Value 4, Unknown Code 5, Unknown Value 5, Unknown Code 6, Unknown Value 6, Affirmative Question Code, Number Of Labels, Port Number"},
    {u"036", u"PPD", u"Print Product / Date",
     u"ICCBBA Product Code, Product Donation Type/Use Code, Product Division Codes, Unknown Code 1, Unknown Value 1, Unknown Code 2, Unknown Value 2, Unknown Code 3, Unknown Value 3, Unknown Code 4, Unknown Value 4, Unknown Code 5, Unknown Value 5, Unknown Code 6, Unknown Value 6, Affirmed Question Code, Expiration Month, Expiration Day, Expiration Year, Expiration Hour, Expiration Minute, Eye Read Time Flag, Test Code, Test Message, Secondary Processing Message, Secondary Facility Name, Secondary Facility Location, Secondary Licensee Name, Secondary Licensee Location, Registration Number, Secondary License Number, Number Of Labels, Port Number"},
    {u"037", u"PPR", u"Print Product",
     u"ICCBBA Product Code, Product Donation Type/Use Code, Product Division Codes, Unknown Code 1, Unknown Value 1, Unknown Code 2, Unknown Value 2, Unknown Code 3, Unknown Value 3, Unknown Code 4, Unknown Value 4, Unknown Code 5, Unknown Value 5, Unknown Code 6, Unknown Value 6, Affirmative Question Code, Number Of Labels, Port Number"},
    {u"038", u"TCR", u"Table Create",
     u"Table Name, PliSAM Table Definition"},
    {u"039", u"TRM", u"Table Remove",
     u"Table Name"},
    {u"040", u"PAT", u"Print ABO-Rh / Date & Time Label",
     u"ABO-Rh Code, ABO Donation Type Code, Kell Test Result, Anti-Cc Test Result, Anti-Ee Test Result, Miltenberger Test Result, ICCBBA Product Code, Expiration Month, Expiration Day, Expiration Year, Expiration Hour, Expiration Minute, Eye Read Time Flag, Test Code, Test Message, Secondary Processing Message, Secondary Facility Name, Secondary Facility Location, Secondary Licensee Name,  Secondary Licensee Location, Secondary Registration Number, Secondary License Number, Number of Labels, Port Number"},
    {u"041", u"PDL", u"Print Date & Time Label",
     u"Expiration Month, Expiration Day, Expiration Year, Expiration Hour, Expiration Minute, Eye Read Time Flag, ICCBBA Product Code, Test Code, Test Message, Secondary Processing Message, Secondary Facility Name, Secondary Facility Location, Secondary Licensee Name, Secondary Licensee Location, Secondary Registration Number, Secondary License Number, Number of Labels, Port Number"},
    {u"042", u"SPD", u"Set Product Data",
     u"ICCBBA Product Code, Corvanta Product Code, ICCBBA Product Description, Product Modifier, Component Class Product Name, Additive Solution, Attributes, ICCBBA Intended Manufacturing Use Code, Additional Attributes, Unknown Code 1, Unknown Prompt 1, Unknown Low Range Value 1, Unknown High Range 1, Unknown Code 2, Unknown Prompt 2, Unknown Low Range Value 2, Unknown High Range 2, Unknown Code 3, Unknown Prompt 3, Unknown Low Range Value 3, Unknown High Range 3, Unknown Code 4, Unknown Prompt 4, Unknown Low Range Value 4, Unknown High Range 4, Unknown Code 5, Unknown Prompt 5, Unknown Low Range Value 5, Unknown High Range 5, Unknown Code 6, Unknown Prompt 6, Unknown Low Range Value 6, Unknown High Range 6, Shelf Life, Shelf Life Units, Required Date Code"},
    {u"043", u"DPR", u"Delete Product Row",
     u"ICCBBA Product Code"},
    {u"044", u"PFT", u"Print Full Face (2D Transition)",
     u"Donation ID Number, Facility Name, Facility Location, Licensee Name, Licensee Location, Registration Number, License Number, Collection Month, Collection Day, Collection Year, Collection Hour, Collection Minute, Eye Read Collection Time Flag, ICCBBA Product Code, Product Donation Type/Use Code, Product Division Codes, Unknown Code 1, Unknown Value 1, Unknown Code 2, Unknown Value 2, Unknown Code 3, Unknown Value 3, Unknown Code 4, Unknown Value 4, Unknown Code 5, Unknown Value 5, Unknown Code 6, Unknown Value 6, Affirmed Question Code, ABO-Rh Code, ABO-Rh Donation Type/Use Code, Kell Test Result, Anti-Cc Test Result, Anti-Ee Test Result, Miltenberger Test Result, Expiration Month, Expiration Day, Expiration Year, Expiration Hour, Expiration Minute, Expiration Eye Read Time Flag, Test Code, Test Message, Secondary Processing Message, Secondary Facility Name, Secondary Facility Location, Secondary Licensee Name, Secondary Licensee Location, Secondary Registration Number, Secondary License Number, Number Of Labels, Port Number"},
    {u"045", u"PF2", u"Print Full Face 2D",
     u"Donation ID Number, Facility Name, Facility Location, Licensee Name, Licensee Location, Registration Number, License Number, Collection Month, Collection Day, Collection Year, Collection Hour, Collection Minute, Eye Read Collection Time Flag, ICCBBA Product Code, Product Donation Type/Use Code, Product Division Codes, Unknown Code 1, Unknown Value 1, Unknown Code 2, Unknown Value 2, Unknown Code 3, Unknown Value 3, Unknown Code 4, Unknown Value 4, Unknown Code 5, Unknown Value 5, Unknown Code 6, Unknown Value 6, Affirmed Question Code, ABO-Rh Code, ABO-Rh Donation Type/Use Code, Kell Test Result, Anti-Cc Test Result, Anti-Ee Test Result, Miltenberger Test Result, Expiration Month, Expiration Day, Expiration Year, Expiration Hour, Expiration Minute, Expiration Eye Read Time Flag, Test Code, Test Message, Secondary Processing Message, Secondary Facility Name, Secondary Facility Location, Secondary Licensee Name, Secondary Licensee Location, Secondary Registration Number, Secondary License Number, Number Of Labels, Other Regulatory or Static Text, QR Code, Port Number"},
}};

// Every label kind the print server logs a print of, the two 2-D full
// faces among them, so that the audit finds each printed label.
constexpr std::array<AuditLabel, kAuditLabelCount> kAuditLabels{{
    {u"009", u"PAB", u"ISBT 128 Labels", u"ABO Rh"},
    {u"011", u"CAL", u"CodaBar Labels", u"Autologus"},
    {u"012", u"PCA", u"CodaBar Labels", u"ABO-Rh"},
    {u"013", u"LCA", u"CodaBar Labels", u"ABO-Rh"},
    {u"014", u"PCD", u"CodaBar Labels", u"Donation ID"},
    {u"016", u"PCP", u"CodaBar Labels", u"Product Label Information"},
    {u"018", u"PFC", u"ISBT 128 Labels", u"Facility"},
    {u"019", u"PFF", u"ISBT 128 Labels", u"Full Face"},
    {u"020", u"PIN", u"Additional Labels", u"Instruction Label"},
    {u"022", u"PUN", u"Additional Labels", u"Unit ID Set"},
    {u"024", u"PWC", u"Additional Labels", u"Wallet ID Card"},
    {u"028", u"PIR", u"Additional Labels", u"Intended Recipient"},
    {u"031", u"PCE", u"CodaBar Labels", u"Expiration Date and Time"},
    {u"033", u"PWB", u"Additional Labels", u"Patient Wristband"},
    {u"035", u"PFP", u"ISBT 128 Labels", u"Facility / Product"},
    {u"036", u"PPD", u"ISBT 128 Labels", u"Product / Date & Time"},
    {u"037", u"PPR", u"ISBT 128 Labels", u"Product"},
    {u"040", u"PAT", u"ISBT 128 Labels", u"ABO Rh / Date & Time"},
    {u"041", u"PDL", u"ISBT 128 Labels", u"Date & Time"},
    {u"044", u"PFT", u"ISBT 128 Labels", u"Full Face 2D Transition"},
    {u"045", u"PF2", u"ISBT 128 Labels", u"Full Face 2D"},
}};

// Renders the value in decimal, left-padded with '0' to width characters; a longer value is kept
// whole, not cut. For example, digits(7, 2) gives "07" and digits(123, 4) gives "0123". monthList
// builds its "YYYYMM" keys from two such calls.
std::u16string digits(int value, size_t width) {
    std::string s = std::to_string(value);
    if (s.size() < width) s.insert(0, width - s.size(), '0');
    // Each character is a single ASCII digit, so widening it char by char into char16_t yields the
    // same text.
    return std::u16string(s.begin(), s.end());
}

// Compares upper-cased copies, so "abc" and "ABC" are equal and neither sorts before the other.
// The stable sorts below rely on this to keep such ties in their earlier order.
bool lessIgnoringCase(std::u16string_view a, std::u16string_view b) { return upperCase(a) < upperCase(b); }

// Takes the may-have-printed mark off the text of a print's entry (every
// print's event is a "Print ..."; only prints are marked); true when it was
// there.
bool takeMayHavePrintedMark(const ActivityKeyRow *key, std::u16string &text) {
    // The mark is narrow text while the entry is UTF-16. std::equal compares them character by
    // character after promotion, so the mark is matched only as a literal prefix.
    constexpr std::string_view mark = wire::kMayHavePrintedLogMark;
    // The length test runs before std::equal so that a text shorter than the mark is never read
    // past its end. An entry with no key row is never treated as marked.
    if (!key || !key->event.starts_with(u"Print ") || text.size() < mark.size() ||
        !std::equal(mark.begin(), mark.end(), text.begin()))
        return false;
    // Only the prefix is removed; the rest of the text stays exactly as logged.
    text.erase(0, mark.size());
    return true;
}

}  // namespace

// Both accessors hand out references to the static tables, so callers may keep pointers and views
// into them for the whole run.
const std::array<ActivityKeyRow, 45> &activityKey() { return kActivityKey; }
const std::array<AuditLabel, kAuditLabelCount> &auditLabels() { return kAuditLabels; }

// Walks the key in code order and returns the first row whose code matches exactly; each of the
// codes "001" to "045" appears once. The pointer refers into the static table, so it stays valid.
// An unknown code, or one padded differently such as "1" for "001", gives nullptr.
const ActivityKeyRow *keyRowOf(std::u16string_view code) {
    for (const auto &row : kActivityKey)
        if (row.code == code) return &row;
    return nullptr;
}

// Keeps only the labels whose group equals group exactly, so an unknown or differently cased group
// gives an empty list.
std::vector<AuditLabel> auditLabelsOf(std::u16string_view group) {
    std::vector<AuditLabel> out;
    for (const auto &l : kAuditLabels)
        if (l.group == group) out.push_back(l);
    // stable_sort keeps table order among names that are equal ignoring case. In "CodaBar Labels",
    // "012" PCA and "013" LCA are both named "ABO-Rh". They come out first, as 012 then 013, ahead
    // of "Autologus", "Donation ID" and the rest.
    std::stable_sort(out.begin(), out.end(),
                     [](const AuditLabel &a, const AuditLabel &b) { return lessIgnoringCase(a.label, b.label); });
    return out;
}

std::optional<Day> parseLogDate(std::u16string_view text) {
    // The shape is checked first: exactly ten characters with '/' at positions 2 and 5. This also
    // guarantees that every index the lambda reads lies inside text.
    if (text.size() != 10 || text[2] != u'/' || text[5] != u'/') return std::nullopt;
    // Reads n decimal digits starting at from. Any non-digit rejects the part, and *out is written
    // only when all n characters are digits.
    auto number = [&](size_t from, size_t n, int *out) {
        int v = 0;
        for (size_t i = from; i < from + n; ++i) {
            if (text[i] < u'0' || text[i] > u'9') return false;
            v = v * 10 + (text[i] - u'0');
        }
        *out = v;
        return true;
    };
    Day d;
    // Month, day and year come from positions 0–1, 3–4 and 6–9. Evaluation stops at the first
    // failing part, and the whole text is then rejected.
    if (!number(0, 2, &d.month) || !number(3, 2, &d.day) || !number(6, 4, &d.year)) return std::nullopt;
    return d;
}

// Emits one key per calendar month, from start's month through end's month inclusive; the day
// fields play no part. A start in month 11 of some year and an end in month 2 of the next gives
// four rows: months 11, 12, 1 and 2. An end earlier than the start's month gives no rows.
TStringArray2D monthList(Day start, Day end) {
    TStringArray2D out;
    for (int y = start.year, m = start.month; y < end.year || (y == end.year && m <= end.month);) {
        out.push_back({digits(y, 4) + digits(m, 2)});
        // After month 12 the month resets to 1 and the year steps, so a range across a year end is
        // walked without a gap.
        if (++m > 12) m = 1, ++y;
    }
    return out;
}

LogSearchResult searchLogs(const LogQuery &query, const LogReader &reader) {
    using Outcome = LogSearchResult::Outcome;
    // outcome starts as kBadRange, so the early return for a reversed range only has to set the
    // message.
    LogSearchResult r;
    // Day's defaulted ordering compares year, then month, then day, which is calendar order. A
    // start equal to the end is a valid one-day range.
    if (query.end < query.start) {
        r.message = kBadRange;
        return r;
    }
    // The reader receives whole months, so entries from days outside the range can come back; the
    // exact-day filter below drops them.
    TStringArray2D entries = reader(monthList(query.start, query.end));
    // A failed read is signalled by a first row whose first cell is kError. Its second cell, when
    // present, becomes the message, and no entries are examined.
    if (!entries.empty() && !entries[0].empty() && entries[0][0] == kError) {
        r.outcome = Outcome::kReadFailed;
        r.message = entries[0].size() > 1 ? entries[0][1] : std::u16string();
        return r;
    }
    for (const auto &e : entries) {
        // Entries with fewer than the five expected cells are dropped silently. This also guards
        // the reads of e[1], e[3] and e[4] below.
        if (e.size() < 5) continue;
        auto day = parseLogDate(e[1]);
        // An entry is dropped when its date cell does not parse, when its day falls before start
        // or after end (both ends inclusive), or when its user cell is "@Admin".
        if (!day || *day < query.start || query.end < *day || e[0] == u"@Admin") continue;
        const ActivityKeyRow *key = keyRowOf(e[3]);
        // An audit keeps only entries whose code equals auditCode exactly. The activity log keeps
        // every code except "001", the log-in entry.
        if (query.auditCode) {
            if (e[3] != *query.auditCode) continue;
        } else if (e[3] == u"001") {
            continue;
        }
        // Only the first five cells are copied, so any extra cells from the reader are dropped and
        // column 5 is always the event name appended below.
        TStringArray row(e.begin(), e.begin() + 5);
        // An entry with an unknown code is still kept, with an empty event name, and it adds
        // nothing to keyUsed.
        std::u16string event = key ? std::u16string(key->event) : std::u16string();
        // The mark is stripped from the copy's text, not from the reader's entry. The suffix is
        // appended only when a mark was actually taken.
        if (takeMayHavePrintedMark(key, row[4])) event += kMayHavePrintedEvent;
        row.push_back(std::move(event));
        r.rows.push_back(std::move(row));
        // keyUsed gets one row per distinct code, found by a linear scan, however many entries
        // share that code.
        if (key && std::none_of(r.keyUsed.begin(), r.keyUsed.end(),
                                [&](const ActivityKeyRow &k) { return k.code == key->code; }))
            r.keyUsed.push_back(*key);
    }
    // The stable sort by event name, ignoring case, leaves rows with equal names in the order
    // their codes first appeared in the log.
    std::stable_sort(r.keyUsed.begin(), r.keyUsed.end(), [](const ActivityKeyRow &a, const ActivityKeyRow &b) {
        return lessIgnoringCase(a.event, b.event);
    });
    // A successful read that keeps nothing is reported with kNoActivity, not as a read failure.
    if (r.rows.empty()) {
        r.outcome = Outcome::kNothingKept;
        r.message = kNoActivity;
    } else {
        r.outcome = Outcome::kFound;
    }
    return r;
}

ReportData logReportData(bool audit, const TStringArray2D &rows, const std::vector<ActivityKeyRow> &keyUsed,
                         std::u16string_view startText, std::u16string_view endText) {
    // The base name selects the pair of connections; the key connection's name is this base with
    // "Key" appended.
    const std::u16string base = audit ? u"RvCustomConnectionAuditLog" : u"RvCustomConnectionActivityLog";
    std::u16string title = u"Activity Log";
    if (audit) {
        // The label's event as the key names it: a first entry that may
        // have printed says so in its own row, not in the title.
        std::u16string label;
        // rows[0] needs at least six cells here, as rows from searchLogs have. For code "009" the
        // title is "Print ABO-Rh", a line break and " Audit Log". With no rows the label stays
        // empty and the title is only the line break and " Audit Log".
        if (!rows.empty()) {
            const ActivityKeyRow *key = keyRowOf(rows[0][3]);
            label = key ? std::u16string(key->event) : rows[0][5];
        }
        title = label + u"\r\n Audit Log";
    }
    // The range text is built from the texts exactly as given, not from any Day value.
    const std::u16string range = std::u16string(startText) + u" - " + std::u16string(endText);
    ReportData d;
    ReportTable &log = d.connections[base];
    log.fields = {{u"Title", 100}, {u"StartEndDate", 10}, {u"UsersName", 10}, {u"Date", 10},
                  {u"Time", 8},    {u"Event", 72},        {u"EventInfo", 1100}};
    // Values follow the field order: title and range are repeated on every row, then come the kept
    // row's user, date and time, its event name from column 5, and finally its text from column 4.
    for (const auto &e : rows) log.rows.push_back({title, range, e[0], e[1], e[2], e[5], e[4]});
    // The key connection lists only the key rows the search used, in keyUsed's order, each with
    // its event name and the field list operators read.
    ReportTable &key = d.connections[base + u"Key"];
    key.fields = {{u"Title", 100}, {u"KeyEvent", 72}, {u"KeyEventInfo", 1100}};
    const std::u16string keyTitle = audit ? u"Audit Log Key" : u"Activity Log Key";
    for (const auto &k : keyUsed) key.rows.push_back({keyTitle, std::u16string(k.event), std::u16string(k.fields)});
    return d;
}

// The name only chooses a report layout. logReportData takes no key flag, so the same connections
// feed both the keyed and the key-less report.
std::u16string logReportName(bool audit, bool withKey) {
    return std::u16string(audit ? u"AuditReport" : u"ActivityReport") + (withKey ? u"" : u"NoKey");
}

}  // namespace cv::client
