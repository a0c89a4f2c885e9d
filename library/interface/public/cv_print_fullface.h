#ifndef CV_PRINT_FULLFACE_H
#define CV_PRINT_FULLFACE_H
/* The full-face labels (101.6 x 101.6 mm, label form code 6) and the
   quadrant and partial-label print functions.  Records are filled by the
   caller and passed by address; the print functions may change the fields
   named in cv_print.h (donation-code defaults, CollDateFlag), the layout
   fields of UnitNumberStruct (full faces), Month of the older full face's
   date record and OtherStmt (CVPrintNewProductDateTime).  Every function
   returns 0 or a result code (CVGetErrDesc).  A quantity of 0 prints
   nothing on the full faces.

   The product records (NewProdStruct, OldProdStruct) are drawn in
   cv_print_product.h. */
#include <stdint.h>

#include "cv_export.h"
#include "cv_print.h"

struct NewProdStruct;
struct OldProdStruct;

#pragma pack(push, 1)

/* What the 2-D full face takes beyond the linear one (512 bytes):
     0  OthrRegTxt  char[256] other regulatory text, NUL-terminated; "|"
                              breaks a line
   256  QRCode      char[256] carried for the caller; not read */
typedef struct New2DFullFaceStruct {
    char OthrRegTxt[256];
    char QRCode[256];
} New2DFullFaceStruct;
CV_STATIC_SIZE(New2DFullFaceStruct, 512);

#pragma pack(pop)

/* Full faces.  With the export flag of CVOpen set, a good print of the
   current-layout faces also leaves one export line in "Quenmar/". */
CV_API uint16_t CVPrintNewFullFace(UnitNumberStruct *unit, FacilityStruct *collectionFacility,
                                   DateTimeStruct *collection, ABOStruct *abo, struct NewProdStruct *product,
                                   DateTimeStruct *expiration, FacilityStruct *processingFacility,
                                   uint16_t quantity, uint16_t port);
CV_API uint16_t CVPrint2DTransFullFace(UnitNumberStruct *unit, FacilityStruct *collectionFacility,
                                       DateTimeStruct *collection, ABOStruct *abo, struct NewProdStruct *product,
                                       DateTimeStruct *expiration, FacilityStruct *processingFacility,
                                       uint16_t quantity, uint16_t port);
CV_API uint16_t CVPrintOldFullFace(UnitNumberStruct *unit, FacilityStruct *collectionFacility, ABOStruct *abo,
                                   struct OldProdStruct *product, DateTimeStruct *date,
                                   FacilityStruct *processingFacility, uint16_t quantity, uint16_t port);
CV_API uint16_t CVPrint2DFullFace(UnitNumberStruct *unit, FacilityStruct *collectionFacility,
                                  DateTimeStruct *collection, ABOStruct *abo, struct NewProdStruct *product,
                                  DateTimeStruct *expiration, FacilityStruct *processingFacility,
                                  New2DFullFaceStruct *twoD, uint16_t quantity, uint16_t port);

/* Quadrant and partial labels.  productCode: the 5-character ISBT 128
   product code whose caution statement the current expiration layout
   prints (NUL-terminated; may be empty). */
CV_API uint16_t CVPrintABODateTime(ABOStruct *abo, DateTimeStruct *expiration, FacilityStruct *facility,
                                   uint16_t quantity, uint16_t port);
CV_API uint16_t CVPrintABONewDateTime(ABOStruct *abo, DateTimeStruct *expiration, FacilityStruct *facility,
                                      const char *productCode, uint16_t quantity, uint16_t port);
CV_API uint16_t CVPrintDateTime(DateTimeStruct *expiration, FacilityStruct *facility, uint16_t quantity,
                                uint16_t port);
CV_API uint16_t CVPrintNewDateTime(DateTimeStruct *expiration, FacilityStruct *facility, const char *productCode,
                                   uint16_t quantity, uint16_t port);
CV_API uint16_t CVPrintFacility(FacilityStruct *facility, uint16_t quantity, uint16_t port);
CV_API uint16_t CVPrintNewFacProd(DateTimeStruct *collection, FacilityStruct *facility,
                                  struct NewProdStruct *product, uint16_t quantity, uint16_t port);
CV_API uint16_t CVPrintOldFacProd(DateTimeStruct *collection, FacilityStruct *facility,
                                  struct OldProdStruct *product, uint16_t quantity, uint16_t port);
CV_API uint16_t CVPrintOldProduct(struct OldProdStruct *product, uint16_t quantity, uint16_t port);
CV_API uint16_t CVPrintNewProduct(struct NewProdStruct *product, uint16_t quantity, uint16_t port);
CV_API uint16_t CVPrintNewProductDateTime(struct NewProdStruct *product, DateTimeStruct *expiration,
                                          FacilityStruct *facility, uint16_t quantity, uint16_t port);
CV_API uint16_t CVPrintOldProductDateTime(struct OldProdStruct *product, DateTimeStruct *expiration,
                                          FacilityStruct *facility, uint16_t quantity, uint16_t port);

#endif
