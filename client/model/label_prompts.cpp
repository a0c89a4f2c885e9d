/*
 * Builds the variable-volume prompt, checks the value typed into it, and offers and resolves
 * intended-use choices for a blood-group offset. A volume group is read relative to its code
 * field: the prompt text is at +1, the low bound at +2 and the high bound at +3, each fetched
 * through cellOf. Both volumeRangeText and checkUnknownVolume use volumeNumberForm to decide
 * whether a bound counts, so the range the prompt shows is the range the check applies. Intended
 * uses come from filtering donation-type rows on column 2, and the text chosen is mapped back
 * through column 0.
 */
#include "client/model/label_prompts.h"

#include "common/number_format.h"

namespace cv::client {

namespace {

std::u16string cellOf(const TStringArray &row, int i) {
    // An index outside the row, negative included, yields an empty text instead of failing;
    // volumeField 31 plus 3 reads index 34, which a shorter row simply answers with "".
    return i >= 0 && i < static_cast<int>(row.size()) ? row[i] : std::u16string();
}

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Read without the process locale: the window's locale may write decimals
// with a comma, but a value and its bounds always use the point.  Only
// texts of the number form reach here.
double valueOf(std::u16string_view text) {
    double v = 0;
    // Callers pass only texts that volumeNumberForm accepted, so the parse result is not consulted
    // here.
    parseNumber(toWire(text), &v);
    return v;
}

}  // namespace

std::u16string unknownVolumePromptText(const TStringArray &productRecord, int volumeField) {
    // For volumeField 11 the bounds come from fields 13 and 14 and the prompt from field 12.
    const std::u16string range =
        volumeRangeText(cellOf(productRecord, volumeField + 2), cellOf(productRecord, volumeField + 3));
    // The prompt "Volume" with low "100" and no high bound gives "Please enter the Volume\nA
    // number of 100 or more."
    return u"Please enter the " + cellOf(productRecord, volumeField + 1) + (range.empty() ? u"" : u"\n" + range);
}

std::u16string volumeRangeText(std::u16string_view low, std::u16string_view high) {
    // As the check reads them: a bound that is no number is none.
    const bool hasLow = volumeNumberForm(low), hasHigh = volumeNumberForm(high);
    const std::u16string l(low), h(high);
    // Bounds are echoed as stored, not reformatted, so a low bound of "0100" reads "A number from
    // 0100 ...".
    if (hasLow && hasHigh) return u"A number from " + l + u" to under " + h + u".";
    if (hasLow) return u"A number of " + l + u" or more.";
    if (hasHigh) return u"A number under " + h + u".";
    return {};
}

bool volumeNumberForm(std::u16string_view text) {
    if (text.empty()) return false;
    const char16_t first = text[0];
    if (!(isDigit(first) || first == u'+' || first == u'-' || first == u'.')) return false;
    // The first character is counted here because the loop starts at index 1, which also confines
    // a sign to the front: "+" alone has no digit and fails, "-.5" passes, "1.2.3" has two points
    // and fails.
    int points = first == u'.', digits = isDigit(first);
    for (char16_t c : text.substr(1)) {
        if (c == u'.')
            ++points;
        else if (isDigit(c))
            ++digits;
        else
            return false;
    }
    return points <= 1 && digits >= 1;
}

VolumeCheck checkUnknownVolume(std::u16string_view value, std::u16string_view low, std::u16string_view high) {
    // An empty value passes even when the record gives bounds.
    if (value.empty()) return {};
    // A bound the record holds as no number cannot be compared with.
    const bool hasLow = volumeNumberForm(low), hasHigh = volumeNumberForm(high);
    if (!hasLow && !hasHigh) {
        // With no usable bound, the only way to fail is printFieldRefusal, whose text becomes the
        // message.
        if (std::optional<std::u16string> refused = printFieldRefusal(value)) return {false, *refused};
        return {};
    }
    const bool number = volumeNumberForm(value);
    // A value not of number form fails against any bound, because every comparison below also
    // requires number; the 0 stored in v is never compared.
    const double v = number ? valueOf(value) : 0;
    if (hasLow && hasHigh) {
        // The range is half-open: with low "100" and high "500", "500" fails and "499.9" passes.
        if (number && v >= valueOf(low) && v < valueOf(high)) return {};
        return {false, u"The valid range is greater than or equal to " + std::u16string(low) + u" and less than " +
                           std::u16string(high) + u"."};
    }
    if (hasLow) {
        if (number && v >= valueOf(low)) return {};
        return {false, u"The value entered is invalid. Please enter a number greater than or equal to " +
                           std::u16string(low) + u"."};
    }
    // Only the high bound is left at this point.
    if (number && v < valueOf(high)) return {};
    return {false, u"The value entered is invalid. Please enter a number less than " + std::u16string(high) + u"."};
}

VolumeCheck checkUnknownVolume(std::u16string_view value, const TStringArray &productRecord, int volumeField) {
    return checkUnknownVolume(value, cellOf(productRecord, volumeField + 2), cellOf(productRecord, volumeField + 3));
}

TStringArray intendedUseChoices(const TStringArray2D &donationTypes, std::u16string_view offset) {
    TStringArray out;
    if (offset.empty()) return out;
    // filterRows reads a leading "-" as "not"; "\-1" finds "-1" itself.
    const std::u16string wanted = offset[0] == u'-' ? u"\\" + std::u16string(offset) : std::u16string(offset);
    for (const auto &row : filterRows(donationTypes, 2, wanted))
        if (!row.empty() && row.size() > 2 && upperCase(row[2]) == upperCase(offset)) out.push_back(row[0]);
    return out;
}

std::u16string intendedUseChosen(const TStringArray2D &donationTypes, std::u16string_view text) {
    // Column 0 is both searched and returned, so the result is the type as stored in the file
    // rather than as typed.
    return lookUpValue(donationTypes, text, 0, 0);
}

}  // namespace cv::client
