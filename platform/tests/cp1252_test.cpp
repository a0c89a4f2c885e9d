/*
 * Checks the code-page converters and the clock: every byte must survive both round trips,
 * characters the code page lacks become "?", and the injected clock drives localNow and
 * minuteOfWeek until it is reset.
 */
#include "platform/cp1252.h"

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace cv {
namespace {

TEST(Cp1252, EveryByteRoundTrips) {
    std::string all;
    // All 256 byte values: equality after each round trip means every byte decodes to a character
    // that encodes back to that byte.
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    EXPECT_EQ(utf16ToCp1252(cp1252ToUtf16(all)), all);
    EXPECT_EQ(utf8ToCp1252(cp1252ToUtf8(all)), all);
}

TEST(Cp1252, KnownCharacters) {
    EXPECT_EQ(cp1252ToUtf16("\x80\xb0\xe9"), u"\u20ac\u00b0\u00e9");
    EXPECT_EQ(cp1252ToUtf8("\x80\x99\xb0"), "\xe2\x82\xac\xe2\x84\xa2\xc2\xb0");
    EXPECT_EQ(utf8ToCp1252("\xc2\xb0" "C \xe2\x80\x93 ok"), "\xb0" "C \x96 ok");
}

TEST(Cp1252, CharactersOutsideBecomeQuestionMarks) {
    EXPECT_EQ(utf16ToCp1252(u"a\u4e2db"), "a?b");
    EXPECT_EQ(utf16ToCp1252(u"a\U0001F600b"), "a?b");  // a surrogate pair is one character
    EXPECT_EQ(utf8ToCp1252("a\xe4\xb8\xad" "b"), "a?b");
    EXPECT_EQ(utf8ToCp1252("a\xf0\x9f\x98\x80" "b"), "a?b");
    EXPECT_EQ(utf8ToCp1252("a\xff" "b"), "a?b");       // invalid lead byte
    EXPECT_EQ(utf8ToCp1252("a\xc3"), "a?");            // cut short
    EXPECT_EQ(utf8ToCp1252("\xc3(x"), "?(x");          // bad continuation
}

TEST(Clock, InjectedTimeAndWeekdays) {
    // Weekday 4 with 0 as Sunday, as the dayOfWeekOf checks show; minuteOfWeek is 4 * 1440 + 13 *
    // 60 + 14 = 6554.
    setClockForTesting([] { return LocalTime{2024, 2, 29, 13, 14, 15, 16, 4}; });
    LocalTime t = localNow();
    EXPECT_EQ(t.year, 2024);
    EXPECT_EQ(t.ms, 16);
    EXPECT_EQ(minuteOfWeek(t), 4 * 1440 + 13 * 60 + 14);
    // Passing nullptr returns localNow to the system clock, so the real date checked next must
    // agree with dayOfWeekOf.
    setClockForTesting(nullptr);
    LocalTime now = localNow();
    EXPECT_GE(now.year, 2024);
    EXPECT_EQ(now.dayOfWeek, dayOfWeekOf(now.year, now.month, now.day));
    EXPECT_EQ(dayOfWeekOf(2024, 2, 29), 4);  // Thursday
    EXPECT_EQ(dayOfWeekOf(2000, 1, 1), 6);   // Saturday
    EXPECT_EQ(dayOfWeekOf(2023, 12, 31), 0); // Sunday
}

}  // namespace
}  // namespace cv
