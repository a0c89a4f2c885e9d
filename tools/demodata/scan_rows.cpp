// Demo rows for scanning: the N-code list with one code that has a label
// text and one without (its scan offers the N-code editor).  The product the
// demo scan "=<E0001V00" names comes with the demo products.
#include "tools/demodata/demo_rows.h"

namespace cv::demo {

void addScanRows() {
    addRow("NCodes", {"NCode", "NCode_Desc", "Retired_Date"}, {"N0001", "CMV antibody tested", ""});
    addRow("NCodes", {"NCode", "NCode_Desc", "Retired_Date"}, {"N0012", "Hemoglobin S tested", ""});
    addRow("SpcTst", {"NCode", "User_Desc", "Label_Text_Short", "Label_Text_Long"},
           {"N0001", "CMV antibody tested", "CMV NEG", "CMV NEG"});
}

}  // namespace cv::demo
