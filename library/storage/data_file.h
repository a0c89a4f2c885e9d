#pragma once
// The data file ".tbl": a fixed header followed by fixed-length rows.
// All integers are 32-bit little-endian.
//
//   offset  size  field
//        0     4  row size: sum of the stored column widths (status byte not counted)
//        4     1  journal flag "T" / "F"
//        5     4  index count (1-8)
//        9   256  index names: 8 slots of 32 bytes, zero-filled
//      265     4  column count (1-256)
//      269  9728  column descriptors: 256 slots of 38 bytes, zero-filled:
//                   +0  32  column name
//                   +32  1  key flag "T" (named by an index) / "F"
//                   +33  1  type letter B C I L R
//                   +34  4  stored width
//     9997     4  next row number (1 in a new table)
//    10001     4  deleted-row chain head (0: empty chain)
//    10005        row 1, row 2, ...
//
// Row n (from 1) occupies row size + 1 bytes at 10005 + (row size + 1)(n - 1):
//
//   +0   1  status: " " live, "D" deleted
//   +1      column values at their offsets (sum of the widths before them)
//
// A deleted row keeps the number of the next deleted row of the chain in
// its first four data bytes (+1..+4, little-endian; 0 ends the chain); the
// rest of it is left as it was.  The file never shrinks.
//
// Invariants this engine keeps: every row below the next row number is live
// or deleted; every deleted row is on the chain exactly once.  A table whose
// rows are shorter than the four-byte link has no room for the link, so its
// deleted rows stay marked but are never put on the chain or reused (the
// chain head stays 0): writing a link there would overwrite the next row.
// A row's status byte is written last when it is added, so a row whose
// writing was cut short is never live.
#include <cstdint>
#include <string>
#include <vector>

#include "library/storage/definition.h"

namespace cv {

constexpr int TABLE_HDR_SIZE = 10005;
constexpr int TH_ROW_SIZE = 0;
constexpr int TH_JOURNAL = 4;
constexpr int TH_INDEX_COUNT = 5;
constexpr int TH_INDEX_NAMES = 9;
constexpr int TH_COLUMN_COUNT = 265;
constexpr int TH_COLUMNS = 269;
constexpr int TH_COLUMN_SLOT = 38;
constexpr int TH_NEXT_ROW = 9997;
constexpr int TH_DELETED_HEAD = 10001;
constexpr int ROW_LINK_SIZE = 4;

constexpr char ROW_LIVE = ' ';
constexpr char ROW_DELETED = 'D';

struct ColumnDesc {
    std::string name;
    char key = 'F';
    char type = 'C';
    int32_t width = 0;
};

struct TableHeader {
    int32_t rowSize = 0;
    char journal = 'F';
    std::vector<std::string> indexNames;
    std::vector<ColumnDesc> columns;
    int32_t nextRow = 1;
    int32_t deletedHead = 0;
};

void putLE32(uint8_t *p, int32_t v);
int32_t getLE32(const uint8_t *p);

// The header bytes of a table header (exactly TABLE_HDR_SIZE).
std::vector<uint8_t> encodeTableHeader(const TableHeader &h);
// False when the bytes do not describe a table this engine can use (counts
// out of range, widths that do not add up to the row size).
bool decodeTableHeader(const uint8_t *bytes, TableHeader *h);
// The header of a new table made from a definition.
TableHeader headerFromDefinition(const TableDef &def);

inline int64_t rowOffset(int32_t rowSize, int32_t row) {
    return TABLE_HDR_SIZE + static_cast<int64_t>(rowSize + 1) * (row - 1);
}
inline bool rowsHoldLink(int32_t rowSize) { return rowSize >= ROW_LINK_SIZE; }

// Reads and writes the two allocation fields of an open data file.
bool readAllocation(int fd, int32_t *nextRow, int32_t *deletedHead);
bool writeAllocation(int fd, int32_t nextRow, int32_t deletedHead);

}  // namespace cv
