#pragma once
// The quadrant and partial-label print functions: one or two quadrants of
// the ISBT 128 label on partial stock.  Each compose function writes the
// label from line 1 on (line 0 is "~FB"); the print functions run them in
// the frame with their LabelFrame below.
#include <cstdint>
#include <string>

#include "library/formatting/print_frame.h"
#include "library/interface/public/cv_print.h"
#include "library/interface/public/cv_print_product.h"
#include "library/printing/pilf.h"
#include "library/storage/global_state.h"

namespace cv {

inline constexpr int kLines = PilfLineList::kQuadrantLines;
inline constexpr LabelFrame kABODateTimeLabel{kFormABODateTime, kLines, 101.6, 50.8};
inline constexpr LabelFrame kDateTimeLabel{kFormABO, kLines, 50.8, 50.8};
inline constexpr LabelFrame kFacilityLabel{kFormFacility, kLines, 50.8, 16.9};
inline constexpr LabelFrame kFacProdLabel{kFormFacilityProduct, kLines, 50.8, 82.6};
inline constexpr LabelFrame kProductLabel{kFormABO, kLines, 50.8, 50.8};
inline constexpr LabelFrame kProductDateTimeLabel{kFormABODateTime, kLines, 101.6, 50.8};

int composeABODateTime(PilfLineList &lines, int &index, ABOStruct &abo, const DateTimeStruct &expiration,
                       const FacilityStruct &facility, int quantity, const PortStruct &port, GlobalStruct &g);
// Label type "PAT"; the older expiration layout when `productCode` is empty.
int composeABONewDateTime(PilfLineList &lines, int &index, ABOStruct &abo, const DateTimeStruct &expiration,
                          const FacilityStruct &facility, const std::string &productCode, int quantity,
                          const PortStruct &port, GlobalStruct &g);
int composeDateTime(PilfLineList &lines, int &index, const DateTimeStruct &expiration, const FacilityStruct &facility,
                    int quantity, const PortStruct &port, GlobalStruct &g);
int composeNewDateTime(PilfLineList &lines, int &index, const DateTimeStruct &expiration,
                       const FacilityStruct &facility, const std::string &productCode, int quantity,
                       const PortStruct &port, GlobalStruct &g);
int composeFacility(PilfLineList &lines, int &index, const FacilityStruct &facility, int quantity,
                    const PortStruct &port, GlobalStruct &g);
// 14 when the product code data are not 8 characters.
int composeNewFacProd(PilfLineList &lines, int &index, DateTimeStruct &collection, const FacilityStruct &facility,
                      NewProdStruct &product, int quantity, const PortStruct &port, GlobalStruct &g);
int composeOldFacProd(PilfLineList &lines, int &index, DateTimeStruct &collection, const FacilityStruct &facility,
                      OldProdStruct &product, int quantity, const PortStruct &port, GlobalStruct &g);
int composeNewProduct(PilfLineList &lines, int &index, NewProdStruct &product, int quantity, const PortStruct &port,
                      GlobalStruct &g);
int composeOldProduct(PilfLineList &lines, int &index, OldProdStruct &product, int quantity, const PortStruct &port,
                      GlobalStruct &g);
// The older product's second label (its plasma-product text), when the
// product asks for it; false when there is none.
bool oldProductSecondLabel(const OldProdStruct &product);
int composeOldPlasmaLabel(PilfLineList &lines, int &index, const OldProdStruct &product, int quantity);
// Starts from empty data structures and additional attributes (its export
// file holds only this unit's).  Copies the product's other statement into
// the expiration record's OtherStmt.
int composeNewProductDateTime(PilfLineList &lines, int &index, NewProdStruct &product, DateTimeStruct &expiration,
                              const FacilityStruct &facility, int quantity, const PortStruct &port, GlobalStruct &g);
int composeOldProductDateTime(PilfLineList &lines, int &index, OldProdStruct &product,
                              const DateTimeStruct &expiration, const FacilityStruct &facility, int quantity,
                              const PortStruct &port, GlobalStruct &g);

// The older product label, followed by its second label when the product
// asks for one; a label the printer refused gets no second label.
int printOldProduct(uint16_t port, OldProdStruct &product, int quantity, GlobalStruct &g,
                    const SendLabel &send = sendToPrinter);
// The product-and-date label; once printed, its export line is written.
int printNewProductDateTime(uint16_t port, NewProdStruct &product, DateTimeStruct &expiration,
                            const FacilityStruct &facility, int quantity, GlobalStruct &g,
                            const SendLabel &send = sendToPrinter);

}  // namespace cv
