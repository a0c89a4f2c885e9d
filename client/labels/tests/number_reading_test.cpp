// The numbers an operator types, read under a process locale whose decimal
// separator is the comma (the window's locale at many sites): the volume
// value against its bounds, the printer offsets and a product's volume
// bounds read "." as the point whatever the locale.
#include <gtest/gtest.h>

#include <clocale>

#include "client/model/product_record.h"
#include "client/model/label_prompts.h"
#include "client/link/containers.h"
#include "testsupport/comma_locale.h"

using namespace cv::client;

namespace {

std::string utf8(std::u16string_view s) { return toWire(s); }

class CommaLocaleNumbers : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(comma_.use(), "");
        // The C library would now read "250.5" as 250.
        ASSERT_EQ(std::strtod("250.5", nullptr), 250.0);
    }
    cv::test::CommaLocale comma_;
};

TEST_F(CommaLocaleNumbers, VolumeAgainstItsBounds) {
    const std::u16string range = u"The valid range is greater than or equal to 250.5 and less than 400.";
    const std::u16string lowOnly = u"The value entered is invalid. Please enter a number greater than or equal to 0.5.";
    const std::u16string highOnly = u"The value entered is invalid. Please enter a number less than 2.5.";
    const struct {
        std::u16string value, low, high, message;  // message empty: passes
    } cases[] = {
        {u"250", u"250.5", u"400", range},      {u"250.2", u"250.5", u"400", range},
        {u"250.5", u"250.5", u"400", u""},      {u"399.99", u"250.5", u"400", u""},
        {u"400", u"250.5", u"400", range},      {u"+300.25", u"250.5", u"400", u""},
        {u"250,7", u"250.5", u"400", range},    {u"0.49", u"0.5", u"", lowOnly},
        {u".5", u"0.5", u"", u""},              {u"2.49", u"", u"2.5", u""},
        {u"2.5", u"", u"2.5", highOnly},        {u"2.7", u"", u"2.5", highOnly},
    };
    for (const auto &c : cases) {
        const VolumeCheck r = checkUnknownVolume(c.value, c.low, c.high);
        EXPECT_EQ(r.message, c.message) << utf8(c.value) << " within " << utf8(c.low) << "-" << utf8(c.high);
        EXPECT_EQ(r.ok, c.message.empty()) << utf8(c.value);
    }
}

TEST_F(CommaLocaleNumbers, OffsetsAndVolumeBounds) {
    const struct {
        std::u16string text;
        bool offset, bound;
    } cases[] = {
        {u"999.99", true, true},  {u"-999.99", true, true}, {u"0.5", true, true},     {u".5", true, true},
        {u"999.999", false, true}, {u"1000", false, true},  {u"1,5", false, false},   {u"-.", false, false},
        {u"250.5", true, true},   {u"99999998.5", false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(checkDecimalRange(c.text), c.offset) << utf8(c.text);
        EXPECT_EQ(validRangeNumber(c.text), c.bound) << utf8(c.text);
    }
}

}  // namespace
