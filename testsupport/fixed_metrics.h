#pragma once
// A fixed-width font for report layout tests: every character is half the
// font size wide; a line is the font size plus two points high.
#include <string_view>

#include "client/admin/core/report_layout.h"

namespace cv::test {

class FixedMetrics : public client::TextMetrics {
public:
    double width(std::u16string_view text, const client::ReportFont &f) const override {
        return static_cast<double>(text.size()) * f.size / 2;
    }
    double lineHeight(const client::ReportFont &f) const override { return f.size + 2; }
};

}  // namespace cv::test
