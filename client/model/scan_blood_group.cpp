// The blood-group structure "=%": the group code with its intended-use
// offset, matched against the session's "ABORh\ABORhGroups.txt".
#include <optional>

#include "client/model/scan_decoder.h"
#include "client/model/scan_text.h"

namespace cv::client {

namespace {

using scan::isDigit;

// Columns of "ABORh\ABORhGroups.txt".
constexpr int kGroupCode = 1, kGroupOffsetFlag = 3, kGroupBaseLetterCode = 10;

std::u16string cell(const TStringArray &row, int column) {
    return column < static_cast<int>(row.size()) ? row[column] : std::u16string();
}

bool isLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// The offset of a digit against a reference digit; a row whose reference
// is no digit cannot give one and does not match.
std::optional<int> offsetOf(char16_t scanned, char16_t reference) {
    if (!isDigit(scanned) || !isDigit(reference)) return std::nullopt;
    return scanned - reference;
}

bool takesOffsets(const TStringArray &row) { return upperCase(cell(row, kGroupOffsetFlag)) == u"T"; }

// A row offering offsets whose base letter code begins with the group's
// first character; the last such row that gives an offset.
std::optional<BloodGroupMatch> baseLetterMatch(std::u16string_view g, const TStringArray2D &groups) {
    std::optional<BloodGroupMatch> found;
    for (const auto &row : groups) {
        const std::u16string base = cell(row, kGroupBaseLetterCode);
        if (!takesOffsets(row) || base.size() < 2 || base[0] != g[0]) continue;
        if (auto off = offsetOf(g[1], base[1])) found = BloodGroupMatch{cell(row, kGroupCode), *off};
    }
    return found;
}

// Rows offering offsets without a base letter code: a letter-and-digit code
// of the same letter, or a two-digit code within -3..4 of the group's
// number.  Later rows win.
std::optional<BloodGroupMatch> codeMatch(std::u16string_view g, const TStringArray2D &groups) {
    std::optional<BloodGroupMatch> found;
    const bool twoDigits = isDigit(g[0]) && isDigit(g[1]);
    for (const auto &row : groups) {
        if (!takesOffsets(row) || !cell(row, kGroupBaseLetterCode).empty()) continue;
        const std::u16string code = cell(row, kGroupCode);
        if (code.size() != 2) continue;
        if (isLetter(code[0]) && isDigit(code[1]) && code[0] == g[0]) {
            if (auto off = offsetOf(g[1], code[1])) found = BloodGroupMatch{code, *off};
        } else if (twoDigits && isDigit(code[0]) && isDigit(code[1])) {
            const int diff = ((code[0] - u'0') * 10 + (code[1] - u'0')) - ((g[0] - u'0') * 10 + (g[1] - u'0'));
            if (diff >= -3 && diff <= 4) found = BloodGroupMatch{code, -diff};
        }
    }
    return found;
}

// The intended use the offset names, or the offset the prompt must settle.
void donationTypeFromOffset(int offset, LabelState &label, const TStringArray2D &types) {
    switch (offset) {
    case -3:
    case -2:
    case 1:
    case 2:
    case 3: label.gDonationType = lookUpValueCase(types, fromWire(std::to_string(offset)), 2, 0, true); break;
    case -4:
    case -1:
    case 0: {
        label.gABOOffset = fromWire(std::to_string(offset));
        const char16_t *kind = offset == -4 ? u"2" : offset == -1 ? u"D" : u"V";
        label.gDonationType = lookUpValueCase(types, kind, 1, 0, true);
        break;
    }
    default: break;
    }
}

}  // namespace

std::optional<BloodGroupMatch> matchBloodGroup(std::u16string_view g, const TStringArray2D &groups) {
    if (g.size() != 2) return std::nullopt;
    for (const auto &row : groups)
        if (cell(row, kGroupCode) == g) return BloodGroupMatch{std::u16string(g), 0};
    if (auto m = baseLetterMatch(g, groups)) return m;
    return codeMatch(g, groups);
}

std::u16string notABloodGroupMessage(std::u16string_view s) {
    return std::u16string(s.substr(std::min<size_t>(2, s.size()))) + u" is not a valid Blood Group.";
}

void decodeBloodGroup(std::u16string_view s, const ScanOptions &options, LabelState &label, ScanPorts &ports) {
    label.gABOOffset.clear();
    const auto match = s.size() == 6 ? matchBloodGroup(s.substr(2, 2), ports.aboRhGroups()) : std::nullopt;
    // A code the list cannot read is said so: the label keeps its group.
    if (!match) return ports.message(ScanBox::kError, true, notABloodGroupMessage(s));
    label.gDonationType.clear();
    label.gABORhCode = match->code;
    const TStringArray2D &types = ports.donationTypes();
    if (options.unknownIntUseROPCS && !options.promptDonationType)
        label.gDonationType = label.gProdDonationType;
    else
        donationTypeFromOffset(match->offset, label, types);
    if (options.promptDonationType && !label.gABOOffset.empty()) ports.intendedUsePrompt(label);
    donorTypeFromGroup(label, types, options.autologousDonor);
}

}  // namespace cv::client
