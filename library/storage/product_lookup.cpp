#include "library/storage/product_lookup.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "library/storage/engine_codes.h"
#include "library/storage/engine_table_access.h"
#include "library/storage/global_state.h"
#include "library/storage/result_codes.h"
#include "library/storage/stamps.h"
#include "library/storage/table.h"
#include "platform/paths.h"

namespace cv {

namespace {

constexpr const char *kCurrentTable = "AltPCode";
constexpr const char *kOlderTable = "PCode";
constexpr const char *kCodeColumn = "ICCBBAProdCode";
constexpr const char *kCodeIndex = "ICCBBA_Code";
constexpr const char *kSearchColumn = "CorvProdCode";
constexpr const char *kSearchIndex = "Corvanta_Code";
constexpr size_t kCodeLength = 5;
constexpr size_t kSearchKeyWidth = 12;

std::string trimBlanks(std::string_view s) {
    size_t a = s.find_first_not_of(' ');
    if (a == std::string_view::npos) return {};
    return std::string(s.substr(a, s.find_last_not_of(' ') - a + 1));
}

// One product table of a folder, closed when it goes out of scope.  A
// table without its ".tbl" file is "missing", which the caller may read as
// an empty table; any other failure to open is a failure.
class ProductTable {
public:
    ProductTable(const std::string &folder, const char *name) : folder_(folder) {
        std::string file = resolveName(folder, std::string(name) + ".tbl");
        if (!fileExists(joinPath(folder, file))) {
            missing_ = true;
            return;
        }
        name_ = file.substr(0, file.size() - 4);
        handle_ = PliSAM_TableOpen(folder, name_);
    }
    ~ProductTable() {
        if (handle_ > 0) PliSAM_TableClose(handle_);
    }
    ProductTable(const ProductTable &) = delete;
    ProductTable &operator=(const ProductTable &) = delete;

    bool missing() const { return missing_; }
    bool open() const { return handle_ > 0; }
    int handle() const { return handle_; }

    // Every search of these exports needs its index: without it the engine
    // would search whatever index is current and give wrong answers.
    bool useIndex(const char *index) { return PliSAM_UseIndex(handle_, index) == PL_NOERROR; }

    // Positions on the row of a product code (index ICCBBA_Code selected).
    bool findCode(std::string_view code) {
        PliSAM_NewRow(handle_);
        if (PliSAM_SetColumn(handle_, kCodeColumn, code) != PL_NOERROR) return false;
        return PliSAM_FindEqual(handle_) == 0;
    }

    // The table changed: its stamp tells the start-up synchronisation.
    void stamp() const { setFileStamp(folder_, name_); }

private:
    std::string folder_;
    std::string name_;
    bool missing_ = false;
    int handle_ = 0;
};

// Opens a product table and selects an index: 0 and the table, or 15.
// A missing table is a failure unless it may be read as empty.
int openForSearch(ProductTable &t, const char *index, bool missingIsEmpty) {
    if (t.missing()) return missingIsEmpty ? kOk : kProductTableOpen;
    if (!t.open() || !t.useIndex(index)) return kProductTableOpen;
    return kOk;
}

// The current row's texts; refused when they would not fit a caller's
// buffer.
int currentRowTexts(int handle, std::string *names, std::string *values) {
    if (PliSAM_RowRead(handle) != PL_NOERROR) return kProductCodeNotFound;
    MoveTableInfo(names, values, handle);
    if (names->size() > kProductRowTextMax || values->size() > kProductRowTextMax) {
        names->clear();
        values->clear();
        return kProductCodeWrite;
    }
    return kOk;
}

// The search pattern of a list build.  Keys are as long as the searched
// column (5 or 12), and a row's key is compared blank-padded to that length,
// as the index holds it, so a short key never matches by its prefix alone.
struct KeyPattern {
    int keyType;
    std::string low, high;

    // Every match lies at or above low with each "?" as a blank (below the
    // characters of codes), and at or below high with each "?" as 0xFF.
    std::string start() const {
        std::string s = low;
        std::replace(s.begin(), s.end(), '?', ' ');
        return s;
    }
    std::string ceiling() const {
        std::string s = high;
        std::replace(s.begin(), s.end(), '?', '\xFF');
        return s;
    }
    const char *column() const { return keyType == kKeySearchKey ? kSearchColumn : kCodeColumn; }
    const char *index() const { return keyType == kKeySearchKey ? kSearchIndex : kCodeIndex; }
};

// Adds the codes of one table's matching rows to the list: 0 or 15.
//
// The scan walks the index upwards from the pattern's start and ends only
// at the first row above the pattern's ceiling, past which nothing can
// match; rows in between that do not match are skipped.  (Ending at the
// first row whose leading characters differ from the low key would lose
// matches whenever a "?" stands before the last position.)  A low key with
// "?" among its first 4 characters starts from the smallest key.
int scanTable(const std::string &folder, const char *table, const KeyPattern &p, bool missingIsEmpty) {
    ProductTable t(folder, table);
    int r = openForSearch(t, p.index(), missingIsEmpty);
    if (r != kOk || t.missing()) return r;
    int h = t.handle();
    const int len = static_cast<int>(p.low.size());
    const std::string ceiling = p.ceiling();
    int at;
    if (p.low.substr(0, 4).find('?') != std::string::npos) {
        at = PliSAM_FindFirst(h);
    } else {
        PliSAM_NewRow(h);
        PliSAM_SetColumn(h, p.column(), p.start());
        at = PliSAM_FindGtrEqu(h);
    }
    for (; at >= 0 && globals().gPCodeCnt < kMaxProductCodes; at = PliSAM_FindNext(h)) {
        // A row deleted since the index named it is passed by.
        if (PliSAM_RowRead(h) != PL_NOERROR) continue;
        std::string key = PliSAM_GetColumn(h, p.column());
        key.resize(static_cast<size_t>(len), ' ');
        if (key.compare(ceiling) > 0) break;
        if (CompKey(key, p.low, len) < 0 || CompKey(key, p.high, len) > 0) continue;
        // Only a whole product code goes into the list: a search key stands
        // for the row's product code, never for a code itself.
        std::string code = p.keyType == kKeyProductCode ? key : PliSAM_GetColumn(h, kCodeColumn);
        code = trimBlanks(code);
        if (code.size() == kCodeLength) PCodeListInsert(code);
    }
    return kOk;
}

void emptyList() {
    GlobalStruct &g = globals();
    g.gPCodeList.assign(kProductListBytes, '\0');
    g.gPCodeCnt = 0;
    g.gPCodeIndex = 0;
}

// The list area may not have been laid out yet (no search since start-up).
std::string &listArea() {
    std::string &l = globals().gPCodeList;
    if (l.size() != kProductListBytes) l.resize(kProductListBytes, '\0');
    return l;
}

std::string_view slotCode(const std::string &list, int n) {
    const char *p = list.data() + static_cast<size_t>(n) * kProductCodeSlot;
    return std::string_view(p, strnlen(p, kProductCodeSlot - 1));
}

// The row texts split into name and value pairs; false when the texts do
// not hold one value for each name.
bool rowPairs(std::string_view names, std::string_view values, ColumnValues *pairs) {
    size_t expected = static_cast<size_t>(std::count(names.begin(), names.end(), ',')) + 1;
    std::string n(names), v(values), name, value;
    for (int i = 1; getColumnNameValue(i, n, v, &name, &value); ++i) pairs->emplace_back(name, value);
    return pairs->size() == expected;
}

}  // namespace

std::string productFolder(std::string_view subFolder) {
    std::string_view s = subFolder;
    if (s.empty()) return homePath("Data") + "/";
    if (s.back() == '/' || s.back() == '\\') s.remove_suffix(1);
    if (s.size() == 3 && strncasecmp(s.data(), "Old", 3) == 0) return homePath("Data/Old") + "/";
    return {};
}

std::string PCodeListGet(int n) {
    const GlobalStruct &g = globals();
    if (n < 0 || n >= g.gPCodeCnt) return {};
    return std::string(slotCode(listArea(), n));
}

int PCodeListFind(std::string_view code) {
    const std::string &l = listArea();
    for (int i = 0; i < globals().gPCodeCnt; ++i)
        if (slotCode(l, i) == code) return i;
    return -1;
}

bool PCodeListInsert(std::string_view code) {
    GlobalStruct &g = globals();
    std::string &l = listArea();
    if (g.gPCodeCnt >= kMaxProductCodes || code.empty() || code.size() >= kProductCodeSlot) return false;
    int at = 0;
    while (at < g.gPCodeCnt) {
        int c = slotCode(l, at).compare(code);
        if (c == 0) return false;
        if (c > 0) break;
        ++at;
    }
    char *base = l.data() + static_cast<size_t>(at) * kProductCodeSlot;
    std::memmove(base + kProductCodeSlot, base, static_cast<size_t>(g.gPCodeCnt - at) * kProductCodeSlot);
    std::memset(base, 0, kProductCodeSlot);
    std::memcpy(base, code.data(), code.size());
    ++g.gPCodeCnt;
    return true;
}

int getProdFirst(std::string_view subFolder, int keyType, std::string_view lowKey, std::string_view highKey,
                 std::string *names, std::string *values) {
    names->clear();
    values->clear();
    GlobalStruct &g = globals();
    if (!g.gLibInit) return kNotInitialized;
    if (keyType == kKeySearchKey) {
        if (lowKey.size() != kSearchKeyWidth || highKey.size() != kSearchKeyWidth) return kSearchKeyLength;
    } else if (keyType == kKeyProductCode) {
        if (lowKey.size() != kCodeLength || highKey.size() != kCodeLength) return kProductCodeLength;
    } else {
        return kInvalidKeyType;
    }

    // The sub-folder as the older client sends it: blanks and one leading
    // separator dropped, a trailing one added.
    std::string sub = trimBlanks(subFolder);
    if (sub.size() > 1) {
        if (sub.front() == '\\' || sub.front() == '/') sub.erase(0, 1);
        if (sub.back() != '\\' && sub.back() != '/') sub += '\\';
    }

    if (!g.gbListRdy) {
        emptyList();
        g.gbListRdy = true;
        KeyPattern p{keyType, std::string(lowKey), std::string(highKey)};
        std::string folder = productFolder(sub);
        int r = folder.empty() ? kProductTableOpen : scanTable(folder, kCurrentTable, p, false);
        if (r == kOk) r = scanTable(folder, kOlderTable, p, true);
        if (r != kOk) {
            emptyList();
            g.gbListRdy = false;
            return r;
        }
    }
    if (g.gPCodeCnt == 0) return kNoKeyMatch;
    g.gPCodeIndex = 0;
    return getProdNext(sub, names, values);
}

int getProdNext(std::string_view subFolder, std::string *names, std::string *values) {
    names->clear();
    values->clear();
    GlobalStruct &g = globals();
    if (!g.gLibInit) return kNotInitialized;
    if (!g.gbListRdy) return kProductTableNotOpen;
    if (g.gPCodeIndex >= g.gPCodeCnt) return kNoKeyMatch;
    std::string code = PCodeListGet(g.gPCodeIndex);
    ++g.gPCodeIndex;
    return getProdInfo(subFolder, code, names, values);
}

int getProdFinish() {
    GlobalStruct &g = globals();
    if (!g.gLibInit) return kNotInitialized;
    if (g.gbListRdy) {
        g.gPCodeCnt = 0;
        g.gPCodeIndex = 0;
        g.gbListRdy = false;
    }
    return kOk;
}

int getProdInfo(std::string_view subFolder, std::string_view code, std::string *names, std::string *values) {
    names->clear();
    values->clear();
    if (!libraryOpen()) return kNotInitialized;
    if (code.size() != kCodeLength) return kProductCodeLength;
    std::string folder = productFolder(subFolder);
    if (folder.empty()) return kProductTableOpen;
    for (const char *table : {kCurrentTable, kOlderTable}) {
        ProductTable t(folder, table);
        int r = openForSearch(t, kCodeIndex, table == kOlderTable);
        if (r != kOk) return r;
        if (t.missing() || !t.findCode(code)) continue;
        return currentRowTexts(t.handle(), names, values);
    }
    return kProductCodeNotFound;
}

int setProdInfo(std::string_view subFolder, std::string_view names, std::string_view values) {
    if (!libraryOpen()) return kNotInitialized;
    // The texts are taken whole or not at all: a row cut at some column
    // would be stored without its tail.
    if (names.size() > kProductSetTextMax || values.size() > kProductSetTextMax) return kProductCodeWrite;
    std::string code = getColumnValue(kCodeColumn, std::string(names), std::string(values));
    if (code.size() != kCodeLength) return kProductCodeLength;
    ColumnValues pairs;
    if (!rowPairs(names, values, &pairs)) return kProductCodeWrite;

    std::string folder = productFolder(subFolder);
    if (folder.empty()) return kProductTableOpen;
    ProductTable t(folder, kCurrentTable);
    if (openForSearch(t, kCodeIndex, false) != kOk) return kProductTableOpen;
    const int h = t.handle();

    if (t.findCode(code)) {
        // The product code and the search key are the row's keys and stay
        // as they are; every other column is set, or nothing is written.
        if (PliSAM_RowReadWithLock(h) != PL_NOERROR) return kProductCodeWrite;
        for (const auto &[name, value] : pairs) {
            if (name == kCodeColumn || name == kSearchColumn) continue;
            if (PliSAM_SetColumn(h, name, value) != PL_NOERROR) return kProductCodeWrite;
        }
        if (PliSAM_RowUpdate(h) != PL_NOERROR) return kProductCodeWrite;
    } else {
        PliSAM_NewRow(h);
        for (const auto &[name, value] : pairs)
            if (PliSAM_SetColumn(h, name, value) != PL_NOERROR) return kProductCodeWrite;
        if (PliSAM_RowAdd(h) != PL_NOERROR) return kProductCodeWrite;
    }
    t.stamp();
    return kOk;
}

int removeProdInfo(std::string_view subFolder, std::string_view code) {
    if (!libraryOpen()) return kNotInitialized;
    if (code.size() != kCodeLength) return kProductCodeLength;
    std::string folder = productFolder(subFolder);
    if (folder.empty()) return kProductTableOpen;
    ProductTable t(folder, kCurrentTable);
    if (openForSearch(t, kCodeIndex, false) != kOk) return kProductTableOpen;
    if (!t.findCode(code)) return kNoKeyMatch;
    if (PliSAM_RowReadWithLock(t.handle()) != PL_NOERROR || PliSAM_RowDelete(t.handle()) != PL_NOERROR)
        return kProductCodeWrite;
    t.stamp();
    return kOk;
}

}  // namespace cv
