#include "library/formatting/product.h"

namespace cv {
bool InRange(const std::string &, const std::string &, const std::string &) { return true; }
int checkVolPrompts(const NewProdStruct &) { return 0; }
std::string CVNewProdLblTxt(NewProdStruct &, const GlobalStruct &) { return {}; }
std::string CVOldProdLblTxt(OldProdStruct &, const GlobalStruct &) { return {}; }
std::string AppendDividedInfo(NewProdStruct &, const std::string &text) { return text; }
int FmtNewProd(double, double, int, int, PilfLineList &, int &, NewProdStruct &, const std::string &, GlobalStruct &,
               uint16_t) {
    return 0;
}
int FmtOldProd(double, double, int, int, PilfLineList &, int &, OldProdStruct &, const std::string &,
               const GlobalStruct &, uint16_t) {
    return 0;
}
int FmtOldPlasmaProduct(double, double, int, int, PilfLineList &, int &, const OldProdStruct &) { return 0; }
}  // namespace cv
