/*
 * Turns the label date and time patterns into text: formatPattern walks a pattern in runs of equal
 * characters and writes each run from a DateTime, with names from fixed English tables.
 * eyeReadable joins a date and a time pattern written that way, and barCodedDate builds the fixed
 * numeric form. The two pattern-shown functions fold the case of letters typed into the pattern
 * edits, and formatHelp gives the help window's lines for each topic.
 */
#include "client/labels/core/date_patterns.h"

#include <array>

namespace cv::client::patterns {

namespace {

// Indexed by month - 1; the short month forms are the first three letters of these.
constexpr std::array<std::u16string_view, 12> kMonthLong = {
    u"January", u"February", u"March",     u"April",   u"May",      u"June",
    u"July",    u"August",   u"September", u"October", u"November", u"December"};
// Indexed by dayOfWeek, so Sunday must stay first.
constexpr std::array<std::u16string_view, 7> kDayLong = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                                         u"Thursday", u"Friday", u"Saturday"};

// Writes the digits of the absolute value, at least one, so 0 gives "0". They are zero-padded on
// the left to width but not cut: number(7, 2) is "07" and number(2024, 2) stays "2024".
std::u16string number(int value, int width) {
    std::u16string digits;
    for (int v = value < 0 ? -value : value; v > 0 || digits.empty(); v /= 10)
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + v % 10));
    while (static_cast<int>(digits.size()) < width) digits.insert(digits.begin(), u'0');
    return digits;
}

// 0 = Sunday (Zeller's congruence on the Gregorian calendar).
int dayOfWeek(const DateTime &d) {
    // January and February count as months 13 and 14 of the year before. For 1 January 2000: m =
    // 13, y = 1999, h = (1 + 36 + 1999 + 499 - 19 + 4) % 7 = 2520 % 7 = 0, which is Saturday; the
    // shift below turns it into 6.
    int y = d.year, m = d.month;
    if (m < 3) {
        m += 12;
        --y;
    }
    int h = (d.day + 13 * (m + 1) / 5 + y + y / 4 - y / 100 + y / 400) % 7;  // 0 = Saturday
    return (h + 6) % 7;
}

// Only text is folded to lower case, so word must be given in lower case; both codes passed by
// halfDayCode are.
bool startsWithIgnoringCase(std::u16string_view text, std::u16string_view word) {
    if (text.size() < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
        char16_t a = text[i], b = word[i];
        if (a >= u'A' && a <= u'Z') a = static_cast<char16_t>(a - u'A' + u'a');
        if (a != b) return false;
    }
    return true;
}

// The half-of-day code at the start of text ("am/pm" before "a/p"), or "".
std::u16string_view halfDayCode(std::u16string_view text) {
    // Returns the slice of text, not the code, so the output keeps the case the pattern used:
    // "AM/PM" writes "AM" or "PM".
    for (std::u16string_view code : {std::u16string_view(u"am/pm"), std::u16string_view(u"a/p")})
        if (startsWithIgnoringCase(text, code)) return text.substr(0, code.size());
    return {};
}

}  // namespace

std::u16string monthUpper(int month) {
    // A month outside 1-12 gives an empty string instead of indexing past the table.
    if (month < 1 || month > 12) return {};
    std::u16string name(kMonthLong[month - 1].substr(0, 3));
    for (char16_t &c : name)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    return name;
}

std::u16string datePatternShown(std::u16string_view pattern) {
    std::u16string out(pattern);
    for (char16_t &c : out)
        if (c == u'm') c = u'M';
    return out;
}

std::u16string timePatternShown(std::u16string_view pattern) {
    std::u16string out(pattern);
    for (size_t i = 0; i < out.size(); ++i) {
        // Looks at the typed pattern, not the changed copy. An "M" right after a half-day letter
        // is kept, so "AM/PM" keeps its case while "hh:MM" becomes "hh:mm".
        const bool afterHalfDay = i > 0 && (pattern[i - 1] == u'a' || pattern[i - 1] == u'A' ||
                                            pattern[i - 1] == u'p' || pattern[i - 1] == u'P');
        if (out[i] == u'M' && !afterHalfDay) out[i] = u'm';
    }
    return out;
}

std::u16string formatPattern(std::u16string_view pattern, const DateTime &when) {
    bool twelveHours = false;
    // A single half-day code anywhere in the pattern switches every h run to 12-hour counting,
    // including runs written before the code.
    for (size_t i = 0; i < pattern.size() && !twelveHours; ++i) twelveHours = !halfDayCode(pattern.substr(i)).empty();
    std::u16string out;
    for (size_t i = 0; i < pattern.size();) {
        const char16_t c = pattern[i];
        // Half-day codes are matched before runs, so the "a", "m" and "p" inside them are neither
        // read as minutes nor copied.
        if (std::u16string_view code = halfDayCode(pattern.substr(i)); !code.empty()) {
            const bool pm = when.hour >= 12;
            // The five-character code writes its characters 0-1 before noon and 3-4 from noon on;
            // "a/p" writes character 0 or 2. With "h:nn AM/PM" and 15:05 the result is "3:05 PM".
            if (code.size() == 5) out += std::u16string(pm ? code.substr(3, 2) : code.substr(0, 2));
            else out += pm ? code[2] : code[0];
            i += code.size();
            continue;
        }
        // The length of the run picks the form. Letters are case-sensitive, so "Y", "D" or "H"
        // fall to the default and are copied as they stand.
        size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c) ++run;
        const int n = static_cast<int>(run);
        switch (c) {
        // One or two y give the last two digits; three or more give all four.
        case u'y': out += n <= 2 ? number(when.year % 100, 2) : number(when.year, 4); break;
        case u'M':
            // Named months need a month in 1-12 and write nothing otherwise; the number forms
            // print the value as it is.
            if (n <= 2) out += number(when.month, n);
            else if (when.month >= 1 && when.month <= 12)
                out += n == 3 ? std::u16string(kMonthLong[when.month - 1].substr(0, 3))
                              : std::u16string(kMonthLong[when.month - 1]);
            break;
        case u'd':
            if (n <= 2) out += number(when.day, n);
            else out += n == 3 ? std::u16string(kDayLong[dayOfWeek(when)].substr(0, 3))
                               : std::u16string(kDayLong[dayOfWeek(when)]);
            break;
        case u'h': {
            // The 12-hour form maps 0 to 12 and 13-23 to 1-11; runs longer than two still pad to
            // two digits.
            int hour = twelveHours ? (when.hour % 12 == 0 ? 12 : when.hour % 12) : when.hour;
            out += number(hour, n >= 2 ? 2 : 1);
            break;
        }
        case u'm':
        // Both m and n mean minutes, because upper-case M is the month.
        case u'n': out += number(when.minute, n >= 2 ? 2 : 1); break;
        case u's': out += number(when.second, n >= 2 ? 2 : 1); break;
        // Any other character, separators included, is copied once per repetition.
        default: out.append(run, c); break;
        }
        i += run;
    }
    return out;
}

std::u16string eyeReadable(std::u16string_view datePattern, std::u16string_view timePattern, TimePlace place,
                           const DateTime &when) {
    std::u16string date = formatPattern(datePattern, when);
    // Without a time place the time pattern is not used.
    if (place == TimePlace::kNone) return date;
    std::u16string time = formatPattern(timePattern, when);
    return place == TimePlace::kBeforeDate ? time + u" " + date : date + u" " + time;
}

std::u16string barCodedDate(const DateTime &when, bool fourDigitYear) {
    // 3 July 2024 gives "070324", or "07032024" with the four-digit year.
    return number(when.month, 2) + number(when.day, 2) +
           (fourDigitYear ? number(when.year, 4) : number(when.year % 100, 2));
}

HelpText formatHelp(std::u16string_view topic) {
    auto line = [](std::u16string_view code, std::u16string_view meaning) {
        return std::u16string(code) + u"\t=\t" + std::u16string(meaning);
    };
    // The time topic has one fixed list. Any topic other than the three known ones returns an
    // empty caption and no lines.
    if (topic == kTopicExpirationTime)
        return {u"Time Format Help",
                {line(u"h", u"Hour number no-leading 0"), line(u"hh", u"Hour number as 2 digits"),
                 line(u"m", u"Minute number no-leading 0"), line(u"mm", u"Minute number as 2 digits"),
                 line(u"n", u"Minute number no-leading 0"), line(u"nn", u"Minute number as 2 digits"),
                 line(u"s", u"Second number no-leading 0"), line(u"ss", u"Second number as 2 digits"),
                 line(u"am/pm", u"Displays am or pm"), line(u"a/p", u"Displays a or p"),
                 line(u"AM/PM", u"Displays AM or PM"), line(u"A/P", u"Displays A or P"),
                 line(u":", u"Time Separator")}};
    if (topic != kTopicCollectionDate && topic != kTopicExpirationDate) return {};
    // Only the expiration date help lists the long month and the day names. The collection date
    // help leaves them out, although formatPattern writes them for any pattern.
    const bool names = topic == kTopicExpirationDate;
    HelpText help{u"Date Format Help", {}};
    help.lines = {line(u"y", u"Year last 2 digits"), line(u"yy", u"Year last 2 digits"),
                  line(u"yyyy", u"Year as 4 digits"), line(u"M", u"Month number no-leading 0"),
                  line(u"MM", u"Month number as 2 digits"), line(u"MMM", u"Month using Short Month Names (Jan)")};
    if (names) help.lines.push_back(line(u"MMMM", u"Month using Long Month Names (January)"));
    help.lines.push_back(line(u"d", u"Day number no-leading 0"));
    help.lines.push_back(line(u"dd", u"Day number as 2 digits"));
    if (names) {
        help.lines.push_back(line(u"ddd", u"Day using Short Day Names (Sun)"));
        help.lines.push_back(line(u"dddd", u"Day using Long Day Names (Sunday)"));
    }
    help.lines.push_back(line(u"/", u"Date Separator"));
    help.lines.push_back(line(u"-", u"Date Separator"));
    return help;
}

}  // namespace cv::client::patterns
