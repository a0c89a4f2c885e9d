#ifndef CV_TABLES_H
#define CV_TABLES_H
/* Tables and rows by name below the data folder.

   A row, or a set of key columns, travels as two texts: the column names,
   each in double quotes, separated by single commas; and the values, quoted
   and separated the same way, in the same order.  Values are not escaped.
   Buffers that receive row texts hold at least 4097 bytes; each text is cut
   at 4096 characters.

   Results: 0; 99 library not open; 211 no such row; 217 table copy
   incomplete; 220 table exists;
   221 definition not found; 222 table name refused; 160-216 table engine
   failures; other values are operating-system errors. */
#include <stdint.h>

#include "cv_export.h"

/* definition: lines joined by "|"; its table name must be tableName. */
CV_API uint16_t CVTableCreate(const char *tableName, const char *definition);
/* Fills buffer (4097 bytes) with the definition's lines joined by "|". */
CV_API uint16_t CVTableDefinition(const char *tableName, char *buffer);
CV_API uint16_t CVTableDrop(const char *tableName);
/* Puts the side table CV_SIDE_TABLE, filled beforehand with exactly rowCount
   rows, in the place of tableName (made when it is missing): whatever
   happens, tableName holds either its old rows or all the new ones.
   217 when the side table holds another number of rows or is not sound;
   222 when there is none; 167 for the side table itself. */
#define CV_SIDE_TABLE "_SyncCopy"
CV_API uint16_t CVTableReplace(const char *tableName, int32_t rowCount);

/* The first count entries of names and values. */
CV_API uint16_t CVRowAdd(const char *tableName, const char *const *names, const char *const *values, int32_t count);
/* Replaces the row whose first-index key the given columns hold by a row of
   exactly the given columns. */
CV_API uint16_t CVRowChange(const char *tableName, const char *const *names, const char *const *values, int32_t count);
CV_API uint16_t CVRowDelete(const char *tableName, const char *const *names, const char *const *values, int32_t count);

/* On entry the buffers hold count key columns as row texts; on return the
   found row's texts, and count its number of columns. */
CV_API uint16_t CVRowFindEQ(const char *tableName, char *names, char *values, int32_t *count);
CV_API uint16_t CVRowFindGE(const char *tableName, char *names, char *values, int32_t *count);
CV_API uint16_t CVRowReadNext(const char *tableName, char *names, char *values, int32_t *count);

/* The value of a column from row texts; a library buffer (2050 bytes). */
CV_API const char *CVGetColumnValue(const char *columnName, const char *names, const char *values);
/* The n-th (from 1) name (nameBuffer: 33 bytes) and value (valueBuffer:
   maxLen + 1 bytes) of row texts; 1 when found, else 0. */
CV_API uint8_t CVGetColumnNameValue(int32_t n, const char *names, const char *values, char *nameBuffer,
                                    char *valueBuffer, uint16_t maxLen);
#endif
