// Demo rows of the red-cell-antigen default test text: a synthetic
// "DS12TestText" of 134 rows in the layout the red-cell-antigen dialog
// builds its codes in.  Rows 1 to 34 read positions 1 to 16, one row per
// antigen (the four Rh antigens of position 1 form the first line); rows 35
// to 134 read positions 17 and 18, one row per value 00 to 99.  Each row of
// positions 1 to 16 names every digit in exactly one of its four lists and
// every "17" row gives one text, so any well-formed code makes exactly one
// fragment per row; the print order is the row order.
#include <cstdio>
#include <string>
#include <vector>

#include "common/rca_test_text.h"
#include "tools/demodata/demo_rows.h"

namespace cv::demo {
namespace {

// The digits of a position that mean positive, negative, not tested and no
// information.
struct Lists {
    const char *positive, *negative, *nt, *ni;
};
// Position 1, items "C+c-E+e-" to "C-c+E-e+" and "ni" (9).
constexpr Lists kRhC{"013467", "258", "", "9"}, kRhc{"124578", "036", "", "9"},
    kRhE{"012345", "678", "", "9"}, kRhe{"345678", "012", "", "9"};
// Positions 2 to 16, items (nt nt), (nt neg), (nt pos), (neg nt), (neg neg),
// (neg pos), (pos nt), (pos neg), (pos pos), (ni ni): the first antigen of
// the pair, then the second.
constexpr Lists kFirst{"678", "345", "012", "9"}, kSecond{"258", "147", "036", "9"};

struct Antigen {
    int position;
    const char *name, *aka;
    Lists lists;
    const char *textPos, *textNeg;
};

const Antigen kAntigens[] = {
    {1, "C", "rh'", kRhC, "C+", "C-"},
    {1, "c", "hr'", kRhc, "c+", "c-"},
    {1, "E", "rh''", kRhE, "E+", "E-"},
    {1, "e", "hr''", kRhe, "e+", "e-"},
    {2, "K", "Kell", kFirst, "K+", "K-"},
    {2, "k", "Cellano", kSecond, "k+", "k-"},
    {3, "Cw", "Rh8", kFirst, "Cw+", "Cw-"},
    {3, "Mia", "Mi(a)", kSecond, "Mi(a+)", "Mi(a-)"},
    {4, "M", "MNS1", kFirst, "M+", "M-"},
    {4, "N", "MNS2", kSecond, "N+", "N-"},
    {5, "S", "MNS3", kFirst, "S+", "S-"},
    {5, "s", "MNS4", kSecond, "s+", "s-"},
    {6, "U", "MNS5", kFirst, "U+", "U-"},
    {6, "P1", "P1PK1", kSecond, "P1+", "P1-"},
    {7, "Lua", "Lu(a)", kFirst, "Lu(a+)", "Lu(a-)"},
    {7, "Kpa", "Kp(a)", kSecond, "Kp(a+)", "Kp(a-)"},
    {8, "Lea", "Le(a)", kFirst, "Le(a+)", "Le(a-)"},
    {8, "Leb", "Le(b)", kSecond, "Le(b+)", "Le(b-)"},
    {9, "Fya", "Fy(a)", kFirst, "Fy(a+)", "Fy(a-)"},
    {9, "Fyb", "Fy(b)", kSecond, "Fy(b+)", "Fy(b-)"},
    {10, "Jka", "Jk(a)", kFirst, "Jk(a+)", "Jk(a-)"},
    {10, "Jkb", "Jk(b)", kSecond, "Jk(b+)", "Jk(b-)"},
    {11, "Doa", "Do(a)", kFirst, "Do(a+)", "Do(a-)"},
    {11, "Dob", "Do(b)", kSecond, "Do(b+)", "Do(b-)"},
    {12, "Ina", "In(a)", kFirst, "In(a+)", "In(a-)"},
    {12, "Coa", "Co(a)", kSecond, "Co(a+)", "Co(a-)"},
    {13, "Dia", "Di(a)", kFirst, "Di(a+)", "Di(a-)"},
    {13, "VS/V", "RH20/RH10", kSecond, "VS/V+", "VS/V-"},
    {14, "Jsa", "Js(a)", kFirst, "Js(a+)", "Js(a-)"},
    {14, "C", "rh' (Js C)", kSecond, "C+", "C-"},
    {15, "c", "hr' (c E)", kFirst, "c+", "c-"},
    {15, "E", "rh'' (c E)", kSecond, "E+", "E-"},
    {16, "e", "hr'' (e CMV)", kFirst, "e+", "e-"},
    {16, "CMV", "Cytomegalovirus", kSecond, "CMV+", "CMV-"},
};

// Positions 17 and 18: the antigens found negative, by value (the others
// are "No information", removed or reserved and print nothing).
struct Value1718 {
    int value;
    const char *name, *textNeg;
};
const Value1718 kFoundNegative[] = {
    {1, "Vel", "Vel-"},       {2, "Lan", "Lan-"},     {3, "Jra", "Jr(a-)"}, {4, "Coa (17,18)", "Co(a-)"},
    {5, "Dib", "Di(b-)"},     {6, "Yta", "Yt(a-)"},   {8, "Ge", "Ge-"},     {9, "Rare type", "Rare type"},
};

void addDS12Row(std::vector<std::string> values) {
    std::vector<const char *> names, cells;
    for (const std::string &n : ds12ColumnNames()) names.push_back(n.c_str());
    for (const std::string &v : values) cells.push_back(v.c_str());
    const int rc = CVRowAdd("DS12TestText", names.data(), cells.data(), static_cast<int32_t>(names.size()));
    if (rc != 0 && rc != 180)  // 180: a folder made again keeps its rows
        std::fprintf(stderr, "cv_make_demo_data: DS12TestText row %s not added (%d, kept as it was)\n",
                     values[kDS12Order].c_str(), rc);
}

}  // namespace

void addRcaRows() {
    // Every row carries the separator "; " (stored "^" for the blank) and
    // prints default texts.
    int order = 0;
    for (const Antigen &a : kAntigens) {
        const std::string n = std::to_string(++order);
        addDS12Row({"", a.name, a.aka, std::to_string(a.position), a.lists.positive, a.lists.negative, a.lists.nt,
                    a.lists.ni, a.position == 1 ? "T" : "F", "", a.textPos, a.textNeg, "", "", n, n, ";^", "T"});
    }
    for (int value = 0; value < 100; ++value) {
        char code[3];
        std::snprintf(code, sizeof code, "%02d", value);
        std::string name = std::string("Value ") + code + (value == 7 ? " (removed)" : " (reserved)"), text;
        if (value == 0) name = "No information";
        for (const Value1718 &v : kFoundNegative)
            if (v.value == value) name = v.name, text = v.textNeg;
        const std::string n = std::to_string(++order);
        addDS12Row({"", name, "", "17", "", code, "", "", "F", "", "", text, "", "", n, n, ";^", "T"});
    }
}

}  // namespace cv::demo
