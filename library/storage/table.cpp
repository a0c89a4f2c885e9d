#include "library/storage/table.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "common/crc32.h"
#include "library/storage/check.h"
#include "library/storage/data_file.h"
#include "library/storage/definition.h"
#include "library/storage/engine_io.h"
#include "library/storage/engine_marker.h"
#include "library/storage/index_file.h"
#include "library/storage/stamps.h"
#include "platform/file_io.h"
#include "platform/paths.h"

namespace cv {

namespace io = engine_io;

namespace {

constexpr int kRowLockWait = MAX_LOCK_RETRIES * LOCK_WAIT;   // about 1 s
constexpr int kHeaderLockWait = MAX_LOCK_RETRIES * LOCK_WAIT;
constexpr int kSearchLockWait = 2 * 10 * LOCK_WAIT;           // about 2 s
constexpr int kChangeLockWait = 100 * 10 * LOCK_WAIT;         // about 100 s

int gLastError = 0;

// Rows read through a slot while no change was under way, in chunks of
// about kRowChunkBytes, kept for as long as the table's generation stays
// the same (at most kRowChunkLimit bytes per table).
constexpr size_t kRowChunkBytes = 32 << 10;
constexpr size_t kRowChunkLimit = 16 << 20;
struct RowChunks {
    uint64_t generation = 1;  // odd: nothing kept
    size_t bytes = 0;
    std::unordered_map<int32_t, std::vector<uint8_t>> chunks;
    void reset(uint64_t gen) {
        generation = gen;
        bytes = 0;
        chunks.clear();
    }
};

// Where the slot's last search or step stopped: a level-0 entry of index
// idx, found while the generation was gen.  For as long as the generation
// is still gen no change has moved any entry, so a search that would land
// on this entry again, and a step on from it, start here without a descent.
struct ReadPosition {
    bool valid = false;  // the current row came from this entry
    int idx = 0;
    uint64_t gen = 1;    // odd: found while a change was under way
    IndexPos at;         // block and place of the entry
    std::vector<uint8_t> key;  // the entry's whole key
    bool firstOfKey = false;   // no entry before it holds the same key columns
};

struct TblHndlStruct {
    int FileHndl = -1;
    int BOF_Flag = 0;
    int EOF_Flag = 0;
    int CurKeyLeng = 0;
    int CurRowNmbr = 0;
    int RowLocked = 0;
    int RowWidth = 0;
    int ColCnt = 0;
    int IdxCnt = 0;
    int TableMode = TABLE_MODE_UNDEFINED;
    int CurIdx = 0;
    std::string TblName;
    std::vector<int32_t> ColOffset, ColWidth;
    std::vector<std::string> IdxName;
    char Jrnl = 'F';
    std::vector<std::string> ColName;
    std::vector<char> ColKey, ColType;
    std::vector<uint8_t> CurKey = std::vector<uint8_t>(MAX_INDEX_VALUE_LENGTH + 1, 0);
    std::vector<uint8_t> Row;

    // Beyond the record: files, caches and positions of this slot.
    std::string base;  // path and name, without extension
    TableHeader header;
    std::vector<int> idxFd;
    std::vector<IndexHeader> idxHdr;
    std::vector<bool> idxHdrLoaded;
    std::vector<int> idxKeyLen;  // each loaded header's key length
    std::vector<BlockCache> caches;
    ChangeMarker marker;
    std::string folder, name;
    // When valid, the current row's key must be CurKey.
    ReadPosition pos;
    bool changed = false;
    bool deferSyncs = false;
    bool undoSaved = false;
    std::vector<uint8_t> image;  // a row read from the data file, status byte first
    std::vector<uint8_t> found;  // a search's key
    std::string namesText;                  // the column names as row texts
    size_t valuesRoom = 0;                  // the most characters of the values as row texts
    RowChunks chunks;

    ~TblHndlStruct() {
        for (int fd : idxFd) io::closeFile(fd);
        io::closeFile(FileHndl);
    }
};

std::unique_ptr<TblHndlStruct> Tables[MAX_OPEN_TBLS];

int fail(int code) {
    gLastError = code;
    return PL_ERROR;
}

TblHndlStruct *slotOf(int h) {
    if (h < 1 || h > MAX_OPEN_TBLS || !Tables[h - 1]) {
        gLastError = INVALID_TABLE_HANDLE;
        return nullptr;
    }
    return Tables[h - 1].get();
}

int findColumn(const TblHndlStruct &s, std::string_view name) {
    if (name.size() > static_cast<size_t>(MAX_NAME_LENGTH)) name = name.substr(0, MAX_NAME_LENGTH);
    for (int i = 0; i < s.ColCnt; ++i)
        if (s.ColName[static_cast<size_t>(i)] == name) return i;
    return -1;
}

// The open index file k, opened on first use; -1 with 10057.
int indexFd(TblHndlStruct &s, int k) {
    auto kk = static_cast<size_t>(k);
    if (s.idxFd[kk] < 0) {
        s.idxFd[kk] = io::openRW(indexPath(s.base, k));
        if (s.idxFd[kk] < 0) {
            gLastError = INDEX_OPEN_FAILED;
            return -1;
        }
    }
    if (!s.idxHdrLoaded[kk]) {
        IndexFile f(s.idxFd[kk]);
        if (!f.load()) {
            gLastError = INDEX_OPEN_FAILED;
            return -1;
        }
        s.idxHdr[kk] = f.header();
        s.idxKeyLen[kk] = f.keyLength();
        s.idxHdrLoaded[kk] = true;
    }
    return s.idxFd[kk];
}

void keyOf(TblHndlStruct &s, int k, const uint8_t *row, int32_t rowNumber, uint8_t *out) {
    buildKey(s.idxHdr[static_cast<size_t>(k)], row, rowNumber, out);
}

// ------------------------------------------------------------ change lock

bool recover(TblHndlStruct &s) {
    std::vector<int> fds;
    for (int k = 0; k < s.IdxCnt; ++k) {
        if (indexFd(s, k) < 0) return false;
        fds.push_back(s.idxFd[static_cast<size_t>(k)]);
    }
    // Changes made in a boot that ended without a clean close: the stamp
    // written with them may not have reached the disk.
    bool otherBoot = s.marker.state() != 'C' && s.marker.bootId() != ChangeMarker::currentBootId();
    if (!rebuildLocked(s.FileHndl, s.header, fds, s.marker)) return false;
    if (otherBoot) setFileStamp(s.folder, s.name);
    return true;
}

// A change cut short by a dead writer is mended by whoever next gets the
// change lock; readers try it without waiting.
void recoverIfAbandoned(TblHndlStruct &s, int waitMs) {
    if (!s.marker.needsRecovery()) return;
    if (!s.marker.lock(waitMs)) return;
    if (s.marker.needsRecovery()) recover(s);
    s.marker.unlock();
}

// savesUndo: the change overwrites a row in place and saves its undo image
// (which replaces any older one); every other change first clears an older
// image that may still be on the disk.
int beginChange(TblHndlStruct &s, bool savesUndo) {
    if (!s.marker.lock(kChangeLockWait)) return TABLE_HEADER_LOCKED;
    if (s.marker.needsRecovery() && !recover(s)) {
        int e = errno ? errno : TABLE_HEADER_LOCKED;
        s.marker.unlock();
        return e;
    }
    if (!s.marker.markChanging() || (!savesUndo && !s.marker.settleUndo())) {
        int e = errno;
        s.marker.unlock();
        return e;
    }
    s.marker.bumpGeneration();
    s.changed = true;
    s.undoSaved = false;
    return PL_NOERROR;
}

// consistent: every file holds a whole state; otherwise they are rebuilt
// before the lock goes (and, should that fail, by the next locker).
void endChange(TblHndlStruct &s, bool consistent) {
    if (consistent) {
        if (!s.deferSyncs) io::syncData(s.FileHndl);
        if (s.undoSaved) s.marker.clearUndo();
        s.marker.bumpGeneration();
    } else {
        recover(s);
    }
    s.undoSaved = false;
    s.marker.unlock();
}

// ------------------------------------------------------------ searching

// Runs a search on index k: without locks through the slot's cache while
// no change is under way, else under the index-header lock.
template <class F>
int searchIndex(TblHndlStruct &s, int k, F &&fn) {
    int fd = indexFd(s, k);
    if (fd < 0) return -2;
    uint64_t g = s.marker.generation();
    if (g & 1) {
        recoverIfAbandoned(s, 0);
        g = s.marker.generation();
    }
    if (!(g & 1)) {
        BlockCache &c = s.caches[static_cast<size_t>(k)];
        if (c.generation != g) c.reset(g);
        IndexFile f(fd, &c);
        if (f.load()) {
            int r = fn(f);
            if (r >= 0 && s.marker.generation() == g) return r;
        }
        c.reset(1);
    }
    if (!io::lockWait(fd, 0, 1, kSearchLockWait)) {
        gLastError = TABLE_HEADER_LOCKED;
        return -2;
    }
    IndexFile f(fd);
    int r = -1;
    if (f.load()) r = fn(f);
    int e = errno;
    io::unlock(fd, 0, 1);
    if (r < 0) {
        // A tree that is not sound answers as a damaged index.
        gLastError = e && e != EIO ? e : INDEX_BLOCK_HEADER_READ_ERROR;
        return -2;
    }
    return r;
}

int keyLen(const TblHndlStruct &s, int k) { return s.idxKeyLen[static_cast<size_t>(k)]; }
bool isDups(TblHndlStruct &s, int k) { return s.idxHdr[static_cast<size_t>(k)].dups != 0; }

// True when a row other than self holds key in unique index k.
int keyTaken(TblHndlStruct &s, int k, const uint8_t *key, int32_t self, bool *taken) {
    int32_t row = 0;
    std::vector<uint8_t> found(static_cast<size_t>(keyLen(s, k)));
    int fd = indexFd(s, k);
    if (fd < 0) return gLastError;
    IndexFile f(fd);
    if (!f.load()) return errno;
    int r = f.lowerBound(key, keyLen(s, k), &row, found.data(), nullptr);
    if (r < 0) return errno;
    *taken = r == 1 && std::memcmp(found.data(), key, found.size()) == 0 && row != self;
    return PL_NOERROR;
}

// ------------------------------------------------------------ index changes

int changeIndex(TblHndlStruct &s, int k, bool insert, int32_t row, const uint8_t *rowData) {
    EngineFaults &ef = engineFaults();
    if (insert && ef.failInsertIndex == k) {
        ef.failInsertIndex = -1;
        return ADD_TO_INDEX_FAILURE;
    }
    if (!insert && ef.failRemoveIndex == k) {
        ef.failRemoveIndex = -1;
        return INDEX_ENTRY_DELETE_FAILED;
    }
    int fd = indexFd(s, k);
    if (fd < 0) return INDEX_OPEN_FAILED;
    if (!io::lockWait(fd, 0, 1, kChangeLockWait)) return ROWADD_INDEX_LOCKED;
    IndexFile f(fd);
    int r;
    if (!f.load()) {
        r = INDEX_HEADER_READ_ERROR;
    } else {
        std::vector<uint8_t> key(static_cast<size_t>(f.keyLength()));
        buildKey(f.header(), rowData, row, key.data());
        r = insert ? f.insert(row, key.data()) : f.remove(row, key.data());
    }
    io::unlock(fd, 0, 1);
    return r;
}

// Inserts (or removes) the row in every index; on a failure the indexes
// already done are put back.  *whole is false when even that failed.
int changeAllIndexes(TblHndlStruct &s, bool insert, int32_t row, const uint8_t *rowData, bool *whole) {
    *whole = true;
    for (int k = 0; k < s.IdxCnt; ++k) {
        int r = changeIndex(s, k, insert, row, rowData);
        if (r == PL_NOERROR) continue;
        for (int j = k - 1; j >= 0; --j)
            if (changeIndex(s, j, !insert, row, rowData) != PL_NOERROR) *whole = false;
        return r;
    }
    return PL_NOERROR;
}

// ------------------------------------------------------------ rows on disk

// Reads row into s.image with one positioned read: PL_NOERROR, or
// TRUNCATED_ROW_READ when the data file ends before the row does (a row
// below the next row number always exists, so that is damage).
int readRow(TblHndlStruct &s, int32_t row) {
    s.image.resize(static_cast<size_t>(s.RowWidth) + 1);
    if (io::readAt(s.FileHndl, s.image.data(), s.image.size(), rowOffset(s.RowWidth, row))) return PL_NOERROR;
    return errno == EIO ? TRUNCATED_ROW_READ : ROW_SEEK_FAILED;
}

// As readRow, through the slot's chunks of rows while no change is under
// way: a chunk read with one positioned read serves every row in it for as
// long as the generation stays the same.
int readRowKept(TblHndlStruct &s, int32_t row, const uint8_t **img) {
    *img = nullptr;
    uint64_t g = s.marker.generation();
    if (g & 1) return readRow(s, row);
    RowChunks &c = s.chunks;
    if (c.generation != g) c.reset(g);
    size_t slot = static_cast<size_t>(s.RowWidth) + 1;
    int32_t perChunk = std::max<int32_t>(1, static_cast<int32_t>(kRowChunkBytes / slot));
    int32_t chunk = (row - 1) / perChunk;
    auto it = c.chunks.find(chunk);
    if (it == c.chunks.end()) {
        if (c.bytes >= kRowChunkLimit) c.reset(g);
        std::vector<uint8_t> bytes(slot * static_cast<size_t>(perChunk));
        size_t n = readUpToAt(s.FileHndl, bytes.data(), bytes.size(), rowOffset(s.RowWidth, chunk * perChunk + 1));
        if (s.marker.generation() != g) return readRow(s, row);
        bytes.resize(n);
        c.bytes += bytes.size();
        it = c.chunks.emplace(chunk, std::move(bytes)).first;
    }
    size_t at = slot * static_cast<size_t>(row - 1 - chunk * perChunk);
    // A row beyond the chunk's end is read on its own: that tells damage.
    if (at + slot > it->second.size()) return readRow(s, row);
    *img = it->second.data() + at;
    return PL_NOERROR;
}

// The live current row read into s.image (kept: through the slot's chunks),
// and checked against the key its search found: an index entry naming a
// row that holds another key is damage, unless a change since the search
// moved the row.
int readCurrentRow(TblHndlStruct &s, bool kept, const uint8_t **img) {
    int r = kept ? readRowKept(s, s.CurRowNmbr, img) : readRow(s, s.CurRowNmbr);
    if (r != PL_NOERROR) return r;
    if (!*img) *img = s.image.data();
    if ((*img)[0] != ROW_LIVE) return DELETED_ROW;
    if (!s.pos.valid) return PL_NOERROR;
    std::vector<uint8_t> &key = s.found;
    key.resize(static_cast<size_t>(keyLen(s, s.pos.idx)));
    keyOf(s, s.pos.idx, *img + 1, s.CurRowNmbr, key.data());
    if (std::memcmp(key.data(), s.CurKey.data(), key.size()) == 0) return PL_NOERROR;
    bool moved = (s.pos.gen & 1) || s.marker.generation() != s.pos.gen;
    return moved ? DELETED_ROW : KEY_NOT_MATCHED;
}

// Marks the row deleted and, when rows can hold the link, pushes it on
// the chain: the row first, then the header that names it.
int pushDeleted(TblHndlStruct &s, int32_t row) {
    if (!rowsHoldLink(s.RowWidth)) {
        char d = ROW_DELETED;
        return io::writeAt(s.FileHndl, &d, 1, rowOffset(s.RowWidth, row)) ? PL_NOERROR : ROW_WRITE_FAILED;
    }
    if (!io::lockWait(s.FileHndl, 0, 1, kHeaderLockWait)) return TABLE_HEADER_LOCKED;
    int32_t next, head;
    int r = PL_NOERROR;
    if (!readAllocation(s.FileHndl, &next, &head)) {
        r = errno;
    } else {
        uint8_t b[5];
        b[0] = ROW_DELETED;
        putLE32(b + 1, head > 0 ? head : 0);
        if (!io::writeAt(s.FileHndl, b, 5, rowOffset(s.RowWidth, row))) r = ROW_WRITE_FAILED;
        else if (!writeAllocation(s.FileHndl, next, row)) r = errno;
    }
    if (!io::unlock(s.FileHndl, 0, 1) && r == PL_NOERROR) r = TABLE_HEADER_UNLOCK_FAILED;
    return r;
}

// A number for a new row: the chain head, or the next row number.
int allocateRow(TblHndlStruct &s, int32_t *row) {
    if (!io::lockWait(s.FileHndl, 0, 1, kHeaderLockWait)) return TABLE_HEADER_LOCKED;
    int32_t next, head;
    int r = PL_NOERROR;
    if (!readAllocation(s.FileHndl, &next, &head)) {
        r = errno;
    } else if (io::fileSize(s.FileHndl) < rowOffset(s.RowWidth, next)) {
        // Rows the header counts are missing: the file was cut short.
        r = TRUNCATED_ROW_READ;
    } else {
        *row = 0;
        if (head > 0 && head < next && rowsHoldLink(s.RowWidth)) {
            uint8_t b[5];
            if (io::readAt(s.FileHndl, b, 5, rowOffset(s.RowWidth, head)) && b[0] == ROW_DELETED) {
                int32_t link = getLE32(b + 1);
                *row = head;
                head = link > 0 && link < next ? link : 0;
            }
        }
        if (*row == 0) {
            // An empty chain, or one that does not hold: append.
            if (head != 0 && !rowsHoldLink(s.RowWidth)) head = 0;
            *row = next++;
        }
        if (!writeAllocation(s.FileHndl, next, head)) r = errno;
    }
    if (!io::unlock(s.FileHndl, 0, 1) && r == PL_NOERROR) r = TABLE_HEADER_LOCK_FAILED;
    return r;
}

void journal(TblHndlStruct &, char) {
    // PL_Journal: the journal file stays empty.
}

void releaseRowLock(TblHndlStruct &s) {
    if (s.RowLocked) io::unlock(s.FileHndl, rowOffset(s.RowWidth, s.RowLocked), 1);
    s.RowLocked = 0;
}

bool keyColumnsEqual(const TblHndlStruct &s, const uint8_t *a, const uint8_t *b) {
    for (int i = 0; i < s.ColCnt; ++i) {
        auto ii = static_cast<size_t>(i);
        if (s.ColKey[ii] == 'T' &&
            std::memcmp(a + s.ColOffset[ii], b + s.ColOffset[ii], static_cast<size_t>(s.ColWidth[ii])) != 0)
            return false;
    }
    return true;
}

std::string trimBoth(std::string_view v) {
    size_t a = v.find_first_not_of(' ');
    if (a == std::string_view::npos) return {};
    size_t b = v.find_last_not_of(' ');
    return std::string(v.substr(a, b - a + 1));
}

}  // namespace

EngineFaults &engineFaults() {
    static EngineFaults f;
    return f;
}

int engineLastError() { return gLastError; }
void setEngineLastError(int e) { gLastError = e; }
int PliSAM_GetLastError() { return gLastError; }
const char *PliSAM_GetVersion() { return PliSAM_Version; }

// ============================================================ tables

int PliSAM_TableCreate(const std::string &path, std::string_view text) {
    size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    if (text.size() > static_cast<size_t>(MAX_DEF_TEXT)) return fail(TABLE_DEF_TOO_LARGE);
    size_t pos = 0;
    std::string first = PL_GetToken(text, pos);
    if (!PL_ValidName(first)) return fail(INVALID_TABLE_NAME);
    // The whole definition is checked before anything is written, so that
    // a bad one never replaces the definition of an existing table.
    TableDef def;
    if (!parseDefinition(text, &def)) return fail(TABLE_DEF_ERROR);
    if (path.size() + def.name.size() >= static_cast<size_t>(MAX_TABLE_NAME_LENGTH) + 1)
        return fail(PATH_NAME_TOO_LONG);
    if (!io::replaceFile(path + def.name + ".def", text.data(), text.size()))
        return fail(TABLEDEF_CREATION_ERROR);
    return PliSAM_TableCreateFromFile(path, def.name);
}

int PliSAM_TableCreateFromFile(const std::string &path, const std::string &name) {
    if (path.size() + name.size() >= static_cast<size_t>(MAX_TABLE_NAME_LENGTH) + 1)
        return fail(PATH_NAME_TOO_LONG);
    int fd = io::openRO(path + name + ".def");
    if (fd < 0) return fail(TABLE_DEF_OPEN_ERROR);
    off_t size = io::fileSize(fd);
    if (size >= MAX_DEF_LENGTH) {
        io::closeFile(fd);
        return fail(TABLE_DEF_TOO_LARGE);
    }
    std::string text(static_cast<size_t>(size > 0 ? size : 0), '\0');
    bool read = size > 0 && io::readAt(fd, text.data(), text.size(), 0);
    io::closeFile(fd);
    if (!read) return fail(TABLE_DEF_EMPTY);
    TableDef def;
    if (!parseDefinition(text, &def)) return fail(TABLE_DEF_ERROR);
    if (path.size() + def.name.size() >= static_cast<size_t>(MAX_TABLE_NAME_LENGTH) + 1)
        return fail(PATH_NAME_TOO_LONG);
    std::string base = path + def.name;
    TableHeader th = headerFromDefinition(def);
    // Index files, marker and journal first; the data file, whose presence
    // makes the table exist, last.  Each replaces its old file whole, so
    // a process that still has the old table open keeps reading the old.
    std::vector<int32_t> offsets;
    int32_t off = 0;
    for (auto &c : def.columns) {
        offsets.push_back(off);
        off += c.width;
    }
    for (size_t k = 0; k < def.indexes.size(); ++k) {
        IndexHeader ih;
        ih.dups = def.indexes[k].dups ? 1 : 0;
        for (size_t i = 0; i < def.indexes[k].columns.size(); ++i) {
            int c = def.findColumn(def.indexes[k].columns[i]);
            ih.colOffset[i] = offsets[static_cast<size_t>(c)];
            ih.colWidth[i] = def.columns[static_cast<size_t>(c)].width;
        }
        uint8_t b[INDEX_HDR_SIZE];
        encodeIndexHeader(ih, b);
        if (!io::replaceFile(indexPath(base, static_cast<int>(k)), b, sizeof b)) return fail(TABLE_CREATION_ERROR);
    }
    for (int k = static_cast<int>(def.indexes.size()); k < MAX_INDICES; ++k) ::unlink(indexPath(base, k).c_str());
    // Whoever keeps the old table open learns that it is gone.
    if (!retireTable(path, def.name)) return fail(TABLE_CREATION_ERROR);
    std::string mk = ChangeMarker::initialContent();
    if (!io::replaceFile(base + ".chg", mk.data(), mk.size())) return fail(TABLE_CREATION_ERROR);
    if (def.journal && !io::replaceFile(base + ".jnl", "", 0)) return fail(TABLE_CREATION_ERROR);
    std::vector<uint8_t> hb = encodeTableHeader(th);
    if (!io::replaceFile(base + ".tbl", hb.data(), hb.size())) return fail(TABLEHDR_WRITE_ERROR);
    gLastError = 0;
    return PL_NOERROR;
}

namespace {
SlotReclaimer gReclaimer = nullptr;

int freeSlot() {
    for (int i = 0; i < MAX_OPEN_TBLS; ++i)
        if (!Tables[i]) return i;
    return -1;
}
}  // namespace

void setSlotReclaimer(SlotReclaimer reclaim) { gReclaimer = reclaim; }

bool PliSAM_TableRetired(int h) {
    TblHndlStruct *s = slotOf(h);
    return !s || s->marker.retired();
}

bool retireTable(const std::string &path, const std::string &name) {
    std::string p = path + name + ".chg";
    if (!fileExists(p)) return true;
    ChangeMarker m;
    if (!m.open(p) || !m.lock(kChangeLockWait)) return false;
    m.retire();
    m.unlock();
    return true;
}

int PliSAM_TableOpen(const std::string &path, const std::string &name) {
    int slot = freeSlot();
    // Tables the library keeps open between calls give their slot up first.
    while (slot < 0 && gReclaimer && gReclaimer()) slot = freeSlot();
    if (slot < 0) return fail(TOO_MANY_TABLES_OPEN);
    if (path.size() + name.size() >= static_cast<size_t>(MAX_TABLE_NAME_LENGTH) + 1)
        return fail(PATH_NAME_TOO_LONG);
    auto s = std::make_unique<TblHndlStruct>();
    s->base = path + name;
    s->folder = path;
    s->name = name;
    s->TblName = s->base + ".tbl";
    s->FileHndl = io::openRW(s->TblName);
    if (s->FileHndl < 0) return fail(errno);
    std::vector<uint8_t> hb(TABLE_HDR_SIZE);
    if (!io::readAt(s->FileHndl, hb.data(), hb.size(), 0) || !decodeTableHeader(hb.data(), &s->header))
        return fail(TABLE_DEF_ERROR);
    if (!s->marker.open(s->base + ".chg")) return fail(errno);
    const TableHeader &h = s->header;
    s->RowWidth = h.rowSize;
    s->ColCnt = static_cast<int>(h.columns.size());
    s->IdxCnt = static_cast<int>(h.indexNames.size());
    s->IdxName = h.indexNames;
    s->Jrnl = h.journal;
    int32_t off = 0;
    for (auto &c : h.columns) {
        s->ColName.push_back(c.name);
        s->ColKey.push_back(c.key);
        s->ColType.push_back(c.type);
        s->ColWidth.push_back(c.width);
        s->ColOffset.push_back(off);
        off += c.width;
    }
    s->Row.assign(static_cast<size_t>(s->RowWidth), 0);
    s->idxFd.assign(static_cast<size_t>(s->IdxCnt), -1);
    s->idxHdr.resize(static_cast<size_t>(s->IdxCnt));
    s->idxHdrLoaded.assign(static_cast<size_t>(s->IdxCnt), false);
    s->idxKeyLen.assign(static_cast<size_t>(s->IdxCnt), 0);
    s->caches.resize(static_cast<size_t>(s->IdxCnt));
    for (int k = 0; k < s->IdxCnt; ++k) indexFd(*s, k);
    recoverIfAbandoned(*s, kHeaderLockWait);
    Tables[slot] = std::move(s);
    gLastError = 0;
    return slot + 1;
}

int PliSAM_TableClose(int h) {
    TblHndlStruct *s = slotOf(h);
    if (!s) return PL_ERROR;
    releaseRowLock(*s);
    if (s->changed && io::durable() && s->marker.lock(0)) {
        // Everything this and other slots wrote reaches the disk before the
        // marker says so.
        if (!s->marker.needsRecovery() && !(s->marker.generation() & 1)) {
            bool ok = io::syncData(s->FileHndl);
            for (int fd : s->idxFd)
                if (fd >= 0) ok = io::syncData(fd) && ok;
            if (ok) s->marker.markClean();
        }
        s->marker.unlock();
    }
    Tables[h - 1].reset();
    gLastError = 0;
    return PL_NOERROR;
}

void PliSAM_DeferSyncs(int h) {
    if (TblHndlStruct *s = slotOf(h)) s->deferSyncs = true;
}

int PliSAM_TableFlush(int h) {
    TblHndlStruct *s = slotOf(h);
    if (!s) return PL_ERROR;
    if (!s->marker.lock(kChangeLockWait)) return fail(TABLE_HEADER_LOCKED);
    bool ok = !s->marker.needsRecovery() || recover(*s);
    ok = ok && io::syncData(s->FileHndl);
    for (int k = 0; ok && k < s->IdxCnt; ++k) ok = indexFd(*s, k) >= 0 && io::syncData(s->idxFd[static_cast<size_t>(k)]);
    ok = ok && s->marker.markClean();
    int e = errno;
    s->marker.unlock();
    if (!ok) return fail(e ? e : TABLE_CLOSE_FAILED);
    gLastError = 0;
    return PL_NOERROR;
}

// ============================================================ rows

int PliSAM_UseIndex(int h, std::string_view name) {
    TblHndlStruct *s = slotOf(h);
    if (!s) return PL_ERROR;
    if (name.size() > static_cast<size_t>(MAX_NAME_LENGTH)) return fail(INVALID_INDEX_NAME);
    for (int k = 0; k < s->IdxCnt; ++k)
        if (s->IdxName[static_cast<size_t>(k)] == name) {
            s->CurIdx = k;
            gLastError = 0;
            return PL_NOERROR;
        }
    return fail(NO_SUCH_INDEX_NAME);
}

int PliSAM_NewRow(int h) {
    TblHndlStruct *s = slotOf(h);
    if (!s) return PL_ERROR;
    std::fill(s->Row.begin(), s->Row.end(), 0);
    s->TableMode = ADDING_NEW_ROW;
    gLastError = 0;
    return PL_NOERROR;
}

int PliSAM_SetColumn(int h, std::string_view column, std::string_view value) {
    TblHndlStruct *s = slotOf(h);
    if (!s) return PL_ERROR;
    if (s->TableMode == TABLE_MODE_UNDEFINED) return fail(NOT_IN_ADD_UPDATE_MODE);
    int c = findColumn(*s, column);
    if (c < 0) return fail(INVALID_COLUMN_NAME);
    auto cc = static_cast<size_t>(c);
    if (s->ColKey[cc] == 'T' && s->TableMode != ADDING_NEW_ROW) return fail(CHANGING_INDEXED_COLUMN);
    size_t w = static_cast<size_t>(s->ColWidth[cc]);
    uint8_t *dst = s->Row.data() + s->ColOffset[cc];
    std::string stored;
    switch (s->ColType[cc]) {
    case 'I': {
        std::string t = trimBoth(value);
        char sign = '0';
        if (!t.empty() && t[0] == '-') {
            sign = '-';
            t.erase(0, 1);
        }
        if (t.size() < 10) t.insert(0, 10 - t.size(), '0');
        stored.assign(1, sign);
        stored.append(t);
        break;
    }
    case 'L':
        stored.assign(1, (value.empty() || value == "f" || value == "0" || value == "F") ? 'F' : 'T');
        break;
    case 'R': {
        std::string t = trimBoth(value);
        if (t.size() > 24) t.resize(24);
        stored.assign(24 - t.size(), ' ');
        stored.append(t);
        break;
    }
    case 'B':
        std::memset(dst, 0, w);
        std::memcpy(dst, value.data(), std::min(w, value.size()));
        gLastError = 0;
        return PL_NOERROR;
    default:
        stored = std::string(value.substr(0, w));
        break;
    }
    stored.resize(w, ' ');
    std::memcpy(dst, stored.data(), w);
    gLastError = 0;
    return PL_NOERROR;
}

namespace {
// Column cc of the row buffer as text, written at out (at most the
// column's width): up to its first zero byte, without trailing blanks; an
// integer column's sign character and digits as a plain decimal number
// (other text as stored).  Answers the end of the text.
char *putColumnText(const TblHndlStruct &s, size_t cc, char *out) {
    const char *p = reinterpret_cast<const char *>(s.Row.data() + s.ColOffset[cc]);
    size_t n = strnlen(p, static_cast<size_t>(s.ColWidth[cc]));
    while (n > 0 && p[n - 1] == ' ') --n;
    if (s.ColType[cc] == 'I' && n > 0) {
        // Digits after an optional "-": the number without leading zeros
        // (and without a sign when it is 0).
        bool neg = p[0] == '-';
        size_t from = neg ? 1 : 0, lead = n;
        bool digits = from < n;
        for (size_t i = from; i < n && digits; ++i) {
            digits = p[i] >= '0' && p[i] <= '9';
            if (lead == n && p[i] != '0') lead = i;
        }
        if (digits) {
            if (lead == n) {
                *out = '0';
                return out + 1;
            }
            if (neg) *out++ = '-';
            std::memcpy(out, p + lead, n - lead);
            return out + (n - lead);
        }
    }
    std::memcpy(out, p, n);
    return out + n;
}
}  // namespace

std::string PliSAM_GetColumn(int h, std::string_view column) {
    TblHndlStruct *s = slotOf(h);
    if (!s) return {};
    if (s->CurRowNmbr <= 0) {
        gLastError = GET_COL_ON_EMPTY_ROW;
        return {};
    }
    int c = findColumn(*s, column);
    if (c < 0) {
        gLastError = INVALID_COLUMN_NAME;
        return {};
    }
    gLastError = 0;
    auto cc = static_cast<size_t>(c);
    std::string v(static_cast<size_t>(s->ColWidth[cc]), '\0');
    v.resize(static_cast<size_t>(putColumnText(*s, cc, v.data()) - v.data()));
    return v;
}

int PliSAM_RowTexts(int h, std::string *names, std::string *values) {
    TblHndlStruct *s = slotOf(h);
    if (!s) return PL_ERROR;
    if (s->CurRowNmbr <= 0) return fail(GET_COL_ON_EMPTY_ROW);
    if (s->namesText.empty()) {
        for (int i = 0; i < s->ColCnt; ++i) {
            auto cc = static_cast<size_t>(i);
            s->namesText.append(i ? ",\"" : "\"").append(s->ColName[cc]).append(1, '"');
            s->valuesRoom += static_cast<size_t>(s->ColWidth[cc]) + 3;
        }
    }
    *names = s->namesText;
    // Written in place: a row's texts are made for every row a walk reads.
    values->resize(s->valuesRoom);
    char *o = values->data();
    for (int i = 0; i < s->ColCnt; ++i) {
        if (i) *o++ = ',';
        *o++ = '"';
        o = putColumnText(*s, static_cast<size_t>(i), o);
        *o++ = '"';
    }
    values->resize(static_cast<size_t>(o - values->data()));
    gLastError = 0;
    return s->ColCnt;
}

int PliSAM_GetColumnDef(int h, ColumnDefStruct *def, int n) {
    if (h < 1 || h > MAX_OPEN_TBLS || !Tables[h - 1]) return 0;
    TblHndlStruct *s = Tables[h - 1].get();
    if (n < 1 || n > s->ColCnt) return 0;
    auto i = static_cast<size_t>(n - 1);
    std::memset(def, 0, sizeof *def);
    std::memcpy(def->ColName, s->ColName[i].data(), std::min<size_t>(32, s->ColName[i].size()));
    def->ColType[0] = s->ColType[i];
    def->ColWidth = s->ColWidth[i];
    return n;
}

namespace {
void buildSearchKey(TblHndlStruct &s) {
    int k = s.CurIdx;
    s.CurKeyLeng = keyLen(s, k);
    std::fill(s.CurKey.begin(), s.CurKey.begin() + s.CurKeyLeng, ' ');
    keyOf(s, k, s.Row.data(), 0, s.CurKey.data());
}

// The slot on the entry (row, key) that a search of index k found while
// the generation was gen; firstOfKey: no entry before it holds the same key
// columns.
void positionOn(TblHndlStruct &s, int k, uint64_t gen, int32_t row, const std::vector<uint8_t> &key,
                const IndexPos &at, bool firstOfKey) {
    s.CurRowNmbr = row;
    s.CurKeyLeng = static_cast<int>(key.size());
    std::memcpy(s.CurKey.data(), key.data(), key.size());
    ReadPosition &p = s.pos;
    p.valid = true;
    p.idx = k;
    p.gen = gen;
    p.at = at;
    p.key = key;
    p.firstOfKey = firstOfKey;
    s.BOF_Flag = s.EOF_Flag = 0;
    gLastError = 0;
}

// True when the slot's position is an entry of index k that still stands
// in generation gen (the table's now): it was found in gen, no change was
// under way, and the current row came from it.
bool positionHolds(const TblHndlStruct &s, int k, uint64_t gen) {
    const ReadPosition &p = s.pos;
    return p.valid && p.idx == k && !(gen & 1) && p.gen == gen && s.CurRowNmbr > 0 &&
           p.key.size() == static_cast<size_t>(keyLen(s, k));
}

// True when a search of index k for the first cmp bytes of CurKey, in
// generation gen, would land on the slot's position: the position holds,
// and it is the first entry holding those key columns.  (A walk by
// read-next asks for the key of the row it was given last.)  The slot is
// then left as that search would leave it.
bool landsOnPosition(TblHndlStruct &s, int k, uint64_t gen, int cmp) {
    const ReadPosition &p = s.pos;
    if (!p.firstOfKey || !positionHolds(s, k, gen) ||
        std::memcmp(p.key.data(), s.CurKey.data(), static_cast<size_t>(cmp)) != 0)
        return false;
    size_t len = p.key.size();
    std::memcpy(s.CurKey.data(), p.key.data(), len);
    s.CurKeyLeng = static_cast<int>(len);
    s.BOF_Flag = s.EOF_Flag = 0;
    gLastError = 0;
    return true;
}

// A step on from the slot's position (the current key must still be its
// key), found in this generation (gen), within the level-0 block the slot
// keeps from it: the blocks kept for a generation are what the index held
// then, so the entry after the position there is the next one.  False when
// the step needs the index file (another generation, a block not kept, the
// block's last entry).
bool stepInKeptBlock(TblHndlStruct &s, int k, uint64_t gen, int32_t *row, uint8_t *key, IndexPos *at) {
    const ReadPosition &p = s.pos;
    const BlockCache &c = s.caches[static_cast<size_t>(k)];
    if (!positionHolds(s, k, gen) || c.generation != gen ||
        std::memcmp(p.key.data(), s.CurKey.data(), p.key.size()) != 0)
        return false;
    const uint8_t *leaf = c.block(p.at.block);
    return leaf && entryAfter(leaf, static_cast<int>(p.key.size()), p.at, row, key, at) == 1;
}

void notFound(TblHndlStruct &s, bool both) {
    s.pos.valid = false;
    s.CurRowNmbr = 0;
    s.EOF_Flag = 1;
    if (both) s.BOF_Flag = 1;
    gLastError = 0;
}

// Exact (exact) or greater-or-equal search on the current index from the
// row buffer: 0 equal, 1 greater, PL_ERROR none.
int findFrom(int h, bool exact) {
    TblHndlStruct *s = slotOf(h);
    if (!s) return PL_ERROR;
    int k = s->CurIdx;
    if (indexFd(*s, k) < 0) return PL_ERROR;
    buildSearchKey(*s);
    bool dups = isDups(*s, k);
    int len = keyLen(*s, k), cmp = dups ? len - 4 : len;
    uint64_t gen = s->marker.generation();
    if (landsOnPosition(*s, k, gen, cmp)) return 0;
    int32_t row = 0;
    std::vector<uint8_t> &found = s->found;
    found.resize(static_cast<size_t>(len));
    IndexPos at;
    bool empty = false;
    int r = searchIndex(*s, k, [&](IndexFile &f) {
        empty = f.header().root == 0;
        return f.lowerBound(s->CurKey.data(), cmp, &row, found.data(), &at);
    });
    if (r == -2) return PL_ERROR;
    if (r == 0) {
        notFound(*s, empty);
        return PL_ERROR;
    }
    bool equal = std::memcmp(found.data(), s->CurKey.data(), static_cast<size_t>(cmp)) == 0;
    if (exact && !dups && !equal) {
        notFound(*s, false);
        return PL_ERROR;
    }
    positionOn(*s, k, gen, row, found, at, true);
    return equal ? 0 : 1;
}
}  // namespace

int PliSAM_FindEqual(int h) { return findFrom(h, true); }
int PliSAM_FindGtrEqu(int h) { return findFrom(h, false); }

int PliSAM_FindFirst(int h) {
    TblHndlStruct *s = slotOf(h);
    if (!s) return PL_ERROR;
    s->CurRowNmbr = 0;
    int k = s->CurIdx;
    if (indexFd(*s, k) < 0) return PL_ERROR;
    int32_t row = 0;
    std::vector<uint8_t> found(static_cast<size_t>(keyLen(*s, k)));
    IndexPos at;
    uint64_t gen = s->marker.generation();
    int r = searchIndex(*s, k, [&](IndexFile &f) { return f.first(&row, found.data(), &at); });
    if (r == -2) return PL_ERROR;
    if (r == 0) {
        notFound(*s, true);
        return PL_ERROR;
    }
    positionOn(*s, k, gen, row, found, at, true);
    return PL_NOERROR;
}

int PliSAM_FindNext(int h) {
    TblHndlStruct *s = slotOf(h);
    if (!s) return PL_ERROR;
    int k = s->CurIdx;
    if (indexFd(*s, k) < 0) return PL_ERROR;
    int len = keyLen(*s, k);
    bool dups = isDups(*s, k);
    s->CurKeyLeng = len;
    if (dups) {
        if (s->CurRowNmbr == 0) {
            notFound(*s, false);
            s->BOF_Flag = 0;
            return PL_ERROR;
        }
        uint8_t *p = s->CurKey.data() + len - 4;
        uint32_t u = static_cast<uint32_t>(s->CurRowNmbr);
        p[0] = static_cast<uint8_t>(u >> 24);
        p[1] = static_cast<uint8_t>(u >> 16);
        p[2] = static_cast<uint8_t>(u >> 8);
        p[3] = static_cast<uint8_t>(u);
    }
    int32_t row = 0;
    std::vector<uint8_t> &found = s->found;
    found.resize(static_cast<size_t>(len));
    IndexPos at;
    bool empty = false;
    uint64_t gen = s->marker.generation();
    int r = stepInKeptBlock(*s, k, gen, &row, found.data(), &at)
                ? 1
                : searchIndex(*s, k, [&](IndexFile &f) {
                      empty = f.header().root == 0;
                      return f.next(s->pos.at, s->CurRowNmbr, s->CurKey.data(), &row, found.data(), &at);
                  });
    if (r == -2) return PL_ERROR;
    if (r == 0) {
        notFound(*s, empty);
        if (!empty) s->BOF_Flag = 0;
        return PL_ERROR;
    }
    // Keys only ever ascend: a next entry at or below the current one is a
    // level-0 chain that turns back, which would walk for ever.
    if (std::memcmp(found.data(), s->CurKey.data(), found.size()) <= 0) {
        notFound(*s, false);
        return fail(INDEX_BLOCK_HEADER_READ_ERROR);
    }
    int cmp = dups ? len - 4 : len;
    bool firstOfKey = std::memcmp(found.data(), s->CurKey.data(), static_cast<size_t>(cmp)) != 0;
    positionOn(*s, k, gen, row, found, at, firstOfKey);
    return 1;
}

int PliSAM_EOF(int h) {
    TblHndlStruct *s = slotOf(h);
    return s ? s->EOF_Flag : PL_ERROR;
}

int PliSAM_CurrentRow(int h) {
    TblHndlStruct *s = slotOf(h);
    return s ? s->CurRowNmbr : PL_ERROR;
}

int PliSAM_RowRead(int h) {
    TblHndlStruct *s = slotOf(h);
    if (!s) return PL_ERROR;
    if (s->EOF_Flag) return fail(READ_PAST_END_OF_FILE);
    if (s->CurRowNmbr <= 0) return fail(INVALID_CUR_ROW_NMBR);
    const uint8_t *img = nullptr;
    int r = readCurrentRow(*s, true, &img);
    if (r == TRUNCATED_ROW_READ || r == ROW_SEEK_FAILED) return fail(r);
    s->BOF_Flag = s->EOF_Flag = 0;
    if (r != PL_NOERROR) return fail(r);
    std::memcpy(s->Row.data(), img + 1, static_cast<size_t>(s->RowWidth));
    s->TableMode = UPDATING_EXISTING_ROW;
    gLastError = 0;
    return PL_NOERROR;
}

int PliSAM_RowReadWithLock(int h) {
    TblHndlStruct *s = slotOf(h);
    if (!s) return PL_ERROR;
    if (s->CurRowNmbr <= 0) return fail(INVALID_CUR_ROW_NMBR);
    int32_t next, head;
    if (!readAllocation(s->FileHndl, &next, &head)) return fail(errno);
    if (s->CurRowNmbr >= next) {
        s->EOF_Flag = 1;
        return fail(READ_PAST_END_OF_FILE);
    }
    // One row lock per slot: a lock on another row is given up first.
    if (s->RowLocked && s->RowLocked != s->CurRowNmbr) releaseRowLock(*s);
    if (!s->RowLocked) {
        if (!io::lockWait(s->FileHndl, rowOffset(s->RowWidth, s->CurRowNmbr), 1, kRowLockWait))
            return fail(ROW_LOCK_FAILED);
        s->RowLocked = s->CurRowNmbr;
    }
    const uint8_t *img = nullptr;
    int r = readCurrentRow(*s, false, &img);
    if (r != PL_NOERROR) {
        releaseRowLock(*s);
        return fail(r);
    }
    std::memcpy(s->Row.data(), s->image.data() + 1, static_cast<size_t>(s->RowWidth));
    s->BOF_Flag = s->EOF_Flag = 0;
    s->TableMode = UPDATING_EXISTING_ROW;
    gLastError = 0;
    return PL_NOERROR;
}

int PliSAM_RowUnlock(int h) {
    TblHndlStruct *s = slotOf(h);
    if (!s) return PL_ERROR;
    releaseRowLock(*s);
    gLastError = 0;
    return PL_NOERROR;
}

namespace {
// Writes a new row's image at row: the data under a "D", then the status
// byte, so that a row cut short while being written is never live.
bool writeNewRow(TblHndlStruct &s, int32_t row) {
    std::vector<uint8_t> img(static_cast<size_t>(s.RowWidth) + 1);
    img[0] = ROW_DELETED;
    std::memcpy(img.data() + 1, s.Row.data(), static_cast<size_t>(s.RowWidth));
    int64_t off = rowOffset(s.RowWidth, row);
    char live = ROW_LIVE;
    return io::writeAt(s.FileHndl, img.data(), img.size(), off) && io::writeAt(s.FileHndl, &live, 1, off);
}

// Under a begun change: refuses a key that another row than self holds in
// a unique index; PL_NOERROR, DUPLICATE_INDEX_KEY or the failure.
int checkUniqueKeys(TblHndlStruct &s, const uint8_t *rowData, int32_t self) {
    for (int k = 0; k < s.IdxCnt; ++k) {
        if (isDups(s, k)) continue;
        std::vector<uint8_t> key(static_cast<size_t>(keyLen(s, k)));
        keyOf(s, k, rowData, 0, key.data());
        bool taken = false;
        int r = keyTaken(s, k, key.data(), self, &taken);
        if (r != PL_NOERROR || taken) return taken ? DUPLICATE_INDEX_KEY : r;
    }
    return PL_NOERROR;
}

// True when the current row lies within one 512-byte sector: one write of
// it reaches the disk whole or not at all, and a process that dies cannot
// cut it short (it is one page of the page cache).  Such a row is
// overwritten without an undo image.
bool writesWhole(const TblHndlStruct &s) {
    int64_t first = rowOffset(s.RowWidth, s.CurRowNmbr);
    return first / 512 == (first + s.RowWidth) / 512;
}

// Under a begun change that overwrites the current row with newData: the
// old image saved for undo (unless the row is written whole), the new one
// made in *img.  On failure the change is ended and the reason answered.
int saveUndoImage(TblHndlStruct &s, const std::vector<uint8_t> &old, const uint8_t *newData,
                  std::vector<uint8_t> *img) {
    img->assign(old.size(), 0);
    (*img)[0] = ROW_LIVE;
    std::memcpy(img->data() + 1, newData, static_cast<size_t>(s.RowWidth));
    if (writesWhole(s)) return PL_NOERROR;
    uint32_t crc = crc32(std::string_view(reinterpret_cast<const char *>(img->data()), img->size()));
    if (!s.marker.saveUndo(s.CurRowNmbr, old.data(), static_cast<int32_t>(old.size()), crc)) {
        int e = errno;
        endChange(s, true);
        return e;
    }
    s.undoSaved = true;
    return PL_NOERROR;
}

// Writes img over the current row and ends the change.
int writeOverRow(TblHndlStruct &s, const std::vector<uint8_t> &img) {
    if (!io::writeAt(s.FileHndl, img.data(), img.size(), rowOffset(s.RowWidth, s.CurRowNmbr))) {
        endChange(s, false);
        return ROW_WRITE_FAILED;
    }
    endChange(s, true);
    return PL_NOERROR;
}

// The current row's place after a change of it: no search position.
void leaveRow(TblHndlStruct &s, char journalCode) {
    releaseRowLock(s);
    s.pos.valid = false;
    s.BOF_Flag = s.EOF_Flag = 0;
    s.TableMode = TABLE_MODE_UNDEFINED;
    if (s.Jrnl == 'T') journal(s, journalCode);
    gLastError = 0;
}
}  // namespace

int PliSAM_RowAdd(int h) {
    TblHndlStruct *s = slotOf(h);
    if (!s) return PL_ERROR;
    if (s->TableMode != ADDING_NEW_ROW) return fail(NOT_IN_ADD_UPDATE_MODE);
    for (int k = 0; k < s->IdxCnt; ++k)
        if (indexFd(*s, k) < 0) return PL_ERROR;
    int r = beginChange(*s, false);
    if (r != PL_NOERROR) return fail(r);
    // Unique keys first: nothing is written for a key that is taken.
    int32_t row = 0;
    r = checkUniqueKeys(*s, s->Row.data(), 0);
    if (r == PL_NOERROR) r = allocateRow(*s, &row);
    if (r != PL_NOERROR) {
        endChange(*s, true);
        return fail(r);
    }
    if (!writeNewRow(*s, row)) {
        int pr = pushDeleted(*s, row);
        endChange(*s, pr == PL_NOERROR);
        return fail(ROW_WRITE_FAILED);
    }
    bool whole = true;
    r = changeAllIndexes(*s, true, row, s->Row.data(), &whole);
    if (r != PL_NOERROR) {
        // The row must not stay behind, invisible to every search.
        int pr = pushDeleted(*s, row);
        endChange(*s, whole && pr == PL_NOERROR);
        return fail(r);
    }
    endChange(*s, true);
    s->CurRowNmbr = row;
    s->pos.valid = false;
    s->TableMode = TABLE_MODE_UNDEFINED;
    s->BOF_Flag = s->EOF_Flag = 0;
    if (s->Jrnl == 'T') journal(*s, 'A');
    gLastError = 0;
    return PL_NOERROR;
}

int PliSAM_RowUpdate(int h) {
    TblHndlStruct *s = slotOf(h);
    if (!s) return PL_ERROR;
    if (s->TableMode != UPDATING_EXISTING_ROW) return fail(ROW_NOT_IN_UPDATE_MODE);
    if (s->CurRowNmbr <= 0) return fail(INVALID_CUR_ROW_NMBR);
    int32_t next, head;
    if (!readAllocation(s->FileHndl, &next, &head)) return fail(errno);
    if (s->CurRowNmbr >= next) {
        s->EOF_Flag = 1;
        return fail(READ_PAST_END_OF_FILE);
    }
    int r = beginChange(*s, !writesWhole(*s));
    if (r != PL_NOERROR) return fail(r);
    if (readRow(*s, s->CurRowNmbr) != PL_NOERROR) {
        endChange(*s, true);
        return fail(ROW_SEEK_FAILED);
    }
    std::vector<uint8_t> old = s->image;
    // A deleted row stays deleted, and a row number that another row took
    // meanwhile is not written over with this row's keys.
    if (old[0] != ROW_LIVE || !keyColumnsEqual(*s, old.data() + 1, s->Row.data())) {
        endChange(*s, true);
        return fail(DELETED_ROW);
    }
    std::vector<uint8_t> img;
    r = saveUndoImage(*s, old, s->Row.data(), &img);
    if (r == PL_NOERROR) r = writeOverRow(*s, img);
    if (r != PL_NOERROR) return fail(r);
    leaveRow(*s, 'C');
    return PL_NOERROR;
}

namespace {
// The start of a change of the locked current row: every index open, the
// change begun and the live row read into *old.  On failure nothing is left
// begun and the reason is the last error.
int beginLockedRowChange(TblHndlStruct &s, bool savesUndo, std::vector<uint8_t> *old) {
    if (s.RowLocked == 0 || s.RowLocked != s.CurRowNmbr) return fail(ROW_NOT_LOCKED_FOR_DELETION);
    for (int k = 0; k < s.IdxCnt; ++k)
        if (indexFd(s, k) < 0) return PL_ERROR;
    int r = beginChange(s, savesUndo);
    if (r != PL_NOERROR) return fail(r);
    if (readRow(s, s.CurRowNmbr) != PL_NOERROR || s.image[0] != ROW_LIVE) {
        endChange(s, true);
        return fail(DELETED_ROW);
    }
    *old = s.image;
    return PL_NOERROR;
}

// Moves the entries of the indexes in moved from the old row's keys to the
// new row's; on a failure every index is put back.  *whole is false when
// even that failed.
int moveIndexEntries(TblHndlStruct &s, const std::vector<int> &moved, int32_t row, const uint8_t *oldData,
                     const uint8_t *newData, bool *whole) {
    *whole = true;
    for (size_t i = 0; i < moved.size(); ++i) {
        int k = moved[i];
        int r = changeIndex(s, k, false, row, oldData);
        if (r == PL_NOERROR) {
            r = changeIndex(s, k, true, row, newData);
            if (r != PL_NOERROR && changeIndex(s, k, true, row, oldData) != PL_NOERROR) *whole = false;
        }
        if (r == PL_NOERROR) continue;
        for (size_t j = i; j-- > 0;) {
            int kk = moved[j];
            if (changeIndex(s, kk, false, row, newData) != PL_NOERROR ||
                changeIndex(s, kk, true, row, oldData) != PL_NOERROR)
                *whole = false;
        }
        return r;
    }
    return PL_NOERROR;
}
}  // namespace

int PliSAM_RowDelete(int h) {
    TblHndlStruct *s = slotOf(h);
    if (!s) return PL_ERROR;
    std::vector<uint8_t> old;
    int r = beginLockedRowChange(*s, false, &old);
    if (r != PL_NOERROR) return r;
    int32_t row = s->CurRowNmbr;
    // Entries go first: no entry may name the row once it is on the chain.
    bool whole = true;
    r = changeAllIndexes(*s, false, row, old.data() + 1, &whole);
    if (r != PL_NOERROR) {
        endChange(*s, whole);
        return fail(r);
    }
    r = pushDeleted(*s, row);
    endChange(*s, r == PL_NOERROR);
    releaseRowLock(*s);
    s->CurRowNmbr = 0;
    s->pos.valid = false;
    s->TableMode = TABLE_MODE_UNDEFINED;
    if (r != PL_NOERROR) return fail(r);
    if (s->Jrnl == 'T') journal(*s, 'D');
    gLastError = 0;
    return PL_NOERROR;
}

std::vector<uint8_t> PliSAM_RowBuffer(int h) {
    TblHndlStruct *s = slotOf(h);
    return s ? s->Row : std::vector<uint8_t>{};
}

int PliSAM_RowChange(int h, const std::vector<uint8_t> &newRow) {
    TblHndlStruct *s = slotOf(h);
    if (!s) return PL_ERROR;
    if (s->RowLocked == 0 || s->RowLocked != s->CurRowNmbr) return fail(ROW_NOT_LOCKED_FOR_DELETION);
    if (newRow.size() != static_cast<size_t>(s->RowWidth)) return fail(ROW_WRITE_FAILED);
    std::vector<uint8_t> old;
    int r = beginLockedRowChange(*s, !writesWhole(*s), &old);
    if (r != PL_NOERROR) return r;
    int32_t row = s->CurRowNmbr;
    const uint8_t *oldData = old.data() + 1;
    std::vector<int> moved;
    for (int k = 0; k < s->IdxCnt; ++k) {
        std::vector<uint8_t> a(static_cast<size_t>(keyLen(*s, k))), b(a.size());
        keyOf(*s, k, oldData, row, a.data());
        keyOf(*s, k, newRow.data(), row, b.data());
        if (a != b) moved.push_back(k);
    }
    r = moved.empty() ? PL_NOERROR : checkUniqueKeys(*s, newRow.data(), row);
    if (r != PL_NOERROR) {
        endChange(*s, true);
        return fail(r);
    }
    std::vector<uint8_t> img;
    r = saveUndoImage(*s, old, newRow.data(), &img);
    if (r != PL_NOERROR) return fail(r);
    bool whole = true;
    r = moveIndexEntries(*s, moved, row, oldData, newRow.data(), &whole);
    if (r != PL_NOERROR) {
        endChange(*s, whole);
        return fail(r);
    }
    r = writeOverRow(*s, img);
    if (r != PL_NOERROR) return fail(r);
    std::memcpy(s->Row.data(), newRow.data(), newRow.size());
    leaveRow(*s, 'C');
    return PL_NOERROR;
}

}  // namespace cv
