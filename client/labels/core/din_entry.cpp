/*
 * Widget-free logic of the donation-number dialog: per-character acceptance of the facility code,
 * the check character, and turning a DateChoice into the ISBT 128 date code and text. DateFields
 * binds references into a LabelState, so writeDate and readDate serve both the collection and the
 * expiration dates. nameLines and the pane builders lay a facility row out beside its captions.
 * acceptDin runs its checks in order, then writes the DIN parts and the collection date into the
 * state only when every check has passed.
 */
#include "client/labels/core/din_entry.h"

#include "common/check_char.h"
#include "common/date_proc.h"
#include "common/str_funcs.h"

namespace cv::client::din {

using namespace std::chrono;

std::function<LocalNow()> &entryClock() {
    // A function-local static returned by reference, so assigning to it swaps the clock for every
    // later caller; by default it reads localNow().
    static std::function<LocalNow()> clock = [] { return localNow(); };
    return clock;
}

bool facilityCharAccepted(int pos, char16_t c) {
    if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
    const bool digit = c >= u'0' && c <= u'9';
    if (pos > 0) return digit;
    // Position 0 takes 1-9 or any letter but O, so neither "0" nor "O" can lead; later positions
    // take digits only.
    return (digit && c != u'0') || (c >= u'A' && c <= u'Z' && c != u'O');
}

// Only a single character is padded. An empty year stays empty, which acceptDin reports as a
// missing year.
std::u16string padYear(const std::u16string &year) { return year.size() == 1 ? u"0" + year : year; }

std::u16string checkCharacter(const std::u16string &facility, const std::u16string &year,
                              const std::u16string &serial) {
    const std::string text = toWire(facility + year + serial);
    // When nothing is entered, no check is computed over an empty text.
    if (text.empty()) return {};
    return std::u16string(1, char16_t(isoMod37_2(text, 13, 1)));
}

namespace {

std::u16string digits(int value, int width) {
    std::u16string s = fromWire(std::to_string(value));
    while (int(s.size()) < width) s.insert(s.begin(), u'0');
    return s;
}

}  // namespace

std::u16string dateCode(const DateChoice &d) {
    if (d.kind == DateKind::kNone) return {};
    const year_month_day ymd(d.date);
    const int y = int(ymd.year());
    // The year is cut to its last three digits and the day of the year is padded to three. 5
    // February 2024 at 14:05 gives "024" + "036" + "1405".
    std::u16string code = digits(y % 1000, 3) +
                          digits(calendarToJulianDay(int(unsigned(ymd.month())), int(unsigned(ymd.day())), y), 3);
    // time holds minutes since midnight, split into hours and minutes: 845 gives "14" and "05".
    if (d.kind == DateKind::kDateTime) code += digits(int(d.time.count() / 60), 2) + digits(int(d.time.count() % 60), 2);
    return code;
}

std::u16string dateText(const DateChoice &d) {
    if (d.kind == DateKind::kNone) return {};
    const year_month_day ymd(d.date);
    std::string text;
    intToDateStr(int(unsigned(ymd.month())), int(unsigned(ymd.day())), int(ymd.year()), &text);
    std::u16string out = fromWire(text);
    if (d.kind == DateKind::kDateTime)
        out += u" " + digits(int(d.time.count() / 60), 2) + u":" + digits(int(d.time.count() % 60), 2);
    return out;
}

DateFields collectionFields(LabelState &s) {
    // The fields are references into s, so the result must not outlive the state it was built
    // from.
    return {s.gCollTimeSet, s.gCollDateOnly, s.gCollDateCode, s.gCollDateText, s.gCollDate, s.gCollTime};
}

DateFields expirationFields(LabelState &s) {
    return {s.gExpTimeSet, s.gExpDateOnly, s.gExpDateCode, s.gExpDateText, s.gExpDate, s.gExpTime};
}

void writeDate(const DateChoice &d, const DateFields &f) {
    // A kDateOnly choice leaves the earlier stored time value untouched.
    f.timeSet = d.kind == DateKind::kDateTime;
    f.dateOnly = d.kind == DateKind::kDateOnly;
    if (d.kind == DateKind::kNone) return;
    f.date = d.date;
    if (d.kind == DateKind::kDateTime) f.time = d.time;
    f.code = dateCode(d);
    f.text = dateText(d);
}

DateChoice readDate(const DateFields &f) {
    // timeSet wins over dateOnly when both are set.
    const DateKind kind = f.timeSet ? DateKind::kDateTime : f.dateOnly ? DateKind::kDateOnly : DateKind::kNone;
    return {kind, f.date, f.time};
}

std::vector<std::u16string> nameLines(const std::u16string &name) {
    // The label's own rule of a line ("|" forces a break, a blank allows
    // one), at the pane's width.
    std::string rest = toWire(name), line;
    std::vector<std::u16string> lines;
    // An empty name skips wrapLine and gets the single empty line added below. Otherwise each call
    // yields one line, and its result decides whether to go on.
    bool more = !rest.empty();
    while (more) {
        more = wrapLine(&rest, &line, kPaneNameLine);
        lines.push_back(fromWire(line));
    }
    if (lines.empty()) lines.emplace_back();
    return lines;
}

std::u16string initialLabelsPane() {
    return u"Facility Identification Number:\nPrimary Name:\nCity State & Zip:\n\nLicense Holder Name:\n"
           u"Holder City State & Zip:\nRegistration Number:\nLicense Number:";
}

namespace {

// nameLines, holderLines: the lines each name takes (the captions stand
// beside their first).
std::u16string labelsPane(size_t nameLines, size_t holderLines) {
    std::u16string s = u"Facility Identification Number:\n\nFacility Name:\n";
    // Each extra line of a wrapped name adds a blank caption line, so the next caption stays level
    // with its value; a three-line name adds two.
    s += std::u16string(nameLines > 1 ? nameLines - 1 : 0, u'\n');
    s += u"City State & Zip:\n\nLicense Holder Name:\n";
    s += std::u16string(holderLines > 1 ? holderLines - 1 : 0, u'\n');
    return s + u"City State & Zip:\n\nRegistration Number:\nLicense Number:";
}

}  // namespace

std::u16string oneLineLabelsPane() { return labelsPane(1, 1); }

FacilityPanes facilityPanes(const TStringArray &row) {
    // Missing cells read as empty, so a short row still lays out.
    auto cell = [&](size_t i) { return i < row.size() ? row[i] : std::u16string(); };
    const std::vector<std::u16string> name = nameLines(cell(1)), holder = nameLines(cell(3));
    std::u16string v = cell(0) + u"\n\n";
    for (const std::u16string &line : name) v += line + u"\n";
    v += cell(2) + u"\n\n";
    for (const std::u16string &line : holder) v += line + u"\n";
    // The values follow the labels pane line for line, blanks included, so the two panes must
    // change together.
    v += cell(4) + u"\n\n" + cell(5) + u"\n" + cell(6);
    return {labelsPane(name.size(), holder.size()), v};
}

bool listEmpty(const TStringArray2D &list) { return list.empty() || list[0].empty() || list[0][0].empty(); }

// A first cell of "ERROR" marks a failed read.
bool listUsable(const TStringArray2D &list) { return !listEmpty(list) && list[0][0] != u"ERROR"; }

std::optional<TStringArray> findFacility(const TStringArray2D &list, const std::u16string &code) {
    if (!listUsable(list)) return std::nullopt;
    std::optional<TStringArray> found;
    // Scanning goes on after a match, so the last equal row wins; the comparison is exact and
    // case-sensitive.
    for (const TStringArray &row : list)
        if (!row.empty() && row[0] == code) found = row;
    return found;
}

std::optional<DinProblem> acceptDin(const DinEntry &e, const TStringArray2D &facilities, LabelState &s) {
    // The facility checks come first and the serial-dependent ones after. Nothing in s is touched
    // until every check has passed.
    if (e.facility.empty()) return DinProblem{DinField::kFacility, std::u16string(kIdentificationEmpty)};
    if (e.facility.size() < 5) return DinProblem{DinField::kFacility, std::u16string(kFacilityFiveDigits)};
    if (!findFacility(facilities, e.facility)) return DinProblem{DinField::kFacility, std::u16string(kFacilityMissing)};
    const std::u16string year = padYear(e.year);
    // Year and flags are checked only when a serial is entered. A single flag character is refused
    // with no message.
    if (!e.serial.empty()) {
        if (e.serial.size() < 6) return DinProblem{DinField::kSerial, std::u16string(kSerialSixDigits)};
        if (year.empty()) return DinProblem{DinField::kYear, std::u16string(kYearEmpty)};
        if (e.flags.size() == 1) return DinProblem{DinField::kFlags, {}};
    }
    s.gFacilityCode = e.facility;
    s.gInclCollFDALicNmbr = e.includeFda;
    if (e.serial.empty()) {
        // Without a serial every DIN part is cleared, while the facility, the FDA box and the
        // collection date are still written.
        s.gDIN.clear();
        s.gCollectionYear.clear();
        s.gSequenceNmbr.clear();
        s.gFlagCharacters.clear();
        s.gCheckDigit.clear();
    } else {
        s.gCollectionYear = year;
        s.gSequenceNmbr = e.serial;
        s.gFlagCharacters = e.flags;
        s.gCheckDigit = e.includeCheck ? checkCharacter(e.facility, year, e.serial) : std::u16string();
        // For facility "A1234", year "7" and serial "123456" the DIN is "A123407123456", followed
        // by the flags and, when chosen, the check character.
        s.gDIN = s.gFacilityCode + s.gCollectionYear + s.gSequenceNmbr + s.gFlagCharacters + s.gCheckDigit;
    }
    writeDate(e.date, collectionFields(s));
    return std::nullopt;
}

}  // namespace cv::client::din
