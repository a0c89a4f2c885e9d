// Every blood-group code the system prints, from the shipped lookup lists
// through the demo installation: each group of "ABORh/ABORhGroups.txt" with
// each donation type of "ABORh/DonationType.txt" printed as an ABO-Rh label
// by the print server, the code read from the job, scanned back through the
// scan decoder and through cvscan with the shipped lists.  The scan must
// give the printed group, Rh and intended use, and the screen the eye-
// readable code and the texts the label carries.  Under the neutral wording
// the phenotype character the ABO-Rh dialog's results give is the printed
// one too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "client/model/label_preview_core.h"
#include "client/model/tests/demo_label.h"
#include "common/prot_ini.h"
#include "testsupport/render_helpers.h"

namespace cv::client {
namespace {

using test::DemoLabel;

std::u16string cell(const TStringArray &row, size_t i) { return i < row.size() ? row[i] : std::u16string(); }

std::vector<std::u16string> parts(const std::u16string &text) {
    std::vector<std::u16string> out;
    std::u16string part;
    for (char16_t c : text + u"|") {
        if (c != u'|') {
            part += c;
            continue;
        }
        if (!part.empty()) out.push_back(part);
        part.clear();
    }
    return out;
}

// What an ABO-Rh label's job carries: the blood-group structure and every
// text.
struct AboJob {
    std::string code;  // "=%" and four characters
    std::vector<std::string> texts;
    bool carries(const std::u16string &text) const {
        return std::find(texts.begin(), texts.end(), toWire(text)) != texts.end();
    }
};
AboJob readJob(const std::string &job) {
    AboJob out;
    for (const cv::test::ZplField &f : cv::test::zplFields(job)) {
        if (f.barCode && f.data.rfind("=%", 0) == 0) out.code = f.data;
        if (!f.barCode) out.texts.push_back(f.data);
    }
    return out;
}

// The shipped type the scan of a code with this donation type's offset
// names: the type of that character for the offsets the scan settles by
// type (-4 "2", -1 "D", 0 "V"), else the type of that offset.
std::u16string typeForOffset(const TStringArray2D &types, const std::u16string &offset) {
    const std::u16string byCode = offset == u"-4" ? u"2" : offset == u"-1" ? u"D" : offset == u"0" ? u"V" : u"";
    std::u16string name;
    for (const auto &row : types)
        if (byCode.empty() ? cell(row, 2) == offset : cell(row, 1) == byCode) name = cell(row, 0);
    return name;
}

class BloodGroupCodes : public ::testing::Test {
protected:
    // Decodes codes with cvscan and the shipped lists; gABORhCode of each,
    // or "message: ..." when it said something.
    static std::vector<std::string> cvscan(const std::vector<std::string> &codes, const std::string &dir) {
        std::ofstream in(dir + "/codes.txt");
        for (const std::string &c : codes) in << c << "\n";
        in.close();
        const cv::test::Command r = cv::test::run(std::string(CV_BINARY_DIR) + "/client/main/cvscan --data " +
                                                  CV_SOURCE_DIR "/client < " + dir + "/codes.txt");
        EXPECT_EQ(r.status, 0);
        std::vector<std::string> out;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("message ", 0) == 0) out.push_back("message: " + line);
            if (line.rfind("gABORhCode=", 0) == 0) out.push_back(line.substr(11));
        }
        return out;
    }
};

// Each group with each donation type, printed, scanned and shown.
TEST_F(BloodGroupCodes, EveryPrintedCodeScansBackAsPrinted) {
    DemoLabel demo;
    ASSERT_TRUE(demo.start("groups"));
    LabelState label;
    demo.logIn(label);
    const SessionData &session = demo.session;
    ASSERT_GE(session.gABORhGroups.size(), 27u);
    ASSERT_GE(session.gDonationTypes.size(), 9u);
    ASSERT_TRUE(gFDAComplianceAuthority) << "the demo prints the FDA's wording";
    std::vector<std::string> codes, scannedGroups;
    std::map<std::string, std::string> printedBy;  // code -> group and type that printed it
    for (const TStringArray &group : session.gABORhGroups) {
        // Pooled groups and special messages print whatever the intended use.
        const bool offsets = cell(group, 3) == u"T";
        for (const TStringArray &type : session.gDonationTypes) {
            if (!offsets && cell(type, 1) != u"V") continue;
            SCOPED_TRACE(toWire(cell(group, 0) + u" / " + cell(type, 0)));
            LabelState label;
            label.gABORhCode = cell(group, 1);
            label.gDonationType = cell(type, 0);
            const std::u16string shown = aboEyeReadableFor(label, session);
            const auto printed = demo.print(u"ABO-Rh", label);
            ASSERT_EQ(toWire(printed.result), "ACK");
            const AboJob job = readJob(printed.job);
            ASSERT_EQ(job.code.size(), 6u) << printed.job;
            // The screen shows the code that prints, under its bar code.
            EXPECT_EQ(toWire(shown), job.code.substr(2));
            EXPECT_TRUE(job.carries(fromWire(job.code.substr(2))));
            // The group's texts and the intended use print as the screen
            // shows them.
            for (const std::u16string &part : parts(cell(group, 6))) EXPECT_TRUE(job.carries(part)) << toWire(part);
            const std::u16string rh = cell(group, 7);
            if (!rh.empty()) {
                EXPECT_TRUE(job.carries(rh.substr(1))) << toWire(rh);
            }
            if (offsets) {
                for (const std::u16string &part : parts(cell(type, 3))) EXPECT_TRUE(job.carries(part)) << toWire(part);
            }

            LabelState scanned;
            EXPECT_TRUE(demo.scan(fromWire(job.code), scanned).empty());
            const TStringArray *back = findRow(session.gABORhGroups, 1, scanned.gABORhCode);
            ASSERT_NE(back, nullptr) << job.code;
            EXPECT_EQ(toWire(cell(*back, 0)), toWire(cell(group, 0)));
            EXPECT_EQ(toWire(cell(*back, 7)), toWire(cell(group, 7)));
            if (offsets) {
                // The intended use the code carries: this type, or the type
                // the scan names for the offset it shares with others, which
                // prints and shows the same.
                const TStringArray *use = findRow(session.gDonationTypes, 0, scanned.gDonationType);
                ASSERT_NE(use, nullptr);
                EXPECT_EQ(toWire(scanned.gDonationType), toWire(typeForOffset(session.gDonationTypes, cell(type, 2))));
                for (size_t column : {2u, 3u, 6u}) EXPECT_EQ(toWire(cell(*use, column)), toWire(cell(type, column)));
            }
            EXPECT_EQ(toWire(aboEyeReadableFor(scanned, session)), job.code.substr(2));
            const auto [it, fresh] = printedBy.emplace(job.code, toWire(cell(group, 0)));
            if (fresh) {
                codes.push_back(job.code);
                scannedGroups.push_back(toWire(scanned.gABORhCode));
            } else {
                EXPECT_EQ(it->second, toWire(cell(group, 0))) << job.code << " printed for two groups";
            }
        }
    }
    // Eight codes per group of one RhD type and each group without, the
    // pooled groups and the special messages.
    EXPECT_EQ(codes.size(), 12u * 5 + 8 + 7) << ::testing::PrintToString(codes);
    EXPECT_EQ(cvscan(codes, demo.site.dir), scannedGroups);
}

// Under the neutral wording the code carries the typing results: every
// combination the ABO-Rh dialog offers prints the character the screen shows.
TEST_F(BloodGroupCodes, PhenotypeCharacterAsPrinted) {
    DemoLabel demo;
    ASSERT_TRUE(demo.start("phenotype", [](const std::string &dir) {
        TProtIniFile ini(dir + "/Config/CVPrintServer.ini");
        ini.WriteBool("CVPrtSrvr", "FDACompliance", false);
    }));
    LabelState label;
    demo.logIn(label);
    ASSERT_FALSE(gFDAComplianceAuthority);
    struct Results {
        const char16_t *kell, *cc, *ee, *milt;
    };
    std::vector<Results> cases;
    static const char16_t *const kIndex[] = {u"0", u"1", u"2", u"3"};
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 4; ++c)
            for (int e = 0; e < 4; ++e) cases.push_back({kIndex[k], kIndex[c], kIndex[e], u"0"});
    cases.push_back({u"0", u"0", u"0", u"1"});
    cases.push_back({u"0", u"0", u"0", u"2"});
    std::set<char> characters;
    for (const Results &r : cases) {
        LabelState label;
        label.gABORhCode = u"62";  // A Pos
        label.gDonationType = u"Volunteer Allogeneic Donation";
        label.gKellTestCode = r.kell;
        label.gAntiCcCode = r.cc;
        label.gAntiEeCode = r.ee;
        label.gMiltTestCode = r.milt;
        SCOPED_TRACE(toWire(std::u16string(r.kell) + r.cc + r.ee + r.milt));
        const auto printed = demo.print(u"ABO-Rh", label);
        ASSERT_EQ(toWire(printed.result), "ACK");
        const AboJob job = readJob(printed.job);
        EXPECT_EQ(toWire(aboEyeReadableFor(label, demo.session)), job.code.substr(2));
        characters.insert(job.code[4]);
        LabelState scanned;
        EXPECT_TRUE(demo.scan(fromWire(job.code), scanned).empty());
        EXPECT_EQ(toWire(scanned.gABORhCode), "62");
    }
    // Not-tested results and the other combinations print "0"; the 29 rows
    // of the list and the two Miltenberger results each their own.
    EXPECT_EQ(characters.size(), 1u + 29 + 2);
}

}  // namespace
}  // namespace cv::client
