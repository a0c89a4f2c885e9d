// Translated labels rendered by an independent ZPL renderer (zpl-renderer-js
// at 12 dots/mm) and read back with real bar-code decoders (zbarimg,
// dmtxread): the symbols must carry exactly the data of the PILF lines and
// sit where the PILF placed them.
#include "library/printing/job.h"
#include "library/printing/zebra.h"
#include "testsupport/render_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace cv {
namespace {

namespace fs = std::filesystem;

using test::Command;
using test::run;
using test::sortedLines;

bool onPath(const std::string &tool) { return run("command -v " + tool + " >/dev/null 2>&1").status == 0; }

std::string quote(const std::string &s) { return "'" + s + "'"; }

struct RenderCase {
    const char *name;
    std::vector<std::string> pilf;
    std::vector<std::string> zbar;  // "TYPE:data" lines zbarimg must read (any order)
    const char *dataMatrix;         // what dmtxread must read, or nullptr
    int left, top;                  // top-left dark pixel (the ^FO point + ^LH 1,1)
};

const double kLabelMm = 101.6;
const fs::path &kModules = test::kNodeModules;
const fs::path &kScript = test::kRenderScript;

class ZebraRender : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kModules / "zpl-renderer-js" / "package.json"))
            << "zpl-renderer-js is not installed under " << kModules
            << ": scripts/test installs it (npm install of scripts/package.json into <build>/node)";
        ASSERT_TRUE(onPath("node")) << "node is missing (Debian package nodejs)";
        ASSERT_TRUE(onPath("zbarimg")) << "zbarimg is missing (Debian package zbar-tools)";
        ASSERT_TRUE(onPath("dmtxread")) << "dmtxread is missing (Debian package dmtx-utils)";
        char tmpl[] = "/tmp/cv_zebra_render_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    fs::path dir_;
};

TEST_F(ZebraRender, DecodedSymbolsCarryThePilfData) {
    // Bar height 8 mm (96 dots), narrow bar 0.25 mm (3 dots).  On the
    // 101.6 mm label the point (10, 10) mm is at dots (120, 120) under 0,
    // (1099, 120) under 90, (1099, 1099) under 180 and (120, 1099) under 270.
    const std::string setup = "~BSCODE128~BW.25~BH8";
    const std::vector<RenderCase> cases = {
        {"Code128", {"~FB", "~RT0~AO0.00,0.00", "~RX10~RY10" + setup + "($B=%Ma00)", "~PN1~FE"},
         {"CODE-128:=%Ma00"}, nullptr, 121, 121},
        {"Code128SubsetSwitches", {"~FB", "~RX10~RY30" + setup + "($C1234^BAB^C5678)"},
         {"CODE-128:1234AB5678"}, nullptr, 121, 361},
        {"Code128WithoutSelector", {"~FB", "~RX10~RY10" + setup + "(AB>12)"}, {"CODE-128:AB>12"}, nullptr, 121, 121},
        // Rotated: the field origin moves by the bar height and the computed
        // width (Code 128 "$B12345": 101 modules, 303 dots).
        {"Code128Rotated90", {"~FB", "~RT90~RX10~RY10" + setup + "($B12345)"}, {"CODE-128:12345"}, nullptr,
         1099 - 96 + 1, 121},
        {"Code128Rotated180", {"~FB", "~RT180~RX10~RY10" + setup + "($B12345)"}, {"CODE-128:12345"}, nullptr,
         1099 - 303 + 1, 1099 - 96 + 1},
        {"Code128Rotated270", {"~FB", "~RT270~RX10~RY10" + setup + "($B12345)"}, {"CODE-128:12345"}, nullptr, 121,
         1099 - 303 + 1},
        // Centred across 80 mm: (80 - 25.25) / 2 mm = 328 dots in.
        {"Code128Centred", {"~FB", "~RX10~RY10~CB80" + setup + "($B12345)~CE"}, {"CODE-128:12345"}, nullptr,
         120 + 328 + 1, 121},
        {"Code39", {"~FB", "~RX10~RY10~BSCODE39~BW.25~BH8(123ABC)"}, {"CODE-39:123ABC"}, nullptr, 121, 121},
        {"DataMatrix", {"~FB", "~RX60~RY60~BSDATAMATRIX~BH.5(=<W1234123456001)"}, {}, "=<W1234123456001", 721,
         721},
        // A text full of command characters must not end or change the
        // label: the bar code after it still prints.
        {"EscapedText", {"~FB", "~RX5~RY5{x^XZ^FO0,0\\~JA#41}", "~RX10~RY40" + setup + "($B=%Ma00)"},
         {"CODE-128:=%Ma00"}, nullptr, 61, 61},
        // Two symbols on one label, a DataMatrix and a Code 128.
        {"Mixed", {"~FB", "~RX20~RY20~BSDATAMATRIX~BH.5(=<W12)", "~RX20~RY50" + setup + "($B=%Ma00)"},
         {"CODE-128:=%Ma00"}, "=<W12", 241, 241},
    };

    std::string jobs;
    for (const RenderCase &c : cases) {
        std::vector<std::string> output(kZebraOutputLines);
        int32_t last = 0;
        ASSERT_EQ(PILF_Zebra(3, {}, kLabelMm, kLabelMm, c.pilf, output, last), kTranslateOk)
            << c.name << ": " << output[0];
        std::string job;
        for (int32_t i = 0; i <= last; ++i) job += output[static_cast<size_t>(i)];
        std::ofstream(dir_ / (std::string(c.name) + ".zpl"), std::ios::binary) << job;
        jobs += " " + quote((dir_ / (std::string(c.name) + ".zpl")).string() + ":" +
                            (dir_ / (std::string(c.name) + ".png")).string());
    }
    Command rendered =
        run("node " + quote(kScript.string()) + " " + quote(kModules.string()) + " 101.6 101.6 12" + jobs + " 2>&1");
    ASSERT_EQ(rendered.status, 0) << rendered.out;

    std::istringstream boxes(rendered.out);
    for (const RenderCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::string png;
        int x0, y0, x1, y1;
        ASSERT_TRUE(boxes >> png >> x0 >> y0 >> x1 >> y1) << rendered.out;
        ASSERT_EQ(png, (dir_ / (std::string(c.name) + ".png")).string());
        EXPECT_EQ(x0, c.left);
        EXPECT_EQ(y0, c.top);

        Command zbar = run("zbarimg -q " + quote(png) + " 2>/dev/null");
        EXPECT_EQ(sortedLines(zbar.out), c.zbar);
        if (c.dataMatrix) {
            EXPECT_EQ(test::dataMatrixRead(png), c.dataMatrix);
        }
    }
}

// A text prints the characters the operator typed: the job as it is sent
// (its bytes above 127 in the printers' code page), read by the renderer as
// the printer reads it (render_helpers.h: code page 850), draws each text as
// the renderer draws the same characters given in Unicode (^CI28, UTF-8), a
// character the code page lacks as "?".
TEST_F(ZebraRender, TextsDrawTheCharactersTyped) {
    const struct {
        const char *typed;  // Windows-1252
        const char *drawn;  // UTF-8
    } cases[] = {
        {"H\xF4pital G\xE9n\xE9ral", "H\u00F4pital G\u00E9n\u00E9ral"},
        {"Sainte-Th\xE9r\xE8se, Montr\xE9" "al", "Sainte-Th\u00E9r\u00E8se, Montr\u00E9al"},
        {"\xC6\xF8\xDF \xD1\xFC \xBD \xA7 4 \xB0" "C", "\u00C6\u00F8\u00DF \u00D1\u00FC \u00BD \u00A7 4 \u00B0C"},
        {"\x80 5, \x93q\x94 \x96 \x8A" "a", "? 5, ?q? ? ?a"},
    };
    static constexpr char kHex[] = "0123456789ABCDEF";
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.drawn);
        const std::vector<std::string> pilf = {"~FB", std::string("~RX5~RY5~CW3~CH3{") + c.typed + "}", "~PN1~FE"};
        std::vector<std::string> output(kZebraOutputLines);
        int32_t last = 0;
        ASSERT_EQ(PILF_Zebra(3, {}, kLabelMm, kLabelMm, pilf, output, last), kTranslateOk) << output[0];
        std::string sent;
        const auto lines = std::span<const std::string>(output).first(static_cast<size_t>(last) + 1);
        ASSERT_EQ(joinZebraJob(lines, sent), kPrtOk);
        // The same label, its text given in UTF-8 as ^FH escapes.
        std::string unicode;
        for (unsigned char b : std::string(c.drawn)) unicode += std::string("#") + kHex[b >> 4] + kHex[b & 15];
        std::string reference = sent;
        const size_t fd = reference.find("^FD"), fs = reference.find("^FS", fd);
        ASSERT_NE(fs, std::string::npos) << sent;
        reference.replace(fd, fs - fd, "^FH#^FD" + unicode);
        reference.replace(0, 3, "^XA^CI28");
        const std::string name = "text" + std::to_string(++n);
        std::ofstream(dir_ / (name + ".zpl"), std::ios::binary) << sent;
        std::ofstream(dir_ / (name + "-reference.zpl"), std::ios::binary) << reference;
        const Command printed = test::renderZpl(dir_ / (name + ".zpl"), dir_ / (name + ".png"), kLabelMm, 20);
        ASSERT_EQ(printed.status, 0) << printed.out;
        const Command typed =
            test::renderZpl(dir_ / (name + "-reference.zpl"), dir_ / (name + "-reference.png"), kLabelMm, 20);
        ASSERT_EQ(typed.status, 0) << typed.out;
        ASSERT_FALSE(test::renderedBox(printed).empty());
        auto bytes = [](const fs::path &p) {
            std::ifstream in(p, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        EXPECT_TRUE(bytes(dir_ / (name + ".png")) == bytes(dir_ / (name + "-reference.png")))
            << "drawn at " << test::renderedBox(printed).text() << ", as typed at " << test::renderedBox(typed).text();
    }
}

// The part of a label from its top left corner to a dot renders as the
// whole label shows it there when the fields that begin past that dot are
// left out and the stock is cut there (test::renderJobPart, which the
// label checks use to render only what they look at): every field, texts
// and symbols in each rotation, draws right of and below its origin.
TEST_F(ZebraRender, ACornerRendersAsTheWholeLabelShowsIt) {
    const std::string setup = "~BSCODE128~BW.25~BH8";
    const std::vector<std::string> pilf = {
        "~FB",
        "~RX5~RY5{Upright text}",
        "~RT90~RX30~RY5{Turned text}",
        "~RT180~RX60~RY45{Upside down}",
        "~RT270~RX85~RY60{Turned back}",
        "~RX5~RY20" + setup + "($B12345)",
        "~RT90~RX40~RY40" + setup + "($B12345)",
        "~RT180~RX20~RY80" + setup + "($B12345)",
        "~RT270~RX70~RY20" + setup + "($B12345)",
        "~RX50~RY50~BSDATAMATRIX~BH.5(=<W1234123456001)",
        "~PN1~FE",
    };
    std::vector<std::string> output(kZebraOutputLines);
    int32_t last = 0;
    ASSERT_EQ(PILF_Zebra(3, {}, kLabelMm, kLabelMm, pilf, output, last), kTranslateOk) << output[0];
    std::string job;
    for (int32_t i = 0; i <= last; ++i) job += output[static_cast<size_t>(i)];
    ASSERT_NE(test::zplCroppedTo(job, 240, 240), job) << "no field left out at the smallest corner";

    const fs::path whole = dir_ / "whole.zpl";
    std::ofstream(whole, std::ios::binary) << job;
    for (const int x1 : {240, 600, 960})
        for (const int y1 : {240, 600, 960}) {
            SCOPED_TRACE("corner " + std::to_string(x1) + "," + std::to_string(y1));
            const Command all = test::renderZpl(whole, dir_ / "whole.png", kLabelMm, kLabelMm, {0, 0, x1, y1});
            ASSERT_EQ(all.status, 0) << all.out;
            const Command part = test::renderJobPart(dir_, "part", job, x1, y1, {0, 0, x1, y1});
            ASSERT_EQ(part.status, 0) << part.out;
            EXPECT_EQ(test::renderedBox(part).text(), test::renderedBox(all).text());
        }
}

}  // namespace
}  // namespace cv
