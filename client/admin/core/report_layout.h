#pragma once
// The client's printed reports, widget-free: what a report shows (its
// definition, chosen by report name) and where every text of every page
// goes (the layout), given the report's named data connections and a way
// to measure text.  The Qt side only draws the pages this produces.
//
// A report is made of sections, each fed by one connection:
//   title lines     the section's title field in the connection's first row
//                   (split at line breaks), else its fixed title; the first
//                   section's title and subtitle head every page
//   header row      the column captions, repeated on every page the
//                   section reaches
//   rows            one per connection row; a cell's text breaks at CR / LF
//                   and wraps at its column's width; a label column lines
//                   each of its lines up with the start of the same line of
//                   its value column (label/value blocks); columns marked
//                   "below" stand under the row's other columns, across the
//                   page (a row's details under its codes)
//   widths          from the texts: every column is at least as wide as its
//                   widest word (a number or code is never broken) and gets
//                   up to its widest line as far as the page allows
//   footer          "Page i of N" on every page
// A row taller than the space left continues on the next page.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cv::client {

// One named data connection: its fields (name, width in characters) and
// rows of texts in field order.
struct ReportField {
    std::u16string name;
    int width = 0;
};
struct ReportTable {
    std::vector<ReportField> fields;
    std::vector<std::vector<std::u16string>> rows;
    // The row's text of a field; "" for an unknown field or a short row.
    std::u16string value(size_t row, std::u16string_view field) const;
};
struct ReportData {
    std::map<std::u16string, ReportTable> connections;
    std::map<std::u16string, std::u16string> params;
};

struct ReportColumn {
    std::u16string caption;
    std::u16string field;
    int labelsFor = -1;   // index of the value column this column labels
    bool below = false;   // under the other columns (no caption in the header row)
};
struct ReportSection {
    std::u16string connection;
    std::u16string titleField;     // empty: fixedTitle
    std::u16string fixedTitle;
    std::u16string subtitleField;  // empty: no subtitle
    std::vector<ReportColumn> columns;
};
struct ReportDefinition {
    std::u16string name;
    std::vector<ReportSection> sections;
};

// The definition of every report the client prints: "ActivityReport",
// "ActivityReportNoKey", "AuditReport", "AuditReportNoKey", "Verification",
// "Database", "Database2", "Database3"; nullopt for any other name.
std::optional<ReportDefinition> reportDefinition(std::u16string_view name);

// Positions are in points from the page's top left corner.
struct ReportFont {
    double size = 9;
    bool bold = false;
    bool operator==(const ReportFont &) const = default;
};
enum class ReportAlign { kLeft, kCentre };
struct ReportText {
    double x = 0, y = 0, width = 0;  // y: top of the line
    std::u16string text;
    ReportFont font;
    ReportAlign align = ReportAlign::kLeft;
};
struct ReportRule {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
struct ReportPage {
    std::vector<ReportText> texts;
    std::vector<ReportRule> rules;
};

class TextMetrics {
public:
    virtual ~TextMetrics() = default;
    virtual double width(std::u16string_view text, const ReportFont &font) const = 0;
    virtual double lineHeight(const ReportFont &font) const = 0;
};

struct PageSize {
    double width = 612, height = 792, margin = 36;  // US Letter, half-inch margins
};

// The fonts of the layout.
inline constexpr ReportFont kTitleFont{14, true};
inline constexpr ReportFont kSubtitleFont{10, false};
inline constexpr ReportFont kSectionFont{12, true};
inline constexpr ReportFont kHeaderFont{8, true};
inline constexpr ReportFont kBodyFont{8, false};
inline constexpr ReportFont kFooterFont{8, false};

// Lines of text in at most width: broken at CR, LF and CR LF (a final line
// break adds no empty line), each line wrapped at blanks, a word wider than
// width cut between characters.  An empty text is one empty line.
std::vector<std::u16string> wrapText(std::u16string_view text, double width, const TextMetrics &metrics,
                                     const ReportFont &font);

// At least one page.
std::vector<ReportPage> layOutReport(const ReportDefinition &report, const ReportData &data,
                                     const TextMetrics &metrics, const PageSize &page = {});

}  // namespace cv::client
