// The facility blocks of the on-screen label against the printed label:
// every facility of the demo installation, as the collection facility of
// the donation number and as the processing facility, without and with
// its licence, printed by the demo's print server on the linear and the
// 2-D full faces, each job read back.  The lines the preview shows for each
// block (the collection facility's of quadrant I and section 2, the
// processing facility's of quadrant IV and section 3) are text fields of
// the job one after the other, each as the label prints it: a name broken
// at the same word, no line left out or added.
#include <gtest/gtest.h>

#include <algorithm>

#include "client/model/label_preview_core.h"
#include "client/model/tests/demo_label.h"
#include "testsupport/render_helpers.h"

namespace cv::client {
namespace {

using test::cellOf;

// The faces, and how each prints the collection facility of the demo's
// long names (W1234): the 2-D face breaks it at 45 characters.
struct Face {
    const char16_t *type;
    int collectionLine;  // where the preview breaks the collection facility's names
    std::vector<std::string> westmoor;
};
const Face kFaces[] = {
    {u"Full Face", kFacilityLine, {"Westmoor Regional Blood and Tissue Centre of the", "Upper Valley Counties"}},
    {u"Full Face 2D", kFacilityLine2DCollection,
     {"Westmoor Regional Blood and Tissue Centre of", "the Upper Valley Counties"}},
};

std::vector<std::string> wire(const std::vector<std::u16string> &lines) {
    std::vector<std::string> out;
    for (const std::u16string &l : lines) out.push_back(toWire(l));
    return out;
}

std::string joined(const std::vector<std::string> &lines) {
    std::string out;
    for (const std::string &l : lines) out += "  " + l + "\n";
    return out;
}

// Whether lines are texts of the job one after the other.
bool printedInOrder(const std::vector<std::string> &texts, const std::vector<std::string> &lines) {
    return std::search(texts.begin(), texts.end(), lines.begin(), lines.end()) != texts.end();
}

TEST(FacilityLinesAsPrinted, EveryDemoFacilityOnBothFullFaces) {
    test::DemoLabel demo;
    ASSERT_TRUE(demo.start("facilities"));
    LabelState base;
    demo.logIn(base);
    const TStringArray2D rows = readFacilityRows();
    bool westmoor = false;
    for (const TStringArray &row : rows) {
        const std::u16string code = cellOf(row, kFacCode);
        // A facility without a name is asked for before the label shows
        // or prints it.
        if (cellOf(row, kFacName).empty()) continue;
        westmoor = westmoor || code == u"W1234";
        for (const bool licensed : {false, true}) {
            for (const Face &face : kFaces) {
                SCOPED_TRACE(toWire(code + (licensed ? u" licensed" : u"") + u" on " + face.type));
                LabelState label = demo.facilityLabel(base, row, licensed);
                // The licence table the preview reads, holding the facility
                // with the label's product or not.
                const TStringArray2D licences = licensed ? TStringArray2D{{code, label.gProductCode}} : TStringArray2D{};
                std::vector<std::string> processing;
                for (const TextRun &run : processingRuns(label, licences, 7, false)) {
                    std::u16string text = run.text;
                    for (size_t at; (at = text.find(u'\n')) != std::u16string::npos; text.erase(0, at + 1))
                        if (at > 0) processing.push_back(toWire(text.substr(0, at)));
                    if (!text.empty()) processing.push_back(toWire(text));
                }
                ASSERT_EQ(label.gInclProcFDALicNmbr, licensed);
                const std::vector<std::string> collection = wire(facilityLinesOf(row, licensed, face.collectionLine, FacilityBlockKind::kCollection));
                ASSERT_FALSE(collection.empty());
                ASSERT_EQ(processing.front(), "Irradiated");

                const auto printed = demo.print(face.type, label, [](LabelState &) { return false; });
                ASSERT_EQ(toWire(printed.result), "ACK");
                std::vector<std::string> texts;
                for (const cv::test::ZplField &f : cv::test::zplFields(printed.job))
                    if (!f.barCode) texts.push_back(f.data);
                EXPECT_TRUE(printedInOrder(texts, collection))
                    << "collection facility as shown:\n" << joined(collection) << "printed:\n" << joined(texts);
                EXPECT_TRUE(printedInOrder(texts, processing))
                    << "processing facility as shown:\n" << joined(processing) << "printed:\n" << joined(texts);
                if (code == u"W1234") {
                    EXPECT_TRUE(printedInOrder(collection, face.westmoor)) << joined(collection);
                    EXPECT_TRUE(printedInOrder(texts, face.westmoor)) << joined(texts);
                    if (licensed) {
                        EXPECT_EQ(processing.back(), "US License Number 5678");
                    }
                }
            }
        }
    }
    EXPECT_TRUE(westmoor) << "the demo's facility of two-line names is missing";
}

}  // namespace
}  // namespace cv::client
