// Demo products: ten rows of the product table whose search keys use the
// codes of the client's attribute lists (client/data), the products
// licensed per facility and a pick list of three.  Every product
// prints on every label with a product part: each names its volume and
// storage in its additional information, four ask a volume when printed
// ("?"), and some require a collection date or both dates.
#include <cstdio>
#include <vector>

#include "tools/demodata/demo_rows.h"

namespace cv::demo {
namespace {

struct DemoProduct {
    const char *code, *key, *description, *modifier, *name, *additive, *attributes, *caution, *addAttributes,
        *testMessage, *life, *lifeUnit, *requiredDate;
    const char *volCode = "", *volPrompt = "", *volLow = "", *volHigh = "";
};

// The codes of the search key: category, modifier, anticoagulant, additive,
// storage, draw volume, intended use, irradiated/opened digit.  The intended
// use of the key and the caution code agree ("M" for further manufacturing
// is caution "A3", whose built-in rule asks whether a required disease test
// was positive; "T" for transfusion has none).  Two keys of red cells
// differ only in letter case, one is washed and one irradiated, so that the
// licensed filter has something to tell apart.  Required date: "0" none,
// "1" collection date, "3" collection and expiration date.
const DemoProduct kProducts[] = {
    {"E0001", "RBNMCPARF5M0", "RED BLOOD CELLS for further manufacturing", "", "RED BLOOD CELLS", "AS-1", "", "A3",
     "350 mL|From 500 mL CPD Whole Blood|Store at 1 to 6 C", "", "42", "D", "1"},
    {"E0002", "RBNMCPART5T0", "Red Blood Cells CPD AS-1", "", "RED BLOOD CELLS", "AS-1", "", "",
     "350 mL|From 500 mL CPD Whole Blood|Store at 1 to 6 C", "", "42", "D", "1"},
    {"E0003", "rbnmcpart5t0", "Red Blood Cells CPD AS-1 (second site)", "", "RED BLOOD CELLS", "AS-1", "", "",
     "350 mL|From 500 mL CPD Whole Blood|Store at 1 to 6 C", "", "42", "D", "0"},
    {"E0004", "RBWACPNRF5T0", "Washed Red Blood Cells", "Washed", "RED BLOOD CELLS", "", "", "",
     "Approx ? mL|In 0.9% Sodium Chloride|Store at 1 to 6 C", "", "24", "H", "1", "V", "Unit volume in mL", "100",
     "500"},
    {"E0005", "RBNMCPART5T2", "Irradiated Red Blood Cells", "Irradiated+", "RED BLOOD CELLS", "AS-1", "", "",
     "350 mL|From 500 mL CPD Whole Blood|Store at 1 to 6 C", "", "28", "D", "0"},
    {"E0006", "RBLRCPARF5T0", "Red Blood Cells Leukocytes Reduced", "Leukocytes Reduced", "RED BLOOD CELLS", "AS-1",
     "", "", "Approx ? mL|Store at 1 to 6 C", "", "42", "D", "0", "V", "Unit volume in mL", "100", "500"},
    {"E0007", "PLAPACNRTXT0", "Apheresis Platelets", "Apheresis", "PLATELETS", "", "", "",
     "Approx ? mL|ACD-A|Store at 20 to 24 C with agitation", "", "5", "D", "1", "V", "Unit volume in mL", "100",
     "500"},
    {"E0008", "PSNMCPNFZ5T0", "Fresh Frozen Plasma", "Fresh Frozen", "PLASMA", "", "", "",
     "250 mL|From 500 mL CPD Whole Blood|Store at -18 C or colder", "", "1", "Y", "3"},
    {"E0009", "CRNMCPNFZ5T0", "Cryoprecipitate", "", "CRYOPRECIPITATE", "", "", "",
     "Approx ? mL|From 500 mL CPD Whole Blood|Store at -18 C or colder", "", "1", "Y", "0", "V",
     "Unit volume in mL", "5", "50"},
    {"E0010", "WBNMCPNRF5T0", "Whole Blood", "", "WHOLE BLOOD", "", "", "", "500 mL|CPD|Store at 1 to 6 C",
     "Hemoglobin S negative", "21", "D", "1"},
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
                       p.lifeUnit, p.requiredDate}));
    }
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
