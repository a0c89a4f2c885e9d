// Date and time patterns of the Codabar labels: the pattern as shown after
// typing, the text it gives, the eye-readable and bar-coded expiration and
// the help texts.
#include "client/labels/core/date_patterns.h"

#include <gtest/gtest.h>

#include "client/link/containers.h"

namespace cv::client::patterns {
namespace {

std::string narrow(std::u16string_view s) { return toWire(s); }

const DateTime kMarch5{2025, 3, 5, 14, 30, 7};  // a Wednesday

// Each typed pattern is shown two ways. The date view turns every m into M, even those of am/pm.
// The time view turns M into m, except an M right after an upper-case A or P. So AMM gives AMm,
// and hh:MM AM/PM gives hh:mm AM/PM.
TEST(DatePatterns, ShownAfterTyping) {
    const struct {
        const char16_t *typed, *date, *time;
    } cases[] = {
        {u"mm/dd/yyyy", u"MM/dd/yyyy", u"mm/dd/yyyy"},
        {u"hh:MM AM/PM", u"hh:MM AM/PM", u"hh:mm AM/PM"},
        {u"hh:mm am/pm", u"hh:MM aM/pM", u"hh:mm am/pm"},
        {u"h:MM a/p", u"h:MM a/p", u"h:mm a/p"},
        {u"AMM", u"AMM", u"AMm"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(datePatternShown(c.typed), c.date) << narrow(c.typed);
        EXPECT_EQ(timePatternShown(c.typed), c.time) << narrow(c.typed);
    }
}

// Both mm and nn give minutes, and a lone y gives the two-digit year. With no AM/PM marker, h and
// hh give the 24-hour clock. AM/PM, am/pm, a/p and A/P switch to 12 hours and keep the marker's
// case and length. Text that matches no pattern passes through unchanged.
TEST(DatePatterns, Formatting) {
    const struct {
        const char16_t *pattern, *text;
    } cases[] = {
        {u"MM/dd/yyyy", u"03/05/2025"},   {u"M/d/yy", u"3/5/25"},          {u"y", u"25"},
        {u"dd-MMM-yyyy", u"05-Mar-2025"}, {u"MMMM d, yyyy", u"March 5, 2025"},
        {u"ddd dddd", u"Wed Wednesday"},  {u"dd-MMM-yyyy yyyy", u"05-Mar-2025 2025"},
        {u"hh:nn", u"14:30"},             {u"h:mm:ss", u"14:30:07"},       {u"n s", u"30 7"},
        {u"hh:mm AM/PM", u"02:30 PM"},    {u"h:mm am/pm", u"2:30 pm"},     {u"h a/p", u"2 p"},
        {u"h A/P", u"2 P"},               {u"Exp. ", u"Exp. "},            {u"", u""},
    };
    for (const auto &c : cases) EXPECT_EQ(formatPattern(c.pattern, kMarch5), c.text) << narrow(c.pattern);
    // Hour 0 is shown as 12 on the 12-hour clock.
    EXPECT_EQ(formatPattern(u"h:mm AM/PM", {2025, 3, 5, 0, 5, 0}), u"12:05 AM");
    // Doubled letters pad one-digit hours and minutes with a zero.
    EXPECT_EQ(formatPattern(u"hh:mm", {2025, 3, 5, 7, 9, 0}), u"07:09");
    // A leap day still gets its weekday.
    EXPECT_EQ(formatPattern(u"dddd", {2024, 2, 29}), u"Thursday");
}

TEST(DatePatterns, MonthNamesAreEnglishWhateverTheLocale) {
    const char16_t *upper[] = {u"JAN", u"FEB", u"MAR", u"APR", u"MAY", u"JUN",
                               u"JUL", u"AUG", u"SEP", u"OCT", u"NOV", u"DEC"};
    // monthUpper counts months from 1, so the table is read at m - 1.
    for (int m = 1; m <= 12; ++m) EXPECT_EQ(monthUpper(m), upper[m - 1]);
    // A month outside 1..12 gives an empty name.
    EXPECT_EQ(monthUpper(0), u"");
    // MMM gives the short name in title case, unlike monthUpper's capitals.
    EXPECT_EQ(formatPattern(u"MMM", {2025, 12, 1}), u"Dec");
}

TEST(DatePatterns, EyeReadableAndBarCoded) {
    // One space joins date and time. TimePlace sets their order, and kNone leaves the time out.
    EXPECT_EQ(eyeReadable(u"dd-MMM-yyyy", u"hh:nn", TimePlace::kBeforeDate, kMarch5), u"14:30 05-Mar-2025");
    EXPECT_EQ(eyeReadable(u"dd-MMM-yyyy", u"hh:nn", TimePlace::kAfterDate, kMarch5), u"05-Mar-2025 14:30");
    EXPECT_EQ(eyeReadable(u"dd-MMM-yyyy", u"hh:nn", TimePlace::kNone, kMarch5), u"05-Mar-2025");
    // The bar-coded form is month, day and year with no separators. false gives the two-digit year
    // (03 05 25) and true the four-digit one.
    EXPECT_EQ(barCodedDate(kMarch5, false), u"030525");
    EXPECT_EQ(barCodedDate(kMarch5, true), u"03052025");
}

// Each help line is a pattern, a tab, "=", a tab and its meaning. The time topic has 13 lines, the
// collection date 10 and the expiration date 13. An unknown topic gives no lines.
TEST(DatePatterns, HelpTexts) {
    HelpText time = formatHelp(kTopicExpirationTime);
    EXPECT_EQ(time.caption, u"Time Format Help");
    ASSERT_EQ(time.lines.size(), 13u);
    EXPECT_EQ(time.lines[0], u"h\t=\tHour number no-leading 0");
    EXPECT_EQ(time.lines[12], u":\t=\tTime Separator");
    HelpText collection = formatHelp(kTopicCollectionDate), expiration = formatHelp(kTopicExpirationDate);
    EXPECT_EQ(collection.caption, u"Date Format Help");
    EXPECT_EQ(collection.lines.size(), 10u);
    ASSERT_EQ(expiration.lines.size(), 13u);
    EXPECT_EQ(expiration.lines[6], u"MMMM\t=\tMonth using Long Month Names (January)");
    EXPECT_EQ(expiration.lines[10], u"dddd\t=\tDay using Long Day Names (Sunday)");
    EXPECT_TRUE(formatHelp(u"Other").lines.empty());
}

}  // namespace
}  // namespace cv::client::patterns
