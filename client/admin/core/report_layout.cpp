#include "client/admin/core/report_layout.h"

#include <algorithm>
#include <cmath>

namespace cv::client {

std::u16string ReportTable::value(size_t row, std::u16string_view field) const {
    if (row >= rows.size()) return {};
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == field) return i < rows[row].size() ? rows[row][i] : std::u16string();
    return {};
}

namespace {

ReportColumn col(std::u16string caption, std::u16string field, double weight, int labelsFor = -1) {
    return {std::move(caption), std::move(field), weight, labelsFor};
}

// The log reports: the entries, then (with the key) the key rows used.
ReportDefinition logReport(std::u16string name, std::u16string log, std::u16string key) {
    ReportDefinition r{std::move(name), {}};
    r.sections.push_back({std::move(log), u"Title", u"", u"StartEndDate",
                          {col(u"User Name", u"UsersName", 12), col(u"Date", u"Date", 11), col(u"Time", u"Time", 9),
                           col(u"Activity", u"Event", 22), col(u"Activity Message", u"EventInfo", 46)}});
    if (!key.empty())
        r.sections.push_back({std::move(key), u"Title", u"", u"",
                              {col(u"Event", u"KeyEvent", 34), col(u"Fields", u"KeyEventInfo", 66)}});
    return r;
}

// A single section of label/value lines ("detailsDesc" labels "details").
ReportDefinition detailsReport(std::u16string name, std::u16string connection, std::u16string fallbackTitle,
                               std::vector<ReportColumn> more = {}) {
    ReportSection s{std::move(connection), u"title", std::move(fallbackTitle), u"",
                    {col(u"Item", u"detailsDesc", 22, 1), col(u"Details", u"details", 78)}};
    for (auto &c : more) s.columns.push_back(std::move(c));
    if (!more.empty()) s.columns[1].weight = 48;
    return {std::move(name), {std::move(s)}};
}

}  // namespace

std::optional<ReportDefinition> reportDefinition(std::u16string_view name) {
    if (name == u"ActivityReport")
        return logReport(u"ActivityReport", u"RvCustomConnectionActivityLog", u"RvCustomConnectionActivityLogKey");
    if (name == u"ActivityReportNoKey") return logReport(u"ActivityReportNoKey", u"RvCustomConnectionActivityLog", u"");
    if (name == u"AuditReport")
        return logReport(u"AuditReport", u"RvCustomConnectionAuditLog", u"RvCustomConnectionAuditLogKey");
    if (name == u"AuditReportNoKey") return logReport(u"AuditReportNoKey", u"RvCustomConnectionAuditLog", u"");
    if (name == u"Verification") {
        ReportSection s{u"RvCustomConnection1", u"", u"Label Verification Report", u"",
                        {col(u"Unit Number", u"UnitNumber", 16), col(u"ABO/Rh", u"ABORh", 6),
                         col(u"Product", u"Product", 8), col(u"Exp. Date", u"ExpDate", 11),
                         col(u"Col. Date", u"ColDate", 11), col(u"Test Code", u"TestCode", 14),
                         col(u"", u"detailsDesc", 12, 7), col(u"Details", u"details", 22)}};
        return ReportDefinition{u"Verification", {std::move(s)}};
    }
    if (name == u"Database") return detailsReport(u"Database", u"RvCustomConnectionDatabase", u"Database Report");
    if (name == u"Database2")
        return detailsReport(u"Database2", u"RvCustomConnectionDatabase2", u"Product Label Report",
                             {col(u"Volume Prompt", u"unknownVolPrompt", 14), col(u"Range Low", u"rangeLow", 8),
                              col(u"Range High", u"rangeHigh", 8)});
    if (name == u"Database3") {
        ReportSection s{u"RvCustomConnectionDatabase3", u"title", u"Licensed Product Report", u"",
                        {col(u"Facility", u"facilityCode", 30), col(u"ICCBBA Code", u"ICCBBACode", 12),
                         col(u"Product Description", u"ProdDesc", 58)}};
        return ReportDefinition{u"Database3", {std::move(s)}};
    }
    return std::nullopt;
}

namespace {

std::vector<std::u16string> logicalLines(std::u16string_view text) {
    std::vector<std::u16string> out;
    std::u16string line;
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c == u'\r' || c == u'\n') {
            out.push_back(line);
            line.clear();
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty() || out.empty()) out.push_back(line);
    return out;
}

// Appends the wrapped lines of one line without breaks.
void wrapLine(const std::u16string &line, double width, const TextMetrics &m, const ReportFont &f,
              std::vector<std::u16string> *out) {
    std::u16string current;
    size_t pos = 0;
    auto fits = [&](const std::u16string &t) { return m.width(t, f) <= width; };
    while (pos < line.size()) {
        size_t blank = line.find(u' ', pos);
        size_t end = blank == std::u16string::npos ? line.size() : blank;
        std::u16string word = line.substr(pos, end - pos);
        std::u16string joined = current.empty() ? word : current + u' ' + word;
        if (fits(joined) || (current.empty() && word.empty())) {
            current = joined;
        } else {
            if (!current.empty()) out->push_back(current);
            current.clear();
            // A word wider than the column is cut between characters.
            while (!word.empty() && !fits(word)) {
                size_t n = 1;
                while (n < word.size() && fits(word.substr(0, n + 1))) ++n;
                out->push_back(word.substr(0, n));
                word.erase(0, n);
            }
            current = word;
        }
        pos = end == line.size() ? end : end + 1;
    }
    out->push_back(current);
}

}  // namespace

std::vector<std::u16string> wrapText(std::u16string_view text, double width, const TextMetrics &metrics,
                                     const ReportFont &font) {
    std::vector<std::u16string> out;
    for (const auto &line : logicalLines(text)) wrapLine(line, width, metrics, font, &out);
    return out;
}

namespace {

constexpr double kCellPad = 3;
constexpr double kRowGap = 3;

class Layouter {
public:
    Layouter(const ReportDefinition &r, const ReportData &d, const TextMetrics &m, const PageSize &p)
        : report_(r), data_(d), m_(m), page_(p) {
        bottom_ = p.height - p.margin - m.lineHeight(kFooterFont) - 6;
        lineHeight_ = m.lineHeight(kBodyFont);
    }

    std::vector<ReportPage> run() {
        const ReportTable *first = table(0);
        if (first && !report_.sections.empty()) {
            const ReportSection &s = report_.sections[0];
            heading_ = sectionTitle(s, *first);
            if (!s.subtitleField.empty() && !first->rows.empty()) subtitle_ = first->value(0, s.subtitleField);
        } else if (!report_.sections.empty()) {
            heading_ = logicalLines(report_.sections[0].fixedTitle);
        }
        newPage();
        for (size_t i = 0; i < report_.sections.size(); ++i) section(i);
        addFooters();
        return std::move(pages_);
    }

private:
    const ReportTable *table(size_t section) const {
        auto it = data_.connections.find(report_.sections[section].connection);
        return it == data_.connections.end() ? nullptr : &it->second;
    }
    std::vector<std::u16string> sectionTitle(const ReportSection &s, const ReportTable &t) const {
        if (!s.titleField.empty() && !t.rows.empty()) return logicalLines(t.value(0, s.titleField));
        return logicalLines(s.fixedTitle);
    }

    void text(double x, double y, double w, std::u16string t, ReportFont f, ReportAlign a = ReportAlign::kLeft) {
        pages_.back().texts.push_back({x, y, w, std::move(t), f, a});
    }
    void rule(double y) { pages_.back().rules.push_back({page_.margin, y, page_.width - page_.margin, y}); }
    double contentWidth() const { return page_.width - 2 * page_.margin; }

    void newPage() {
        pages_.emplace_back();
        y_ = page_.margin;
        for (const auto &line : heading_) {
            text(page_.margin, y_, contentWidth(), line, kTitleFont, ReportAlign::kCentre);
            y_ += m_.lineHeight(kTitleFont);
        }
        if (!subtitle_.empty()) {
            text(page_.margin, y_, contentWidth(), subtitle_, kSubtitleFont, ReportAlign::kCentre);
            y_ += m_.lineHeight(kSubtitleFont);
        }
        y_ += 8;
    }

    // Column positions of a section.
    void columns(const ReportSection &s) {
        double total = 0;
        for (const auto &c : s.columns) total += c.weight;
        x_.clear(), w_.clear();
        double x = page_.margin;
        for (const auto &c : s.columns) {
            double w = total > 0 ? contentWidth() * c.weight / total : 0;
            x_.push_back(x + kCellPad);
            w_.push_back(std::max(1.0, w - 2 * kCellPad));
            x += w;
        }
    }

    void headerRow(const ReportSection &s) {
        std::vector<std::vector<std::u16string>> cells;
        size_t lines = 1;
        for (size_t c = 0; c < s.columns.size(); ++c) {
            cells.push_back(wrapText(s.columns[c].caption, w_[c], m_, kHeaderFont));
            lines = std::max(lines, cells.back().size());
        }
        double lh = m_.lineHeight(kHeaderFont);
        for (size_t c = 0; c < cells.size(); ++c)
            for (size_t l = 0; l < cells[c].size(); ++l) text(x_[c], y_ + l * lh, w_[c], cells[c][l], kHeaderFont);
        y_ += lines * lh + 2;
        rule(y_);
        y_ += 3;
    }

    // The visual lines of every column of a row, label columns lined up
    // with their value columns.
    std::vector<std::vector<std::u16string>> rowLines(const ReportSection &s, const ReportTable &t, size_t row) {
        std::vector<std::vector<std::u16string>> cells(s.columns.size());
        std::vector<std::vector<size_t>> starts(s.columns.size());
        for (size_t c = 0; c < s.columns.size(); ++c) {
            if (s.columns[c].labelsFor >= 0) continue;
            for (const auto &line : logicalLines(t.value(row, s.columns[c].field))) {
                starts[c].push_back(cells[c].size());
                wrapLine(line, w_[c], m_, kBodyFont, &cells[c]);
            }
        }
        for (size_t c = 0; c < s.columns.size(); ++c) {
            int v = s.columns[c].labelsFor;
            if (v < 0 || static_cast<size_t>(v) >= s.columns.size()) continue;
            auto labels = logicalLines(t.value(row, s.columns[c].field));
            for (size_t j = 0; j < labels.size(); ++j) {
                size_t at = std::max(cells[c].size(), j < starts[v].size() ? starts[v][j] : cells[c].size());
                cells[c].resize(at);
                wrapLine(labels[j], w_[c], m_, kBodyFont, &cells[c]);
            }
        }
        return cells;
    }

    size_t linesLeft() const {
        double left = bottom_ - y_;
        return left <= 0 ? 0 : static_cast<size_t>(std::floor(left / lineHeight_ + 1e-9));
    }

    void section(size_t index) {
        const ReportSection &s = report_.sections[index];
        const ReportTable *t = table(index);
        static const ReportTable empty;
        if (!t) t = &empty;
        columns(s);
        const double headerHeight = m_.lineHeight(kHeaderFont) + 5;
        if (index > 0) {
            auto title = sectionTitle(s, *t);
            double need = title.size() * m_.lineHeight(kSectionFont) + 10 + headerHeight + lineHeight_;
            if (y_ + need > bottom_) newPage();
            y_ += 10;
            for (const auto &line : title) {
                text(page_.margin, y_, contentWidth(), line, kSectionFont);
                y_ += m_.lineHeight(kSectionFont);
            }
            y_ += 4;
        }
        headerRow(s);
        const size_t pageLines = static_cast<size_t>((bottom_ - page_.margin) / lineHeight_) / 2;
        for (size_t row = 0; row < t->rows.size(); ++row) {
            auto cells = rowLines(s, *t, row);
            size_t lines = 1;
            for (const auto &c : cells) lines = std::max(lines, c.size());
            size_t done = 0;
            bool freshPage = false;
            while (done < lines) {
                // A page too small for one line still takes one.
                size_t left = freshPage ? std::max<size_t>(1, linesLeft()) : linesLeft();
                // A row that fits on half a page is not split.
                bool keepWhole = done == 0 && lines <= pageLines && left < lines;
                if (!freshPage && (left == 0 || keepWhole)) {
                    newPage();
                    headerRow(s);
                    freshPage = true;
                    continue;
                }
                freshPage = false;
                size_t take = std::min(left, lines - done);
                for (size_t c = 0; c < cells.size(); ++c)
                    for (size_t l = done; l < std::min(done + take, cells[c].size()); ++l)
                        text(x_[c], y_ + (l - done) * lineHeight_, w_[c], cells[c][l], kBodyFont);
                y_ += take * lineHeight_;
                done += take;
            }
            y_ += kRowGap;
        }
    }

    void addFooters() {
        const size_t n = pages_.size();
        const double y = page_.height - page_.margin - m_.lineHeight(kFooterFont);
        for (size_t i = 0; i < n; ++i) {
            std::string label = "Page " + std::to_string(i + 1) + " of " + std::to_string(n);
            pages_[i].texts.push_back({page_.margin, y, contentWidth(), std::u16string(label.begin(), label.end()),
                                       kFooterFont, ReportAlign::kCentre});
        }
    }

    const ReportDefinition &report_;
    const ReportData &data_;
    const TextMetrics &m_;
    PageSize page_;
    std::vector<ReportPage> pages_;
    std::vector<std::u16string> heading_;
    std::u16string subtitle_;
    std::vector<double> x_, w_;
    double y_ = 0, bottom_ = 0, lineHeight_ = 10;
};

}  // namespace

std::vector<ReportPage> layOutReport(const ReportDefinition &report, const ReportData &data,
                                     const TextMetrics &metrics, const PageSize &page) {
    return Layouter(report, data, metrics, page).run();
}

}  // namespace cv::client
