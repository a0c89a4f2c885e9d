#pragma once
// Date and time patterns of the Codabar and intended-recipient labels, with
// the codes the format help lists.  Month and day names come from a fixed
// English table, never from the system locale: the library knows only the
// month names "JAN" to "DEC".
//
//   y yy   year, last two digits      yyyy  year, four digits
//   M      month, no leading zero     MM    month, two digits
//   MMM    "Mar"                      MMMM  "March"
//   d      day, no leading zero       dd    day, two digits
//   ddd    "Sun"                      dddd  "Sunday"
//   h      hour, no leading zero      hh    hour, two digits
//   m n    minute, no leading zero    mm nn minute, two digits
//   s      second, no leading zero    ss    second, two digits
//   am/pm a/p AM/PM A/P   the half of the day; the hours then count 1-12
//   anything else is copied as it stands.
#include <string>
#include <string_view>
#include <vector>

namespace cv::client::patterns {

struct DateTime {
    int year = 2000, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
};

// "JAN" to "DEC": the month field of the library's Codabar labels.
std::u16string monthUpper(int month);

// What a date pattern shows after typing: every "m" becomes "M".
std::u16string datePatternShown(std::u16string_view pattern);
// What a time pattern shows after typing: every "M" becomes "m", except
// right after "a", "A", "p" or "P" ("AM/PM" stays).
std::u16string timePatternShown(std::u16string_view pattern);

// The date and time written with the pattern.
std::u16string formatPattern(std::u16string_view pattern, const DateTime &when);

// Where the time goes in the eye-readable expiration text.
enum class TimePlace { kAfterDate, kBeforeDate, kNone };
std::u16string eyeReadable(std::u16string_view datePattern, std::u16string_view timePattern, TimePlace place,
                           const DateTime &when);
// The bar-coded expiration date: "MMddyy", or "MMddyyyy" with the
// four-digit year.
std::u16string barCodedDate(const DateTime &when, bool fourDigitYear);

// The format help window's caption and lines ("code\t=\tmeaning") for a
// topic; an unknown topic has no lines.
struct HelpText {
    std::u16string caption;
    std::vector<std::u16string> lines;
};
HelpText formatHelp(std::u16string_view topic);
inline constexpr std::u16string_view kTopicCollectionDate = u"IntendedRecInfo";
inline constexpr std::u16string_view kTopicExpirationDate = u"uCBEExpirDateTimeDate";
inline constexpr std::u16string_view kTopicExpirationTime = u"uCBEExpirDateTimeTime";

}  // namespace cv::client::patterns
