// Nothing a SATO printer prints on the DataMatrix symbol of the 2-D labels:
// every blood type the library prints, with donation types of every kind
// (plain, US small letters, biohazardous, emergency use, with an intended
// use), composed on the 2-D and the 2-D transition full faces and
// translated for both SATO models.  The job's texts are measured by the SATO
// font's widths and its symbol as the tests' renderer draws the same data;
// a text and the symbol both extend from their reference point away from
// the printer's origin (towards the label's right and bottom), as the
// translator's own centring takes them to, and no text's box may meet the
// symbol or its quiet zone of one module.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "library/formatting/full_face.h"
#include "library/formatting/tests/formatter_test_util.h"
#include "library/printing/sato.h"
#include "platform/clock.h"
#include "testsupport/render_helpers.h"

namespace cv {
namespace {

using test::setField;

constexpr char kEsc = 0x1B;

// The symbol's side in modules, as the renderer draws its data.
int matrixModules(const std::string &data) {
    static std::map<std::string, int> known;
    if (auto it = known.find(data); it != known.end()) return it->second;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("cv_sato_symbol_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const test::Command drawn =
        test::renderJobText(dir, "symbol", "^XA^FO0,0^BXN,3,200,,,5^FD" + data + "^FS^XZ\r\n");
    const test::DotBox box = test::renderedBox(drawn);
    std::filesystem::remove_all(dir);
    const int modules = box.empty() ? 0 : (box.x1 - box.x0 + 1) / 3;
    known[data] = modules;
    return modules;
}

// The value after ESC + command in an element, or -1.
long field(const std::string &element, const std::string &command) {
    const size_t at = element.find(std::string(1, kEsc) + command);
    return at == std::string::npos ? -1 : std::atol(element.c_str() + at + 1 + command.size());
}

// What of a SATO job stands on its DataMatrix symbol, one line each.
std::vector<std::string> textsOnTheSymbol(std::span<const std::string> job) {
    struct Box {
        long h0, v0, h1, v1;  // (h0, h1] x (v0, v1] in printer dots
        bool meets(const Box &o) const { return h0 < o.h1 && o.h0 < h1 && v0 < o.v1 && o.v0 < v1; }
    };
    Box symbol{0, 0, 0, 0};
    bool found = false;
    for (const std::string &e : job) {
        const size_t dc = e.find(std::string(1, kEsc) + "DC");
        const long bx = e.find(std::string(1, kEsc) + "BX") == std::string::npos ? -1 : 0;
        if (dc == std::string::npos || bx < 0) continue;
        // ESC "BX" "05" "20" ee ee ...: the module in dots.
        const std::string command = e.substr(e.find(std::string(1, kEsc) + "BX") + 3, 8);
        const long module = std::atol(command.substr(4, 2).c_str());
        const long side = module * matrixModules(e.substr(dc + 3));
        const long h = field(e, "H"), v = field(e, "V");
        symbol = {h - side - module, v - side - module, h + module, v + module};
        found = side > 0;
    }
    if (!found) return {"no DataMatrix symbol the renderer draws"};
    std::vector<std::string> out;
    long width = 0, height = 0;
    for (const std::string &e : job) {
        if (const long w = field(e, "$A,"); w >= 0) {
            width = w;
            height = std::atol(e.c_str() + e.find(',', e.find(std::string(1, kEsc) + "$A,") + 3) + 1);
        }
        const size_t at = e.find(std::string(1, kEsc) + "$=");
        if (at == std::string::npos) continue;
        const std::string text = e.substr(at + 3);
        if (text.empty()) continue;
        // The character width whose SATO size is `width` (as the translator
        // turns a width in mm into one), and the pitch in dots.
        const double charWidth = (0.63 * static_cast<double>(width) + 0.315 - 0.5) / 12;
        const double pitch = static_cast<double>(std::max(0L, field(e, "P"))) / 12;
        const long length = static_cast<long>(SatoTextWidth(charWidth, pitch, text) * 12 + 0.5);
        const long h = field(e, "H"), v = field(e, "V");
        const Box box{h - length, v - static_cast<long>(0.63 * static_cast<double>(height) + 0.5), h, v};
        if (box.meets(symbol)) out.push_back(text + " on the DataMatrix");
    }
    return out;
}

TEST(TwoDSatoSymbol, NoTextOnTheSymbolForAnyBloodType) {
    ASSERT_TRUE(std::filesystem::exists(test::kNodeModules / "zpl-renderer-js" / "package.json"));
    setClockForTesting([] { return LocalTime{2024, 3, 1, 10, 0, 0, 0, 5}; });
    const std::vector<test::DonationType> types = {
        {'V', 0}, {'1', 1, false, "FOR AUTOLOGOUS|USE ONLY"}, {'B', 0, true}, {'E', -3},
        {'D', -1, false, "DIRECTED DONATION"}, {'2', -4, false, "FOR DIRECTED|RECIPIENT ONLY"}};
    int labels = 0;
    for (int bloodType = 0; bloodType <= 99; ++bloodType) {
        if (bloodType > 24 && bloodType < 83) continue;
        if (bloodType > 90 && bloodType < 93) continue;
        for (const test::DonationType &type : types) {
            for (const bool transition : {false, true}) {
                for (const int model : {1, 2}) {
                    SCOPED_TRACE("blood type " + std::to_string(bloodType) + ", donation type " + type.code +
                                 (transition ? ", transition" : ", 2-D") + ", SATO model " + std::to_string(model));
                    GlobalStruct g;
                    g.gstrRhFactor = {"", "Rh NEGATIVE", "Rh POSITIVE"};
                    test::setDonationTypes(g, types);
                    PortStruct port{};
                    port.Prtr = static_cast<uint16_t>(model);
                    UnitNumberStruct unit{};
                    FacilityStruct collection{}, processing{};
                    DateTimeStruct collected{}, expiration{};
                    ABOStruct abo{};
                    NewProdStruct product{};
                    New2DFullFaceStruct twoD{};
                    setField(unit.FacilityCode, "W1234");
                    setField(unit.CollYear, "24");
                    setField(unit.SeqNmbr, "123456");
                    setField(unit.ISOChkDgt, "8");
                    setField(collection.Name, "Corvanta Blood Center");
                    collected.Month = 1, collected.Day = 5, collected.Year = 2024, collected.Hour = 14;
                    collected.Minute = 30, collected.TimeFlag = 1;
                    abo.BloodType = static_cast<uint16_t>(bloodType);
                    abo.DonationCode[0] = type.code;
                    setField(product.ICCBBACode, "E0001");
                    setField(product.DonationCode, "V");
                    setField(product.ComponentClass, "RED BLOOD CELLS");
                    setField(product.AddAttributes, "450 mL|from a donation of 500 mL");
                    expiration.Month = 1, expiration.Day = 5, expiration.Year = 2099, expiration.Hour = 23;
                    expiration.Minute = 59;
                    const FullFaceRecords records{&unit, &collection, &collected, &abo,
                                                  &product, &expiration, &processing, &twoD};
                    PilfLineList lines(PilfLineList::kFullFaceLines);
                    int index = 1;
                    const int composed = transition
                                             ? composeNewFullFace(LinearFace::kTransition, lines, index, records, port, g)
                                             : compose2DFullFace(lines, index, records, port, g);
                    ASSERT_EQ(composed, 0);
                    std::vector<std::string> job(kOutputLines);
                    int32_t last = 0;
                    ASSERT_EQ(PILF_Sato(model, {}, 101.6, 101.6, lines.lines(), job, last), 0) << job[0];
                    EXPECT_EQ(textsOnTheSymbol(std::span<const std::string>(job.data(), size_t(last) + 1)),
                              std::vector<std::string>{});
                    ++labels;
                }
            }
        }
    }
    setClockForTesting({});
    EXPECT_EQ(labels, 40 * 6 * 2 * 2);
}

}  // namespace
}  // namespace cv
