#pragma once
// An index file ".iNN": a B-tree of fixed-size blocks whose bottom level
// lists every live row of the table in key order.
// All integers are 32-bit little-endian.
//
// Header, 88 bytes:
//   offset size field
//        0    4  duplicates flag: 1 for "[DUPS]", 0 for a unique index
//        4    4  first level-0 block (0 while the index is empty)
//        8    4  last level-0 block
//       12    4  root block (0 while the index is empty)
//       16    4  next free block number (1 in a new file)
//       20    4  free-block chain head (0: none)
//       24   32  offsets of the key columns in the row data, 8 entries
//       56   32  widths of the key columns, 8 entries; the first 0 ends the key
//
// Block b (from 1) is 8192 bytes at 88 + 8192 (b - 1):
//   +0   4  level: 0 at the bottom; in a freed block the next free block
//   +4   4  parent: the block one level up holding this block's entry, 0 for the root
//   +8   4  previous block of the same level (0 for the first)
//   +12  4  next block of the same level (0 for the last)
//   +16  4  number of entries
//   +20     entries, ascending, each (key length + 4) bytes:
//             +0  4  pointer: row number (level 0) or block one level down
//             +4     key, key length bytes
// A block holds at most 8172 / (key length + 4) entries.
//
// Key of a row: for each key column, its bytes up to the first zero byte,
// right-aligned in a field of blanks as wide as the column; the fields
// concatenated; with duplicates, the row number follows, most significant
// byte first (0 in a search key).  Keys compare as unsigned bytes.
//
// Invariants (checked by checkIndex): keys strictly ascend along the
// level-0 chain; an upper entry's key is at most the lowest key below it and
// above every key of the entry before it; parent numbers name the block that
// holds the entry; every level's blocks form one prev/next chain; the
// header's first and last level-0 blocks are the ends of the bottom chain;
// freed blocks are on the free chain only.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace cv {

constexpr int INDEX_HDR_SIZE = 88;
constexpr int MAX_INDEX_BLOCK = 8192;
constexpr int INDEX_BLK_HDR_SIZE = 20;
constexpr int INDEX_BLOCK_ROOM = MAX_INDEX_BLOCK - INDEX_BLK_HDR_SIZE;  // 8172
constexpr int MAX_INDEX_DEPTH = 63;

struct IndexHeader {
    int32_t dups = 0;
    int32_t firstLeaf = 0;
    int32_t lastLeaf = 0;
    int32_t root = 0;
    int32_t nextFree = 1;
    int32_t freeHead = 0;
    int32_t colOffset[8] = {};
    int32_t colWidth[8] = {};

    int keyLength() const;          // including the 4 row bytes with duplicates
    int maxEntries() const { return INDEX_BLOCK_ROOM / (keyLength() + 4); }
    bool sane() const;
};

void encodeIndexHeader(const IndexHeader &h, uint8_t *out);
void decodeIndexHeader(const uint8_t *in, IndexHeader *h);

struct BlockHeader {
    int32_t level = 0, parent = 0, prev = 0, next = 0, count = 0;
};
BlockHeader blockHeaderOf(const uint8_t *block);
void putBlockHeader(uint8_t *block, const BlockHeader &h);
inline int64_t blockOffset(int32_t b) {
    return INDEX_HDR_SIZE + static_cast<int64_t>(MAX_INDEX_BLOCK) * (b - 1);
}

// The path of index file k of the table at base (path and name): ".i00"...
std::string indexPath(const std::string &base, int k);

// Builds a row's key (key length bytes) into out.
void buildKey(const IndexHeader &h, const uint8_t *row, int32_t rowNumber, uint8_t *out);

// Blocks read while no change was under way, kept by a table slot for as
// long as the table's change generation stays the same.
struct BlockCache {
    uint64_t generation = 1;  // odd: nothing cached
    bool haveHeader = false;
    IndexHeader header;  // decoded once per generation
    std::unordered_map<int32_t, std::vector<uint8_t>> blocks;
    void reset(uint64_t gen) {
        generation = gen;
        haveHeader = false;
        blocks.clear();
    }
    // A kept block, or nullptr.
    const uint8_t *block(int32_t b) const {
        auto it = blocks.find(b);
        return it == blocks.end() ? nullptr : it->second.data();
    }
};

// A position on a level-0 entry.
struct IndexPos {
    int32_t block = 0;
    int pos = 0;
};

// The entry after the one at `at` in its level-0 block, whose entries
// carry keys of keyLen bytes: 1 with its row, key and place, 0 when at is
// the block's last entry (or no entry of it).
int entryAfter(const uint8_t *leaf, int keyLen, const IndexPos &at, int32_t *row, uint8_t *key, IndexPos *next);

// One index file, for the span of one operation.  The caller holds the
// index-header lock, or reads through a cache that the table's change
// generation keeps valid.
class IndexFile {
public:
    explicit IndexFile(int fd, BlockCache *cache = nullptr) : fd_(fd), cache_(cache) {}

    // Reads the header; false with errno on failure, EIO for nonsense.
    bool load();
    const IndexHeader &header() const { return h_; }
    int keyLength() const { return keyLen_; }

    // Searches.  Each answers 1 found (row and key of the entry), 0 none,
    // -1 a read failed or the tree is not sound (errno set).
    // First entry whose first cmpLen key bytes are >= key's.
    int lowerBound(const uint8_t *key, int cmpLen, int32_t *row, uint8_t *found, IndexPos *at);
    // First entry whose key is > key.
    int upperBound(const uint8_t *key, int32_t *row, uint8_t *found, IndexPos *at);
    int first(int32_t *row, uint8_t *found, IndexPos *at);
    // The entry after the one at hint, when hint still holds (row, key);
    // otherwise as upperBound.
    int next(const IndexPos &hint, int32_t curRow, const uint8_t *curKey, int32_t *row,
             uint8_t *found, IndexPos *at);

    // Changes (under the index-header lock; no cache).  PL_NOERROR, or an
    // engine code / errno value.
    int insert(int32_t row, const uint8_t *key);
    int remove(int32_t row, const uint8_t *key);

    // Replaces the whole tree by the given entries (sorted by key, unique).
    bool rebuild(const std::vector<std::pair<std::vector<uint8_t>, int32_t>> &entries);

    // Every level-0 entry in chain order; false when the tree is unsound.
    bool readAll(std::vector<std::pair<std::vector<uint8_t>, int32_t>> *out, std::string *why);
    // Verifies the invariants above; appends what is wrong to problems and
    // the level-0 entries in key order to entries.
    void checkTree(std::vector<std::string> *problems,
                   std::vector<std::pair<std::vector<uint8_t>, int32_t>> *entries);
    // Reads only the key layout of the header (for a rebuild, which needs
    // nothing else from a file that may be damaged).
    bool loadLayout();

private:
    struct Block {
        int32_t no = 0;
        std::vector<uint8_t> d;
        BlockHeader h() const { return blockHeaderOf(d.data()); }
        void setH(const BlockHeader &bh) { putBlockHeader(d.data(), bh); }
    };
    const uint8_t *readBlock(int32_t b);     // through the cache
    bool loadBlock(int32_t b, Block *out);  // fresh copy for changing
    bool storeBlock(const Block &b);
    bool storeHeader();
    int32_t allocBlock();
    bool freeBlock(Block &b);
    bool setParent(int32_t child, int32_t parent);
    uint8_t *entry(Block &b, int i) { return b.d.data() + INDEX_BLK_HDR_SIZE + i * entrySize_; }
    const uint8_t *entry(const uint8_t *blk, int i) const {
        return blk + INDEX_BLK_HDR_SIZE + i * entrySize_;
    }
    void insertAt(Block &b, int pos, int32_t ptr, const uint8_t *key);
    void removeAt(Block &b, int pos);
    int splitInsert(Block &b, int pos, int32_t ptr, const uint8_t *key,
                    std::vector<std::pair<int32_t, int>> &path);
    // Descends from the root to the level-0 block where key belongs, each
    // block read fresh, noting the path (block, entry) on the way; *pos is
    // the key's place in that block.  PL_NOERROR or an engine code.
    int descendForChange(const uint8_t *key, bool inserting, std::vector<std::pair<int32_t, int>> *path,
                         Block *leaf, int *pos);
    // Parts of checkTree: each level's prev/next chain against the blocks
    // the walk met there; the free chain and blocks neither in the tree nor
    // free (seen: 1 for blocks in the tree).
    void checkLevelChains(const std::vector<std::vector<int32_t>> &levels, std::vector<std::string> *problems);
    void checkFreeChain(std::vector<char> *seen, std::vector<std::string> *problems);
    bool fixSeparators(std::vector<std::pair<int32_t, int>> &path, const uint8_t *key);
    int descendTo(const uint8_t *key, int cmpLen, bool strict, const uint8_t **leaf, int32_t *leafNo);
    int leafResult(const uint8_t *leaf, int32_t leafNo, int pos, int32_t *row, uint8_t *found,
                   IndexPos *at);

    int fd_;
    BlockCache *cache_;
    IndexHeader h_;
    int keyLen_ = 0;
    int entrySize_ = 4;
    int maxEntries_ = 0;
    std::vector<uint8_t> keyHold_;
};

}  // namespace cv
