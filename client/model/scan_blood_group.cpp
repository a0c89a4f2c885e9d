// The blood-group structure "=%": the group code with its intended-use
// offset, matched against the session's "ABORh\ABORhGroups.txt".
#include <optional>

#include "client/model/scan_decoder.h"
#include "client/model/scan_text.h"

namespace cv::client {

namespace {

using scan::isDigit;

// Columns of "ABORh\ABORhGroups.txt".
constexpr int kGroupCode = 1, kGroupOffsetFlag = 3, kGroupLetterCode = 10;

struct GroupMatch {
    std::u16string code;
    int offset = 0;
};

std::u16string cell(const TStringArray &row, int column) {
    return column < static_cast<int>(row.size()) ? row[column] : std::u16string();
}

// The offset of a digit against a reference digit; a row whose reference
// is no digit cannot give one and does not match.
std::optional<int> offsetOf(char16_t scanned, char16_t reference) {
    if (!isDigit(scanned) || !isDigit(reference)) return std::nullopt;
    return scanned - reference;
}

// Letter match: a row offering offsets whose letter code begins with the
// group's first character; the first such row that gives an offset.
std::optional<GroupMatch> letterMatch(std::u16string_view g, const TStringArray2D &groups) {
    for (const auto &row : groups) {
        const std::u16string letter = cell(row, kGroupLetterCode);
        if (upperCase(cell(row, kGroupOffsetFlag)) != u"T" || letter.size() < 2 || letter[0] != g[0]) continue;
        if (auto off = offsetOf(g[1], letter[1])) return GroupMatch{cell(row, kGroupCode), *off};
    }
    return std::nullopt;
}

// Rows offering offsets without a letter code: a letter-and-digit code of
// the same letter, or a two-digit code within -3..4 of the group's number.
// Later rows win.
std::optional<GroupMatch> codeMatch(std::u16string_view g, const TStringArray2D &groups) {
    std::optional<GroupMatch> found;
    const bool twoDigits = isDigit(g[0]) && isDigit(g[1]);
    for (const auto &row : groups) {
        if (upperCase(cell(row, kGroupOffsetFlag)) != u"T" || !cell(row, kGroupLetterCode).empty()) continue;
        const std::u16string code = cell(row, kGroupCode);
        if (code.size() != 2) continue;
        const bool letter = (code[0] >= u'A' && code[0] <= u'Z') || (code[0] >= u'a' && code[0] <= u'z');
        const bool letterDigit = letter && isDigit(code[1]);
        if (letterDigit && code[0] == g[0]) {
            if (auto off = offsetOf(g[1], code[1])) found = GroupMatch{code, *off};
        } else if (twoDigits && isDigit(code[0]) && isDigit(code[1])) {
            const int diff = ((code[0] - u'0') * 10 + (code[1] - u'0')) - ((g[0] - u'0') * 10 + (g[1] - u'0'));
            if (diff >= -3 && diff <= 4) found = GroupMatch{code, -diff};
        }
    }
    return found;
}

std::optional<GroupMatch> matchGroup(std::u16string_view g, const TStringArray2D &groups) {
    for (const auto &row : groups)
        if (cell(row, kGroupCode) == g) return GroupMatch{std::u16string(g), 0};
    if (auto m = letterMatch(g, groups)) return m;
    return codeMatch(g, groups);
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

void decodeBloodGroup(std::u16string_view s, const ScanOptions &options, LabelState &label, ScanPorts &ports) {
    label.gABOOffset.clear();
    if (s.size() != 6) return;
    const auto match = matchGroup(s.substr(2, 2), ports.aboRhGroups());
    if (!match) return;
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
