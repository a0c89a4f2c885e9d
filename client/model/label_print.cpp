/*
 * Turns the label being composed into the named fields of a print request and sends them, and
 * answers the printer panel's questions about ports, offsets and label counts. printLabel runs its
 * gates in a fixed order: a printer must be chosen, the type's data check from kTypes must pass,
 * and the required dates must be present. Then a SplitVolume guard adds the split volume to
 * gProductRec while printFields fills every field, asking each variable volume through askVolume.
 * kTypes ties each PrintType to its display name, its request verb and the groups and dates it
 * carries; specOf and printTypeNamed search it. The port and offset helpers treat a table that is
 * empty or headed by kError as giving nothing.
 */
#include "client/model/label_print.h"

#include <array>
#include <chrono>
#include <cstdio>

#include "client/link/list_requests.h"
#include "client/link/print_requests.h"
#include "client/link/session.h"
#include "common/check_char.h"

namespace cv::client {

namespace {

// A static empty string lets cell return a reference for a missing column; returning a temporary
// by reference would dangle.
const std::u16string kEmpty;

// A column past the end of a short row reads as empty instead of indexing out of range, so callers
// need not check row widths.
const std::u16string &cell(const TStringArray &row, size_t column) {
    return column < row.size() ? row[column] : kEmpty;
}

// Only the first row is inspected: no rows, an empty first row, an empty first cell or a first
// cell equal to kError all count as failed.
bool failedOrEmpty(const TStringArray2D &table) {
    return table.empty() || table[0].empty() || table[0][0].empty() || table[0][0] == kError;
}

bool contains(std::u16string_view text, std::u16string_view part) { return text.find(part) != text.npos; }

// Zero-pads to width, so 7 with width 2 gives "07", while width 1 pads nothing and 12 stays "12".
// Sixteen bytes hold any unsigned value.
std::u16string number(unsigned value, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*u", width, value);
    return fromWire(buf);
}

// A date set with its time of day (flag "T"), alone, or not at all (flag
// "F"): month "M", day "d", year "yyyy"; hour "hh" and minute "nn".
DateFields dateFields(bool timeSet, bool dateOnly, std::chrono::sys_days date, std::chrono::minutes time) {
    // Fields that are not filled stay empty strings; only timeFlag is always set.
    DateFields f;
    f.timeFlag = timeSet ? u"T" : u"F";
    // A date-only value fills month, day and year and leaves hour and minute empty.
    if (timeSet || dateOnly) {
        const std::chrono::year_month_day ymd{date};
        f.month = number(unsigned(ymd.month()), 1);
        f.day = number(unsigned(ymd.day()), 1);
        f.year = number(unsigned(int(ymd.year())), 4);
    }
    if (timeSet) {
        // time counts minutes, so 605 gives hour "10" and minute "05"; the % 24 folds a count past
        // one day back into 0 to 23.
        f.hour = number(unsigned(time.count() / 60 % 24), 2);
        f.minute = number(unsigned(time.count() % 60), 2);
    }
    return f;
}

// The six volume groups of a product record: code, prompt, low, high.
constexpr int kVolumeGroups = 6;
// Group g's code sits at 11 + 4g (11, 15, 19, 23, 27, 31), and its prompt sits in the column after
// it.
constexpr int kFirstVolumeColumn = 11;
constexpr int volumeCodeColumn(int group) { return kFirstVolumeColumn + 4 * group; }

// Creates the row when absent and pads a short one to kProductRecFields cells, so writers can
// index volume columns directly; this changes the label, which is why readers use the const
// overload.
TStringArray &productRow(LabelState &label) {
    if (label.gProductRec.empty()) label.gProductRec.assign(1, TStringArray(kProductRecFields));
    if (label.gProductRec[0].size() < size_t(kProductRecFields)) label.gProductRec[0].resize(kProductRecFields);
    return label.gProductRec[0];
}
// Gives a static blank row instead of creating one; a present but short row is returned as it is,
// so readers go through cell.
const TStringArray &productRow(const LabelState &label) {
    static const TStringArray empty(kProductRecFields);
    return label.gProductRec.empty() ? empty : label.gProductRec[0];
}

// ---- The ten types ----

// What a type needs before anything is sent.  kQuadrantsWithProduct: the
// 2-D full face, whose product section and symbol carry the product code,
// prints nothing without a product (the print server refuses its empty
// code), where the linear full faces print the quadrants they have.
enum class DataCheck { kNone, kProduct, kFacilityOrProduct, kAnyQuadrant, kQuadrantsWithProduct };

// One row per label type: what printLabel checks and what printFields adds for it.
struct TypeSpec {
    PrintType type;
    std::u16string_view name;
    std::u16string_view verb;
    bool product;           // carries the product group (volumes, split)
    bool codeWithFallback;  // ICCBBAProdCode falls back on the typed code
    DataCheck check;
    bool collection;        // carries the collection date
    bool expiration;        // carries the expiration date
};

// specOf searches by type, so the order of these entries does not matter.
const std::array<TypeSpec, 10> kTypes{{
    {PrintType::kABORh, u"ABO-Rh", u"PAB", false, false, DataCheck::kNone, false, false},
    {PrintType::kABORhDateTime, u"ABO-Rh / Date & Time", u"PAT", false, true, DataCheck::kNone, false, true},
    {PrintType::kDate, u"Date & Time", u"PDL", false, true, DataCheck::kNone, false, true},
    {PrintType::kFacility, u"Facility", u"PFC", false, false, DataCheck::kNone, false, false},
    {PrintType::kFacilityProd, u"Facility / Product", u"PFP", true, false, DataCheck::kFacilityOrProduct, true,
     false},
    {PrintType::kFullFace, u"Full Face", u"PFF", true, false, DataCheck::kAnyQuadrant, true, true},
    {PrintType::kFullFace2D, u"Full Face 2D", u"PF2", true, false, DataCheck::kQuadrantsWithProduct, true, true},
    {PrintType::kFullFace2DTrans, u"Full Face 2D Transition", u"PFT", true, false, DataCheck::kAnyQuadrant, true,
     true},
    {PrintType::kProduct, u"Product", u"PPR", true, false, DataCheck::kProduct, false, false},
    {PrintType::kProductDate, u"Product / Date & Time", u"PPD", true, false, DataCheck::kProduct, false, true},
}};

// A type that is not in the table falls back to the first entry, ABO-Rh.
const TypeSpec &specOf(PrintType type) {
    for (const TypeSpec &s : kTypes)
        if (s.type == type) return s;
    return kTypes[0];
}

// The check of a type's that the label fails, told as the operator is to
// hear it (an empty 2-D full face as empty); kNone when it passes.
DataCheck unmetCheck(DataCheck check, const LabelState &l) {
    // Returns the check that fails, kNone when the label passes; a 2-D full face is reported as
    // kAnyQuadrant or kProduct, never as itself.
    switch (check) {
    case DataCheck::kNone: return DataCheck::kNone;
    case DataCheck::kProduct: return l.gProductCode.empty() ? check : DataCheck::kNone;
    case DataCheck::kFacilityOrProduct:
        return l.gFacilityCode.empty() && l.gProductCode.empty() ? check : DataCheck::kNone;
    case DataCheck::kAnyQuadrant:
        return l.gFacilityCode.empty() && l.gProductCode.empty() && l.gABORhCode.empty() ? check : DataCheck::kNone;
    case DataCheck::kQuadrantsWithProduct:
        // Emptiness is tested first, so an empty 2-D label gets the "label is empty" message
        // rather than the "no product" one.
        if (const DataCheck empty = unmetCheck(DataCheck::kAnyQuadrant, l); empty != DataCheck::kNone) return empty;
        return unmetCheck(DataCheck::kProduct, l);
    }
    return DataCheck::kNone;
}

// Why a type's data check sent nothing, and what the operator does about it:
// a Print that prints nothing must never pass for one that printed, which
// shows nothing either.
std::u16string nothingToPrintMessage(DataCheck check) {
    // kNone and kQuadrantsWithProduct return an empty message; unmetCheck never produces the
    // latter.
    switch (check) {
    case DataCheck::kProduct:
        return u"Nothing was printed: the label has no product. Scan the product code or choose the product, then "
               u"print again.";
    case DataCheck::kFacilityOrProduct:
        return u"Nothing was printed: the label has neither a donation number nor a product. Scan or enter one of "
               u"them, then print again.";
    case DataCheck::kAnyQuadrant:
        return u"Nothing was printed: the label is empty (no donation number, blood group or product). Scan or "
               u"enter what it should carry, then print again.";
    case DataCheck::kNone:
    case DataCheck::kQuadrantsWithProduct: break;  // told as one of the above (unmetCheck)
    }
    return {};
}

using DateNames = std::array<std::string_view, 6>;
// The names follow the order of the value pointers in addDate: month, day, year, hour, minute,
// then the time flag.
constexpr DateNames kCollectionNames{"CollMonth", "CollDay", "CollYear", "CollHour", "CollMinute", "ERCollTimeFlag"};
constexpr DateNames kExpirationNames{"ExpMonth", "ExpDay", "ExpYear", "ExpHour", "ExpMinute", "ERExpTimeFlag"};

void addDate(NamedFields &f, const DateNames &names, const DateFields &d) {
    // Pointers avoid copying; the two arrays must stay in the same order or the values land under
    // the wrong names.
    const std::u16string *values[] = {&d.month, &d.day, &d.year, &d.hour, &d.minute, &d.timeFlag};
    for (size_t i = 0; i < names.size(); ++i) f.emplace_back(names[i], *values[i]);
}

// FAC1: the collection facility's row of the facility table.
void addCollectionFacility(NamedFields &f, const PrintInputs &in) {
    const LabelState &l = in.label;
    // Takes column c of the facility row matched on column 0 by gFacilityCode.
    auto col = [&](int c) { return lookUpValue(in.facilityRows, l.gFacilityCode, 0, c); };
    // Name, city-state-zip and registration number are always sent; the three license fields are
    // blank unless the license flag is set.
    const bool lic = l.gInclCollFDALicNmbr;
    f.insert(f.end(), {{"FacilityName1", col(1)},
                       {"FacCSZ1", col(2)},
                       {"RegNumber1", col(5)},
                       {"LicName1", lic ? col(3) : u""},
                       {"LicCSZ1", lic ? col(4) : u""},
                       {"LicNumber1", lic ? col(6) : u""}});
}

// FAC2: the processing facility's row.
void addProcessingFacility(NamedFields &f, const LabelState &l) {
    // The processing facility row is read straight from the label; cell blanks any column it
    // lacks.
    const TStringArray &row = l.gProcFacRow;
    const bool lic = l.gInclProcFDALicNmbr;
    f.insert(f.end(), {{"FacilityName2", cell(row, 1)},
                       {"FacCSZ2", cell(row, 2)},
                       {"RegNumber2", cell(row, 5)},
                       {"LicName2", lic ? cell(row, 3) : kEmpty},
                       {"LicCSZ2", lic ? cell(row, 4) : kEmpty},
                       {"LicNumber2", lic ? cell(row, 6) : kEmpty}});
}

void addBloodGroup(NamedFields &f, const PrintInputs &in) {
    const LabelState &l = in.label;
    // The blood type is column 11 of the ABO-Rh row matched on column 1; the donation code is
    // column 1 of the donation-type row matched on column 0.
    f.insert(f.end(), {{"BloodTypeCode", lookUpValue(in.session.gABORhGroups, l.gABORhCode, 1, 11)},
                       {"DonCode", lookUpValue(in.session.gDonationTypes, l.gDonationType, 0, 1)},
                       {"KellTestCode", l.gKellTestCode},
                       {"AntiCcCode", l.gAntiCcCode},
                       {"AntiEeCode", l.gAntiEeCode},
                       {"MiltTestCode", l.gMiltTestCode}});
}

// PROD: asks each variable volume of the product in group order; false at
// the first one left unanswered.
bool addProduct(NamedFields &f, PrintInputs &in) {
    LabelState &l = in.label;
    f.insert(f.end(), {{"ICCBBAProdCode", l.gProductCode},
                       {"DonTypeIntUseCode", l.gDonTypeIntUseCode},
                       {"UnitDivCode", unitDivCode(l)},
                       {"AffQuestCode", l.gAffQuestCode}});
    static constexpr std::array<std::string_view, 12> names{
        "UnknownCode1", "UnknownVal1", "UnknownCode2", "UnknownVal2", "UnknownCode3", "UnknownVal3",
        "UnknownCode4", "UnknownVal4", "UnknownCode5", "UnknownVal5", "UnknownCode6", "UnknownVal6"};
    for (int g = 0; g < kVolumeGroups; ++g) {
        // Copied by value, since the askVolume callback receives the label and may change
        // gProductRec while the code is still in use.
        const std::u16string code = productRow(l)[size_t(volumeCodeColumn(g))];
        std::u16string value;
        bool answered = true;
        if (!code.empty()) {
            // gUnknownVolumeField tells the callback which group it is answering.
            l.gUnknownVolumeField = volumeCodeColumn(g);
            // Without a callback every group counts as answered, and its value is whatever
            // gUnknownVolume already holds.
            answered = !in.askVolume || in.askVolume(l);
            value = l.gUnknownVolume;
        }
        // Cleared after each group so that one answer never carries over into the next group.
        l.gUnknownVolume.clear();
        // Stops before this group's pair is added; the caller drops the partly filled list.
        if (!answered) return false;
        // Groups without a code still send an empty code and value, so all twelve names are always
        // present.
        f.emplace_back(names[size_t(2 * g)], code);
        f.emplace_back(names[size_t(2 * g + 1)], value);
    }
    return true;
}

}  // namespace

// ---- Printers and offsets ----

TStringArray2D printersOfForm(const TStringArray2D &portList, std::u16string_view formCode) {
    if (failedOrEmpty(portList)) return {};
    TStringArray2D rows;
    for (const auto &row : portList)
        if (cell(row, kPortColFormCode) == formCode) rows.push_back(row);
    return rows;
}

TStringArray printerNames(const TStringArray2D &ports) {
    TStringArray names;
    for (const auto &row : ports) names.push_back(cell(row, kPortColDescription));
    return names;
}

TStringArray everyPrinterName(const TStringArray2D &portList) {
    return failedOrEmpty(portList) ? TStringArray{} : printerNames(portList);
}

std::u16string portOfPrinter(const TStringArray2D &ports, std::u16string_view description) {
    // An empty description returns "" before the list is searched.
    if (description.empty() || failedOrEmpty(ports)) return {};
    return lookUpValue(ports, description, kPortColDescription, kPortColNumber);
}

PortOffsets offsetsOfPort(const TStringArray2D &offsetList, std::u16string_view port) {
    if (port.empty() || failedOrEmpty(offsetList)) return {};
    // Walks backwards, so a port listed twice gives the offsets of its last row.
    for (auto it = offsetList.rbegin(); it != offsetList.rend(); ++it)
        if (cell(*it, 0) == port) return {cell(*it, 1), cell(*it, 2)};
    return {};
}

OffsetEdit firstBadOffset(std::u16string_view x, std::u16string_view y) {
    // X is checked first, so when both texts are bad, kX is reported.
    if (!checkDecimalRange(x)) return OffsetEdit::kX;
    if (!checkDecimalRange(y)) return OffsetEdit::kY;
    return OffsetEdit::kNone;
}

PortStruct offsetsRecord(std::u16string_view port, std::u16string_view x, std::u16string_view y) {
    PortStruct p;
    p.PortNmbr = std::u16string(port);
    // An empty offset goes out as "0", never as an empty field.
    p.XOffset = x.empty() ? u"0" : std::u16string(x);
    p.YOffset = y.empty() ? u"0" : std::u16string(y);
    return p;
}

// ---- Number of labels ----

LabelCount normaliseCount(std::u16string_view text) {
    // Zeros seen before the first other digit set a flag; any later zero is kept. "0012" gives
    // "12", "0000" gives no digits with the flag set and is refused, and "10000" keeps five digits
    // and is refused for its length.
    std::u16string digits;
    bool zeros = false;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') continue;
        if (digits.empty() && c == u'0') zeros = true;
        else digits += c;
    }
    // A refused count keeps the edit's text unchanged and leaves sent empty, which is what
    // refused() tests.
    if ((digits.empty() && zeros) || digits.size() > kCountDigits) return {std::u16string(text), {}};
    // Empty text with no zeros gives an empty edit and sends "1".
    return {digits, digits.empty() ? u"1" : digits};
}

std::u16string countRangeMessage(std::u16string_view caption) {
    return u"The " + std::u16string(caption) +
           u" must be from 1 to 9999. Type a number in that range, or leave it empty to print one.";
}

// ---- Field rules ----

std::u16string testCodeField(std::u16string_view testCode) {
    // A 20-character code has the check character computed over its last 18 characters and
    // appended, giving 21 characters. A shorter code loses its first two characters, and a code of
    // two or fewer characters gives "".
    if (testCode.size() == 20) {
        const std::string bytes = toWire(testCode.substr(2));
        // The check function returns a byte; it is widened as unsigned so that values above 127 do
        // not turn negative.
        return std::u16string(testCode) + char16_t(static_cast<unsigned char>(isoMod37_2(bytes, 18, 1)));
    }
    return testCode.size() > 2 ? std::u16string(testCode.substr(2)) : std::u16string();
}

DateFields collectionFields(const LabelState &l) {
    // A hidden collection date clears both flags, giving flag "F" and empty date and time fields.
    const bool shown = collectionDateShown(l);
    return dateFields(shown && l.gCollTimeSet, shown && l.gCollDateOnly, l.gCollDate, l.gCollTime);
}

DateFields expirationFields(const LabelState &l, bool usDateTimeFormat) {
    DateFields d = dateFields(l.gExpTimeSet, l.gExpDateOnly, l.gExpDate, l.gExpTime);
    // Only a date without a time gets 23:59; the flag stays "F" even though hour and minute are
    // filled.
    if (!l.gExpTimeSet && l.gExpDateOnly && usDateTimeFormat) {
        d.hour = u"23";
        d.minute = u"59";
    }
    return d;
}

std::u16string unitNumber(const LabelState &l) {
    // Without a sequence number the result is empty, even when the facility code and year are set.
    if (l.gSequenceNmbr.empty()) return {};
    return l.gFacilityCode + l.gCollectionYear + l.gSequenceNmbr + l.gFlagCharacters + l.gCheckDigit;
}

std::u16string unitDivCode(const LabelState &l) { return l.divUnit ? l.divided1 + l.divided2 : u"00"; }

// ---- Label types ----

std::optional<PrintType> printTypeNamed(std::u16string_view name) {
    for (const TypeSpec &s : kTypes)
        if (s.name == name) return s.type;
    return std::nullopt;
}

std::u16string_view verbOf(PrintType type) { return specOf(type).verb; }

std::u16string shownTestMessage(const LabelState &l) {
    // The operator's text wins whenever it is non-empty.
    return l.gTestMessage.empty() ? l.gProdTestMessage : l.gTestMessage;
}

MissingDates missingDatesFor(PrintType type, const LabelState &l) {
    // missingRequiredDates is narrowed to the dates this type carries, so a "Date & Time" label,
    // which carries only the expiration date, is not stopped by a missing collection date.
    const TypeSpec &spec = specOf(type);
    MissingDates missing = missingRequiredDates(l);
    missing.collection = missing.collection && spec.collection;
    missing.expiration = missing.expiration && spec.expiration;
    return missing;
}

std::u16string missingDatesMessage(const MissingDates &missing, std::u16string_view productCode) {
    // The wording depends on which flags are set; "them" is used only when both dates are missing.
    std::u16string dates = missing.collection && missing.expiration ? u"a Collection Date and an Expiration Date"
                           : missing.collection                    ? u"a Collection Date"
                                                                   : u"an Expiration Date";
    const bool both = missing.collection && missing.expiration;
    return u"Product " + std::u16string(productCode) + u" requires " + dates + u", which the label lacks. Enter " +
           (both ? u"them" : u"it") + u" before printing.";
}

bool splitApplies(const LabelState &l, PrintType type) {
    // A unit that is not divided, or whose first division character is "0", never gets a split
    // volume.
    if (!l.divUnit || l.divided1 == u"0") return false;
    const TStringArray &rec = productRow(l);
    // The component, modifier and added texts are columns 4, 3 and 8 of the product row.
    const std::u16string &component = cell(rec, 4), &modifier = cell(rec, 3), &added = cell(rec, 8);
    // "CRYO" is tested before "RED", so a component containing both follows the cryo rule: split
    // unless pooled.
    if (contains(component, u"CRYO")) return !contains(component, u"POOLED");
    if (contains(component, u"RED")) {
        for (std::u16string_view m : {u"APHERESIS", u"DEGLYCEROLIZED", u"FROZEN", u"REJUVENATED", u"WASHED"})
            if (contains(modifier, m)) return false;
        // A red-cell component with none of the excluded modifiers splits only on a Facility /
        // Product label or when its added text begins "From".
        return type == PrintType::kFacilityProd || added.starts_with(u"From");
    }
    // Any other component splits only when it is whole blood.
    return contains(component, u"WHOLE");
}

// Takes the first group with an empty code, writes the split code and prompt into it and remembers
// its column; when every group is in use, nothing changes.
SplitVolume::SplitVolume(LabelState &label, bool applies) : label_(label) {
    if (!applies) return;
    TStringArray &rec = productRow(label_);
    for (int g = 0; g < kVolumeGroups; ++g) {
        const size_t c = size_t(volumeCodeColumn(g));
        if (!rec[c].empty()) continue;
        rec[c] = kSplitVolumeCode;
        rec[c + 1] = kSplitVolumePrompt;
        column_ = int(c);
        return;
    }
}

SplitVolume::~SplitVolume() {
    // Volume columns start at 11, so column 0 can mean that no group was added and nothing is
    // cleared.
    if (column_ == 0) return;
    TStringArray &rec = productRow(label_);
    rec[size_t(column_)].clear();
    rec[size_t(column_) + 1].clear();
}

std::optional<NamedFields> printFields(PrintType type, PrintInputs &in) {
    const TypeSpec &spec = specOf(type);
    const LabelState &l = in.label;
    // Every type gets every common, facility, date and blood-group field; the verb's message table
    // decides which of them are sent.
    NamedFields f{{"PortNmbr", portOfPrinter(in.session.gPortList, in.printer)},
                  {"NmbrOfLbls", in.count.empty() ? u"1" : in.count},
                  {"UnitNumber", unitNumber(l)},
                  {"TestCode", testCodeField(l.gTestCode)},
                  {"TestMessage", shownTestMessage(l)},
                  {"ProcMessage", l.gProcMessage},
                  {"OthrRegStaticText", l.gOtherRegText},
                  {"QRCode", u""}};
    addCollectionFacility(f, in);
    addProcessingFacility(f, l);
    addDate(f, kCollectionNames, collectionFields(l));
    addDate(f, kExpirationNames, expirationFields(l, in.usDateTimeFormat));
    addBloodGroup(f, in);
    if (spec.product) {
        // A volume left unanswered returns nullopt, which printLabel reports as kCancelled.
        if (!addProduct(f, in)) return std::nullopt;
    } else {
        // Only ABO-Rh / Date & Time and Date & Time fall back on the typed code when no product is
        // chosen.
        f.emplace_back("ICCBBAProdCode",
                       spec.codeWithFallback && l.gProductCode.empty() ? l.gEnteredProductCode : l.gProductCode);
    }
    return f;
}

PrintOutcome printLabel(PrintType type, PrintInputs &in) {
    // The checks run in order, and each failure returns before anything is added to gProductRec or
    // sent.
    if (in.printer.empty()) return {PrintStatus::kNoPrinter, std::u16string(kNoPrinterMessage)};
    const TypeSpec &spec = specOf(type);
    if (const DataCheck unmet = unmetCheck(spec.check, in.label); unmet != DataCheck::kNone)
        return {PrintStatus::kNothingToPrint, nothingToPrintMessage(unmet)};
    if (const MissingDates missing = missingDatesFor(type, in.label); missing.any())
        return {PrintStatus::kMissingDate, missingDatesMessage(missing, in.label.gProductCode)};
    // Decided before any field is filled; undone on every way out.
    SplitVolume split(in.label, spec.product && splitApplies(in.label, type));
    // Runs with the split group already in place, so addProduct asks for it like any other volume;
    // the guard removes it on every return, including kCancelled.
    const std::optional<NamedFields> fields = printFields(type, in);
    if (!fields) return {PrintStatus::kCancelled, {}};
    // The fields go straight to the verb's table, which lays out what the
    // verb sends and passes over the rest.
    const RequestMessages messages = messagesFor(spec.verb);
    // An injected sender replaces sendPrintRequest; either way its reply becomes the result of
    // kSent.
    return {PrintStatus::kSent, in.send ? in.send(spec.verb, *fields, messages)
                                        : sendPrintRequest(spec.verb, *fields, messages)};
}

}  // namespace cv::client
