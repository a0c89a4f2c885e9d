/*
 * Keeps an ordered index of fixed-length keys in a file: a header at offset 0 (column layout,
 * root, first and last level-0 blocks, next unused block, free-chain head), then blocks made of a
 * block header and entries, each a 4-byte number and a key. The number is a row at level 0 and,
 * above, a child block whose smallest key is the entry's key. load or loadLayout must run first,
 * because they set the sizes every other method uses. Lookups descend and follow the level-0
 * chain; insert and remove record the parent path, split or free blocks and write the header last;
 * rebuild and checkTree write and verify whole trees.
 */
#include "library/storage/index_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "library/storage/data_file.h"
#include "library/storage/engine_codes.h"
#include "library/storage/engine_io.h"

namespace cv {

namespace {
constexpr size_t kCacheLimit = 8192;  // blocks kept per index (64 MB)

// Big-endian so that memcmp orders row numbers: row 1 is 00 00 00 01 and row 256 is 00 00 01 00,
// which sorts after it, as it would not in little-endian.
void putBE32(uint8_t *p, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(u >> 24);
    p[1] = static_cast<uint8_t>(u >> 16);
    p[2] = static_cast<uint8_t>(u >> 8);
    p[3] = static_cast<uint8_t>(u);
}
}  // namespace

// The index number goes after the base with two zero-padded digits: base "a/b" with k 3 gives
// "a/b.i03".
std::string indexPath(const std::string &base, int k) {
    char ext[16];
    std::snprintf(ext, sizeof ext, ".i%2.2d", k);
    return base + ext;
}

// Sums the column widths up to the first non-positive one, plus 4 for the row number when
// duplicates are kept: widths 10, 3, 0 with dups give 17.
int IndexHeader::keyLength() const {
    int len = dups ? 4 : 0;
    for (int i = 0; i < 8 && colWidth[i] > 0; ++i) len += colWidth[i];
    return len;
}

// Rejects headers whose numbers would put column reads, key lengths or block numbers outside the
// buffers or the file; block 0 is the header, so nextFree is at least 1 and a zero root, leaf or
// free head stands for none.
bool IndexHeader::sane() const {
    if (dups != 0 && dups != 1) return false;
    int len = 0;
    for (int i = 0; i < 8 && colWidth[i] > 0; ++i) {
        if (colOffset[i] < 0 || colOffset[i] > MAX_ROW_LENGTH || colWidth[i] > MAX_ROW_LENGTH) return false;
        len += colWidth[i];
    }
    if (len + (dups ? 4 : 0) < 1 || len + (dups ? 4 : 0) > MAX_INDEX_VALUE_LENGTH) return false;
    if (nextFree < 1 || freeHead < 0 || freeHead >= nextFree) return false;
    auto inRange = [&](int32_t b) { return b >= 0 && b < nextFree; };
    return inRange(firstLeaf) && inRange(lastLeaf) && inRange(root);
}

// Same layout as decodeIndexHeader: six little-endian words, then the eight column offsets at 24
// and the eight widths at 56, all eight written whatever keyLength uses.
void encodeIndexHeader(const IndexHeader &h, uint8_t *o) {
    putLE32(o + 0, h.dups);
    putLE32(o + 4, h.firstLeaf);
    putLE32(o + 8, h.lastLeaf);
    putLE32(o + 12, h.root);
    putLE32(o + 16, h.nextFree);
    putLE32(o + 20, h.freeHead);
    for (int i = 0; i < 8; ++i) {
        putLE32(o + 24 + 4 * i, h.colOffset[i]);
        putLE32(o + 56 + 4 * i, h.colWidth[i]);
    }
}

void decodeIndexHeader(const uint8_t *in, IndexHeader *h) {
    h->dups = getLE32(in + 0);
    h->firstLeaf = getLE32(in + 4);
    h->lastLeaf = getLE32(in + 8);
    h->root = getLE32(in + 12);
    h->nextFree = getLE32(in + 16);
    h->freeHead = getLE32(in + 20);
    for (int i = 0; i < 8; ++i) {
        h->colOffset[i] = getLE32(in + 24 + 4 * i);
        h->colWidth[i] = getLE32(in + 56 + 4 * i);
    }
}

// The leading words of a block, in the field order of putBlockHeader; the entries start at
// INDEX_BLK_HDR_SIZE.
BlockHeader blockHeaderOf(const uint8_t *b) {
    BlockHeader h;
    h.level = getLE32(b);
    h.parent = getLE32(b + 4);
    h.prev = getLE32(b + 8);
    h.next = getLE32(b + 12);
    h.count = getLE32(b + 16);
    return h;
}

void putBlockHeader(uint8_t *b, const BlockHeader &h) {
    putLE32(b, h.level);
    putLE32(b + 4, h.parent);
    putLE32(b + 8, h.prev);
    putLE32(b + 12, h.next);
    putLE32(b + 16, h.count);
}

// out must hold keyLength() bytes. Each column is copied up to its first NUL and right-justified
// with leading spaces, so width 5 holding "AB" then NUL becomes "   AB"; with dups the row number
// follows in big-endian, which makes equal column values distinct keys ordered by row.
void buildKey(const IndexHeader &h, const uint8_t *row, int32_t rowNumber, uint8_t *out) {
    uint8_t *p = out;
    for (int i = 0; i < 8 && h.colWidth[i] > 0; ++i) {
        const uint8_t *c = row + h.colOffset[i];
        int w = h.colWidth[i];
        const void *z = std::memchr(c, 0, static_cast<size_t>(w));
        int n = z ? static_cast<int>(static_cast<const uint8_t *>(z) - c) : w;
        std::memset(p, ' ', static_cast<size_t>(w - n));
        std::memcpy(p + (w - n), c, static_cast<size_t>(n));
        p += w;
    }
    if (h.dups) putBE32(p, rowNumber);
}

// ---------------------------------------------------------------- reading

bool IndexFile::load() {
    // A cached header skips both the read and the sanity check; a freshly read header is checked
    // before it is cached. The derived sizes are recomputed either way, the entry being the key
    // plus its 4-byte number.
    if (cache_ && cache_->haveHeader) {
        h_ = cache_->header;
    } else {
        uint8_t b[INDEX_HDR_SIZE];
        if (!engine_io::readAt(fd_, b, INDEX_HDR_SIZE, 0)) return false;
        decodeIndexHeader(b, &h_);
        if (!h_.sane()) {
            errno = EIO;
            return false;
        }
        if (cache_) {
            cache_->header = h_;
            cache_->haveHeader = true;
        }
    }
    keyLen_ = h_.keyLength();
    entrySize_ = keyLen_ + 4;
    maxEntries_ = h_.maxEntries();
    return true;
}

// Block 0 is the header, so valid numbers run from 1 to nextFree - 1. The caller does not own the
// returned pointer: with a cache it points into the cache, without one into one of two
// thread-local buffers used in turn, so it stays good only until the second uncached read after it
// on the same thread.
const uint8_t *IndexFile::readBlock(int32_t b) {
    if (b < 1 || b >= h_.nextFree) {
        errno = EIO;
        return nullptr;
    }
    std::vector<uint8_t> *slot = nullptr;
    std::vector<uint8_t> local;
    if (cache_) {
        auto it = cache_->blocks.find(b);
        if (it != cache_->blocks.end()) return it->second.data();
        // Reaching the limit empties the whole cache, so no block pointer handed out earlier may
        // be used after a read that can clear it.
        if (cache_->blocks.size() >= kCacheLimit) cache_->blocks.clear();
        slot = &cache_->blocks[b];
    } else {
        // Without a cache the block lives in a scratch buffer of this file.
        static thread_local std::vector<uint8_t> scratch[2];
        static thread_local int turn = 0;
        turn ^= 1;
        slot = &scratch[turn];
    }
    slot->resize(MAX_INDEX_BLOCK);
    if (!engine_io::readAt(fd_, slot->data(), MAX_INDEX_BLOCK, blockOffset(b))) {
        // The slot made by operator[] is erased so that a failed read does not stay cached as an
        // empty block.
        if (cache_) cache_->blocks.erase(b);
        return nullptr;
    }
    BlockHeader bh = blockHeaderOf(slot->data());
    // count bounds every entry offset computed later from this block, so it is checked once here.
    if (bh.count < 0 || bh.count > maxEntries_) {
        if (cache_) cache_->blocks.erase(b);
        errno = EIO;
        return nullptr;
    }
    return slot->data();
}

namespace {
// Index of the first entry for which pred(entry key) is false, entries
// being ordered so that pred holds on a prefix.
template <class Pred>
int partition(const uint8_t *blk, int count, int entrySize, Pred pred) {
    int lo = 0, hi = count;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        // An entry is the 4-byte number followed by the key, so the key starts 4 bytes into it.
        if (pred(blk + INDEX_BLK_HDR_SIZE + mid * entrySize + 4)) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}
}  // namespace

// Descends to the level-0 block that holds the first entry >= key (strict:
// > key) over cmpLen bytes, or whose successor does.
int IndexFile::descendTo(const uint8_t *key, int cmpLen, bool strict, const uint8_t **leaf,
                         int32_t *leafNo) {
    // The depth limit keeps a cycle of child pointers from looping forever.
    int32_t cur = h_.root;
    for (int depth = 0; depth <= MAX_INDEX_DEPTH; ++depth) {
        const uint8_t *blk = readBlock(cur);
        if (!blk) return -1;
        BlockHeader bh = blockHeaderOf(blk);
        if (bh.level == 0) {
            *leaf = blk;
            *leafNo = cur;
            return 1;
        }
        if (bh.count < 1) break;
        // The last entry below the key (at or below it for strict).
        int i = partition(blk, bh.count, entrySize_, [&](const uint8_t *k) {
                    int c = std::memcmp(k, key, static_cast<size_t>(cmpLen));
                    // The non-strict test stops before entries equal to the key, because with a
                    // prefix shorter than the key the first match may sit at the end of the
                    // previous child, which this still reaches.
                    return strict ? c <= 0 : c < 0;
                }) - 1;
        // A key below every entry still goes down the first child, where the answer is its first
        // entry or a later one.
        if (i < 0) i = 0;
        cur = getLE32(entry(blk, i));
    }
    errno = EIO;
    return -1;
}

// Returns 1 with the entry at pos, moving along the level-0 chain while pos is past a block's end;
// returns 0 when the chain ends first and -1 on a read error or an unsound chain. The last key is
// copied because moving on may reuse the buffer the previous leaf lives in.
int IndexFile::leafResult(const uint8_t *leaf, int32_t leafNo, int pos, int32_t *row,
                          uint8_t *found, IndexPos *at) {
    // Past the block's end the answer is the first entry of a later block,
    // whose keys lie above every key of the blocks before it: a chain that
    // turns back or loops is not sound.
    std::vector<uint8_t> last;
    for (int hops = 0; pos >= blockHeaderOf(leaf).count; ++hops) {
        BlockHeader bh = blockHeaderOf(leaf);
        if (bh.count > 0) last.assign(entry(leaf, bh.count - 1) + 4, entry(leaf, bh.count - 1) + 4 + keyLen_);
        if (bh.next == 0) return 0;
        // More hops than there are blocks, or a block that names itself as next, means the chain
        // loops.
        if (hops >= h_.nextFree || bh.next == leafNo) {
            errno = EIO;
            return -1;
        }
        leafNo = bh.next;
        leaf = readBlock(leafNo);
        if (!leaf) return -1;
        BlockHeader nh = blockHeaderOf(leaf);
        if (nh.level != 0 || (nh.count > 0 && !last.empty() &&
                              std::memcmp(entry(leaf, 0) + 4, last.data(), last.size()) <= 0)) {
            errno = EIO;
            return -1;
        }
        pos = 0;
    }
    const uint8_t *e = entry(leaf, pos);
    *row = getLE32(e);
    // found, when given, receives keyLen_ bytes; at records where the entry sits, for a later
    // next().
    if (found) std::memcpy(found, e + 4, static_cast<size_t>(keyLen_));
    if (at) *at = IndexPos{leafNo, pos};
    return 1;
}

// Gives the first entry whose first cmpLen key bytes are not below key, so a cmpLen shorter than
// the key searches by prefix; returns 0 when the index is empty or every key is below.
int IndexFile::lowerBound(const uint8_t *key, int cmpLen, int32_t *row, uint8_t *found, IndexPos *at) {
    if (h_.root == 0) return 0;
    const uint8_t *leaf;
    int32_t leafNo;
    if (descendTo(key, cmpLen, false, &leaf, &leafNo) < 0) return -1;
    int pos = partition(leaf, blockHeaderOf(leaf).count, entrySize_, [&](const uint8_t *k) {
        return std::memcmp(k, key, static_cast<size_t>(cmpLen)) < 0;
    });
    return leafResult(leaf, leafNo, pos, row, found, at);
}

// Compares the whole key and gives the first entry strictly above it; because insert refuses equal
// keys, this is the successor of the entry with that key.
int IndexFile::upperBound(const uint8_t *key, int32_t *row, uint8_t *found, IndexPos *at) {
    if (h_.root == 0) return 0;
    const uint8_t *leaf;
    int32_t leafNo;
    if (descendTo(key, keyLen_, true, &leaf, &leafNo) < 0) return -1;
    int pos = partition(leaf, blockHeaderOf(leaf).count, entrySize_, [&](const uint8_t *k) {
        return std::memcmp(k, key, static_cast<size_t>(keyLen_)) <= 0;
    });
    return leafResult(leaf, leafNo, pos, row, found, at);
}

int IndexFile::first(int32_t *row, uint8_t *found, IndexPos *at) {
    if (h_.root == 0 || h_.firstLeaf == 0) return 0;
    const uint8_t *leaf = readBlock(h_.firstLeaf);
    if (!leaf) return -1;
    return leafResult(leaf, h_.firstLeaf, 0, row, found, at);
}

// hint is where the current entry was found. It is trusted only while that slot still holds the
// same row and key, since changes to the index can shift entries; otherwise the successor is found
// afresh by key from the root.
int IndexFile::next(const IndexPos &hint, int32_t curRow, const uint8_t *curKey, int32_t *row,
                    uint8_t *found, IndexPos *at) {
    if (h_.root == 0) return 0;
    if (hint.block >= 1 && hint.block < h_.nextFree) {
        const uint8_t *leaf = readBlock(hint.block);
        if (leaf) {
            BlockHeader bh = blockHeaderOf(leaf);
            if (bh.level == 0 && hint.pos >= 0 && hint.pos < bh.count) {
                const uint8_t *e = entry(leaf, hint.pos);
                if (getLE32(e) == curRow && std::memcmp(e + 4, curKey, static_cast<size_t>(keyLen_)) == 0)
                    return leafResult(leaf, hint.block, hint.pos + 1, row, found, at);
            }
        }
    }
    return upperBound(curKey, row, found, at);
}

// Works within one leaf only: returns 0 at its last entry or for a position that is not in a
// level-0 block, so the caller must move to the next block another way. Entries are keyLen + 4
// bytes.
int entryAfter(const uint8_t *leaf, int keyLen, const IndexPos &at, int32_t *row, uint8_t *key, IndexPos *next) {
    BlockHeader bh = blockHeaderOf(leaf);
    int pos = at.pos + 1;
    if (bh.level != 0 || at.pos < 0 || pos >= bh.count) return 0;
    const uint8_t *e = leaf + INDEX_BLK_HDR_SIZE + static_cast<size_t>(pos) * static_cast<size_t>(keyLen + 4);
    *row = getLE32(e);
    std::memcpy(key, e + 4, static_cast<size_t>(keyLen));
    *next = IndexPos{at.block, pos};
    return 1;
}

// ---------------------------------------------------------------- changing

bool IndexFile::loadBlock(int32_t b, Block *out) {
    // Unlike readBlock, this copies the block into the caller's Block so it can be changed, and it
    // does not go through the cache.
    if (b < 1 || b >= h_.nextFree) {
        errno = EIO;
        return false;
    }
    out->no = b;
    out->d.resize(MAX_INDEX_BLOCK);
    if (!engine_io::readAt(fd_, out->d.data(), MAX_INDEX_BLOCK, blockOffset(b))) return false;
    BlockHeader bh = out->h();
    if (bh.count < 0 || bh.count > maxEntries_) {
        errno = EIO;
        return false;
    }
    return true;
}

bool IndexFile::storeBlock(const Block &b) {
    return engine_io::writeAt(fd_, b.d.data(), MAX_INDEX_BLOCK, blockOffset(b.no));
}

bool IndexFile::storeHeader() {
    uint8_t b[INDEX_HDR_SIZE];
    encodeIndexHeader(h_, b);
    return engine_io::writeAt(fd_, b, INDEX_HDR_SIZE, 0);
}

// Freed blocks form a chain through their first word, the level field, which freeBlock sets to the
// previous free head. An empty chain hands out nextFree and so grows the file, a link outside the
// file ends the chain, and 0 means the read failed. The changed header stays in memory until
// storeHeader.
int32_t IndexFile::allocBlock() {
    if (h_.freeHead == 0) return h_.nextFree++;
    int32_t b = h_.freeHead;
    uint8_t lvl[4];
    if (!engine_io::readAt(fd_, lvl, 4, blockOffset(b))) return 0;
    int32_t nx = getLE32(lvl);
    h_.freeHead = nx >= 0 && nx < h_.nextFree ? nx : 0;
    return b;
}

// Rewrites only the parent field, 4 bytes into the block, without reading the block first.
bool IndexFile::setParent(int32_t child, int32_t parent) {
    uint8_t p[4];
    putLE32(p, parent);
    return engine_io::writeAt(fd_, p, 4, blockOffset(child) + 4);
}

// The caller must make sure the block has room; entries from pos on shift one place to the right.
void IndexFile::insertAt(Block &b, int pos, int32_t ptr, const uint8_t *key) {
    BlockHeader bh = b.h();
    uint8_t *e = entry(b, pos);
    std::memmove(e + entrySize_, e, static_cast<size_t>((bh.count - pos) * entrySize_));
    putLE32(e, ptr);
    std::memcpy(e + 4, key, static_cast<size_t>(keyLen_));
    ++bh.count;
    b.setH(bh);
}

// The vacated last slot is zeroed so that the bytes past count stay zero.
void IndexFile::removeAt(Block &b, int pos) {
    BlockHeader bh = b.h();
    uint8_t *e = entry(b, pos);
    std::memmove(e, e + entrySize_, static_cast<size_t>((bh.count - pos - 1) * entrySize_));
    --bh.count;
    std::memset(entry(b, bh.count), 0, static_cast<size_t>(entrySize_));
    b.setH(bh);
}

// Unlinks the block from its level's prev/next chain and moves the header's first or last leaf
// past it, then zeroes the block and pushes it on the free chain. Removing its entry from the
// parent is left to the caller.
bool IndexFile::freeBlock(Block &b) {
    BlockHeader bh = b.h();
    if (bh.prev) {
        Block p;
        if (!loadBlock(bh.prev, &p)) return false;
        BlockHeader ph = p.h();
        ph.next = bh.next;
        p.setH(ph);
        if (!storeBlock(p)) return false;
    }
    if (bh.next) {
        Block n;
        if (!loadBlock(bh.next, &n)) return false;
        BlockHeader nh = n.h();
        nh.prev = bh.prev;
        n.setH(nh);
        if (!storeBlock(n)) return false;
    }
    if (bh.level == 0) {
        if (h_.firstLeaf == b.no) h_.firstLeaf = bh.next;
        if (h_.lastLeaf == b.no) h_.lastLeaf = bh.prev;
    }
    std::fill(b.d.begin(), b.d.end(), 0);
    BlockHeader fh;
    fh.level = h_.freeHead;
    b.setH(fh);
    h_.freeHead = b.no;
    return storeBlock(b);
}

// Block b has no room for the entry at pos: half its entries move to a new
// block after it, the entry goes where it belongs, and the new block's
// entry goes to the parent (a new root when b was the root).
int IndexFile::splitInsert(Block &b, int pos, int32_t ptr, const uint8_t *key,
                           std::vector<std::pair<int32_t, int>> &path) {
    // Each turn splits one block; when the parent has no room either, the parent becomes b and the
    // next turn splits it, up to a new root.
    for (;;) {
        Block n;
        n.no = allocBlock();
        if (n.no == 0) return GET_FREE_INDEX_BLOCK_ERROR;
        n.d.assign(MAX_INDEX_BLOCK, 0);
        BlockHeader bh = b.h();
        // Example: a full block of 10 entries keeps 5 and moves 5; an insert at pos 7 goes into
        // the new block at 2, while one at pos 5 stays in b at its end.
        int count = bh.count, moved = count / 2, kept = count - moved;
        BlockHeader nh;
        nh.level = bh.level;
        nh.parent = bh.parent;
        nh.prev = b.no;
        nh.next = bh.next;
        nh.count = moved;
        std::memcpy(entry(n, 0), entry(b, kept), static_cast<size_t>(moved * entrySize_));
        std::memset(entry(b, kept), 0, static_cast<size_t>(moved * entrySize_));
        n.setH(nh);
        bh.count = kept;
        bh.next = n.no;
        b.setH(bh);
        // The block after the new one must point back to it; when there is none, a new level-0
        // block becomes the last leaf.
        if (nh.next) {
            Block after;
            if (!loadBlock(nh.next, &after)) return errno;
            BlockHeader ah = after.h();
            ah.prev = n.no;
            after.setH(ah);
            if (!storeBlock(after)) return errno;
        } else if (nh.level == 0) {
            h_.lastLeaf = n.no;
        }
        bool intoNew = pos > kept;
        if (intoNew) insertAt(n, pos - kept, ptr, key);
        else insertAt(b, pos, ptr, key);
        if (!storeBlock(b) || !storeBlock(n)) return errno;
        if (nh.level > 0) {
            // Children that moved now hang below the new block.
            for (int i = 0; i < n.h().count; ++i)
                if (!setParent(getLE32(entry(n, i)), n.no)) return errno;
            // A child inserted into b needs its parent set here; one inserted into the new block
            // was covered by the loop above.
            if (!intoNew && !setParent(ptr, b.no)) return errno;
        }
        // Copied because b is about to be replaced by its parent, and this key is what the parent
        // receives.
        std::vector<uint8_t> nKey(entry(n, 0) + 4, entry(n, 0) + 4 + keyLen_);
        // With no parent, b was the root: a new root one level up gets two entries, b's first key
        // and the new block's first key. The caller writes the header that records it.
        if (bh.parent == 0) {
            Block r;
            r.no = allocBlock();
            if (r.no == 0) return GET_FREE_INDEX_BLOCK_ERROR;
            r.d.assign(MAX_INDEX_BLOCK, 0);
            BlockHeader rh;
            rh.level = bh.level + 1;
            r.setH(rh);
            insertAt(r, 0, b.no, entry(b, 0) + 4);
            insertAt(r, 1, n.no, nKey.data());
            if (!storeBlock(r) || !setParent(b.no, r.no) || !setParent(n.no, r.no)) return errno;
            h_.root = r.no;
            return PL_NOERROR;
        }
        // path holds the (block, entry) pairs of the descent; a block that is not the root but has
        // an empty path means the path and the tree disagree.
        if (path.empty()) return INDEX_SPLIT_ERROR;
        auto [parentNo, parentPos] = path.back();
        path.pop_back();
        Block p;
        if (!loadBlock(parentNo, &p)) return errno;
        // The parent's entry at parentPos points to b, so the new block's entry goes right after
        // it.
        int at = parentPos + 1;
        if (p.h().count < maxEntries_) {
            insertAt(p, at, n.no, nKey.data());
            return storeBlock(p) ? PL_NOERROR : errno;
        }
        b = std::move(p);
        pos = at;
        ptr = n.no;
        key = nullptr;
        // The key must outlive nKey, which ends with this turn of the loop, so it is moved into a
        // member.
        keyHold_ = std::move(nKey);
        key = keyHold_.data();
    }
}

// path receives each internal block passed and the entry taken from it. leaf ends up holding the
// level-0 block and pos the first entry not below key. Taking the last entry at or below the full
// key finds the right child because the keys are unique.
int IndexFile::descendForChange(const uint8_t *key, bool inserting, std::vector<std::pair<int32_t, int>> *path,
                                Block *leaf, int *pos) {
    size_t kl = static_cast<size_t>(keyLen_);
    int32_t cur = h_.root;
    for (int depth = 0;; ++depth) {
        if (depth > MAX_INDEX_DEPTH) return inserting ? INDEX_SPLIT_ERROR : DELETION_STACK_OVERFLOW;
        if (!loadBlock(cur, leaf)) return errno;
        BlockHeader bh = leaf->h();
        if (bh.level == 0) break;
        // An internal block with no entries gives nothing to descend into and is treated as
        // damage.
        if (bh.count < 1) return inserting ? INDEX_BLOCK_HEADER_READ_ERROR : INDEX_ENTRY_DELETE_FAILED;
        int i = partition(leaf->d.data(), bh.count, entrySize_,
                          [&](const uint8_t *k) { return std::memcmp(k, key, kl) <= 0; }) - 1;
        if (i < 0) {
            // Below every key: nothing to remove; an insert brings the
            // first entry's key down to it.
            if (!inserting) return INDEX_ENTRY_DELETE_FAILED;
            i = 0;
            // This keeps the rule that each entry's key is the smallest key below it. The block is
            // written at once, before the leaf is reached.
            std::memcpy(entry(*leaf, 0) + 4, key, kl);
            if (!storeBlock(*leaf)) return errno;
        }
        path->emplace_back(cur, i);
        cur = getLE32(entry(*leaf, i));
    }
    *pos = partition(leaf->d.data(), leaf->h().count, entrySize_,
                     [&](const uint8_t *k) { return std::memcmp(k, key, kl) < 0; });
    return PL_NOERROR;
}

// Returns PL_NOERROR, an engine code, or errno from a failed write. An empty index gets one leaf
// that is at once the root, the first leaf and the last leaf.
int IndexFile::insert(int32_t row, const uint8_t *key) {
    if (h_.root == 0) {
        Block b;
        b.no = allocBlock();
        if (b.no == 0) return GET_FREE_INDEX_BLOCK_ERROR;
        b.d.assign(MAX_INDEX_BLOCK, 0);
        b.setH(BlockHeader{});
        insertAt(b, 0, row, key);
        if (!storeBlock(b)) return errno;
        h_.firstLeaf = h_.lastLeaf = h_.root = b.no;
        return storeHeader() ? PL_NOERROR : errno;
    }
    std::vector<std::pair<int32_t, int>> path;
    Block b;
    int pos = 0;
    int r = descendForChange(key, true, &path, &b, &pos);
    if (r != PL_NOERROR) return r;
    BlockHeader bh = b.h();
    // An equal key is refused; with dups the row number is part of the key, so only the same row
    // added twice collides.
    if (pos < bh.count && std::memcmp(entry(b, pos) + 4, key, static_cast<size_t>(keyLen_)) == 0)
        return DUPLICATE_KEY_DETECTED;
    if (bh.count < maxEntries_) {
        insertAt(b, pos, row, key);
        r = storeBlock(b) ? PL_NOERROR : errno;
    } else {
        r = splitInsert(b, pos, row, key, path);
    }
    if (r != PL_NOERROR) return r;
    // The header is written after every block, and it records changes to the root, the leaves and
    // block allocation.
    return storeHeader() ? PL_NOERROR : errno;
}

// Called after entry 0 of a block changed: the block's new first key replaces the separator in its
// parent, and the change climbs further only while that separator is itself entry 0 of its block.
bool IndexFile::fixSeparators(std::vector<std::pair<int32_t, int>> &path, const uint8_t *key) {
    while (!path.empty()) {
        auto [no, pos] = path.back();
        path.pop_back();
        Block p;
        if (!loadBlock(no, &p)) return false;
        std::memcpy(entry(p, pos) + 4, key, static_cast<size_t>(keyLen_));
        if (!storeBlock(p)) return false;
        if (pos != 0) break;
    }
    return true;
}

// Removes the entry only when both key and row match. Blocks are never merged: a block is freed
// only when it empties, and then its entry is removed from the parent, which may empty in turn.
int IndexFile::remove(int32_t row, const uint8_t *key) {
    if (h_.root == 0) return INDEX_ENTRY_DELETE_FAILED;
    std::vector<std::pair<int32_t, int>> path;
    Block b;
    int pos = 0;
    int r = descendForChange(key, false, &path, &b, &pos);
    if (r != PL_NOERROR) return r;
    BlockHeader bh = b.h();
    if (pos >= bh.count || std::memcmp(entry(b, pos) + 4, key, static_cast<size_t>(keyLen_)) != 0 ||
        getLE32(entry(b, pos)) != row)
        return INDEX_ENTRY_DELETE_FAILED;
    for (;;) {
        removeAt(b, pos);
        if (b.h().count > 0) {
            if (!storeBlock(b)) return errno;
            // Removing entry 0 raised this block's smallest key, so the separators above must
            // follow it; path still holds the ancestors of the block being changed.
            if (pos == 0) {
                std::vector<uint8_t> k(entry(b, 0) + 4, entry(b, 0) + 4 + keyLen_);
                if (!fixSeparators(path, k.data())) return errno;
            }
            break;
        }
        int32_t level = b.h().level;
        if (!freeBlock(b)) return errno;
        if (path.empty()) {
            // The root went: the index is empty.
            h_.root = 0;
            if (level == 0) h_.firstLeaf = h_.lastLeaf = 0;
            break;
        }
        // The freed block's entry in its parent is removed on the next turn of the loop.
        auto [pno, ppos] = path.back();
        path.pop_back();
        if (!loadBlock(pno, &b)) return errno;
        pos = ppos;
    }
    if (h_.root == 0) h_.firstLeaf = h_.lastLeaf = 0;
    return storeHeader() ? PL_NOERROR : errno;
}

// ---------------------------------------------------------------- whole tree

bool IndexFile::rebuild(const std::vector<std::pair<std::vector<uint8_t>, int32_t>> &entries) {
    // entries must come in ascending key order; they are written as given and are not sorted. The
    // tree is rebuilt from block 1 up, setting aside the old blocks and the old free chain.
    h_.firstLeaf = h_.lastLeaf = h_.root = 0;
    h_.nextFree = 1;
    h_.freeHead = 0;
    // Blocks are filled to three quarters so that the next inserts do not
    // split at once.
    int fill = maxEntries_ - maxEntries_ / 4;
    // Example: maxEntries_ 40 gives fill 30, so 100 entries make leaves of 30, 30, 30 and 10 with
    // one root of 4 entries above them.
    if (fill < 2) fill = maxEntries_;
    struct Made {
        int32_t no;
        std::vector<uint8_t> firstKey;
    };
    std::vector<Made> level;
    if (!entries.empty()) {
        std::vector<std::pair<std::vector<uint8_t>, int32_t>> items = entries;
        for (int lvl = 0;; ++lvl) {
            size_t nBlocks = (items.size() + static_cast<size_t>(fill) - 1) / static_cast<size_t>(fill);
            int32_t firstNo = h_.nextFree;
            std::vector<Made> made;
            for (size_t k = 0; k < nBlocks; ++k) {
                Block b;
                b.no = h_.nextFree++;
                b.d.assign(MAX_INDEX_BLOCK, 0);
                BlockHeader bh;
                bh.level = lvl;
                // The blocks of a level are numbered consecutively, so a block's neighbours are
                // its number - 1 and its number + 1.
                bh.prev = k == 0 ? 0 : b.no - 1;
                bh.next = k + 1 == nBlocks ? 0 : b.no + 1;
                b.setH(bh);
                size_t from = k * static_cast<size_t>(fill);
                size_t to = std::min(items.size(), from + static_cast<size_t>(fill));
                for (size_t i = from; i < to; ++i)
                    insertAt(b, static_cast<int>(i - from), items[i].second, items[i].first.data());
                if (!storeBlock(b)) return false;
                // Each block's first key becomes its entry one level up.
                made.push_back({b.no, items[from].first});
            }
            if (lvl == 0) {
                h_.firstLeaf = firstNo;
                h_.lastLeaf = firstNo + static_cast<int32_t>(nBlocks) - 1;
            }
            if (nBlocks == 1) {
                h_.root = made[0].no;
                break;
            }
            // Parents: entry j of the level above is made block j.
            int32_t parentFirst = h_.nextFree;
            for (size_t k = 0; k < made.size(); ++k)
                if (!setParent(made[k].no, parentFirst + static_cast<int32_t>(k / static_cast<size_t>(fill))))
                    return false;
            items.clear();
            for (auto &m : made) items.emplace_back(m.firstKey, m.no);
        }
    }
    // Cuts the file after the last block written, which drops the old tree's blocks; the header is
    // written after that.
    if (::ftruncate(fd_, blockOffset(h_.nextFree)) != 0) return false;
    return storeHeader();
}

// Collects every level-0 entry in chain order as (key, row), and why gets a description on
// failure. More hops than there are blocks means the chain loops.
bool IndexFile::readAll(std::vector<std::pair<std::vector<uint8_t>, int32_t>> *out, std::string *why) {
    out->clear();
    int32_t b = h_.firstLeaf;
    int64_t hops = 0;
    while (b != 0) {
        if (++hops > h_.nextFree) {
            *why = "level-0 chain loops";
            return false;
        }
        const uint8_t *blk = readBlock(b);
        if (!blk) {
            *why = "level-0 block " + std::to_string(b) + " unreadable";
            return false;
        }
        BlockHeader bh = blockHeaderOf(blk);
        for (int i = 0; i < bh.count; ++i) {
            const uint8_t *e = entry(blk, i);
            out->emplace_back(std::vector<uint8_t>(e + 4, e + 4 + keyLen_), getLE32(e));
        }
        b = bh.next;
    }
    return true;
}

}  // namespace cv

namespace cv {

// Reads only the column layout and the duplicate setting, and clears the tree fields so the header
// reads as an empty index; sane() then checks only the layout, so a header whose tree fields are
// damaged still loads.
bool IndexFile::loadLayout() {
    uint8_t b[INDEX_HDR_SIZE];
    if (!engine_io::readAt(fd_, b, INDEX_HDR_SIZE, 0)) return false;
    decodeIndexHeader(b, &h_);
    h_.firstLeaf = h_.lastLeaf = h_.root = h_.freeHead = 0;
    h_.nextFree = 1;
    if (!h_.sane()) {
        errno = EIO;
        return false;
    }
    keyLen_ = h_.keyLength();
    entrySize_ = keyLen_ + 4;
    maxEntries_ = h_.maxEntries();
    return true;
}

// Collects problems as text instead of stopping at the first one; entries receives every level-0
// entry reached, in the walk's order.
void IndexFile::checkTree(std::vector<std::string> *problems,
                          std::vector<std::pair<std::vector<uint8_t>, int32_t>> *entries) {
    auto bad = [&](const std::string &what) { problems->push_back(what); };
    // seen marks each block reached, 1 for the tree and 2 for the free chain in checkFreeChain, so
    // that a block in neither can be found.
    std::vector<char> seen(static_cast<size_t>(h_.nextFree > 0 ? h_.nextFree : 1), 0);
    std::vector<std::vector<int32_t>> levels;
    int rootLevel = -1;
    size_t kl = static_cast<size_t>(keyLen_);

    // Walks the subtree of b, whose keys must lie in [lo, hi).
    auto walk = [&](auto &&self, int32_t b, int32_t parent, int level, const std::vector<uint8_t> *lo,
                    const std::vector<uint8_t> *hi, int depth) -> void {
        std::string at = "block " + std::to_string(b);
        // A range, repeat or read problem ends the walk of that subtree; other problems are
        // reported and the walk goes on.
        if (depth > MAX_INDEX_DEPTH || b < 1 || b >= h_.nextFree) return bad(at + ": out of range");
        if (seen[static_cast<size_t>(b)]) return bad(at + ": reached twice");
        seen[static_cast<size_t>(b)] = 1;
        Block blk;
        if (!loadBlock(b, &blk)) return bad(at + ": unreadable");
        BlockHeader bh = blk.h();
        // The root is walked with level -1 and sets the level that every lower block must match.
        if (level < 0) level = rootLevel = bh.level;
        if (bh.level != level) bad(at + ": level " + std::to_string(bh.level) + ", expected " + std::to_string(level));
        if (bh.parent != parent) bad(at + ": parent " + std::to_string(bh.parent) + ", expected " + std::to_string(parent));
        if (bh.count < 1) bad(at + ": no entries");
        if (static_cast<size_t>(bh.level) >= levels.size()) levels.resize(static_cast<size_t>(bh.level) + 1);
        // levels lists each level's blocks in the order reached, left to right, for
        // checkLevelChains.
        if (bh.level >= 0) levels[static_cast<size_t>(bh.level)].push_back(b);
        for (int i = 0; i < bh.count; ++i) {
            const uint8_t *k = entry(blk, i) + 4;
            if (i > 0 && std::memcmp(entry(blk, i - 1) + 4, k, kl) >= 0) bad(at + ": keys out of order at " + std::to_string(i));
            if (lo && std::memcmp(k, lo->data(), kl) < 0) bad(at + ": key below its upper entry");
            if (hi && std::memcmp(k, hi->data(), kl) >= 0) bad(at + ": key not below the next upper entry");
        }
        if (bh.level == 0) {
            for (int i = 0; i < bh.count; ++i) {
                const uint8_t *e = entry(blk, i);
                entries->emplace_back(std::vector<uint8_t>(e + 4, e + 4 + kl), getLE32(e));
            }
            return;
        }
        for (int i = 0; i < bh.count; ++i) {
            // Child i's keys must run from entry i's key up to, but not including, entry i + 1's;
            // the last child inherits its parent's upper bound.
            std::vector<uint8_t> clo(entry(blk, i) + 4, entry(blk, i) + 4 + kl);
            std::vector<uint8_t> chi;
            const std::vector<uint8_t> *phi = hi;
            if (i + 1 < bh.count) {
                chi.assign(entry(blk, i + 1) + 4, entry(blk, i + 1) + 4 + kl);
                phi = &chi;
            }
            self(self, getLE32(entry(blk, i)), b, bh.level - 1, &clo, phi, depth + 1);
        }
    };
    if (h_.root != 0) {
        walk(walk, h_.root, 0, -1, nullptr, nullptr, 0);
        checkLevelChains(levels, problems);
        (void)rootLevel;
    } else if (h_.firstLeaf != 0 || h_.lastLeaf != 0) {
        bad("empty index with level-0 blocks in its header");
    }
    checkFreeChain(&seen, problems);
}

// Each level's blocks, in walk order, must link prev and next to their neighbours, with 0 at both
// ends. A block that fails to load was already reported by the walk and is skipped.
void IndexFile::checkLevelChains(const std::vector<std::vector<int32_t>> &levels, std::vector<std::string> *problems) {
    auto bad = [&](const std::string &what) { problems->push_back(what); };
    for (size_t lv = 0; lv < levels.size(); ++lv) {
        auto &blocks = levels[lv];
        if (blocks.empty()) {
            bad("level " + std::to_string(lv) + " has no blocks");
            continue;
        }
        for (size_t i = 0; i < blocks.size(); ++i) {
            Block blk;
            if (!loadBlock(blocks[i], &blk)) continue;
            BlockHeader bh = blk.h();
            int32_t wantPrev = i == 0 ? 0 : blocks[i - 1];
            int32_t wantNext = i + 1 == blocks.size() ? 0 : blocks[i + 1];
            if (bh.prev != wantPrev || bh.next != wantNext)
                bad("block " + std::to_string(blocks[i]) + ": level chain broken");
        }
    }
    // This also catches a walk that recorded no level-0 block at all.
    if (levels.empty() || levels[0].empty() || h_.firstLeaf != levels[0].front() || h_.lastLeaf != levels[0].back())
        bad("header's first or last level-0 block is wrong");
}

// Follows the free chain from freeHead through each block's first word, and stops at a block out
// of range, at one already seen in the tree or the chain, or after more hops than there are
// blocks.
void IndexFile::checkFreeChain(std::vector<char> *seenBlocks, std::vector<std::string> *problems) {
    auto bad = [&](const std::string &what) { problems->push_back(what); };
    std::vector<char> &seen = *seenBlocks;
    int64_t hops = 0;
    for (int32_t f = h_.freeHead; f != 0;) {
        if (f < 1 || f >= h_.nextFree || seen[static_cast<size_t>(f)] || ++hops > h_.nextFree) {
            bad("free chain broken at block " + std::to_string(f));
            break;
        }
        seen[static_cast<size_t>(f)] = 2;
        uint8_t lvl[4];
        if (!engine_io::readAt(fd_, lvl, 4, blockOffset(f))) {
            bad("free block " + std::to_string(f) + " unreadable");
            break;
        }
        f = getLE32(lvl);
    }
    // Last, every block number below nextFree must have been reached by one walk or the other.
    for (int32_t b = 1; b < h_.nextFree; ++b)
        if (!seen[static_cast<size_t>(b)]) bad("block " + std::to_string(b) + " is neither in the tree nor free");
}

}  // namespace cv
