// The print functions of the C interface.  Each one is its label's frame
// (form code, line-list size, label size) and the order of its formatters;
// the shared sequence is in the print frame.
#include "library/formatting/abo.h"
#include "library/formatting/print_frame.h"
#include "library/interface/public/cv_print.h"
#include "library/interface/export_guard.h"
#include "library/storage/global_state.h"
#include "library/storage/result_codes.h"

using namespace cv;

namespace {

constexpr LabelFrame kABOLabel{kFormABO, PilfLineList::kQuadrantLines, kABOLabelWidth, kABOLabelHeight};

// An empty donation code reads "0" in the caller's record.
void defaultDonationCode(char (&code)[2]) {
    if (code[0] == 0) {
        code[0] = '0';
        code[1] = 0;
    }
}

}  // namespace

CV_API uint16_t CVPrintABO(ABOStruct *abo, uint16_t quantity, uint16_t port) {
    return guarded(__func__, kPrintFunctionFailed, [&]() -> uint16_t {
        auto compose = [&](PilfLineList &lines, int &index, const PortStruct &rec) -> int {
            if (abo == nullptr) return kBloodGroupRange;
            defaultDonationCode(abo->DonationCode);
            return composeABOLabel(lines, index, *abo, quantity, rec, globals());
        };
        return static_cast<uint16_t>(runPrintFunction(port, kABOLabel, quantity, compose));
    });
}
