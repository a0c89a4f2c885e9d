#pragma once
// A facility block's lines in the jobs the demo's print server sends: the
// printer a label type goes to made one of another model, and the lines
// the on-screen label shows found among the texts of a Zebra or SATO job.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "client/model/label_preview_core.h"
#include "client/model/rights.h"
#include "client/model/tests/demo_label.h"
#include "client/model/tests/longest_facility.h"
#include "testsupport/printed_text.h"
#include "testsupport/render_helpers.h"
#include "testsupport/sato_texts.h"

namespace cv::client::test {

// Starts the demo installation for a test suite, logs ADMIN in and adds
// `rows` (columns kFacilityColumns) to its facilities.
inline void startWithFacilities(DemoLabel &demo, LabelState &base, const std::string &tag,
                                std::initializer_list<const TStringArray *> rows) {
    ASSERT_TRUE(demo.start(tag));
    demo.logIn(base);
    for (const TStringArray *row : rows) {
        const TStringArray added = AddTableRow(u"Facility", kFacilityColumns, *row);
        ASSERT_NE(cellOf(added, 0), u"ERROR") << toWire(cellOf(added, 1));
    }
}

// The folder for a test's renders in the demo's folder, made; empty (and
// the test failed) without the renderer.
inline std::filesystem::path rendersFolder(const DemoLabel &demo) {
    if (!std::filesystem::exists(cv::test::kNodeModules / "zpl-renderer-js" / "package.json")) {
        ADD_FAILURE() << "no ZPL renderer in " << cv::test::kNodeModules;
        return {};
    }
    const std::filesystem::path renders = std::filesystem::path(demo.site.dir) / "renders";
    std::filesystem::create_directories(renders);
    return renders;
}

// 1 mm at the printers' 12 dots per mm.
inline constexpr int kMarginDots = 12;

// The printer models: the Zebra (3) and the two SATO models.
inline constexpr int kZebraModel = 3;
inline constexpr int kPrinterModels[] = {kZebraModel, 1, 2};

// The dots of a label (mm from its top left corner) a margin inside a box:
// its first and last dots inside.
inline cv::test::DotBox insideMargin(double left, double top, double right, double bottom) {
    auto first = [](double mm) { return static_cast<int>(std::ceil(mm * 12 - 1e-6)) + kMarginDots; };
    auto last = [](double mm) { return cv::test::labelDots(mm) - 1 - kMarginDots; };
    return {first(left), first(top), last(right), last(bottom)};
}

// The first printer of the stock of the label type named, the one the
// label goes to, made a printer of `model`.
inline void usePrinterModel(const char16_t *type, int model) {
    const LabelType *t = nullptr;
    for (const LabelType &l : kLabelTypes)
        if (l.name == type) t = &l;
    ASSERT_NE(t, nullptr);
    const TStringArray2D ports = printersOfForm(GetPortList(), labelFormCode(t->code));
    ASSERT_FALSE(ports.empty());
    const TStringArray &row = ports.front();
    PortStruct p;
    p.PortNmbr = cellOf(row, kPortColNumber);
    p.PortIntrfc = cellOf(row, kPortColInterface);
    p.PortDesc = cellOf(row, kPortColDescription);
    p.BaudRate = cellOf(row, kPortColBaudRate);
    p.Prtr = fromWire(std::to_string(model));
    p.CRC = cellOf(row, kPortColCRC);
    p.XOffset = u"0";
    p.YOffset = u"0";
    p.FormCode = cellOf(row, kPortColFormCode);
    ASSERT_EQ(toWire(SetPortDefinition(p)), "");
}

inline std::vector<std::string> wire(const std::vector<std::u16string> &lines) {
    std::vector<std::string> out;
    for (const std::u16string &l : lines) out.push_back(toWire(l));
    return out;
}

inline std::string joined(const std::vector<std::string> &lines) {
    std::string out;
    for (const std::string &l : lines) out += "  " + l + "\n";
    return out;
}

// Where lines stand in texts one after the other: the index of the first,
// or nullopt.
inline std::optional<size_t> runOf(const std::vector<std::string> &texts, const std::vector<std::string> &lines) {
    const auto at = std::search(texts.begin(), texts.end(), lines.begin(), lines.end());
    if (lines.empty() || at == texts.end()) return std::nullopt;
    return static_cast<size_t>(at - texts.begin());
}

// The data of a Zebra job's text field ("...^FD<data>^FS"), "" for others.
inline std::string fieldText(const std::string &field) {
    if (field.find("^A") == std::string::npos || field.find("^BC") != std::string::npos) return {};
    const size_t fd = field.find("^FD"), fs = field.rfind("^FS");
    if (fd == std::string::npos || fs == std::string::npos || fs < fd) return {};
    return field.substr(fd + 3, fs - fd - 3);
}

// A block's lines among the text fields of a Zebra job, one after the
// other, each read as the printer draws it (printedText): their fields, or
// nullopt when the job does not print them so.
inline std::optional<std::vector<std::string>> zebraBlockFields(const std::string &job,
                                                                const std::vector<std::string> &lines) {
    std::vector<std::string> fields, texts;
    for (const std::string &f : cv::test::zplFieldTexts(job)) {
        if (fieldText(f).empty()) continue;
        fields.push_back(f);
        texts.push_back(cv::test::printedText(fieldText(f)));
    }
    const std::optional<size_t> at = runOf(texts, lines);
    if (!at) return std::nullopt;
    return std::vector<std::string>(fields.begin() + static_cast<long>(*at),
                                    fields.begin() + static_cast<long>(*at + lines.size()));
}

// The same among the texts of a SATO job, as the SATO font's widths place
// them.
inline std::optional<std::vector<cv::test::SatoText>> satoBlockTexts(const std::string &job,
                                                                     const std::vector<std::string> &lines) {
    const std::vector<cv::test::SatoText> all = cv::test::satoTexts(cv::test::satoElements(job));
    std::vector<std::string> texts;
    for (const cv::test::SatoText &t : all) texts.push_back(t.text);
    const std::optional<size_t> at = runOf(texts, lines);
    if (!at) return std::nullopt;
    return std::vector<cv::test::SatoText>(all.begin() + static_cast<long>(*at),
                                           all.begin() + static_cast<long>(*at + lines.size()));
}

}  // namespace cv::client::test
