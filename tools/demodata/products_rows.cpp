// Demo products: ten rows of the product table whose search keys use the
// codes of the client's attribute lists (client/data), the statement rule
// of caution code "01" with its question and statements, the products
// licensed per facility and a pick list of three.
#include <cstdio>
#include <vector>

#include "tools/demodata/demo_rows.h"

namespace cv::demo {
namespace {

struct DemoProduct {
    const char *code, *key, *description, *modifier, *name, *additive, *attributes, *caution, *addAttributes,
        *testMessage, *life, *lifeUnit;
    const char *volCode = "", *volPrompt = "", *volLow = "", *volHigh = "";
};

// The codes of the search key: category, modifier, anticoagulant, additive,
// storage, draw volume, intended use, irradiated/opened digit.  Two keys of
// red cells differ only in letter case, one is washed and one irradiated,
// so that the licensed filter has something to tell apart.
const DemoProduct kProducts[] = {
    {"E0001", "RBNMCPARF5M0", "RED BLOOD CELLS for further manufacturing", "", "RED BLOOD CELLS", "AS-1", "", "01",
     "", "", "42", "D"},
    {"E0002", "RBNMCPART5T0", "Red Blood Cells CPD AS-1", "", "RED BLOOD CELLS", "AS-1", "", "", "", "", "42", "D"},
    {"E0003", "rbnmcpart5t0", "Red Blood Cells CPD AS-1 (second site)", "", "RED BLOOD CELLS", "AS-1", "", "", "",
     "", "42", "D"},
    {"E0004", "RBWACPART5T0", "Washed Red Blood Cells", "Washed", "RED BLOOD CELLS", "", "", "", "", "", "24", "H"},
    {"E0005", "RBNMCPART5T2", "Irradiated Red Blood Cells", "Irradiated+", "RED BLOOD CELLS", "AS-1", "", "", "",
     "", "28", "D"},
    {"E0006", "RBLRCPARF5T0", "Red Blood Cells Leukocytes Reduced", "Leukocytes Reduced", "RED BLOOD CELLS", "AS-1",
     "", "", "Approx ? mL", "", "42", "D", "V", "Unit volume in mL", "100", "500"},
    {"E0007", "PLAPACNRTXT0", "Apheresis Platelets", "Apheresis", "PLATELETS", "", "", "", "", "", "5", "D"},
    {"E0008", "PSNMCPNFZ5T0", "Fresh Frozen Plasma", "Fresh Frozen", "PLASMA", "", "", "", "", "", "1", "Y"},
    {"E0009", "CRNMCPNFZ5T0", "Cryoprecipitate", "", "CRYOPRECIPITATE", "", "", "", "", "", "1", "Y"},
    {"E0010", "WBNMCPNRF5T0", "Whole Blood", "", "WHOLE BLOOD", "", "", "", "", "Hemoglobin S negative", "21",
     "D"},
};

void report(const char *what, int rc) {
    // A folder made again keeps its rows ("already exists").
    if (rc != 0 && rc != 180 && rc != 187)
        std::fprintf(stderr, "cv_make_demo_data: %s not added (%d)\n", what, rc);
}

}  // namespace

void addProductRows() {
    for (const DemoProduct &p : kProducts) {
        report(p.code,
               addRow("AltPCode",
                      {"ICCBBAProdCode", "CorvProdCode", "ProdDescription", "Modifier", "ComponentClass",
                       "AdditiveSolution", "Attributes", "MfrCaution", "AddAttributes", "TestMessage", "PrintReverseTM",
                       "VolCode1", "VolPrompt1", "VolRngLow1", "VolRngHigh1", "ProdLife", "ProdLifeUnit",
                       "RequiredDateCode"},
                      {p.code, p.key, p.description, p.modifier, p.name, p.additive, p.attributes, p.caution,
                       p.addAttributes, p.testMessage, "F", p.volCode, p.volPrompt, p.volLow, p.volHigh, p.life,
                       p.lifeUnit, "0"}));
    }
    // Caution "01": the default statement, or statement three when the unit
    // is irradiated.  The question and the two statements take the places
    // of the built-in Q1, S1 and S3 in this folder.
    report("statement rule 01", addRow("SSTable", {"AnCode", "SnDefault", "SnOther", "QS1", "QS2"},
                                       {"01", "S1", "", "Q1/S3", ""}));
    const std::initializer_list<const char *> qn = {"QnCode", "QnText"}, sn = {"SnCode", "SnText"};
    report("question Q1", CVRowChange("QnTable", qn.begin(),
                                      std::initializer_list<const char *>{"Q1", "Is the unit irradiated?"}.begin(), 2));
    report("statement S1",
           CVRowChange("SnTable", sn.begin(), std::initializer_list<const char *>{"S1", "Default stmt"}.begin(), 2));
    report("statement S3",
           CVRowChange("SnTable", sn.begin(), std::initializer_list<const char *>{"S3", "Stmt three"}.begin(), 2));

    const std::vector<std::pair<const char *, const char *>> licences = {
        {"W0001", "E0001"}, {"W0001", "E0002"}, {"W0001", "E0003"}, {"W0001", "E0004"},
        {"W0001", "E0005"}, {"W0002", "E0007"}, {"W0002", "E0008"}};
    for (const auto &[facility, product] : licences)
        report("licence", addRow("License", {"FacWrldCode", "ProdCode"}, {facility, product}));

    report("pick list", addRow("Selvix", {"Item_No", "Product_Desc", "ICCBBA_Code"},
                               {"000", "RED BLOOD CELLS for further manufacturing", "E0001"}));
    report("pick list", addRow("Selvix", {"Item_No", "Product_Desc", "ICCBBA_Code"}, {"001", "Apheresis Platelets", "E0007"}));
    report("pick list", addRow("Selvix", {"Item_No", "Product_Desc", "ICCBBA_Code"}, {"002", "Fresh Frozen Plasma", "E0008"}));
}

}  // namespace cv::demo
