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

ReportColumn col(std::u16string caption, std::u16string field, int labelsFor = -1, bool below = false) {
    return {std::move(caption), std::move(field), labelsFor, below};
}

// The log reports: the entries, then (with the key) the key rows used.
ReportDefinition logReport(std::u16string name, std::u16string log, std::u16string key) {
    ReportDefinition r{std::move(name), {}};
    r.sections.push_back({std::move(log), u"Title", u"", u"StartEndDate",
                          {col(u"User Name", u"UsersName"), col(u"Date", u"Date"), col(u"Time", u"Time"),
                           col(u"Activity", u"Event"), col(u"Activity Message", u"EventInfo")}});
    if (!key.empty())
        r.sections.push_back({std::move(key), u"Title", u"", u"",
                              {col(u"Event", u"KeyEvent"), col(u"Fields", u"KeyEventInfo")}});
    return r;
}

// A single section of label/value lines ("detailsDesc" labels "details").
ReportDefinition detailsReport(std::u16string name, std::u16string connection, std::u16string fallbackTitle,
                               std::vector<ReportColumn> more = {}) {
    ReportSection s{std::move(connection), u"title", std::move(fallbackTitle), u"",
                    {col(u"Item", u"detailsDesc", 1), col(u"Details", u"details")}};
    for (auto &c : more) s.columns.push_back(std::move(c));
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
        // The codes of a saved label across, its decoded texts under them.
        ReportSection s{u"RvCustomConnection1", u"", u"Label Verification Report", u"",
                        {col(u"Unit Number", u"UnitNumber"), col(u"ABO/Rh", u"ABORh"), col(u"Product", u"Product"),
                         col(u"Exp. Date", u"ExpDate"), col(u"Col. Date", u"ColDate"), col(u"Test Code", u"TestCode"),
                         col(u"", u"detailsDesc", 7, true), col(u"Details", u"details", -1, true)}};
        return ReportDefinition{u"Verification", {std::move(s)}};
    }
    if (name == u"Database") return detailsReport(u"Database", u"RvCustomConnectionDatabase", u"Database Report");
    if (name == u"Database2")
        return detailsReport(u"Database2", u"RvCustomConnectionDatabase2", u"Product Label Report",
                             {col(u"Volume Prompt", u"unknownVolPrompt"), col(u"Range Low", u"rangeLow"),
                              col(u"Range High", u"rangeHigh")});
    if (name == u"Database3") {
        ReportSection s{u"RvCustomConnectionDatabase3", u"title", u"Licensed Product Report", u"",
                        {col(u"Facility", u"facilityCode"), col(u"ICCBBA Code", u"ICCBBACode"),
                         col(u"Product Description", u"ProdDesc")}};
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

// The widest piece of a line that wrapping keeps whole: the words, and
// within a word the parts that end at a "|".
double widestPiece(std::u16string_view line, const TextMetrics &m, const ReportFont &f) {
    double widest = 0;
    for (size_t pos = 0; pos < line.size();) {
        size_t end = std::min(line.find_first_of(u" |", pos), line.size());
        const size_t next = end < line.size() && line[end] == u'|' ? end + 1 : end;
        widest = std::max(widest, m.width(line.substr(pos, next - pos), f));
        pos = end < line.size() && line[end] == u' ' ? end + 1 : next;
    }
    return widest;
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
            // A word wider than the column breaks after its last "|" that
            // fits (the joins of a logged list of fields), and only where
            // none does between characters.
            while (!word.empty() && !fits(word)) {
                size_t n = 1;
                while (n < word.size() && fits(word.substr(0, n + 1))) ++n;
                if (size_t bar = word.rfind(u'|', n - 1); bar != std::u16string::npos) n = bar + 1;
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

// A column's width at least (its widest word) and at most (its widest
// line); a label column takes no room to spare, so that its labels stay
// beside their values.
struct Need {
    double least = 0, most = 0;
    bool label = false;
};

// Shares room out between columns.  A column whose widest line fits its
// fair share (what is left, divided by the columns left) gets it whole, so
// short texts stand on one line; the columns still left share the rest,
// each first getting its widest word and then, of what remains, a part in
// proportion to what its lines still lack.  When even the widest words do
// not fit, the narrower columns keep theirs and the widest ones are cut to
// equal shares.  Room to spare goes to the columns that are no label
// columns, in proportion to their widths.
std::vector<double> shareWidths(const std::vector<Need> &needs, double room) {
    const size_t n = needs.size();
    std::vector<double> w(n, 0);
    std::vector<bool> set(n, false);
    double left = room;
    size_t open = n;
    // Every open column whose measure fits its fair share (what is left,
    // divided by the columns left) gets it, until no more does.
    auto settle = [&](double Need::*measure) {
        for (bool more = true; more && open > 0;) {
            more = false;
            const double fair = left / static_cast<double>(open);
            for (size_t i = 0; i < n; ++i)
                if (!set[i] && needs[i].*measure <= fair) {
                    w[i] = needs[i].*measure, set[i] = true, left -= w[i], --open, more = true;
                }
        }
    };
    settle(&Need::most);
    if (open == 0) {
        double values = 0;
        for (size_t i = 0; i < n; ++i) values += needs[i].label ? 0 : w[i];
        for (size_t i = 0; i < n && values > 0; ++i)
            if (!needs[i].label) w[i] += left * w[i] / values;
        return w;
    }
    double least = 0, lack = 0;
    for (size_t i = 0; i < n; ++i)
        if (!set[i]) least += needs[i].least, lack += needs[i].most - needs[i].least;
    if (least <= left) {
        for (size_t i = 0; i < n; ++i)
            if (!set[i]) w[i] = needs[i].least + (left - least) * (needs[i].most - needs[i].least) / lack;
        return w;
    }
    // Even the widest words do not fit: the narrowest keep theirs.
    settle(&Need::least);
    for (size_t i = 0; i < n; ++i)
        if (!set[i]) w[i] = left / static_cast<double>(open);
    return w;
}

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

    // What a column needs: its widest piece (a word, or a part of one
    // ended by "|") and its widest line, over its caption and every row's
    // text.
    Need need(const ReportColumn &c, const ReportTable &t) const {
        Need n;
        auto measure = [&](std::u16string_view text, const ReportFont &font) {
            for (const auto &line : logicalLines(text)) {
                const double whole = m_.width(line, font);
                n.most = std::max(n.most, whole);
                if (whole <= n.least) continue;  // no piece of it is wider
                n.least = std::max(n.least, widestPiece(line, m_, font));
            }
        };
        if (!c.below) measure(c.caption, kHeaderFont);
        for (size_t row = 0; row < t.rows.size(); ++row) measure(t.value(row, c.field), kBodyFont);
        // A hair more than the word, so that it fits whatever the rounding.
        return {n.least + 2 * kCellPad + 0.01, std::max(n.most, n.least) + 2 * kCellPad + 0.01, c.labelsFor >= 0};
    }

    // Column positions of a section: the columns of the row, and those
    // below it, each share the page's width (shareWidths).
    void columns(const ReportSection &s, const ReportTable &t) {
        x_.assign(s.columns.size(), 0), w_.assign(s.columns.size(), 0);
        for (bool below : {false, true}) {
            std::vector<size_t> band;
            std::vector<Need> needs;
            for (size_t c = 0; c < s.columns.size(); ++c) {
                if (s.columns[c].below != below) continue;
                band.push_back(c);
                needs.push_back(need(s.columns[c], t));
            }
            const std::vector<double> widths = shareWidths(needs, contentWidth());
            double x = page_.margin;
            for (size_t i = 0; i < band.size(); ++i) {
                x_[band[i]] = x + kCellPad;
                w_[band[i]] = std::max(1.0, widths[i] - 2 * kCellPad);
                x += widths[i];
            }
        }
    }

    void headerRow(const ReportSection &s) {
        std::vector<std::vector<std::u16string>> cells;
        size_t lines = 1;
        for (size_t c = 0; c < s.columns.size(); ++c) {
            cells.push_back(s.columns[c].below ? std::vector<std::u16string>{}
                                               : wrapText(s.columns[c].caption, w_[c], m_, kHeaderFont));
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
        // The columns below begin on the line after the others' last.
        size_t above = 0;
        for (size_t c = 0; c < s.columns.size(); ++c)
            if (!s.columns[c].below) above = std::max(above, cells[c].size());
        for (size_t c = 0; c < s.columns.size(); ++c)
            if (s.columns[c].below && !cells[c].empty()) cells[c].insert(cells[c].begin(), above, std::u16string());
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
        columns(s, *t);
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
