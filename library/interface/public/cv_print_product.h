#ifndef CV_PRINT_PRODUCT_H
#define CV_PRINT_PRODUCT_H
/* Product records of the product quadrant, current and older layouts.
   Filled by the caller and passed by address.  Character fields are
   Windows-1252 text ending at their first NUL or at their size; a size
   counts the NUL, so a field of size n holds at most n-1 characters.
   The print functions change some fields in place: DonationCode ("" becomes
   "0", "!" becomes "V"), the division codes ("" becomes "0"), DivisionVolume
   of a divided unit, and the order of the volume codes and answers. */
#include <stdint.h>

#include "cv_export.h"

#pragma pack(push, 1)

/* One variable product value, known only at labelling time (70 bytes):
     0  VolCode    char[2]  one-character code; "2" is the split volume of a
                            divided unit
     2  VolPrompt  char[41] the operator's question
    43  RngLow     char[9]  lower bound (inclusive), decimal text or ""
    52  RngHigh    char[9]  upper bound (exclusive), decimal text or ""
    61  Response   char[9]  the answer, decimal text or "" */
typedef struct VolPromptStruct {
    char VolCode[2];
    char VolPrompt[41];
    char RngLow[9];
    char RngHigh[9];
    char Response[9];
} VolPromptStruct;
CV_STATIC_SIZE(VolPromptStruct, 70);

/* Product of the current layout (2376 bytes):
      0  ICCBBACode        char[6]   5-character ISBT 128 product code
      6  CorvProdCode      char[13]
     19  ProdDesc          char[129]
    148  Modifier          char[41]  a "+" joins the class's first word
    189  ComponentClass    char[41]  required; "|" forces a break
    230  AdditiveSol       char[41]
    271  Attributes        char[151] lines separated by "|"
    422  MfrUseCode        char[3]   caution code ("A2")
    425  AddAttributes     char[501] required; "|" lines, "?" volume answers
    926  TestMessage       char[501]
   1427  PrintReverseTM    char[2]
   1429  OtherInfo         char[501]
   1930  VolPrompts        VolPromptStruct[6]
   2350  ProdLife          int32
   2354  ProdLifeUnit      char[2]
   2356  RequiredDateCode  char[2]
   2358  DonationCode      char[2]
   2360  Division1Code     char[2]   "0" or "A".."Z"
   2362  Division2Code     char[2]   "0" or "a".."z"
   2364  DivisionVolume    char[9]   split volume, mL
   2373  Qstn              char[3]   answers to the statement questions */
typedef struct NewProdStruct {
    char ICCBBACode[6];
    char CorvProdCode[13];
    char ProdDesc[129];
    char Modifier[41];
    char ComponentClass[41];
    char AdditiveSol[41];
    char Attributes[151];
    char MfrUseCode[3];
    char AddAttributes[501];
    char TestMessage[501];
    char PrintReverseTM[2];
    char OtherInfo[501];
    VolPromptStruct VolPrompts[6];
    int32_t ProdLife;
    char ProdLifeUnit[2];
    char RequiredDateCode[2];
    char DonationCode[2];
    char Division1Code[2];
    char Division2Code[2];
    char DivisionVolume[9];
    char Qstn[3];
} NewProdStruct;
CV_STATIC_SIZE(NewProdStruct, 2376);

/* Product of the older layout (1743 bytes):
      0  ICCBBACode      char[6]
      6  CorvProdCode    char[13]
     19  ProdDesc        char[129]
    148  Modifier        char[41]
    189  ComponentClass  char[41]
    230  AdditiveSol     char[41]
    271  Attributes      char[101]
    372  MfrCaution      char[66]  the caution text itself
    438  AddAttributes   char[501]
    939  OtherInfo       char[501] plasma product text, "|" lines
   1440  VolPrompts      VolPromptStruct[4]
   1720  NotUSA          uint8
   1721  ProdLife        int32
   1725  ProdLifeUnit    char[2]
   1727  CollDateFlag    uint8
   1728  DonationCode    char[2]
   1730  Division1Code   char[2]
   1732  Division2Code   char[2]
   1734  DivisionVolume  char[9] */
typedef struct OldProdStruct {
    char ICCBBACode[6];
    char CorvProdCode[13];
    char ProdDesc[129];
    char Modifier[41];
    char ComponentClass[41];
    char AdditiveSol[41];
    char Attributes[101];
    char MfrCaution[66];
    char AddAttributes[501];
    char OtherInfo[501];
    VolPromptStruct VolPrompts[4];
    uint8_t NotUSA;
    int32_t ProdLife;
    char ProdLifeUnit[2];
    uint8_t CollDateFlag;
    char DonationCode[2];
    char Division1Code[2];
    char Division2Code[2];
    char DivisionVolume[9];
} OldProdStruct;
CV_STATIC_SIZE(OldProdStruct, 1743);

#pragma pack(pop)

#endif
