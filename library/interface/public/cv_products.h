#ifndef CV_PRODUCTS_H
#define CV_PRODUCTS_H
/* Product look-up.  Product records live in the table "AltPCode" (and,
   read only, "PCode") of "Data/" for the current layout and of "Data/Old/"
   for the older one.  The sub-folder argument names the layout: "" or
   "Old" (any case, with or without one trailing "/" or "\"); anything else
   gives 15.

   A search: CVGetProdFirst, then CVGetProdNext until it returns 36, then
   CVGetProdFinish.  Keys of key type 0 are 5-character product codes, of
   key type 1 12-character search keys; "?" in a key matches any character.
   The matching product codes (at most 2001) are kept in one list per
   library: a CVGetProdFirst while a list exists restarts that list.

   Products cross the interface as a names text and a values text of
   quoted, comma-separated entries in the table's column order.  Buffers
   that receive them hold at least 4,097 bytes; a product whose texts would
   not fit is refused (13).  CVSetProdInfo takes texts of at most 2,048
   characters each (longer: 13).

   Results: 0, 11 code not 5 characters, 12 code not found, 13 record not
   written, 15 table cannot be opened, 34 key type not 0 or 1, 35 search
   key not 12 characters, 36 no (further) match, 37 no search started, 99
   library not open. */
#include <stdint.h>

#include "cv_export.h"

CV_API uint16_t CVGetProdFirst(const char *subFolder, uint16_t keyType, const char *lowKey, const char *highKey,
                               char *names, char *values);
CV_API uint16_t CVGetProdNext(const char *subFolder, char *names, char *values);
CV_API uint16_t CVGetProdFinish(void);
CV_API int32_t CVGetProdInfo(const char *subFolder, const char *code, char *names, char *values);
CV_API uint16_t CVSetProdInfo(const char *subFolder, const char *names, const char *values);
CV_API int32_t CVRemoveProdInfo(const char *subFolder, const char *code);

#endif
