#pragma once
// Product look-up: product records by their 5-character ISBT 128 product
// code, and searches that collect the codes matching a key pattern ("?"
// stands for any character) into one sorted list of the library state.
//
// Tables, below the data folder:
//   "Data/"      AltPCode                current layout (PCode optional)
//   "Data/Old/"  AltPCode, PCode         older layout
// Changes go to AltPCode only; PCode holds older records and is only read.
// A sub-folder that has no PCode table reads as if that table were empty.
//
// The code list (GlobalStruct::gPCodeList), kProductListBytes bytes:
//   slot i at offset 6*i, i < gPCodeCnt <= 2001: the code, zero-terminated
//   slots in ascending byte order, no code twice
// gPCodeIndex is the slot handed out next; gbListRdy says a list exists.
// One list per library instance: a search started by one caller is
// continued or restarted by the next.
//
// Row texts are those of the table and row exports: "quoted","names" and
// "quoted","values" in the table's column order.
#include <string>
#include <string_view>

namespace cv {

constexpr int kMaxProductCodes = 2001;
constexpr size_t kProductCodeSlot = 6;
constexpr size_t kProductListBytes = 12007;
// Row texts handed out fit a caller buffer of this many characters plus a
// terminator; a row whose texts would not is refused, never cut.
constexpr size_t kProductRowTextMax = 4096;
// Row texts taken in by setProdInfo; longer texts are refused.
constexpr size_t kProductSetTextMax = 2048;

enum ProductKeyType { kKeyProductCode = 0, kKeySearchKey = 1 };

// The folder ("Data/" or "Data/Old/", resolved below the data folder and
// ending in "/") of a sub-folder text that may arrive from the print server:
// "" for the current layout, "Old" in any case with or without one trailing
// "/" or "\" for the older one.  Empty for anything else.
std::string productFolder(std::string_view subFolder);

// The list routines.  PCodeListGet: the n-th code (from 0), empty when n is
// not below the count.  PCodeListFind: its slot or -1.  PCodeListInsert:
// true when inserted (false for a duplicate or a full list).
std::string PCodeListGet(int n);
int PCodeListFind(std::string_view code);
bool PCodeListInsert(std::string_view code);

// Every function answers a library result code (product codes 11-15,
// 34-37, 99 when the library is not open); row texts are written only on 0
// and emptied otherwise.
//
// Starts a search: builds the list from AltPCode and PCode of the
// sub-folder when none exists (otherwise restarts the existing one) and
// hands out its first product.  keyType 0 searches ICCBBAProdCode with
// 5-character keys, 1 CorvProdCode with 12-character keys.
int getProdFirst(std::string_view subFolder, int keyType, std::string_view lowKey, std::string_view highKey,
                 std::string *names, std::string *values);
// The next product of the list (36 past the last; the position advances
// even when the product could not be read).
int getProdNext(std::string_view subFolder, std::string *names, std::string *values);
// Discards the list.
int getProdFinish();
// The product row of a code: AltPCode first, then PCode.
int getProdInfo(std::string_view subFolder, std::string_view code, std::string *names, std::string *values);
// Adds the product row, or changes every column but the two keys of the
// existing row with its code; rewrites AltPCode's stamp after a change.
int setProdInfo(std::string_view subFolder, std::string_view names, std::string_view values);
// Deletes the product row of a code from AltPCode and rewrites its stamp.
int removeProdInfo(std::string_view subFolder, std::string_view code);

}  // namespace cv
