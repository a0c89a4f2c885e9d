/*
 * Computes, without widgets, what the label preview shows from a LabelState, the session's tables
 * and global settings: facility blocks and licence flags, the ABO/Rh eye-readable code and group
 * display, donor texts, product text runs for the linear and 2-D faces, quadrant IV texts, and
 * anchors for turned captions. Most functions take their tables as arguments and find rows with
 * findRow, where the key match ignores case and the last matching row wins. Texts are UTF-16, with
 * "|" marking a line break that becomes "\n" in text runs or "\r\n" in blocks. Only the facility,
 * DS12 and test-message readers reach the database, through GetTableRows.
 */
#include "client/model/label_preview_core.h"

#include <algorithm>

#include "client/link/list_requests.h"
#include "client/model/label_print.h"
#include "client/link/session.h"
#include "common/facility_lines.h"
#include "common/rca_test_text.h"
#include "common/zebra_font.h"
#include "platform/paths.h"

namespace cv::client {

namespace {

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
// ASCII letters and digits only; any other character counts as a separator in reverseMarks.
bool isLetterOrDigit(char16_t c) {
    return isDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool contains(std::u16string_view text, std::u16string_view part) {
    return text.find(part) != std::u16string_view::npos;
}
// substr clamps, so a text shorter than the prefix compares unequal.
bool startsWith(std::u16string_view text, std::u16string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
// A column past the row's end reads as empty, so short rows never fault.
std::u16string cell(const TStringArray &row, size_t i) { return i < row.size() ? row[i] : std::u16string(); }
// Drops every code unit at or below a space (control characters included) from both ends.
std::u16string trimmed(std::u16string_view t) {
    size_t b = 0, e = t.size();
    while (b < e && t[b] <= u' ') ++b;
    while (e > b && t[e - 1] <= u' ') --e;
    return std::u16string(t.substr(b, e - b));
}
std::u16string decimal(int v) {
    std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
}
// The parts of a text between its "|".
std::vector<std::u16string> splitOnBars(std::u16string_view text) {
    // Starts with one empty part, so an empty text gives one empty part and "a||b" gives "a", ""
    // and "b".
    std::vector<std::u16string> parts(1);
    for (char16_t c : text) {
        if (c == u'|')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}
// Each "?" becomes a blank of four underscores.
std::u16string questionMarksAsBlanks(std::u16string_view t) { return ReplaceStr(t, u"?", u"____"); }

// The current product record (one row of empty texts when there is none).
const TStringArray &product(const LabelState &s) {
    // A static row of kProductRecFields empty cells, so callers can index any product column
    // without checks; only the first product record is ever used.
    static const TStringArray empty(kProductRecFields);
    return s.gProductRec.empty() ? empty : s.gProductRec[0];
}

std::u16string joinLines(const std::vector<std::u16string> &lines) {
    std::u16string out;
    // CRLF goes between lines, none after the last.
    for (size_t i = 0; i < lines.size(); ++i) out += (i ? u"\r\n" : u"") + lines[i];
    return out;
}

}  // namespace

std::u16string withLineBreaks(std::u16string_view text) { return ReplaceStr(text, u"|", u"\r\n"); }

std::optional<TStringArray> facilityRow(const TStringArray2D &rows, std::u16string_view code) {
    if (code.empty()) return std::nullopt;
    const TStringArray *row = findRow(rows, kFacCode, code);
    // A failed read puts an error row first; it names no facility.
    if (!row || (row == &rows.front() && cell(*row, 0) == u"ERROR")) return std::nullopt;
    return *row;
}

void updateLicenceFlag(bool &flag, const TStringArray2D &licenseRows, std::u16string_view facility,
                       std::u16string_view product) {
    // With no facility code the flag keeps its old value; with one it is recomputed, starting from
    // false.
    if (facility.empty()) return;
    flag = false;
    // A label without a product claims no licence: the flag goes with the
    // product that set it (also one a refusal removed).
    if (product.empty()) return;
    const std::u16string f = upperCase(facility), p = upperCase(product);
    // Facility in column 0 and product in column 1 are matched ignoring case; any matching row
    // sets the flag.
    for (const auto &row : licenseRows)
        if (upperCase(cell(row, 0)) == f && upperCase(cell(row, 1)) == p) flag = true;
}

std::vector<std::u16string> facilityLinesOf(const TStringArray &row, bool licensed, int lineLength,
                                            FacilityBlockKind kind) {
    // The fields as the print request sends them: the licensee's only
    // when the licence prints.
    auto field = [&row](FacilityColumn c) { return toWire(cell(row, c)); };
    FacilityFields f;
    if (licensed) {
        f.licensee = field(kFacLicenseeName);
        f.licenseePlace = field(kFacLicenseeCityStateZip);
        f.licence = field(kFacLicense);
    }
    f.name = field(kFacName);
    f.place = field(kFacCityStateZip);
    f.registration = field(kFacRegistration);
    // The registration and licence numbers print unless the global "not print" settings are on.
    const FacilityNumbers numbers{gFDAComplianceAuthority, !gNotRegNmbrPrint, !gNotLicNmbrPrint};
    std::vector<std::u16string> lines;
    for (const FacilityLine &line : facilityLines(f, lineLength, numbers, kind)) lines.push_back(fromWire(line.text));
    return lines;
}

FacilityBlock facilityBlock(const TStringArray &row, bool licensed, bool leadingBlank, int lineLength) {
    const std::vector<std::u16string> lines =
        facilityLinesOf(row, licensed, lineLength, FacilityBlockKind::kCollection);
    std::u16string block = joinLines(lines);
    const int n = static_cast<int>(lines.size());
    // Only a block of fewer than seven lines gets a leading blank line, and the returned count
    // excludes it; e.g. five lines give a block starting with CRLF and n of 5.
    if (leadingBlank && n < 7) block = u"\r\n" + block;
    return {block, n};
}

FacilityLookUp lookUpFacility(std::u16string_view code, const std::function<TStringArray2D()> &readRows,
                              const std::function<bool()> &ask) {
    FacilityLookUp out;
    // The table is read once before the loop. Each true answer from ask reads it again and
    // retries; false returns the rows with no row set. A facility counts as found only when its
    // name is not empty.
    out.rows = readRows();
    for (;;) {
        std::optional<TStringArray> row = facilityRow(out.rows, code);
        if (row && !cell(*row, kFacName).empty()) {
            out.row = *row;
            return out;
        }
        if (!ask()) return out;
        out.rows = readRows();
    }
}

TStringArray2D readFacilityRows() { return GetTableRows(u"Facility", {u"CollFacWrldCode"}, {u"00000"}, {0}); }

std::u16string statementText(std::u16string_view text, int n) {
    // For n of 8, a text with fewer than six carriage returns gets a leading CRLF; e.g. one with
    // four gains a fifth.
    if (n == 8 && countChar(text, u'\r') < 6) return u"\r\n" + std::u16string(text);
    return std::u16string(text);
}

// ---- blood group -------------------------------------------------------

int donationOffset(std::u16string_view text) {
    // Accepts one or two characters: a digit, two digits, or "-" and a digit; e.g. "3" gives 3,
    // "-2" gives -2 and "12" gives 12, while "-", "1a" and "123" give 0.
    if (text.empty() || text.size() > 2) return 0;
    bool negative = text[0] == u'-';
    if (negative) text.remove_prefix(1);
    if (text.empty()) return 0;
    int v = 0;
    for (char16_t c : text) {
        if (!isDigit(c)) return 0;
        v = v * 10 + (c - u'0');
    }
    return negative ? -v : v;
}

std::u16string phenotypeChar(const LabelState &s, const TStringArray2D &antiKCE) {
    std::u16string r = u"0";
    // A code counts as set when it sorts after "0" in UTF-16 order (e.g. "1", "A" or "00"); empty
    // and "0" do not.
    if (s.gKellTestCode > u"0" || s.gAntiCcCode > u"0" || s.gAntiEeCode > u"0") {
        const TStringArray *match = nullptr;
        int count = 0;
        for (const auto &row : antiKCE)
            if (upperCase(cell(row, 1)) == upperCase(s.gKellTestCode) &&
                upperCase(cell(row, 2)) == upperCase(s.gAntiCcCode) &&
                upperCase(cell(row, 3)) == upperCase(s.gAntiEeCode)) {
                match = &row;
                ++count;
            }
        // Only a single matching row gives its character from column 0; no match, or several,
        // keeps "0".
        if (count == 1) r = cell(*match, 0);
    }
    // A Milt code of "1" or "2" overrides the Kell/C/E result with "U" or "V"; any other set value
    // keeps it.
    if (s.gMiltTestCode > u"0") {
        if (s.gMiltTestCode == u"1") r = u"U";
        if (s.gMiltTestCode == u"2") r = u"V";
    }
    return r;
}

std::u16string aboEyeReadable(std::u16string_view code, std::u16string_view letterCode,
                              std::u16string_view offsetFlag, int offset, std::u16string_view phenotype) {
    std::u16string e(code);
    // The letter code replaces the group code only when a donation offset applies.
    if (!letterCode.empty() && offset != 0) e = letterCode;
    const std::u16string tail = std::u16string(phenotype) + u"0";
    // Without the "T" flag the code prints as it is, followed by the phenotype character and "0".
    if (offsetFlag != u"T") return e + tail;
    // With two leading digits, the first of them non-zero, the whole two-digit value is offset:
    // "51" with offset 2 gives "53". Otherwise only the second digit is offset: "05" gives "07"
    // and "A4" gives "A6".
    if (e.size() >= 2 && isDigit(e[1])) {
        if (isDigit(e[0]) && e[0] != u'0') {
            int value = (e[0] - u'0') * 10 + (e[1] - u'0');
            return decimal(value + offset) + tail;
        }
        return e.substr(0, 1) + decimal((e[1] - u'0') + offset) + tail;
    }
    // A shorter or non-numeric code is padded with "0" to two characters and gets no offset.
    return padString(e, 2, u'0', true) + tail;
}

namespace {

// The library's blood type of a group row (column 11); anything but a
// number reads as none (1000).
int printerCode(const TStringArray &groupRow) {
    int code = 0;
    // Empty gives 0, "12" gives 12, and any non-digit, as in "A1", gives 1000.
    for (char16_t c : cell(groupRow, 11)) code = isDigit(c) && code < 1000 ? code * 10 + (c - u'0') : 1000;
    return code;
}

}  // namespace

std::u16string aboEyeReadableFor(const LabelState &s, const SessionData &session) {
    // The group is found by the label's ABO/Rh code in column 1; no group gives an empty code.
    const TStringArray *group = findRow(session.gABORhGroups, 1, s.gABORhCode);
    if (!group) return {};
    const TStringArray *type = findRow(session.gDonationTypes, 0, s.gDonationType);
    // The offset comes from the donation type's column 2; no type gives 0.
    int offset = type ? donationOffset(cell(*type, 2)) : 0;
    // The library's blood types 1 to 24 carry the typing results; pooled
    // groups and special messages print a fixed code, and the FDA's wording
    // prints none.
    const int bloodType = printerCode(*group);
    const bool typed = !gFDAComplianceAuthority && bloodType >= 1 && bloodType <= 24;
    return aboEyeReadable(s.gABORhCode, cell(*group, 10), cell(*group, 3), offset,
                          typed ? phenotypeChar(s, session.gAntiKCE) : u"0");
}

RhBand rhBand(std::u16string_view rhText, bool altEnabled, std::u16string_view altNeg, std::u16string_view altPos) {
    std::u16string t(rhText);
    if (altEnabled) {
        // The alternative wording replaces only these two exact texts and keeps their sign.
        if (t == u"-Rh NEGATIVE") t = u"-" + std::u16string(altNeg);
        if (t == u"+Rh POSITIVE") t = u"+" + std::u16string(altPos);
    }
    RhBand band;
    if (t.empty()) return band;
    band.visible = true;
    // The first character is the sign: anything but "+" draws the band reversed, and the rest is
    // its text; e.g. "-Rh NEGATIVE" gives an inverse band reading "Rh NEGATIVE".
    band.inverse = t[0] != u'+';
    band.text = t.substr(1);
    return band;
}

GroupLetters groupLetters(const TStringArray &groupRow, GroupFace face) {
    // The formatters' character sizes (~CH, ~CW in mm) as the Zebra
    // translator writes them: height CH x 1.3 x 12 dots, width CW x 19.1
    // dots, each cut to a whole dot.  Linear face, then 2-D face.
    struct Rh {
        int height, width, band, left, bandWidth;
    };
    struct Letters {
        int height;
        double charWidth;  // mm
        int top, step, rhTop;
        Rh rh;
    };
    // The Rh line 1 mm below its band's top: on the linear face CH4 CW4 in a
    // reversed block of 48.2 by 6 mm from 1 mm where it is RhD negative; on
    // the 2-D face CH3 CW3 in one of 38 by 5 mm from 6.3 mm, but CH4 CW4 in
    // 38 by 6 mm under "POOLED ABO".
    constexpr Rh kLinearRh{62, 76, 72, 12, 578}, kSmallRh{46, 57, 60, 76, 456}, kLargeRh{62, 76, 72, 76, 456};
    // The transition face takes the linear face's sizes.
    const bool linear = face != GroupFace::k2D;
    const int code = printerCode(groupRow);
    Letters l{};
    if (code >= 1 && code <= 12)  // CH18 CW15 at 12.5 mm; CH15 CW14 at 1.5 mm
        l = linear ? Letters{280, 15, 150, 0, 408, kLinearRh} : Letters{234, 14, 18, 0, 228, kSmallRh};
    else if (code >= 83 && code <= 86)  // CH20 CW20 at 18 mm; CH15 CW15 at 1.5 mm
        l = linear ? Letters{312, 20, 216, 0, 492, kLinearRh} : Letters{234, 15, 18, 0, 216, kSmallRh};
    else if (code >= 87 && code <= 90)  // CH7 CW5 at 22 mm; at 1.5 mm
        l = linear ? Letters{109, 5, 264, 0, 492, kLinearRh} : Letters{109, 5, 18, 0, 162, kLargeRh};
    else if (code == 94)  // CH3.0 CW2.2 under the biohazard symbol
        l = linear ? Letters{46, 2.2, 528, 66, 0, {}} : Letters{46, 2.2, 222, 66, 0, {}};
    else if (code >= 93 && code <= 99)  // CH3.0 CW2.2 from 25 mm; from 1.5 mm, 5.5 mm apart
        l = linear ? Letters{46, 2.2, 300, 66, 0, {}} : Letters{46, 2.2, 18, 66, 0, {}};
    else
        return {};
    // The centred block of the letters, from the group area's left: the
    // group of 1 to 12 from 0.1 mm, every other text from 1 mm, 50 mm wide;
    // on the transition face a pooled group from 9 mm, 40 mm wide, right
    // of the DataMatrix symbol.
    int blockLeft = code <= 12 ? 1 : 12;
    double blockWidth = 50;
    if (face == GroupFace::kTransition && code >= 83 && code <= 90) {
        blockLeft = 108;
        blockWidth = 40;
    }
    GroupLetters out;
    double charWidth = l.charWidth;
    // Column 6 holds the group text; each non-empty part between "|" becomes a printed line.
    for (const std::u16string &line : splitOnBars(cell(groupRow, 6))) {
        if (line.empty()) continue;
        const std::string text = toWire(line);
        // A line wider than its block is fitted to it, and the width stays
        // for the lines that follow, as the translator does.
        if (zebraTextWidth(charWidth, text) > blockWidth) charWidth = zebraFitCharWidth(blockWidth, charWidth, text);
        const int widthDots = static_cast<int>(charWidth * kZebraCharDotsPerMm);
        // The left margin is half the block width that is left over, in label dots, and never
        // negative.
        const double room = (blockWidth - zebraTextWidth(charWidth, text)) / 2 * kZebraLabelDotsPerMm;
        out.lines.push_back(line);
        out.lineDots.push_back(static_cast<int>(zebraTextDots(widthDots, text)));
        out.lineLeftDots.push_back(blockLeft + std::max(0, static_cast<int>(room)));
        // widthDots ends as the last line's width, after any narrowing.
        out.widthDots = widthDots;
    }
    // A group with no printed line gives empty letters, which printedLetters takes as nothing to
    // print.
    if (out.lines.empty()) return {};
    out.heightDots = l.height;
    out.reversed = (code <= 7 && code % 2 == 1) || code == 88;
    out.topDots = l.top;
    out.lineStepDots = l.step;
    out.rhTopDots = l.rhTop;
    out.rhHeightDots = l.rh.height;
    out.rhWidthDots = l.rh.width;
    out.rhBandDots = l.rh.band;
    out.rhLeftDots = l.rh.left;
    out.rhBandWidthDots = l.rh.bandWidth;
    return out;
}

namespace {

// The letters the label prints in place of the kind's picture and group
// text; keep: the memo of the intended-use text that stays beside them.
void printedLetters(GroupDisplay &d, const TStringArray &groupRow, GroupFace face, int keep) {
    GroupLetters letters = groupLetters(groupRow, face);
    // Empty letters leave the display as groupDisplay built it.
    if (letters.lines.empty()) return;
    d.letters = std::move(letters);
    d.picture = d.pooled = false;
    d.pictureName.clear();
    // A keep of -1 clears all four memos.
    for (int i = 0; i < 4; ++i)
        if (i != keep) d.memo[i] = {};
}

}  // namespace

GroupDisplay groupDisplay(const TStringArray &groupRow, const TStringArray *donationRow, GroupFace face) {
    GroupDisplay d;
    const std::u16string kind = cell(groupRow, 2), flag = cell(groupRow, 3);
    const std::u16string useKind = donationRow ? cell(*donationRow, 6) : std::u16string();
    const std::u16string useText = donationRow ? cell(*donationRow, 3) : std::u16string();
    auto groupText = [&] {
        int size = 0;
        // Column 9's digits give the size and other characters are skipped; e.g. "10" gives 10
        // bold, "7" gives 7 not bold, and "" or "0" gives 12 bold.
        for (char16_t c : cell(groupRow, 9)) size = isDigit(c) && size < 1000 ? size * 10 + (c - u'0') : size;
        return GroupText{cell(groupRow, 8), size > 0 ? size : 12, size != 7};
    };
    d.listed = true;
    // An intended-use kind from the donation row's column 6 decides the display unless the group's
    // flag is "F". This branch returns before the group-kind cases, and only "A2" prints letters.
    if (flag != u"F" && !useKind.empty()) {
        if (useKind == u"A" || useKind == u"A1") {
            d.memo[1] = groupText();
            d.memo[2] = {useText, 12, false};
            d.biohazard = useKind == u"A1";
        } else if (useKind == u"A2") {
            d.picture = d.rhBand = true;
            d.pictureName = cell(groupRow, 4);
            d.memo[3] = {useText, 12, false};
            printedLetters(d, groupRow, face, 3);
        } else if (useKind == u"A3") {
            d.memo[1] = groupText();
            d.memo[0] = {useText, 10, false};
        } else {
            // An unknown use kind leaves the group out of the list.
            d.listed = false;
        }
        return d;
    }
    // Column 2 holds the group's kind; column 4 names its picture and column 5 its pooled picture.
    if (kind == u"1") {
        d.picture = d.rhBand = true;
        d.pictureName = cell(groupRow, 4);
    } else if (kind == u"2") {
        d.memo[0] = {cell(groupRow, 6), 14, false};
        d.rhBand = true;
    } else if (kind == u"3") {
        d.pooled = d.rhBand = true;
        d.pictureName = cell(groupRow, 5);
    } else if (kind == u"4") {
        d.memo[0] = {cell(groupRow, 6), 13, true};
    } else if (kind == u"5") {
        d.biohazard = true;
        d.memo[2] = {cell(groupRow, 6), 12, false};
    } else {
        d.listed = false;
        return d;
    }
    // Every listed kind can have its picture and memos replaced by printed letters, keeping no
    // memo.
    printedLetters(d, groupRow, face, -1);
    return d;
}

const TStringArray *findRow(const TStringArray2D &table, int column, std::u16string_view key) {
    // Every row is compared, so with duplicate keys the last match is returned.
    const TStringArray *found = nullptr;
    const std::u16string k = upperCase(key);
    for (const auto &row : table)
        if (upperCase(cell(row, static_cast<size_t>(column))) == k) found = &row;
    return found;
}

std::optional<std::string> groupPicturePath(std::u16string_view clientDir, std::u16string_view folder,
                                            std::u16string_view name) {
    // A name that is empty, "." or "..", or that holds a slash or backslash is refused; only a
    // plain file name is joined to folder.
    if (name.empty() || name == u"." || name == u".." || contains(name, u"/") || contains(name, u"\\"))
        return std::nullopt;
    return resolvePath(toWire(clientDir), toWire(std::u16string(folder) + u"/" + std::u16string(name)));
}

void donorTypeFromProduct(LabelState &s, const TStringArray2D &donationTypes, bool autologousRule) {
    // With no intended-use code, every field keeps its value.
    if (s.gDonTypeIntUseCode.empty()) return;
    s.gABOOffset.clear();
    // Reverse lookup: the donation type (column 0) whose intended-use code (column 1) matches.
    s.gProdDonationType = lookUpValueCase(donationTypes, s.gDonTypeIntUseCode, 1, 0, true);
    const TStringArray *row = findRow(donationTypes, 0, s.gProdDonationType);
    s.gDonorTypeText = row ? cell(*row, 5) : std::u16string();
    // "AUTOLOGOUS DONOR" replaces column 5's text only with autologousRule, the global
    // gAutologousDonor and column 4 reading "AUTOLOGOUS".
    if (autologousRule && row && gAutologousDonor && cell(*row, 4) == u"AUTOLOGOUS")
        s.gDonorTypeText = u"AUTOLOGOUS DONOR";
}

void donorTypeFromGroup(LabelState &s, const TStringArray2D &donationTypes) {
    // The same as the product case, keyed by the group's donation type and without the rule
    // switch.
    const TStringArray *row = findRow(donationTypes, 0, s.gDonationType);
    s.gDonorTypeText = row ? cell(*row, 5) : std::u16string();
    if (row && gAutologousDonor && cell(*row, 4) == u"AUTOLOGOUS") s.gDonorTypeText = u"AUTOLOGOUS DONOR";
}

std::u16string printedDonorText(const LabelState &s, const TStringArray2D &donationTypes) {
    // The type whose character is code (the last such row); the group's is
    // the character its request sends, the product's its type of donation.
    auto typeOf = [&](std::u16string_view code) -> const TStringArray * {
        if (code.empty()) return nullptr;
        const TStringArray *found = nullptr;
        for (const auto &row : donationTypes)
            if (cell(row, 1) == code) found = &row;
        return found;
    };
    const TStringArray *groupRow = findRow(donationTypes, 0, s.gDonationType);
    // The group's row is mapped to its character, then to the last row with that character.
    const TStringArray *group = typeOf(groupRow ? cell(*groupRow, 1) : std::u16string());
    // "!" in the intended-use code reads as "V", as in productEyeReadable.
    const TStringArray *product = typeOf(ReplaceStr(s.gDonTypeIntUseCode, u"!", u"V"));
    auto autologous = [](const TStringArray *row) { return row && cell(*row, 4) == u"AUTOLOGOUS"; };
    auto paid = [](const TStringArray *row) { return row && contains(upperCase(cell(*row, 5)), u"PAID"); };
    // Autologous comes before paid, then the product's own text before the group's; with none of
    // them the donor is a volunteer.
    if (autologous(group) || autologous(product))
        return gAutologousDonor ? u"AUTOLOGOUS DONOR" : u"VOLUNTEER DONOR";
    if (paid(group) || paid(product)) return u"PAID DONOR";
    for (const TStringArray *row : {product, group})
        if (row && !cell(*row, 5).empty()) return cell(*row, 5);
    return u"VOLUNTEER DONOR";
}

std::u16string donationShortText(const LabelState &s, const TStringArray2D &donationTypes) {
    if (!gFDAComplianceAuthority) return {};
    // The product's donation type is preferred to the group's.
    const std::u16string &type = s.gProdDonationType.empty() ? s.gDonationType : s.gProdDonationType;
    return type.empty() ? std::u16string() : lookUpValue(donationTypes, type, 0, 4);
}

// A non-blank column 7 of the product record marks a caution statement.
bool cautionCoded(const LabelState &s) { return !s.gProductCode.empty() && !trimmed(cell(product(s), 7)).empty(); }

void resolveIntendedUse(LabelState &s, bool resolveOnProduct, bool promptDonationType) {
    if (resolveOnProduct && !promptDonationType && !s.gProdDonationType.empty()) s.gDonationType = s.gProdDonationType;
}

// ---- product -----------------------------------------------------------

bool dividedUnit(const LabelState &s) { return s.divUnit && s.divided1 != u"0"; }

std::u16string productEyeReadable(const LabelState &s) {
    std::u16string use = ReplaceStr(s.gDonTypeIntUseCode, u"!", u"V");
    // An undivided unit ends in "00"; e.g. product "P123", use "V" and division "A" and "0" give
    // "P123VA0".
    std::u16string division = s.divUnit ? s.divided1 + s.divided2 : u"00";
    return s.gProductCode + use + division;
}

void updateIntendedUseCode(LabelState &s, const TStringArray2D &donationTypes) {
    const std::u16string &type = s.gProdDonationType.empty() ? s.gDonationType : s.gProdDonationType;
    // The intended-use code is column 1 of the type's row, with the product's type preferred.
    s.gDonTypeIntUseCode = lookUpValue(donationTypes, type, 0, 1);
}

namespace {

void add(TextRuns &runs, std::u16string_view text, int size, bool bold) {
    // Each "|" becomes "\n"; runs added here are never reversed.
    runs.push_back({ReplaceStr(text, u"|", u"\n"), size, bold, false});
}

// Modifier and component class: the first product lines of both previews.
void addModifierAndClass(TextRuns &runs, const TStringArray &rec) {
    const std::u16string modifier = trimmed(cell(rec, 3)), cls = cell(rec, 4);
    // With an empty modifier only the class prints. A modifier ending in "+" shares a line with
    // the class's first word (up to a space or "|"), and the rest of the class goes on the next
    // line. Any other modifier, untrimmed, takes its own line above the class.
    if (modifier.empty()) {
        add(runs, cls, 10, true);
    } else if (modifier.back() == u'+') {
        add(runs, trimmed(modifier.substr(0, modifier.size() - 1)) + u" ", 9, true);
        size_t cut = cls.find_first_of(u" |");
        add(runs, cls.substr(0, cut), 10, true);
        add(runs, u"\n", 10, true);
        if (cut != std::u16string::npos) add(runs, cls.substr(cut + 1), 10, true);
    } else {
        add(runs, cell(rec, 3) + u"\n", 9, true);
        add(runs, cls, 10, true);
    }
}

// The volume line of a divided unit and the additional text it changes.
std::u16string dividedVolume(const TStringArray &rec, std::u16string &text) {
    const std::u16string cls = upperCase(cell(rec, 4)), modifier = upperCase(cell(rec, 3));
    const bool cryo = contains(cls, u"CRYO"), red = contains(cls, u"RED");
    // Cryo gives a blank volume unless pooled and leaves the text as it is.
    if (cryo) return contains(cls, u"POOLED") ? u"" : u"____mL";
    bool from = startsWith(text, u"From");
    if (red) {
        // Red cells with any of these modifiers get no volume line.
        for (const char16_t *m : {u"APHERESIS", u"DEGLYCEROLIZED", u"FROZEN", u"REJUVENATED", u"WASHED"})
            if (contains(modifier, m)) return {};
        // Other red cells get one only when the text starts "From", which then begins with "f";
        // e.g. "From donor" becomes "____mL|from donor" in the caller.
        if (!from) return {};
        text[0] = u'f';
        return u"____mL";
    }
    // Whole blood without "From" gets "____mL from" as its own line.
    if (!contains(cls, u"WHOLE")) return {};
    if (from) {
        text[0] = u'f';
        return u"____mL";
    }
    return u"____mL from";
}

int lineCount(const TextRuns &runs) {
    // Starts at one line and adds one for each "\n" in any run.
    int n = 1;
    for (const auto &r : runs) n += countChar(r.text, u'\n');
    return n;
}

}  // namespace

TextRuns productRuns(const LabelState &s, bool fdaAuthority) {
    const TStringArray &rec = product(s);
    TextRuns runs;
    addModifierAndClass(runs, rec);
    if (!cell(rec, 5).empty()) add(runs, u"\n" + cell(rec, 5), 7, false);
    const bool statement = !cell(rec, 7).empty();
    if (statement) add(runs, u"\n" + s.gStmtText, 9, true);
    const bool divided = dividedUnit(s);
    // "DIVIDED" and the column 6 line are bold only when a statement printed.
    if (divided) add(runs, u"\nDIVIDED", 7, statement);
    add(runs, u"\n" + cell(rec, 6), 7, statement);
    add(runs, u"\n\n", 4, false);
    std::u16string text = questionMarksAsBlanks(cell(rec, 8));
    if (divided && !text.empty()) {
        std::u16string volume = dividedVolume(rec, text);
        if (!volume.empty()) text = volume + u"|" + text;
    }
    // When the lines so far plus the text's breaks come to more than twelve, double breaks are
    // halved; e.g. ten lines and three "|" make 13, so "||" becomes "|".
    if (lineCount(runs) + countChar(text, u'|') > 12) text = ReplaceStr(text, u"||", u"|");
    add(runs, text, 7, true);
    if (divided) add(runs, u"\nPart " + s.divided1 + s.divided2, 7, true);
    // A "T" use code under the FDA wording adds the diagnosis line and a blank of 31 underscores.
    if (fdaAuthority && s.gDonTypeIntUseCode == u"T")
        add(runs, u"\nCollected from a patient diagnosed with:\n" + std::u16string(31, u'_'), 7, true);
    return runs;
}

TextRuns productRuns2D(const LabelState &s, std::u16string_view shortText) {
    const TStringArray &rec = product(s);
    TextRuns runs;
    // The 2-D face heads the runs with the product's eye-readable code and any short donation
    // text.
    std::u16string head = u"Product: " + productEyeReadable(s);
    if (!shortText.empty()) head += u" " + std::u16string(shortText);
    add(runs, head + u"\n", 9, true);
    addModifierAndClass(runs, rec);
    if (!cell(rec, 5).empty()) add(runs, u"\n" + cell(rec, 5), 7, false);
    if (!cell(rec, 7).empty()) add(runs, u"\n" + s.gStmtText, 9, true);
    if (dividedUnit(s)) add(runs, u"\nDIVIDED", 7, true);
    add(runs, u"\n" + cell(rec, 6), 7, false);
    add(runs, u"\n\n", 4, false);
    return runs;
}

// Unlike productRuns, the part number and diagnosis line are joined with "|", and the twelve-line
// limit does not apply.
std::u16string additionalText2D(const LabelState &s, bool fdaAuthority) {
    const TStringArray &rec = product(s);
    std::u16string t = questionMarksAsBlanks(cell(rec, 8));
    if (dividedUnit(s)) {
        std::u16string volume = dividedVolume(rec, t);
        if (!volume.empty()) t = volume + u"|" + t;
        t += u"|Part " + s.divided1 + s.divided2;
    }
    if (fdaAuthority && s.gDonTypeIntUseCode == u"T")
        t += u"|Collected from a patient diagnosed with:|" + std::u16string(31, u'_');
    return t;
}

Volume2D splitVolume2D(std::u16string_view text) {
    size_t ml = text.find(u"mL");
    // The volume is split off when "mL" stands within the first seven characters, or when the text
    // starts with "Approx" and holds "mL".
    const bool volumeFirst = (ml != std::u16string_view::npos && ml < 7) || startsWith(text, u"Approx");
    if (!volumeFirst || ml == std::u16string_view::npos) return {{}, std::u16string(text)};
    Volume2D v;
    // The volume runs through "mL", and the rest skips the one character after it; e.g.
    // "____mL|from donor" gives "____mL" and "from donor".
    v.volume = text.substr(0, ml + 2);
    v.rest = text.substr(std::min(text.size(), ml + 3));
    // The rest's first letter, if ASCII lowercase, is capitalised, giving "From donor" in that
    // example.
    if (!v.rest.empty() && v.rest[0] >= u'a' && v.rest[0] <= u'z') v.rest[0] = static_cast<char16_t>(v.rest[0] - 32);
    // A "|" within the rest's first twelve characters becomes a space.
    if (size_t bar = v.rest.find(u'|'); bar != std::u16string::npos && bar < 12) v.rest[bar] = u' ';
    // "Approx" at index 5 of the rest is lowercased to "approx".
    if (v.rest.size() >= 6 && v.rest.compare(5, 6, u"Approx") == 0) v.rest[5] = u'a';
    return v;
}

Section1Tops section1Tops(bool tallGroup) {
    if (tallGroup) return {176, 176, 181, 217, 222};
    return {134, 134, 139, 189, 194};
}

// ---- quadrant IV -------------------------------------------------------

std::u16string expirationCodeText(std::u16string_view code, bool timeSet, bool usFormat) {
    // With a time set, the US format keeps the whole code and any other format keeps its first six
    // characters; without one, the US format appends "2359".
    if (timeSet) return std::u16string(usFormat ? code : code.substr(0, 6));
    return usFormat ? std::u16string(code) + u"2359" : std::u16string(code);
}

// Returns the 1-based positions of a lowercase c, k or s standing between non-alphanumerics, and
// of a "+" or "-" right after such a letter when the letter starts the text or follows a
// non-alphanumeric; e.g. "K c+ E" marks 3 and 4.
std::vector<int> reverseMarks(std::u16string_view m) {
    std::vector<int> marks;
    const int L = static_cast<int>(m.size());
    auto at = [&](int i) { return m[static_cast<size_t>(i - 1)]; };  // 1-based
    auto isCKS = [](char16_t c) { return c == u'c' || c == u'k' || c == u's'; };
    for (int i = 1; i <= L; ++i) {
        const char16_t c = at(i);
        bool marked = false;
        if (isCKS(c)) {
            const bool prevFree = i == 1 || !isLetterOrDigit(at(i - 1));
            const bool nextFree = i == L || !isLetterOrDigit(at(i + 1));
            marked = L == 1 || (prevFree && nextFree);
        } else if ((c == u'+' || c == u'-') && i >= 2 && isCKS(at(i - 1))) {
            marked = i == 2 || !isLetterOrDigit(at(i - 2));
        }
        if (marked) marks.push_back(i);
    }
    return marks;
}

TextRuns markedRuns(std::u16string_view text, int pointSize, bool bold) {
    TextRuns runs;
    std::vector<int> marks = reverseMarks(text);
    size_t next = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // The marks ascend, so one index walks them alongside the text.
        const bool marked = next < marks.size() && marks[next] == static_cast<int>(i) + 1;
        if (marked) ++next;
        const int size = marked ? 8 : pointSize;
        std::u16string ch = text[i] == u'|' ? u"\n" : std::u16string(1, text[i]);
        // Neighbouring characters with the same reversal and size are merged into one run.
        if (!runs.empty() && runs.back().reverse == marked && runs.back().pointSize == size)
            runs.back().text += ch;
        else
            runs.push_back({ch, size, bold, marked});
    }
    return runs;
}

std::u16string ds12TextFromRows(const TStringArray2D &rows, std::u16string_view code, DS12Switch useBuilder) {
    std::vector<cv::DS12Row> table;
    for (const auto &row : rows) {
        // An "ERROR" row anywhere gives no text at all.
        if (cell(row, 0) == u"ERROR") return {};
        if (row.size() < kDS12ColumnCount) continue;  // the empty table's placeholder row
        cv::DS12Row r;
        for (const auto &c : row) r.push_back(toWire(c));
        table.push_back(std::move(r));
    }
    // With no full row left, there is no text.
    if (table.empty()) return {};
    return fromWire(useBuilder == DS12Switch::kFollowed ? cv::buildDS12DefaultTestMessage(toWire(code), table)
                                                        : cv::buildDS12TestText(toWire(code), table));
}

namespace {

TStringArray2D readDS12Rows() { return GetTableRows(u"DS12TestText", {u"DS12Order"}, {u"0"}, {kDS12Order}); }

}  // namespace

std::u16string readDS12DefaultText(std::u16string_view code) { return ds12TextFromRows(readDS12Rows(), code); }

std::u16string readDS12TextWhateverTheSwitch(std::u16string_view code) {
    return ds12TextFromRows(readDS12Rows(), code, DS12Switch::kIgnored);
}

std::u16string testMessage(LabelState &s, const std::function<std::u16string(std::u16string_view)> &defaultText) {
    // The default test message is filled in once: only when none is set, the option is on and the
    // test code starts with "=\". The flag records that it came from the default.
    if (s.gTestMessage.empty() && s.gPrintDefaultTestMsg && startsWith(s.gTestCode, u"=\\")) {
        s.gDefaultTestMsgActive = true;
        s.gTestMessage = defaultText(s.gTestCode);
    }
    return shownTestMessage(s);
}

bool processingFacilityPrinted(const LabelState &s) {
    // The processing facility prints only with a code and a non-empty facility name.
    return !s.gProcFacCode.empty() && !cell(s.gProcFacRow, kFacName).empty();
}

TextRuns processingRuns(LabelState &s, const TStringArray2D &licenseRows, int pointSize, bool small) {
    TextRuns runs;
    if (!processingFacilityPrinted(s)) return runs;
    if (!s.gProcMessage.empty()) add(runs, u"\n" + s.gProcMessage, pointSize, true);
    // The state's processing licence flag is recomputed on each call, so it follows the current
    // product.
    updateLicenceFlag(s.gInclProcFDALicNmbr, licenseRows, s.gProcFacCode, s.gProductCode);
    const TStringArray &row = s.gProcFacRow;
    const std::u16string licensee = cell(row, kFacLicenseeName), licenseeCity = cell(row, kFacLicenseeCityStateZip);
    const bool licensed = s.gInclProcFDALicNmbr;
    std::u16string lines;
    for (const std::u16string &line : facilityLinesOf(row, licensed, kFacilityLine, FacilityBlockKind::kProcessing))
        lines += u"\n" + line;
    // A small preview drops to 6 points when the licensee prints and its name has 51 or more
    // characters, its place has more than 50, or either holds a "|".
    const int size = small && licensed &&
                             (licensee.size() >= 51 || licenseeCity.size() > 50 || contains(licensee, u"|") ||
                              contains(licenseeCity, u"|"))
                         ? 6
                         : pointSize;
    if (!lines.empty()) runs.push_back({lines, size, true, false});
    return runs;
}

// ---- turned captions ----------------------------------------------------

Anchor rotatedAnchor(int angle, int w, int h, int tw, int th) {
    // The anchor of a tw by th caption turned inside a w by h box; e.g. at 90 degrees with w 100,
    // h 200, tw 80 and th 20 it is (40, 140). Any other angle, 0 included, centres the caption
    // unturned.
    switch (angle) {
    case 45: return {th / 3, h - th};
    case 90: return {(w - th) / 2, h - (h - tw) / 2};
    case 135: return {w - th, h - th / 3};
    case 180: return {w - (w - tw) / 2, th + (h - th) / 2};
    case 225: return {w - th / 3, th};
    case 270: return {th + (w - th) / 2, (h - tw) / 2};
    case 315: return {th, th / 3};
    default: return {(w - tw) / 2, (h - th) / 2};
    }
}

}  // namespace cv::client
