#ifndef CV_PRINT_H
#define CV_PRINT_H
/* Label records and the print functions.  Records are filled by the caller
   and passed by address; the print functions may change the fields named
   below (donation-code defaults, CollDateFlag).  Character fields are
   Windows-1252 text ending at their first NUL or at their size, whichever
   comes first. */
#include <stdint.h>

#include "cv_export.h"

#pragma pack(push, 1)

/* ABO/Rh quadrant (12 bytes):
     0  BloodType     uint16  0 none; 1..8 O,O,A,A,B,B,AB,AB (odd RhD neg.,
                              even RhD pos.); 9..12 O,A,B,AB without Rh;
                              13..24 para-Bombay and Bombay; 83..90 pooled;
                              93..99 special messages
     2  DonationCode  char[2] donation-type code; "" becomes "0", "!" "V"
     4  Kell          uint16  0..2
     6  AntiCc        uint16  0..4
     8  AntiEe        uint16  0..4
    10  Miltenberger  uint16  0 none, 1, 2 */
typedef struct ABOStruct {
    uint16_t BloodType;
    char DonationCode[2];
    uint16_t Kell;
    uint16_t AntiCc;
    uint16_t AntiEe;
    uint16_t Miltenberger;
} ABOStruct;
CV_STATIC_SIZE(ABOStruct, 12);

/* Collection or processing facility (342 bytes):
     0  ProcessMsg            char[31]
    31  WorldCode             char[6]   facility identification number
    37  Name                  char[101] "|" forces a line break
   138  CityStateZip          char[41]
   179  LicenseeName          char[101]
   280  LicenseeCityStateZip  char[41]
   321  RegNo                 char[12]
   333  LicNo                 char[9] */
typedef struct FacilityStruct {
    char ProcessMsg[31];
    char WorldCode[6];
    char Name[101];
    char CityStateZip[41];
    char LicenseeName[101];
    char LicenseeCityStateZip[41];
    char RegNo[12];
    char LicNo[9];
} FacilityStruct;
CV_STATIC_SIZE(FacilityStruct, 342);

/* Donation identification number (51 bytes):
     0  LabelType     uint16  1 eye-readable, 2 wide bar code, 3 narrow
     2  LblSetWidth   char[7] label width, mm, decimal text
     9  LblSetHeight  char[7]
    16  XCoord        char[7] block origin, mm
    23  YCoord        char[7]
    30  FacilityCode  char[6] 5 characters
    36  CollYear      char[3] 2 digits
    39  SeqNmbr       char[7] 6 digits
    46  FlagDgts      char[3] 2 flag characters ("" prints none, codes "00")
    49  ISOChkDgt     char[2] ISO 7064 MOD 37-2 check character */
typedef struct UnitNumberStruct {
    uint16_t LabelType;
    char LblSetWidth[7];
    char LblSetHeight[7];
    char XCoord[7];
    char YCoord[7];
    char FacilityCode[6];
    char CollYear[3];
    char SeqNmbr[7];
    char FlagDgts[3];
    char ISOChkDgt[2];
} UnitNumberStruct;
CV_STATIC_SIZE(UnitNumberStruct, 51);

/* A date with its special testing (597 bytes):
     0  Month, Day, Year    uint16 each; 0 = no date
     6  Hour, Minute        uint16 each
    10  TimeFlag            int32  non-zero: the time is part of the date
    14  CollDateFlag        int32  set to -1 for a valid collection date
    18  TestCode            char[22]
    40  TestMsg             char[301] "|" breaks a line
   341  OtherStmt           char[256] */
typedef struct DateTimeStruct {
    uint16_t Month;
    uint16_t Day;
    uint16_t Year;
    uint16_t Hour;
    uint16_t Minute;
    int32_t TimeFlag;
    int32_t CollDateFlag;
    char TestCode[22];
    char TestMsg[301];
    char OtherStmt[256];
} DateTimeStruct;
CV_STATIC_SIZE(DateTimeStruct, 597);

#pragma pack(pop)

/* The ABO/Rh label (50.3 x 50.3 mm, label form code 2).  Returns 0 or a
   result code (CVGetErrDesc). */
CV_API uint16_t CVPrintABO(ABOStruct *abo, uint16_t quantity, uint16_t port);

#endif
