// Demo rows for scanning: the N-code list with one code that has a label
// text and one without (its scan offers the N-code editor), and the product
// the demo scan "=<E0001V00" names.
#include "tools/demodata/demo_rows.h"

namespace cv::demo {

void addScanRows() {
    addRow("NCodes", {"NCode", "NCode_Desc", "Retired_Date"}, {"N0001", "CMV antibody tested", ""});
    addRow("NCodes", {"NCode", "NCode_Desc", "Retired_Date"}, {"N0012", "Hemoglobin S tested", ""});
    addRow("SpcTst", {"NCode", "User_Desc", "Label_Text_Short", "Label_Text_Long"},
           {"N0001", "CMV antibody tested", "CMV NEG", "CMV NEG"});
    addRow("AltPCode",
           {"ICCBBAProdCode", "CorvProdCode", "ProdDescription", "Modifier", "ComponentClass", "AdditiveSolution",
            "Attributes", "AddAttributes", "VolCode1", "VolPrompt1", "VolRngLow1", "VolRngHigh1", "ProdLife",
            "ProdLifeUnit", "RequiredDateCode"},
           {"E0001", "RBCCPD100011", "RED BLOOD CELLS", "Leukocytes Reduced", "RED BLOOD CELLS", "AS-1", "Open",
            "Irradiated", "A", "Volume (mL)", "250", "400", "42", "D", "C"});
}

}  // namespace cv::demo
