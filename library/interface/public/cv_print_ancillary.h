#ifndef CV_PRINT_ANCILLARY_H
#define CV_PRINT_ANCILLARY_H
/* The Codabar labels, the format-file labels (unit-ID sets, Codabar
   donation-number sets, wristbands and custom labels, caller-supplied PILF),
   the donor wallet card and the instruction, intended-recipient and
   match-unit labels.  Every character field is Windows-1252 text ending at
   its first NUL or at its size; a field is empty when its first byte is NUL.
   All functions return 0 or a result code (CVGetErrDesc). */
#include <stdint.h>

#include "cv_export.h"

#pragma pack(push, 1)

/* Codabar ABO/Rh label with its expiration date (301 bytes):
     0  ABO_Rh           char[3]  blood-type code "1".."18"
     3  Month            char[4]  "JAN".."DEC"
     7  Day              char[3]
    10  Year             char[5]  four digits
    15  Hour, Minute     char[3] each
    21  LicName          char[73] "|" breaks the name onto two lines
    94  LicLoc           char[37]
   131  LicNmbr          char[9]
   140  ProcMsg          char[37]
   177  FacName          char[73] "|" as in LicName
   250  FacLoc           char[37]
   287  RegNmbr          char[12] bar-coded whole, printed from its 2nd char
   299  DateBarCodeFlag  char[2]  "", "T", "Y", "1": the date is bar-coded */
typedef struct CodabarABOStruct {
    char ABO_Rh[3];
    char Month[4];
    char Day[3];
    char Year[5];
    char Hour[3];
    char Minute[3];
    char LicName[73];
    char LicLoc[37];
    char LicNmbr[9];
    char ProcMsg[37];
    char FacName[73];
    char FacLoc[37];
    char RegNmbr[12];
    char DateBarCodeFlag[2];
} CodabarABOStruct;
CV_STATIC_SIZE(CodabarABOStruct, 301);

/* Codabar autologous-donor label (395 bytes):
     0  Month 4, Day 3, Year 5, Hour 3, Minute 3
    18  PatName 25, ABORh 15, CollDate 15, Hospital 25, PatID 17
   115  LicName 73, LicLoc 37, LicNmbr 9, ProcMsg 37, FacName 73, FacLoc 37,
        RegNmbr 12, DateBarCodeFlag 2 (as in CodabarABOStruct) */
typedef struct CodabarAutABOStruct {
    char Month[4];
    char Day[3];
    char Year[5];
    char Hour[3];
    char Minute[3];
    char PatName[25];
    char ABORh[15];
    char CollDate[15];
    char Hospital[25];
    char PatID[17];
    char LicName[73];
    char LicLoc[37];
    char LicNmbr[9];
    char ProcMsg[37];
    char FacName[73];
    char FacLoc[37];
    char RegNmbr[12];
    char DateBarCodeFlag[2];
} CodabarAutABOStruct;
CV_STATIC_SIZE(CodabarAutABOStruct, 395);

/* Codabar expiration-date label (32 bytes):
     0  EyeReadDateTime  char[23] the date and time in words
    23  BarCodeDateTime  char[9]  a number, bar-coded when not empty */
typedef struct CodabarExpDateStruct {
    char EyeReadDateTime[23];
    char BarCodeDateTime[9];
} CodabarExpDateStruct;
CV_STATIC_SIZE(CodabarExpDateStruct, 32);

/* Codabar product label (284 bytes):
     0  Title               char[29]
    29  Attr1, Attr2, Attr3 char[31] each
   122  PCode               char[7]  Codabar product code
   129  Info1 .. Info5      char[31] each */
typedef struct CodabarProdStruct {
    char Title[29];
    char Attr1[31];
    char Attr2[31];
    char Attr3[31];
    char PCode[7];
    char Info1[31];
    char Info2[31];
    char Info3[31];
    char Info4[31];
    char Info5[31];
} CodabarProdStruct;
CV_STATIC_SIZE(CodabarProdStruct, 284);

/* A set of donation-number labels from a set format file (59 bytes):
     0  FacilityCode  char[6]  five characters
     6  CollYear      char[3]  two digits
     9  SeqNmbr       char[7]  six digits
    16  ISOChkDgt     char[2]
    18  FormatFile    char[41] a plain name below "Format/" (".FMT" added
                               when it holds no dot) */
typedef struct UnitIDSetStruct {
    char FacilityCode[6];
    char CollYear[3];
    char SeqNmbr[7];
    char ISOChkDgt[2];
    char FormatFile[41];
} UnitIDSetStruct;
CV_STATIC_SIZE(UnitIDSetStruct, 59);

/* A set of Codabar donation-number labels (61 bytes):
     0  BarCodeNmbr  char[8]  seven digits
     8  InterpLine   char[12] the eye-readable line, six characters or more
    20  FormatFile   char[41] */
typedef struct CodabarDINStruct {
    char BarCodeNmbr[8];
    char InterpLine[12];
    char FormatFile[41];
} CodabarDINStruct;
CV_STATIC_SIZE(CodabarDINStruct, 61);

/* One label of a Codabar donation-number set (50 bytes):
     0  LabelType     uint16   1 eye-readable line, 2 with the bar code
     2  LblSetWidth   char[7]
     9  LblSetHeight  char[7]
    16  XCoord        char[7]  label origin, mm
    23  YCoord        char[7]
    30  BarCodeNmbr   char[8]
    38  InterpLine    char[12] */
typedef struct CodabarDINLabelStruct {
    uint16_t LabelType;
    char LblSetWidth[7];
    char LblSetHeight[7];
    char XCoord[7];
    char YCoord[7];
    char BarCodeNmbr[8];
    char InterpLine[12];
} CodabarDINLabelStruct;
CV_STATIC_SIZE(CodabarDINLabelStruct, 50);

/* A wristband or custom label from a template file (2042 bytes):
     0  FormatFile  char[41]
    41  BandData    char[2001] values separated by "|" (value 0 first) */
typedef struct WristbandStruct {
    char FormatFile[41];
    char BandData[2001];
} WristbandStruct;
CV_STATIC_SIZE(WristbandStruct, 2042);

/* Facility side of a donor wallet card (354 bytes):
     0  Title 41, SubTitle 61, FacNm 41, FacAdrs 41, FacCSZ 41
   225  TelDsc1 13, TelNbr1 21, TelDsc2 13, TelNbr2 21
   293  Footing 61 */
typedef struct WalletCardStruct {
    char Title[41];
    char SubTitle[61];
    char FacNm[41];
    char FacAdrs[41];
    char FacCSZ[41];
    char TelDsc1[13];
    char TelNbr1[21];
    char TelDsc2[13];
    char TelNbr2[21];
    char Footing[61];
} WalletCardStruct;
CV_STATIC_SIZE(WalletCardStruct, 354);

/* Donor side of a wallet card (169 bytes):
     0  Name 31, Adrs1 31, Adrs2 31, CityStZip 31
   124  Phone 21, IDNbr 21 (bar-coded)
   166  BldTyp char[3] blood group "1".."24" */
typedef struct DonorInfoStruct {
    char Name[31];
    char Adrs1[31];
    char Adrs2[31];
    char CityStZip[31];
    char Phone[21];
    char IDNbr[21];
    char BldTyp[3];
} DonorInfoStruct;
CV_STATIC_SIZE(DonorInfoStruct, 169);

/* One line of an instruction label (27 bytes). */
typedef struct InstructionLine {
    char Value[27];
} InstructionLine;
CV_STATIC_SIZE(InstructionLine, 27);

/* Instruction label (380 bytes):
     0  Title  char[81]  not printed
    81  Inst   11 lines: Inst[0] the heading, Inst[1..10] the text
   378  Just   uint16    0 left-aligned, other values centred */
typedef struct InstructionStruct {
    char Title[81];
    InstructionLine Inst[11];
    uint16_t Just;
} InstructionStruct;
CV_STATIC_SIZE(InstructionStruct, 380);

/* Intended-recipient information label (122 bytes):
     0  Patient 21, IdNumber 21, Hospital 21, Birthdate 12, Collection 12
    87  ProductCode   uint16 1..6: WB, RBC, FFP, PLT, CRYO, Other
    89  Irradiated    int32  non-zero marks "Irrad"
    93  LeukoRed      int32  non-zero marks "LKORED"
    97  Other         char[21]
   118  BloodRelCode  uint16 2 Yes, 1 No
   120  DonTypeCode   uint16 1 autologous, 2 dedicated, 3 designated,
                             4 directed, 0 prints the choices */
typedef struct IntndRcpntInfoStruct {
    char Patient[21];
    char IdNumber[21];
    char Hospital[21];
    char Birthdate[12];
    char Collection[12];
    uint16_t ProductCode;
    int32_t Irradiated;
    int32_t LeukoRed;
    char Other[21];
    uint16_t BloodRelCode;
    uint16_t DonTypeCode;
} IntndRcpntInfoStruct;
CV_STATIC_SIZE(IntndRcpntInfoStruct, 122);

/* Match-unit / intended-recipient label (341 bytes):
     0  UnitIDNumber  char[17] facility 5, year 2, sequence 6, flags 2
    17  ProductCode   char[11] as bar-coded after "=<"
    28  MULine1, MULine2  char[61] each
   150  Recipient     char[37]
   187  BirthMonth 3, BirthDay 3, BirthYear 5 (digits)
   198  PatientID     char[21]
   219  IRLine1, IRLine2  char[61] each */
typedef struct MURStruct {
    char UnitIDNumber[17];
    char ProductCode[11];
    char MULine1[61];
    char MULine2[61];
    char Recipient[37];
    char BirthMonth[3];
    char BirthDay[3];
    char BirthYear[5];
    char PatientID[21];
    char IRLine1[61];
    char IRLine2[61];
} MURStruct;
CV_STATIC_SIZE(MURStruct, 341);

#pragma pack(pop)

/* Codabar labels: ABO/Rh (43.2 x 76.2 mm, form code 9; the long-date form
   bar-codes a four-digit year, day first when dayFirst is non-zero),
   autologous donor (form 9), expiration date (43.2 x 10.16, form 11) and
   product (58.4 x 25.4, form 10). */
CV_API uint16_t CVPrintCodabarABO(CodabarABOStruct *rec, uint16_t quantity, uint16_t port);
CV_API uint16_t CVPrintLCodabarABO(CodabarABOStruct *rec, uint16_t quantity, uint16_t port, uint16_t dayFirst);
CV_API uint16_t CVPrintCodabarAutABO(CodabarAutABOStruct *rec, uint16_t quantity, uint16_t port);
CV_API uint16_t CVPrintCodabarExpDate(CodabarExpDateStruct *rec, uint16_t quantity, uint16_t port);
CV_API uint16_t CVPrintCodabarProduct(CodabarProdStruct *rec, uint16_t quantity, uint16_t port);

/* Format-file labels.  The set's or label's height (mm) is written to
   *height as the file gives it (65 "Premature End Of Format File", 66
   "Format File not found"; 67 "Empty label: no field to print" when the
   file lays out a label without a text, bar code or graphic, which is not
   sent: no print function sends a blank label). */
CV_API uint16_t CVPrintUnitIDSet(UnitIDSetStruct *rec, uint16_t port, double *height);
CV_API uint16_t CVPrintCodabarDINSet(CodabarDINStruct *rec, uint16_t port, double *height);
CV_API uint16_t CVPrintWristband(WristbandStruct *rec, uint16_t port, double *height);
/* A complete PILF label supplied by the caller, on any port's stock. */
CV_API uint16_t CVPrintExtFormat(const char *pilf, double width, double height, uint16_t quantity, uint16_t port);

/* Donor wallet ID card (85.8 x 54.0 mm, form code 7). */
CV_API uint16_t CVPrintWalletCard(WalletCardStruct *card, DonorInfoStruct *donor, uint16_t quantity, uint16_t port);

/* Instruction (50.8 x 50.8, form 2), intended-recipient information
   (63.5 x 25.4, form 4) and match-unit (101.6 x 63.5, form 12) labels. */
CV_API uint16_t CVPrintInstruction(InstructionStruct *rec, uint16_t quantity, uint16_t port);
CV_API uint16_t CVPrintIntdRcptInfo(IntndRcpntInfoStruct *rec, uint16_t quantity, uint16_t port);
CV_API uint16_t CVPrintMatchUnitRcpnt(MURStruct *rec, uint16_t quantity, uint16_t port);

#endif
