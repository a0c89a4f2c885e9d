#include "library/storage/table.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "library/storage/check.h"
#include "library/storage/data_file.h"
#include "library/storage/definition.h"
#include "library/storage/engine_io.h"
#include "library/storage/engine_marker.h"
#include "library/storage/index_file.h"

namespace cv {

namespace io = engine_io;

namespace {

constexpr int kRowLockWait = MAX_LOCK_RETRIES * LOCK_WAIT;   // about 1 s
constexpr int kHeaderLockWait = MAX_LOCK_RETRIES * LOCK_WAIT;
constexpr int kSearchLockWait = 2 * 10 * LOCK_WAIT;           // about 2 s
constexpr int kChangeLockWait = 100 * 10 * LOCK_WAIT;         // about 100 s

int gLastError = 0;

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
    std::vector<BlockCache> caches;
    ChangeMarker marker;
    IndexPos hint;
    bool changed = false;
    bool undoSaved = false;
    // The data file mapped for reading rows: bytes below knownSize exist
    // (the file never shrinks); the mapping reaches further so that it
    // need not move each time the table grows.
    uint8_t *map = nullptr;
    size_t mapLen = 0;
    size_t knownSize = 0;

    ~TblHndlStruct() {
        if (map) ::munmap(map, mapLen);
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

std::string indexPath(const std::string &base, int k) {
    char ext[16];
    std::snprintf(ext, sizeof ext, ".i%2.2d", k);
    return base + ext;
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
    return rebuildLocked(s.FileHndl, s.header, fds, s.marker);
}

// A change cut short by a dead writer is mended by whoever next gets the
// change lock; readers try it without waiting.
void recoverIfAbandoned(TblHndlStruct &s, int waitMs) {
    if (!s.marker.needsRecovery()) return;
    if (!s.marker.lock(waitMs)) return;
    if (s.marker.needsRecovery()) recover(s);
    s.marker.unlock();
}

int beginChange(TblHndlStruct &s) {
    if (!s.marker.lock(kChangeLockWait)) return TABLE_HEADER_LOCKED;
    if (s.marker.needsRecovery() && !recover(s)) {
        int e = errno ? errno : TABLE_HEADER_LOCKED;
        s.marker.unlock();
        return e;
    }
    if (!s.marker.markChanging()) {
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
        io::syncData(s.FileHndl);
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
        gLastError = e ? e : EIO;
        return -2;
    }
    return r;
}

int keyLen(TblHndlStruct &s, int k) { return s.idxHdr[static_cast<size_t>(k)].keyLength(); }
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

// The row's bytes (status byte first) in the mapping of the data file;
// nullptr when the row lies beyond the end of the file.
const uint8_t *mappedRow(TblHndlStruct &s, int32_t row) {
    size_t off = static_cast<size_t>(rowOffset(s.RowWidth, row));
    size_t end = off + static_cast<size_t>(s.RowWidth) + 1;
    if (end > s.knownSize) {
        off_t size = io::fileSize(s.FileHndl);
        if (size < 0 || end > static_cast<size_t>(size)) return nullptr;
        s.knownSize = static_cast<size_t>(size);
    }
    if (end > s.mapLen) {
        if (s.map) ::munmap(s.map, s.mapLen);
        s.mapLen = s.knownSize + (64u << 20);
        void *m = ::mmap(nullptr, s.mapLen, PROT_READ, MAP_SHARED, s.FileHndl, 0);
        if (m == MAP_FAILED) {
            s.map = nullptr;
            s.mapLen = 0;
            return nullptr;
        }
        s.map = static_cast<uint8_t *>(m);
    }
    return s.map + off;
}

bool readRow(TblHndlStruct &s, int32_t row, std::vector<uint8_t> *image) {
    image->resize(static_cast<size_t>(s.RowWidth) + 1);
    return io::readAt(s.FileHndl, image->data(), image->size(), rowOffset(s.RowWidth, row));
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

std::string trimRight(std::string v) {
    while (!v.empty() && v.back() == ' ') v.pop_back();
    return v;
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
    std::string mk = ChangeMarker::initialContent();
    if (!io::replaceFile(base + ".chg", mk.data(), mk.size())) return fail(TABLE_CREATION_ERROR);
    if (def.journal && !io::replaceFile(base + ".jnl", "", 0)) return fail(TABLE_CREATION_ERROR);
    std::vector<uint8_t> hb = encodeTableHeader(th);
    if (!io::replaceFile(base + ".tbl", hb.data(), hb.size())) return fail(TABLEHDR_WRITE_ERROR);
    gLastError = 0;
    return PL_NOERROR;
}

int PliSAM_TableOpen(const std::string &path, const std::string &name) {
    int slot = -1;
    for (int i = 0; i < MAX_OPEN_TBLS; ++i)
        if (!Tables[i]) {
            slot = i;
            break;
        }
    if (slot < 0) return fail(TOO_MANY_TABLES_OPEN);
    if (path.size() + name.size() >= static_cast<size_t>(MAX_TABLE_NAME_LENGTH) + 1)
        return fail(PATH_NAME_TOO_LONG);
    auto s = std::make_unique<TblHndlStruct>();
    s->base = path + name;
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
    auto cc = static_cast<size_t>(c);
    const char *p = reinterpret_cast<const char *>(s->Row.data() + s->ColOffset[cc]);
    std::string v(p, strnlen(p, static_cast<size_t>(s->ColWidth[cc])));
    v = trimRight(v);
    gLastError = 0;
    if (s->ColType[cc] == 'I' && !v.empty()) {
        // Sign character and digits back to a plain decimal number; text
        // that is not such a number comes back as stored.
        bool neg = v[0] == '-';
        std::string body = neg ? v.substr(1) : v;
        if (!body.empty() && body.size() <= 18 &&
            std::all_of(body.begin(), body.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
            long long n = std::stoll(body);
            return std::to_string(neg ? -n : n);
        }
    }
    return v;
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
    std::fill(s.CurKey.begin(), s.CurKey.end(), ' ');
    keyOf(s, k, s.Row.data(), 0, s.CurKey.data());
}

void notFound(TblHndlStruct &s, bool both) {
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
    int32_t row = 0;
    std::vector<uint8_t> found(static_cast<size_t>(len));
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
    s->CurRowNmbr = row;
    std::memcpy(s->CurKey.data(), found.data(), found.size());
    s->hint = at;
    s->BOF_Flag = s->EOF_Flag = 0;
    gLastError = 0;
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
    int r = searchIndex(*s, k, [&](IndexFile &f) { return f.first(&row, found.data(), &at); });
    if (r == -2) return PL_ERROR;
    if (r == 0) {
        notFound(*s, true);
        return PL_ERROR;
    }
    s->CurRowNmbr = row;
    s->CurKeyLeng = static_cast<int>(found.size());
    std::memcpy(s->CurKey.data(), found.data(), found.size());
    s->hint = at;
    s->BOF_Flag = s->EOF_Flag = 0;
    gLastError = 0;
    return PL_NOERROR;
}

int PliSAM_FindNext(int h) {
    TblHndlStruct *s = slotOf(h);
    if (!s) return PL_ERROR;
    int k = s->CurIdx;
    if (indexFd(*s, k) < 0) return PL_ERROR;
    int len = keyLen(*s, k);
    s->CurKeyLeng = len;
    if (isDups(*s, k)) {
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
    std::vector<uint8_t> found(static_cast<size_t>(len));
    IndexPos at;
    bool empty = false;
    int r = searchIndex(*s, k, [&](IndexFile &f) {
        empty = f.header().root == 0;
        return f.next(s->hint, s->CurRowNmbr, s->CurKey.data(), &row, found.data(), &at);
    });
    if (r == -2) return PL_ERROR;
    if (r == 0) {
        notFound(*s, empty);
        if (!empty) s->BOF_Flag = 0;
        return PL_ERROR;
    }
    s->CurRowNmbr = row;
    std::memcpy(s->CurKey.data(), found.data(), found.size());
    s->hint = at;
    s->BOF_Flag = s->EOF_Flag = 0;
    gLastError = 0;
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
    const uint8_t *img = mappedRow(*s, s->CurRowNmbr);
    if (!img) return fail(READ_PAST_END_OF_FILE);
    s->BOF_Flag = s->EOF_Flag = 0;
    if (img[0] != ROW_LIVE) return fail(DELETED_ROW);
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
    std::vector<uint8_t> buf;
    if (!readRow(*s, s->CurRowNmbr, &buf)) {
        releaseRowLock(*s);
        return fail(TRUNCATED_ROW_READ);
    }
    if (buf[0] != ROW_LIVE) {
        releaseRowLock(*s);
        return fail(DELETED_ROW);
    }
    std::memcpy(s->Row.data(), buf.data() + 1, static_cast<size_t>(s->RowWidth));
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

int PliSAM_RowAdd(int h) {
    TblHndlStruct *s = slotOf(h);
    if (!s) return PL_ERROR;
    if (s->TableMode != ADDING_NEW_ROW) return fail(NOT_IN_ADD_UPDATE_MODE);
    for (int k = 0; k < s->IdxCnt; ++k)
        if (indexFd(*s, k) < 0) return PL_ERROR;
    int r = beginChange(*s);
    if (r != PL_NOERROR) return fail(r);
    // Unique keys first: nothing is written for a key that is taken.
    for (int k = 0; k < s->IdxCnt; ++k) {
        if (isDups(*s, k)) continue;
        std::vector<uint8_t> key(static_cast<size_t>(keyLen(*s, k)));
        keyOf(*s, k, s->Row.data(), 0, key.data());
        bool taken = false;
        r = keyTaken(*s, k, key.data(), 0, &taken);
        if (r != PL_NOERROR || taken) {
            endChange(*s, true);
            return fail(taken ? DUPLICATE_INDEX_KEY : r);
        }
    }
    int32_t row = 0;
    r = allocateRow(*s, &row);
    if (r != PL_NOERROR) {
        endChange(*s, true);
        return fail(r);
    }
    // The data under a "D", then the status byte: a row cut short while
    // being written is never live.
    std::vector<uint8_t> img(static_cast<size_t>(s->RowWidth) + 1);
    img[0] = ROW_DELETED;
    std::memcpy(img.data() + 1, s->Row.data(), static_cast<size_t>(s->RowWidth));
    int64_t off = rowOffset(s->RowWidth, row);
    char live = ROW_LIVE;
    if (!io::writeAt(s->FileHndl, img.data(), img.size(), off) || !io::writeAt(s->FileHndl, &live, 1, off)) {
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
    int r = beginChange(*s);
    if (r != PL_NOERROR) return fail(r);
    std::vector<uint8_t> old;
    if (!readRow(*s, s->CurRowNmbr, &old)) {
        endChange(*s, true);
        return fail(ROW_SEEK_FAILED);
    }
    // A deleted row stays deleted, and a row number that another row took
    // meanwhile is not written over with this row's keys.
    if (old[0] != ROW_LIVE || !keyColumnsEqual(*s, old.data() + 1, s->Row.data())) {
        endChange(*s, true);
        return fail(DELETED_ROW);
    }
    if (!s->marker.saveUndo(s->CurRowNmbr, old.data(), static_cast<int32_t>(old.size()))) {
        endChange(*s, true);
        return fail(errno);
    }
    s->undoSaved = true;
    std::vector<uint8_t> img(old.size());
    img[0] = ROW_LIVE;
    std::memcpy(img.data() + 1, s->Row.data(), static_cast<size_t>(s->RowWidth));
    if (!io::writeAt(s->FileHndl, img.data(), img.size(), rowOffset(s->RowWidth, s->CurRowNmbr))) {
        endChange(*s, false);
        return fail(ROW_WRITE_FAILED);
    }
    endChange(*s, true);
    releaseRowLock(*s);
    s->BOF_Flag = s->EOF_Flag = 0;
    s->TableMode = TABLE_MODE_UNDEFINED;
    if (s->Jrnl == 'T') journal(*s, 'C');
    gLastError = 0;
    return PL_NOERROR;
}

// The start of a change of the locked current row: every index open, the
// change begun and the live row read into *old.  On failure nothing is left
// begun and the reason is the last error.
int beginLockedRowChange(TblHndlStruct &s, std::vector<uint8_t> *old) {
    if (s.RowLocked == 0 || s.RowLocked != s.CurRowNmbr) return fail(ROW_NOT_LOCKED_FOR_DELETION);
    for (int k = 0; k < s.IdxCnt; ++k)
        if (indexFd(s, k) < 0) return PL_ERROR;
    int r = beginChange(s);
    if (r != PL_NOERROR) return fail(r);
    if (!readRow(s, s.CurRowNmbr, old) || (*old)[0] != ROW_LIVE) {
        endChange(s, true);
        return fail(DELETED_ROW);
    }
    return PL_NOERROR;
}

int PliSAM_RowDelete(int h) {
    TblHndlStruct *s = slotOf(h);
    if (!s) return PL_ERROR;
    std::vector<uint8_t> old;
    int r = beginLockedRowChange(*s, &old);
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
    int r = beginLockedRowChange(*s, &old);
    if (r != PL_NOERROR) return r;
    int32_t row = s->CurRowNmbr;
    const uint8_t *oldData = old.data() + 1;
    std::vector<int> moved;
    for (int k = 0; k < s->IdxCnt; ++k) {
        std::vector<uint8_t> a(static_cast<size_t>(keyLen(*s, k))), b(a.size());
        keyOf(*s, k, oldData, row, a.data());
        keyOf(*s, k, newRow.data(), row, b.data());
        if (a == b) continue;
        moved.push_back(k);
        if (isDups(*s, k)) continue;
        bool taken = false;
        r = keyTaken(*s, k, b.data(), row, &taken);
        if (r != PL_NOERROR || taken) {
            endChange(*s, true);
            return fail(taken ? DUPLICATE_INDEX_KEY : r);
        }
    }
    if (!s->marker.saveUndo(row, old.data(), static_cast<int32_t>(old.size()))) {
        endChange(*s, true);
        return fail(errno);
    }
    s->undoSaved = true;
    bool whole = true;
    for (size_t i = 0; i < moved.size() && whole; ++i) {
        int k = moved[i];
        r = changeIndex(*s, k, false, row, oldData);
        if (r == PL_NOERROR) {
            r = changeIndex(*s, k, true, row, newRow.data());
            if (r != PL_NOERROR && changeIndex(*s, k, true, row, oldData) != PL_NOERROR) whole = false;
        }
        if (r != PL_NOERROR) {
            for (size_t j = i; j-- > 0;) {
                int kk = moved[j];
                if (changeIndex(*s, kk, false, row, newRow.data()) != PL_NOERROR ||
                    changeIndex(*s, kk, true, row, oldData) != PL_NOERROR)
                    whole = false;
            }
            endChange(*s, whole);
            return fail(r);
        }
    }
    std::vector<uint8_t> img(old.size());
    img[0] = ROW_LIVE;
    std::memcpy(img.data() + 1, newRow.data(), newRow.size());
    if (!io::writeAt(s->FileHndl, img.data(), img.size(), rowOffset(s->RowWidth, row))) {
        endChange(*s, false);
        return fail(ROW_WRITE_FAILED);
    }
    endChange(*s, true);
    releaseRowLock(*s);
    std::memcpy(s->Row.data(), newRow.data(), newRow.size());
    s->TableMode = TABLE_MODE_UNDEFINED;
    s->BOF_Flag = s->EOF_Flag = 0;
    if (s->Jrnl == 'T') journal(*s, 'C');
    gLastError = 0;
    return PL_NOERROR;
}

}  // namespace cv
