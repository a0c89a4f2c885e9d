/*
 * Converts between the data header laid out in data_file.h and its TableHeader form, builds the
 * header of a new table from a parsed definition, and reads or writes the two allocation fields in
 * place. Every integer goes through putLE32 and getLE32, so the byte order is little-endian on any
 * host.
 */
#include "library/storage/data_file.h"

#include <cstring>

#include "library/storage/engine_codes.h"
#include "library/storage/engine_io.h"

namespace cv {

// Writes the low byte first: 0x01020304 becomes 04 03 02 01, and -1 becomes FF FF FF FF, which
// getLE32 reads back as -1 through the unsigned cast.
void putLE32(uint8_t *p, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
}

int32_t getLE32(const uint8_t *p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

namespace {
void putName(uint8_t *slot, const std::string &name) {
    // Copies at most 32 bytes and adds no terminator. The slot is already zero from
    // encodeTableHeader, so a shorter name ends in zeros and a 32-character name fills the slot.
    std::memcpy(slot, name.data(), name.size() < 32 ? name.size() : 32);
}
std::string getName(const uint8_t *slot) {
    size_t n = 0;
    while (n < 32 && slot[n]) ++n;
    return std::string(reinterpret_cast<const char *>(slot), n);
}
}  // namespace

std::vector<uint8_t> encodeTableHeader(const TableHeader &h) {
    // Starts all zero, so unused slots and the padding after names stay zero.
    std::vector<uint8_t> b(TABLE_HDR_SIZE, 0);
    putLE32(&b[TH_ROW_SIZE], h.rowSize);
    b[TH_JOURNAL] = static_cast<uint8_t>(h.journal);
    putLE32(&b[TH_INDEX_COUNT], static_cast<int32_t>(h.indexNames.size()));
    for (size_t i = 0; i < h.indexNames.size() && i < MAX_INDICES; ++i)
        putName(&b[TH_INDEX_NAMES + 32 * i], h.indexNames[i]);
    putLE32(&b[TH_COLUMN_COUNT], static_cast<int32_t>(h.columns.size()));
    for (size_t i = 0; i < h.columns.size() && i < MAX_TABLE_COLS; ++i) {
        uint8_t *s = &b[TH_COLUMNS + TH_COLUMN_SLOT * i];
        putName(s, h.columns[i].name);
        s[32] = static_cast<uint8_t>(h.columns[i].key);
        s[33] = static_cast<uint8_t>(h.columns[i].type);
        putLE32(s + 34, h.columns[i].width);
    }
    putLE32(&b[TH_NEXT_ROW], h.nextRow);
    putLE32(&b[TH_DELETED_HEAD], h.deletedHead);
    return b;
}

bool decodeTableHeader(const uint8_t *b, TableHeader *h) {
    *h = TableHeader{};
    h->rowSize = getLE32(b + TH_ROW_SIZE);
    h->journal = static_cast<char>(b[TH_JOURNAL]);
    int32_t ic = getLE32(b + TH_INDEX_COUNT);
    int32_t cc = getLE32(b + TH_COLUMN_COUNT);
    if (h->rowSize < 1 || h->rowSize > MAX_ROW_LENGTH) return false;
    // The counts are checked before their slots are read, so the loops below stay within the
    // header's 8 index slots and 256 column slots.
    if (ic < 1 || ic > MAX_INDICES || cc < 1 || cc > MAX_TABLE_COLS) return false;
    for (int i = 0; i < ic; ++i) h->indexNames.push_back(getName(b + TH_INDEX_NAMES + 32 * i));
    int64_t sum = 0;
    for (int i = 0; i < cc; ++i) {
        const uint8_t *s = b + TH_COLUMNS + TH_COLUMN_SLOT * i;
        ColumnDesc c;
        c.name = getName(s);
        c.key = static_cast<char>(s[32]);
        c.type = static_cast<char>(s[33]);
        c.width = getLE32(s + 34);
        if (c.width < 1 || c.width > MAX_ROW_LENGTH) return false;
        sum += c.width;
        h->columns.push_back(c);
    }
    // The widths must add up exactly to the row size; the 64-bit sum cannot overflow across 256
    // widths.
    if (sum != h->rowSize) return false;
    h->nextRow = getLE32(b + TH_NEXT_ROW);
    h->deletedHead = getLE32(b + TH_DELETED_HEAD);
    // The chain head is not checked here; checkRows walks the chain.
    return h->nextRow >= 1;
}

TableHeader headerFromDefinition(const TableDef &def) {
    TableHeader h;
    // The row size comes from TableDef::rowSize, which caps it at twice the row limit. The next
    // row 1 and the empty chain come from TableHeader's defaults.
    h.rowSize = def.rowSize();
    h.journal = def.journal ? 'T' : 'F';
    for (auto &ix : def.indexes) h.indexNames.push_back(ix.name);
    for (auto &c : def.columns) {
        ColumnDesc d;
        d.name = c.name;
        d.type = c.type;
        d.width = c.width;
        // A column is a key column when any index names it.
        for (auto &ix : def.indexes)
            for (auto &kc : ix.columns)
                if (kc == c.name) d.key = 'T';
        h.columns.push_back(d);
    }
    return h;
}

bool readAllocation(int fd, int32_t *nextRow, int32_t *deletedHead) {
    uint8_t b[8];
    // The next row number and the chain head are adjacent, at 9997 and 10001, so one 8-byte read
    // takes both.
    if (!engine_io::readAt(fd, b, 8, TH_NEXT_ROW)) return false;
    *nextRow = getLE32(b);
    *deletedHead = getLE32(b + 4);
    return true;
}

bool writeAllocation(int fd, int32_t nextRow, int32_t deletedHead) {
    uint8_t b[8];
    putLE32(b, nextRow);
    putLE32(b + 4, deletedHead);
    return engine_io::writeAt(fd, b, 8, TH_NEXT_ROW);
}

}  // namespace cv
