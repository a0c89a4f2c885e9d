// Demo rows of the on-screen label: a few synthetic "DS12TestText" rows, so
// that a red-cell-antigen code ("=\" and 18 digits) shows a default test
// text.  Positions 1 to 4 are the Rh antigens of the first line, 5 and 6
// further antigens of the second line, 17 and 18 name an antigen found
// negative.
#include <cstdio>
#include <vector>

#include "common/rca_test_text.h"
#include "tools/demodata/demo_rows.h"

namespace cv::demo {

void addPreviewRows() {
    struct Row {
        const char *order, *pos, *positive, *negative, *nt, *ni, *antigen, *textPos, *textNeg, *printOrder;
    };
    const Row rows[] = {
        {"1", "1", "1", "0", "2", "3456789", "T", "C+", "C-", "1"},
        {"2", "2", "1", "0", "2", "3456789", "T", "c+", "c-", "2"},
        {"3", "3", "1", "0", "2", "3456789", "T", "E+", "E-", "3"},
        {"4", "4", "1", "0", "2", "3456789", "T", "e+", "e-", "4"},
        {"5", "5", "1", "0", "2", "3456789", "F", "K+", "K-", "5"},
        {"6", "6", "1", "0", "2", "3456789", "F", "Fya+", "Fya-", "6"},
        {"7", "17", "", "01", "", "", "F", "", "Mia-", "7"},
    };
    std::vector<const char *> names;
    for (const std::string &n : ds12ColumnNames()) names.push_back(n.c_str());
    for (const Row &r : rows) {
        // ISBTCode, Name, AKA, PosInDS12, Positive, Negative, NT, NI, Antigen,
        // PossibleResults, TextPos, TextNeg, TextNT, TextNI, PrintOrder,
        // DS12Order, Separator, UseBuilder.
        const char *values[] = {r.order, r.textPos, "", r.pos, r.positive, r.negative, r.nt, r.ni, r.antigen, "",
                                r.textPos, r.textNeg, "", "", r.printOrder, r.order, ";^", "T"};
        int rc = CVRowAdd("DS12TestText", names.data(), values, static_cast<int32_t>(names.size()));
        if (rc != 0 && rc != -1)
            std::fprintf(stderr, "cv_make_demo_data: DS12TestText row %s not added (%d, kept as it was)\n", r.order, rc);
    }
}

}  // namespace cv::demo
