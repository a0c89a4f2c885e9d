/*
 * Handles product records and the search key built from seven attribute lists. joinKey and cutKey
 * are inverses over fixed slots: codes of widths 2, 2, 2, 1, 2, 1 and 1 at offsets 0 through 10,
 * then one digit at 11 that holds 2 × irradiated + system opened. keyParts turns the list texts
 * into codes, and showSearchKey turns a stored key back into list rows and flags for display. It
 * also counts volume placeholders and checks range bounds.
 */
#include "client/model/product_record.h"

#include <string>

#include "common/number_format.h"

namespace cv::client {
namespace {

// Start and width of the seven parts in a stored key; the digit follows.
constexpr std::array<std::pair<size_t, size_t>, kAttributeLists> kKeySlots = {
    {{0, 2}, {2, 2}, {4, 2}, {6, 1}, {7, 2}, {9, 1}, {10, 1}}};
constexpr size_t kDigitAt = 11;

std::u16string slice(std::u16string_view s, size_t at, size_t width) {
    // A start past the end gives ""; substr clips the width, so the short key "ABC" yields "AB",
    // "C" and then empty parts.
    if (at >= s.size()) return {};
    return std::u16string(s.substr(at, width));
}

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

std::u16string productField(const TStringArray &row, int field) {
    return field >= 0 && static_cast<size_t>(field) < row.size() ? row[static_cast<size_t>(field)] : std::u16string();
}

AttributeLists loadAttributeLists(std::u16string_view directory, TStringArray *errors) {
    AttributeLists lists;
    for (int i = 0; i < kAttributeLists; ++i) {
        std::u16string error;
        // A list that fails to load stays empty, and its error is kept only when errors is given;
        // the rest still load.
        auto rows = loadDataFile(kAttributeListFiles[static_cast<size_t>(i)], directory, &error);
        if (rows) {
            lists[static_cast<size_t>(i)] = std::move(*rows);
        } else if (errors) {
            errors->push_back(error);
        }
    }
    return lists;
}

KeyParts keyParts(const AttributeLists &lists, const KeyChoice &choice) {
    KeyParts parts;
    for (size_t i = 0; i < kAttributeLists; ++i) parts.codes[i] = lookUpValue(lists[i], choice.texts[i], 1, 0);
    // Both flags set give the digit '3', irradiated alone gives '2', and system opened alone gives
    // '1'.
    parts.digit = std::u16string(1, static_cast<char16_t>(u'0' + 2 * choice.irradiated + choice.systemOpened));
    return parts;
}

std::u16string joinKey(const KeyParts &parts) {
    std::u16string key;
    for (const auto &code : parts.codes) key += code;
    return key + parts.digit;
}

KeyParts cutKey(std::u16string_view key) {
    KeyParts parts;
    for (size_t i = 0; i < kAttributeLists; ++i) parts.codes[i] = slice(key, kKeySlots[i].first, kKeySlots[i].second);
    parts.digit = slice(key, kDigitAt, 1);
    return parts;
}

KeyDisplay showSearchKey(const AttributeLists &lists, std::u16string_view key) {
    KeyParts parts = cutKey(key);
    KeyDisplay shown;
    for (size_t i = 0; i < kAttributeLists; ++i) {
        int row = 0;
        for (size_t r = 0; r < lists[i].size(); ++r)
            if (!lists[i][r].empty() && lists[i][r][0] == parts.codes[i]) row = static_cast<int>(r);
        shown.rows[i] = row;
    }
    shown.systemOpened = parts.digit == u"1" || parts.digit == u"3";
    shown.irradiated = parts.digit == u"2" || parts.digit == u"3";
    return shown;
}

// Each '?' in the attributes stands for one volume group.
int volumeGroupsInUse(std::u16string_view addAttributes) { return countChar(addAttributes, u'?'); }

std::optional<std::u16string> volumePlaceholderProblem(std::u16string_view addAttributes) {
    if (volumeGroupsInUse(addAttributes) > kVolumeGroups) return std::u16string(kTooManyVolumePrompts);
    return std::nullopt;
}

bool validRangeNumber(std::u16string_view text) {
    // An empty bound is allowed and means no bound.
    if (text.empty()) return true;
    // At most 8 characters, before any parse.
    if (text.size() > 8) return false;
    const char16_t first = text[0];
    if (!(first == u'+' || first == u'-' || first == u'.' || isDigit(first))) return false;
    int points = first == u'.' ? 1 : 0;
    int digits = isDigit(first) ? 1 : 0;
    for (char16_t c : text.substr(1)) {
        if (c == u'.') {
            ++points;
        } else if (isDigit(c)) {
            ++digits;
        } else {
            return false;
        }
    }
    if (points > 1 || digits == 0) return false;
    // Read without the locale: the window's locale may use a decimal comma.
    double value = 0;
    if (!parseNumber(toWire(text), &value)) return false;
    // The interval is open: "-9999999" fails, "-999999" passes, and "99999999" fails; anything
    // longer is refused earlier by length.
    return value > -9999999.0 && value < 99999999.0;
}

std::u16string productLine(const TStringArray &row) {
    // The code and the description are tab-separated; a field the row lacks is empty.
    return productField(row, kProdCode) + u"\t" + productField(row, kProdDescription);
}

}  // namespace cv::client
